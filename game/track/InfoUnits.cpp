/*
 * Keeps a floating label in step with the size of the crowd. Crowd signals lead to Refresh, which
 * reads the unit count from the PlayerController; the boss and finish signals lead to Hide.
 * LateUpdate moves the label to the first unit and turns its root with the camera, and it goes on
 * doing so after Hide. A later Refresh changes only the text, so a hidden label stays hidden.
 */
#include "game/track/InfoUnits.h"

#include <string>

#include "engine/cameras/Camera.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/ui/Graphic.h"
#include "game/crowd/PlayerController.h"
#include "game/framework/SignalBus.h"

void InfoUnits::OnSyncStart() {
    if (_signalBus) {
        _signalBus->Sub(this, &InfoUnits::TargetGroupControllerSignal);
        _signalBus->Sub(this, &InfoUnits::MutantSignal);
        _signalBus->Sub(this, &InfoUnits::UnitSignal);
        _signalBus->Sub(this, &InfoUnits::FinishSignal);
    }
}

void InfoUnits::OnSyncAfterStart() {
    Refresh();
}

void InfoUnits::Refresh() {
    const PlayerController* pc = playerController.Get();
    // Without a controller the label keeps the text it has rather than showing 0.
    if (engine::Text* label = _textLabel.Get(); label && pc)
        label->SetText(std::to_string(pc->GetCountUnits()));
}

void InfoUnits::Hide() {
    if (engine::GameObject* canvas = _canvas.Get())
        canvas->SetActive(false);
}

// The leading :: is needed because the method has the same name as the signal type and hides it
// inside the class.
void InfoUnits::TargetGroupControllerSignal(const ::TargetGroupControllerSignal&) {
    Refresh();
}
void InfoUnits::UnitSignal(const ::UnitSignal&) {
    Refresh();
}
// The signal's content is not looked at, so the one that reports the boss's death hides the label
// just as the engaging one does.
void InfoUnits::MutantSignal(const ::MutantSignal&) {
    Hide();
}
void InfoUnits::FinishSignal(const FinishLevelHandler::FinishSignal&) {
    Hide();
}

void InfoUnits::LateUpdate() {
    const PlayerController* pc = playerController.Get();
    if (!pc)
        return;
    GetTransform()->SetPosition(pc->GetFirstUnit());
    if (engine::Camera* camera = _camera.Get())
        if (engine::Transform* root = _root.Get())
            root->SetRotation(camera->GetTransform()->GetRotation());
}

SWL_TYPE(InfoUnits, InjectedMono) {
    t.Field("playerController", &InfoUnits::playerController);
    t.Field("_canvas", &InfoUnits::_canvas);
    t.Field("_textLabel", &InfoUnits::_textLabel);
    t.Field("_camera", &InfoUnits::_camera);
    t.Field("_root", &InfoUnits::_root);
}
