/*
 * Keeps running tweens as entries in the world's TweenSystem; a Tween is only an id looked up
 * there, so a handle to a finished tween finds nothing and does nothing. The factory functions add
 * an entry whose apply writes the value. OnUpdate spends the delay, eases the elapsed fraction,
 * calls apply and then the completion. Those calls may start or kill tweens, so ending one only
 * marks its entry dead, and OnUpdate erases the dead after its loop.
 */
#include "engine/fx/Tween.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"

namespace engine {

float Evaluate(Ease ease, float t) {
    t = math::Clamp01(t);
    switch (ease) {
        case Ease::Linear:
            return t;
        case Ease::InQuad:
            return t * t;
        case Ease::OutQuad:
            return t * (2 - t);
        case Ease::InOutQuad:
            return t < 0.5f ? 2 * t * t : 1 - 2 * (1 - t) * (1 - t);
        case Ease::InCubic:
            return t * t * t;
        case Ease::OutCubic: {
            const float u = 1 - t;
            return 1 - u * u * u;
        }
        case Ease::InOutCubic:
            return t < 0.5f ? 4 * t * t * t : 1 - 4 * (1 - t) * (1 - t) * (1 - t);
        // Goes past 1 on the way: at t 0.5 it gives about 1.09, so the driven value passes the
        // target and comes back.
        case Ease::OutBack: {
            const float c1 = 1.70158f, c3 = c1 + 1, u = t - 1;
            return 1 + c3 * u * u * u + c1 * u * u;
        }
        case Ease::InOutSine:
            return 0.5f - 0.5f * std::cos(3.14159265f * t);
    }
    return t;
}

namespace {
TweenSystem& System() {
    return World::Get().GetSystem<TweenSystem>();
}
}  // namespace

namespace {
// A tween of one vector of a transform from its value now to `to`.
template <class Get, class Set>
auto AddVectorTween(Transform& target, const Vector3& to, float duration, Ease ease, Get get, Set set) {
    TweenSystem::Entry e;
    e.owner.Reset(&target);
    e.duration = duration;
    e.ease = ease;
    const Vector3 from = (target.*get)();
    Ref<Transform> t(&target);
    e.apply = [t, from, to, set](float k) {
        if (Transform* p = t.Get())
            (p->*set)(from + (to - from) * k);
    };
    return System().Add(std::move(e));
}
}  // namespace

Tween Tween::ScaleTo(Transform& target, const Vector3& to, float duration, Ease ease) {
    return Tween(
        AddVectorTween(target, to, duration, ease, &Transform::GetLocalScale, &Transform::SetLocalScale));
}

Tween Tween::MoveLocalTo(Transform& target, const Vector3& to, float duration, Ease ease) {
    return Tween(AddVectorTween(target, to, duration, ease, &Transform::GetLocalPosition,
                                &Transform::SetLocalPosition));
}

Tween Tween::Value(Object& owner, float from, float to, float duration, std::function<void(float)> apply,
                   Ease ease) {
    TweenSystem::Entry e;
    e.owner.Reset(&owner);
    e.duration = duration;
    e.ease = ease;
    e.apply = [from, to, apply = std::move(apply)](float k) { apply(from + (to - from) * k); };
    return Tween(System().Add(std::move(e)));
}

Tween& Tween::OnComplete(std::function<void()> f) {
    if (auto* e = System().Find(id_))
        e->onComplete = std::move(f);
    return *this;
}

Tween& Tween::SetDelay(float seconds) {
    if (auto* e = System().Find(id_))
        e->delay = std::max(0.0f, seconds);
    return *this;
}

bool Tween::IsActive() const {
    World* w = World::Current();
    if (!w)
        return false;
    auto* s = w->FindSystem<TweenSystem>();
    return s && s->Find(id_) != nullptr;
}

void Tween::Kill(bool complete) {
    World* w = World::Current();
    auto* s = w ? w->FindSystem<TweenSystem>() : nullptr;
    TweenSystem::Entry* e = s ? s->Find(id_) : nullptr;
    if (!e)
        return;
    // Only marked, not erased: Kill may run inside OnUpdate's loop, and erasing would shift the
    // entries it is walking by index.
    e->dead = true;
    if (complete && e->owner) {
        // Copies, because either call may add a tween and move entries_, leaving e dangling.
        auto apply = e->apply;
        auto done = e->onComplete;
        apply(Evaluate(e->ease, 1));
        if (done)
            done();
    }
}

int Tween::Kill(const Object& target, bool complete) {
    World* w = World::Current();
    auto* s = w ? w->FindSystem<TweenSystem>() : nullptr;
    if (!s)
        return 0;
    // Ids are gathered first, since a completion call may grow entries_ during the walk.
    std::vector<Id> ids;
    // The owner set by ScaleTo and MoveLocalTo is the Transform, so passing its GameObject as
    // target matches none of them.
    for (auto& e : s->Entries())
        if (!e.dead && e.owner.Raw() == &target)
            ids.push_back(e.id);
    for (Id id : ids)
        Tween(id).Kill(complete);
    return static_cast<int>(ids.size());
}

int Tween::ActiveCount() {
    World* w = World::Current();
    auto* s = w ? w->FindSystem<TweenSystem>() : nullptr;
    if (!s)
        return 0;
    int n = 0;
    for (auto& e : s->Entries())
        n += !e.dead;
    return n;
}

// The pointer holds only until the next Add. Ids start at 1, so the id 0 of Tween::None matches
// nothing.
TweenSystem::Entry* TweenSystem::Find(Tween::Id id) {
    for (auto& e : entries_)
        if (e.id == id && !e.dead)
            return &e;
    return nullptr;
}

Tween::Id TweenSystem::Add(Entry e) {
    e.id = nextId_++;
    e.duration = std::max(0.0f, e.duration);
    entries_.push_back(std::move(e));
    return entries_.back().id;
}

void TweenSystem::OnUpdate(float dt) {
    // Index loop: a completion call may start new tweens (appended, first advanced next frame).
    const std::size_t count = entries_.size();
    for (std::size_t i = 0; i < count && i < entries_.size(); ++i) {
        if (entries_[i].dead)
            continue;
        if (!entries_[i].owner) {
            entries_[i].dead = true;  // its object is gone: end without a word
            continue;
        }
        Entry& e = entries_[i];
        float step = dt;
        if (e.delay > 0) {
            e.delay -= step;
            if (e.delay > 0)
                continue;
            // A delay of 0.010 with a step of 0.016 leaves -0.006, so the tween advances 0.006
            // now.
            step = -e.delay;  // the rest of the frame after the delay
            e.delay = 0;
        }
        e.elapsed += step;
        // A zero duration finishes at once, which also keeps the division below from seeing zero.
        const bool finished = e.elapsed >= e.duration;
        const float k = finished ? 1.0f : Evaluate(e.ease, e.elapsed / e.duration);
        // apply may start a tween and so reallocate entries_; it runs from a copy, and afterwards
        // the entry is reached by index, not through e.
        auto apply = e.apply;
        apply(k);
        if (finished) {
            // Dead before the completion runs, so IsActive is false inside it and a Kill there
            // cannot complete the tween twice.
            entries_[i].dead = true;
            auto done = std::move(entries_[i].onComplete);
            if (done) {
                try {
                    done();
                } catch (const std::exception& ex) {
                    Log::Exception(ex, "tween completion");
                }
            }
        }
    }
    std::erase_if(entries_, [](const Entry& e) { return e.dead; });
}

}  // namespace engine
