#pragma once
#include "engine/core/Object.h"
#include "game/framework/InjectedMono.h"

namespace engine {
class Rigidbody;
class Transform;
}  // namespace engine
class Unit;

/// A track object that reacts when a unit bumps into it: the base of the enemy platform and of
/// the moving hazards. Its first child (`_visual`) is the part that moves; its own body is frozen
/// so that the crowd cannot push it about.
class Obstacle : public InjectedMono {
    SWL_REFLECT(Obstacle);

  public:
    ~Obstacle() override = 0;

    void OnSyncStart() override;
    void OnCollisionEnter(const engine::Collision& collision) override;
    /// What a unit touching the obstacle suffers.
    virtual void Play(Unit& unit) = 0;

    bool IsActive() const { return _isActive; }
    void SetActive(bool active) { _isActive = active; }
    engine::Transform* GetVisual() const { return _visual.Get(); }

  protected:
    /// Deals the unit the hazard's hit, one hit point (`Died(false, true)`), and reports a crowd
    /// unit it kills with a `HazardSignal`.
    void Hit(Unit& unit);

    bool _isActive = false;
    float _speed = 1;
    engine::Ref<engine::Rigidbody> _rigidbody;
    engine::Ref<engine::Transform> _visual;
};
