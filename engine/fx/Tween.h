#pragma once
/// Tweens: a value driven from where it is to a target over a duration of game time, with an
/// easing and a call when it completes.
///
///     Tween::ScaleTo(*label->GetTransform(), Vector3(0), 1.5f).OnComplete([=] { Destroy(obj); });
///
/// A tween belongs to the object it drives: when that object is destroyed the tween ends
/// silently (no completion call). Tweens advance after the frame's Update step and routines
/// (World step 6); the start value is read when the tween is made. Several tweens on the same
/// value all run, the one made last writing last; Kill(target) ends those of one transform.
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/core/World.h"

namespace engine {

class Transform;

enum class Ease { Linear, InQuad, OutQuad, InOutQuad, InCubic, OutCubic, InOutCubic, OutBack, InOutSine };

/// The eased fraction for a linear fraction t in 0..1.
float Evaluate(Ease ease, float t);

class Tween {
  public:
    using Id = std::uint64_t;

    /// Tweens the local scale of a transform to `to` over `duration` seconds (0: next update).
    static Tween ScaleTo(Transform& target, const Vector3& to, float duration, Ease ease = Ease::OutQuad);
    /// Tweens the local position.
    static Tween MoveLocalTo(Transform& target, const Vector3& to, float duration, Ease ease = Ease::OutQuad);
    /// Tweens a float from `from` to `to`, handing each value to `apply`; ends with `owner`.
    static Tween Value(Object& owner, float from, float to, float duration, std::function<void(float)> apply,
                       Ease ease = Ease::Linear);

    /// Sets the call made once when the tween reaches its end (not when it is killed or its
    /// object is destroyed).
    Tween& OnComplete(std::function<void()> f);
    /// Seconds of game time to wait before starting.
    Tween& SetDelay(float seconds);

    /// Ends the tween now; with `complete` it jumps to the end value and makes the completion call.
    void Kill(bool complete = false);
    bool IsActive() const;
    Id GetId() const { return id_; }

    /// Ends every tween that drives this object (no completion calls). Returns how many.
    static int Kill(const Object& target, bool complete = false);
    /// Number of running tweens in the current world.
    static int ActiveCount();
    /// A handle to no tween (IsActive false, Kill does nothing).
    static Tween None() { return Tween(0); }

  private:
    explicit Tween(Id id) : id_(id) {}
    Id id_ = 0;
};

/// Runs the tweens of a world.
class TweenSystem : public EngineSystem {
  public:
    struct Entry {
        Tween::Id id = 0;
        Ref<Object> owner;
        float duration = 0;
        float delay = 0;
        float elapsed = 0;
        Ease ease = Ease::Linear;
        std::function<void(float eased)> apply;
        std::function<void()> onComplete;
        bool dead = false;
    };
    void OnUpdate(float dt) override;
    void OnSceneUnloading() override { entries_.clear(); }
    Entry* Find(Tween::Id id);
    Tween::Id Add(Entry e);
    std::vector<Entry>& Entries() { return entries_; }

  private:
    std::vector<Entry> entries_;
    Tween::Id nextId_ = 1;
};

}  // namespace engine
