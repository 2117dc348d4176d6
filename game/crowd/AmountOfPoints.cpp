/*
 * Sets up the label's whole life in Awake: text, shrinking tween and the destruction that ends it.
 */
#include "game/crowd/AmountOfPoints.h"

#include <fmt/format.h>

#include "engine/cameras/Camera.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/fx/Tween.h"
#include "engine/ui/Graphic.h"
#include "game/crowd/Player.h"

void AmountOfPoints::Awake() {
    _camera.Reset(engine::Camera::Main());
    if (engine::Text* text = _text.Get())
        text->SetText(fmt::format("+{0}", Player::pointForUnit));
    // The callback holds a Ref to the object rather than `this`.
    engine::Ref<engine::GameObject> self(GetGameObject());
    engine::Tween::ScaleTo(*GetTransform(), engine::Vector3(0), 1.5f).OnComplete([self] {
        engine::Destroy(self);
    });
}

// Copies the camera's rotation instead of aiming at it, so the text stays parallel to the screen.
void AmountOfPoints::LateUpdate() {
    if (engine::Camera* camera = _camera.Get())
        GetTransform()->SetRotation(camera->GetTransform()->GetRotation());
}

SWL_TYPE(AmountOfPoints, engine::Behaviour) {
    t.Field("_text", &AmountOfPoints::_text);
    t.Field("_camera", &AmountOfPoints::_camera);
}
