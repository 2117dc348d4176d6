/*
 * Plays the game without a player: it acts as the engine's input source and writes pointer frames
 * that tap the start menu and then drag the crowd towards the gate with the best predicted count.
 * Sample drives it all: it looks the scene up while the controller reference is empty, reports
 * changes of the count, starts the run, and turns the sideways distance to TargetX's answer into
 * pixels of finger movement. Taps and touches are spread over several samples, so _pointer and the
 * flags carry the gesture from one call to the next.
 */
#include "game/crowd/AutoPilot.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "game/crowd/Main.h"
#include "game/crowd/PlayerController.h"
#include "game/flow/StartMenu.h"
#include "game/framework/MonoDI.h"
#include "game/framework/SignalBus.h"
#include "game/track/Appendor.h"
#include "game/track/BonusBase.h"
#include "game/track/Divider.h"
#include "game/track/Factor.h"
#include "game/track/Reducer.h"
#include "game/track/RootBonus.h"

// The callback is set before the bot becomes the input source, so the first sample can already
// report. The input system and the caller share the bot.
std::shared_ptr<AutoPilot> AutoPilot::Install(std::function<void(int)> onCountChanged) {
    auto bot = std::make_shared<AutoPilot>();
    bot->onCountChanged = std::move(onCountChanged);
    engine::Input::SetSource(bot);
    return bot;
}

// Works out the count after a gate from the gate's concrete type, in 64 bits so that a large
// product is not cut off before the clamp. A Divider takes away a whole share: 10 units with
// operand 3 give 10 - 3 = 7, while 2 units stay 2 because 2 / 3 is 0.
int AutoPilot::Predict(const BonusBase& gate, int count) {
    const std::int64_t n = count;
    const std::int64_t c = gate.Operand();
    std::int64_t result = n;
    if (dynamic_cast<const Appendor*>(&gate))
        result = c > 0 ? n + c : n;
    else if (dynamic_cast<const Reducer*>(&gate))
        result = c > 0 ? n - c : n;
    else if (dynamic_cast<const Factor*>(&gate))
        result = c > 1 ? n * c : n;
    else if (dynamic_cast<const Divider*>(&gate))
        result = (c != 0 && n / c > 0) ? n - n / c : n;
    // The ceiling is the larger of the present count and the crowd's maximum, so a crowd already
    // above the maximum is not predicted to shrink.
    result = std::clamp<std::int64_t>(result, 0, std::max<std::int64_t>(n, PlayerController::kMaxUnits));
    return static_cast<int>(result);
}

void AutoPilot::FindScene() {
    _controller.Reset(engine::World::Get().FindObjectOfType<PlayerController>());
    _groups.clear();
    _choices.clear();
    _started = false;
    _tapping = false;
    _sceneFrame = 0;
    // No real count is -1, so the first sample with a controller reports the count.
    _lastCount = -1;
    if (!_controller)
        return;
    for (RootBonus* g : engine::World::Get().FindObjectsOfType<RootBonus>())
        _groups.emplace_back(g);
}

void AutoPilot::Start(engine::InputFrame& state) {
    // A start menu takes a tap; without one the bot stands in for it.
    if (engine::World::Get().FindObjectOfType<StartMenu>()) {
        // Only the press is written here. Sample writes the release on its next call and sets
        // _started then.
        state.pointerHeld = true;
        state.pointerPressedSinceLast = true;
        state.pointerPosition = _pointer;
        _tapping = true;
        return;
    }
    if (MonoDI* di = MonoDI::Instance())
        di->GetSignalBus().Fire(StartMenu::OnStartLevel{});
    _started = true;
}

// Finds the nearest group with an active gate, then the best gate in it, and returns that gate's x
// in the track point's frame. Without a group or gate it aims for the middle; without a lead it
// returns leadX, which means no step.
float AutoPilot::TargetX(PlayerController& pc, float leadX) {
    engine::Transform* root = pc.GetRootMain();
    Main* main = pc.GetMain();
    if (!root || !main)
        return leadX;
    const float leadZ = main->GetTransform()->GetLocalPosition().z;
    const int count = pc.GetCountUnits();
    // The nearest group ahead whose gates still react.
    RootBonus* next = nullptr;
    float nextZ = 0;
    for (const auto& g : _groups) {
        RootBonus* group = g.Get();
        if (!group)
            continue;
        bool live = false;
        for (const auto& gate : group->Gates())
            live = live || (gate && gate->IsActive());
        if (!live)
            continue;
        const float z = root->InverseTransformPoint(group->GetTransform()->GetPosition()).z;
        // A group up to half a unit behind the lead still counts, so the aim holds while the lead
        // passes the gates.
        if (z < leadZ - 0.5f)
            continue;
        if (!next || z < nextZ) {
            next = group;
            nextZ = z;
        }
    }
    if (!next)
        return 0.0f;
    BonusBase* best = nullptr;
    int bestCount = -1;
    float bestX = 0;
    for (const auto& g : next->Gates()) {
        BonusBase* gate = g.Get();
        if (!gate || !gate->IsActive())
            continue;
        const int predicted = Predict(*gate, count);
        const float x = root->InverseTransformPoint(gate->GetTransform()->GetPosition()).x;
        // Equal predictions go to the gate nearer the lead: from x = 1, a gate at 2 beats one at
        // -2.
        if (predicted > bestCount ||
            (predicted == bestCount && std::fabs(x - leadX) < std::fabs(bestX - leadX))) {
            best = gate;
            bestCount = predicted;
            bestX = x;
        }
    }
    if (!best)
        return 0.0f;
    // A choice is recorded once per group; later samples for the same group only steer.
    if (_choices.empty() || _choices.back().group.Raw() != next) {
        Choice c{engine::Ref<RootBonus>(next), engine::Ref<BonusBase>(best), count, bestCount};
        _choices.push_back(c);
        if (onGateChosen)
            onGateChosen(c);
    }
    // PlayerController drops a step that would reach the limit, so the aim stays 0.05 inside it.
    const float limit = pc.GetLimitOfsetMove() - 0.05f;
    return std::clamp(bestX, -limit, limit);
}

void AutoPilot::Sample(long long, engine::InputFrame& state) {
    engine::World* world = engine::World::Current();
    state = engine::InputFrame{};
    if (!world)
        return;
    const int w = std::max(1, engine::Screen::Width());
    const int h = std::max(1, engine::Screen::Height());
    const engine::Vector2 centre(static_cast<float>(w) * 0.5f, static_cast<float>(h) * 0.3f);
    if (!_controller)
        FindScene();
    PlayerController* pc = _controller.Get();
    if (!pc) {
        _held = false;
        return;
    }
    ++_sceneFrame;
    const int count = pc->GetCountUnits();
    if (count != _lastCount) {
        _lastCount = count;
        if (onCountChanged)
            onCountChanged(count);
    }
    if (!_started) {
        if (_tapping) {
            // Second half of the tap; the start menu starts the crowd on the release.
            state.pointerPosition = _pointer;
            state.pointerReleasedSinceLast = true;
            _tapping = false;
            _started = true;
            return;
        }
        _pointer = centre;
        // The scene's first frames belong to its start-up; the menu shows one frame
        // later.
        if (_sceneFrame >= 3)
            Start(state);
        return;
    }
    Main* main = pc->GetMain();
    if (!main)
        return;
    const float leadX = main->GetTransform()->GetLocalPosition().x;
    const float step = std::clamp(TargetX(*pc, leadX) - leadX, -maxStep, maxStep);
    // Inverts the steering, where x is screen widths times sensitivity: a step of 0.1 at
    // sensitivity 5 on a screen 1000 wide needs 20 pixels.
    const float pixels = step / std::max(1e-4f, pc->GetSensitivityMove()) * static_cast<float>(w);
    const engine::Vector2 next(_pointer.x + pixels, _pointer.y);
    if (!_held || next.x < 0 || next.x > static_cast<float>(w)) {
        // Put the finger down (again) near the middle: the frame of the touch moves
        // nothing.
        if (_held) {
            state.pointerReleasedSinceLast = true;
            state.pointerPosition = _pointer;
            _held = false;
            return;
        }
        _pointer = centre;
        state.pointerHeld = true;
        state.pointerPressedSinceLast = true;
        state.pointerPosition = _pointer;
        _held = true;
        return;
    }
    if (std::fabs(pixels) >= 0.5f)
        _pointer = next;
    state.pointerHeld = true;
    state.pointerPosition = _pointer;
}
