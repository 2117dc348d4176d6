/*
 * Keeps a floating label in step with one enemy platform. Signals drive the text: after start and
 * on an EnemySignal, Refresh reads the platform's count again and writes it out, switching the
 * canvas off at zero. LateUpdate drives the placement, taking the position from the platform and
 * the rotation from the camera. Nothing here switches the canvas back on.
 */
#include "game/track/InfoEnemy.h"

#include <string>

#include "engine/cameras/Camera.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/ui/Graphic.h"
#include "game/framework/SignalBus.h"
#include "game/track/EnemyPlatform.h"

namespace {
// A platform queued for destruction counts as gone even while its pointer is still non-null.
bool Live(const EnemyPlatform* p) {
    return p && !p->IsDestroyPending();
}
}  // namespace

void InfoEnemy::OnSyncStart() {
    // Only a camera reference that is already set is swapped for the main camera; an unset one
    // stays unset, and LateUpdate then leaves the rotation alone.
    if (engine::Camera* main = engine::Camera::Main(); main && _camera)
        _camera.Reset(main);
    if (_signalBus) {
        _signalBus->Sub(this, &InfoEnemy::EnemySignal);
        _signalBus->Sub(this, &InfoEnemy::FinishSignal);
    }
}

void InfoEnemy::OnSyncAfterStart() {
    Refresh();
}

void InfoEnemy::Refresh() {
    const EnemyPlatform* platform = _playerConroller.Get();
    // A platform that is gone reads as 0, so its label is hidden the same way as that of an
    // emptied one.
    const int count = Live(platform) ? platform->GetCount() : 0;
    if (engine::Text* label = _textLabel.Get())
        label->SetText(std::to_string(count));
    if (count <= 0)
        if (engine::GameObject* canvas = _canvas.Get())
            canvas->SetActive(false);
}

void InfoEnemy::EnemySignal(const ::EnemySignal&) {
    Refresh();
}

void InfoEnemy::FinishSignal(const FinishLevelHandler::FinishSignal&) {
    if (engine::GameObject* canvas = _canvas.Get())
        canvas->SetActive(false);
}

void InfoEnemy::LateUpdate() {
    const EnemyPlatform* platform = _playerConroller.Get();
    if (!Live(platform))
        return;
    GetTransform()->SetPosition(platform->GetMainPosition());
    if (engine::Camera* camera = _camera.Get())
        if (engine::Transform* root = _root.Get())
            root->SetRotation(camera->GetTransform()->GetRotation());
}

SWL_TYPE(InfoEnemy, InjectedMono) {
    t.Field("_playerConroller", &InfoEnemy::_playerConroller);
    t.Field("_canvas", &InfoEnemy::_canvas);
    t.Field("_textLabel", &InfoEnemy::_textLabel);
    t.Field("_root", &InfoEnemy::_root);
    t.Field("_camera", &InfoEnemy::_camera);
}
