#pragma once
#include "engine/core/Component.h"
#include "engine/core/Reflect.h"

namespace engine {
class Text;
class Camera;
}  // namespace engine

/// The points label a dying unit leaves behind: shows "+points", shrinks away
/// over 1.5 s and faces the camera meanwhile.
class AmountOfPoints : public engine::Behaviour {
    SWL_REFLECT(AmountOfPoints);

  public:
    void Awake() override;
    void LateUpdate() override;

  private:
    engine::Ref<engine::Text> _text;
    engine::Ref<engine::Camera> _camera;
};
