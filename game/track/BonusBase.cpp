/*
 * Carries the part of a gate that does not depend on its arithmetic. Start-up makes the first
 * child's collider a trigger and writes the label; a trigger entry by an object with Main then
 * raises OnPlay and hands the crowd's controller to the derived Play. The derived gate calls
 * Spend, which clears the _isActive flag that admits entries.
 */
#include "game/track/BonusBase.h"

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/render/MeshRenderer.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "game/crowd/Main.h"
#include "game/crowd/PlayerController.h"

BonusBase::~BonusBase() = default;

void BonusBase::OnSyncStart() {
    engine::Transform* t = GetTransform();
    if (t->ChildCount() > 0)
        if (auto* collider = t->GetChild(0)->GetGameObject()->GetComponent<engine::Collider>())
            collider->SetIsTrigger(true);
    SetText();
}

void BonusBase::SetText() {
    // Composite format: every "{0}" stands for the operand, written as a plain
    // decimal.
    const std::string number = std::to_string(_count);
    std::string text;
    for (std::size_t i = 0; i < _format.size();) {
        // With an operand of 5, "_{0}" becomes "_5". Near the end of the string compare looks at
        // fewer than three characters, so an unfinished "{0" is copied as it stands.
        if (_format.compare(i, 3, "{0}") == 0) {
            text += number;
            i += 3;
        } else {
            text += _format[i++];
        }
    }
    if (engine::Text* label = _textLabel.Get())
        label->SetText(text);
}

void BonusBase::OnTriggerEnter(engine::Collider& other) {
    if (!engine::Alive(this) || IsDestroyPending() || !_isActive)
        return;
    Main* main = other.GetGameObject()->GetComponent<Main>();
    if (!main)
        return;
    if (OnPlay.HasHandlers())
        OnPlay.Invoke();
    // The controller is looked up on the topmost ancestor of the lead. If it is not there, OnPlay
    // has been raised but the gate is not spent.
    engine::Transform* root = main->GetTransform();
    while (root->GetParent())
        root = root->GetParent();
    if (auto* pc = root->GetGameObject()->GetComponent<PlayerController>())
        Play(*pc);
}

void BonusBase::Spend() {
    _isActive = false;
    if (engine::MeshRenderer* hide = _hide.Get())
        hide->SetEnabled(false);
    if (engine::Canvas* canvas = _canvas.Get())
        canvas->GetGameObject()->SetActive(false);
}

SWL_TYPE(BonusBase, InjectedMono) {
    t.Field("_textLabel", &BonusBase::_textLabel);
    t.Field("_hide", &BonusBase::_hide);
    t.Field("_canvas", &BonusBase::_canvas);
    t.Field("_format", &BonusBase::_format);
    t.Field("_count", &BonusBase::_count);
    t.Field("_isActive", &BonusBase::_isActive);
}
