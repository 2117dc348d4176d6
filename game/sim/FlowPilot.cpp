/*
 * Plays the pointer for an unattended run: while no end panel is shown, each frame goes to the set
 * player, or to the steering bot when there is none. Once a panel shows, it takes the pointer
 * over, lets go of any held finger and taps the panel's button. A LevelResult fills up on the way:
 * crowd first, then level, then win and money, and onLevelEnd gets it once a level.
 */
#include "game/sim/FlowPilot.h"

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "game/crowd/PlayerController.h"
#include "game/flow/FinishLevelHandler.h"
#include "game/flow/FinishView.h"
#include "game/flow/SceneProgression.h"
#include "game/services/MoneySystem.h"

FlowPilot::FlowPilot() : _steering(std::make_shared<AutoPilot>()) {}

std::shared_ptr<FlowPilot> FlowPilot::Install(std::function<void(const LevelResult&)> onLevelEnd) {
    auto bot = std::make_shared<FlowPilot>();
    bot->onLevelEnd = std::move(onLevelEnd);
    engine::Input::SetSource(bot);
    return bot;
}

// Leaves _levelsEnded and _held alone: the count runs across levels, and a finger still down must
// still be released.
void FlowPilot::Reset() {
    _panel.Reset();
    _crowd.Reset();
    _result = {};
    _ended = false;
    _reported = false;
    _panelFrame = 0;
}

void FlowPilot::Sample(long long frame, engine::InputFrame& state) {
    engine::World* world = engine::World::Current();
    if (!world) {
        state = engine::InputFrame{};
        return;
    }
    // An empty handler reference is taken as a new level, so the old level's result and flags go
    // before the search.
    if (!_handler) {
        Reset();
        _handler.Reset(world->FindObjectOfType<FinishLevelHandler>(true));
    }
    FinishLevelHandler* handler = _handler.Get();
    // The crowd as it reached the end: its size before it merges into the mega unit for the boss
    // fight, or when the level ended without one.
    if (!_ended && !PlayerController::_lastUnit) {
        if (!_crowd)
            _crowd.Reset(world->FindObjectOfType<PlayerController>());
        // Overwritten each frame, so the last count before the end stays.
        if (PlayerController* pc = _crowd.Get(); pc && pc->GetGameObject()->ActiveInHierarchy())
            _result.crowd = pc->GetCountUnits();
    }
    if (handler && handler->WasCalled() && !_ended) {
        _ended = true;
        auto* progression = world->FindObjectOfType<SceneProgression>(true);
        _result.level = progression ? progression->ShownLevel() : 0;
    }
    FinishView* shown = nullptr;
    if (handler)
        for (FinishView* v : {handler->SuccessView(), handler->FailView()})
            if (v && v->IsShown())
                shown = v;
    if (!shown) {
        if (_player)
            _player->Sample(frame, state);
        else
            _steering->Sample(frame, state);
        // Remembered so that the panel's first frame knows whether a release is due.
        _held = state.pointerHeld;
        return;
    }

    state = engine::InputFrame{};
    if (!_reported) {
        _reported = true;
        ++_levelsEnded;
        _result.won = shown == handler->SuccessView();
        auto* money = world->FindObjectOfType<MoneySystem>(true);
        _result.money = money ? money->PlayerMoney() : 0;
        if (onLevelEnd)
            onLevelEnd(_result);
    }
    // Let go of the steering finger first, then a tap on the panel's button.
    if (_held) {
        state.pointerReleasedSinceLast = true;
        _held = false;
        return;
    }
    // Counts from the frame after any release: with 75, the press comes on the 75th such frame and
    // the release on the 76th.
    ++_panelFrame;
    auto* button = shown->View() ? shown->View()->GetComponentInChildren<engine::Button>() : nullptr;
    auto* rect = button ? button->GetComponent<engine::RectTransform>() : nullptr;
    if (!rect)
        return;
    state.pointerPosition = rect->GetScreenRect().Center();
    if (_panelFrame == panelFrames) {
        state.pointerHeld = true;
        state.pointerPressedSinceLast = true;
    } else if (_panelFrame == panelFrames + 1) {
        state.pointerReleasedSinceLast = true;
    }
}
