#pragma once
/// The scale tween as scene data: on enable (or Play) the object's local scale goes to `to` over
/// `duration` seconds; at the end onComplete runs and, with destroyOnComplete, the object goes.
#include "engine/core/Component.h"
#include "engine/core/EventList.h"
#include "engine/core/Reflect.h"
#include "engine/fx/Tween.h"

namespace engine {

class ScaleTween : public Component {
  public:
    ScaleTween() = default;
    Vector3 to{0};
    float duration = 1;
    float delay = 0;
    Ease ease = Ease::OutQuad;
    bool playOnEnable = true;
    bool destroyOnComplete = false;
    EventList onComplete;

    void Play();
    void Stop() { tween_.Kill(); }
    bool IsPlaying() const { return tween_.IsActive(); }

  protected:
    void OnEnable() override;
    void OnDisable() override { tween_.Kill(); }

  private:
    SWL_REFLECT(ScaleTween);
    Tween tween_ = Tween::None();
};

}  // namespace engine
