/*
 * Wraps one Tween as a component: Play starts a scale tween and keeps its handle in tween_,
 * through which Stop and OnDisable cut it short without running onComplete.
 */
#include "engine/fx/ScaleTween.h"

#include "engine/core/GameObject.h"

SWL_TYPE(engine::ScaleTween, engine::Component) {
    using S = engine::ScaleTween;
    t.Field("to", &S::to);
    t.Field("duration", &S::duration);
    t.Field("delay", &S::delay);
    t.Field("ease", &S::ease);
    t.Field("playOnEnable", &S::playOnEnable);
    t.Field("destroyOnComplete", &S::destroyOnComplete);
    t.Field("onComplete", &S::onComplete);
    t.Method("Play", &S::Play);
    t.Method("Stop", &S::Stop);
}

namespace {
const bool kEnumNames = [] {
    using E = engine::Ease;
    engine::EnumNames<E>::Table() = {
        {"Linear", int(E::Linear)},         {"InQuad", int(E::InQuad)},   {"OutQuad", int(E::OutQuad)},
        {"InOutQuad", int(E::InOutQuad)},   {"InCubic", int(E::InCubic)}, {"OutCubic", int(E::OutCubic)},
        {"InOutCubic", int(E::InOutCubic)}, {"OutBack", int(E::OutBack)}, {"InOutSine", int(E::InOutSine)}};
    return true;
}();
}  // namespace

namespace engine {

void ScaleTween::OnEnable() {
    if (playOnEnable)
        Play();
}

void ScaleTween::Play() {
    if (!IsActiveAndEnabled())
        return;
    // Ends the previous run first; otherwise two tweens would write the scale and the handle to
    // the older one would be lost.
    tween_.Kill();
    // The callback checks a Ref because the component may be gone while the transform, which owns
    // the tween, lives on.
    Ref<ScaleTween> self(this);
    tween_ = Tween::ScaleTo(*GetTransform(), to, duration, ease).SetDelay(delay).OnComplete([self] {
        ScaleTween* s = self.Get();
        if (!s)
            return;
        s->onComplete.Invoke();
        if (s->destroyOnComplete)
            Destroy(s->GetGameObject());
    });
}

}  // namespace engine
