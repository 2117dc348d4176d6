#pragma once
/// Navigation agents. The track is flat and open, so an agent walks straight over the ground
/// plane toward its destination: it keeps its object's height, speeds up and slows down with its
/// acceleration, turns toward where it moves at its angular speed and stops within its stopping
/// distance. Agents that walk keep a little apart from one another (a cheap push on overlap).
/// While disabled the agent leaves its transform alone.
///
/// Scene-file fields: `_speed`, `_acceleration` (the largest float means instant), `_angularSpeed`
/// (degrees per second), `_stoppingDistance`, `_autoBraking`, `_radius` (for keeping apart),
/// `_avoidance` (keep apart from other agents).
#include <cstdint>
#include <limits>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Reflect.h"
#include "engine/core/World.h"

namespace engine {

class NavMeshAgent : public Component {
    SWL_REFLECT(NavMeshAgent);

  public:
    NavMeshAgent() : Component(kNone) {}

    float GetSpeed() const { return _speed; }
    void SetSpeed(float speed) { _speed = speed < 0 ? 0 : speed; }
    float GetAcceleration() const { return _acceleration; }
    void SetAcceleration(float a) { _acceleration = a < 0 ? 0 : a; }
    float GetAngularSpeed() const { return _angularSpeed; }
    void SetAngularSpeed(float degreesPerSecond) { _angularSpeed = degreesPerSecond; }
    float GetStoppingDistance() const { return _stoppingDistance; }
    void SetStoppingDistance(float d) { _stoppingDistance = d < 0 ? 0 : d; }
    bool GetAutoBraking() const { return _autoBraking; }
    void SetAutoBraking(bool on) { _autoBraking = on; }
    float GetRadius() const { return _radius; }
    void SetRadius(float r) { _radius = r < 0 ? 0 : r; }

    /// Sets where to walk (its height is ignored). Returns false while the agent is disabled or
    /// its object inactive, as there is then no agent on the ground to walk.
    bool SetDestination(const Vector3& target);
    Vector3 GetDestination() const { return destination_; }
    bool HasPath() const { return hasPath_; }
    /// Forgets the destination; the agent slows to a stop.
    void ResetPath();
    /// Ground distance left to the destination (0 without one).
    float GetRemainingDistance() const;
    Vector3 GetVelocity() const { return velocity_; }
    void SetVelocity(const Vector3& v) { velocity_ = Vector3(v.x, 0, v.z); }
    bool IsStopped() const { return isStopped_; }
    /// A stopped agent keeps its destination but does not move toward it.
    void SetIsStopped(bool stopped) { isStopped_ = stopped; }
    /// Puts the agent at a point at once (its object's height kept from the point given).
    bool Warp(const Vector3& position);
    /// The agent's object, moved by the agent; advances it by dt (run by the system).
    void Advance(float dt);

    void OnEnable() override;
    void OnDisable() override;

  private:
    friend class NavigationSystem;
    float _speed = 3.5f;
    float _acceleration = 8.0f;
    float _angularSpeed = 120.0f;
    float _stoppingDistance = 0.0f;
    bool _autoBraking = true;
    float _radius = 0.5f;
    bool _avoidance = true;

    Vector3 destination_{0};
    Vector3 velocity_{0};
    bool hasPath_ = false;
    bool isStopped_ = false;
    bool arrived_ = true;
    std::int32_t slot_ = -1;
};

/// Moves the enabled agents once per frame (after Update).
class NavigationSystem : public EngineSystem {
  public:
    void OnUpdate(float dt) override;
    void OnSceneUnloading() override {}
    int Order() const override { return -50; }

    void Add(NavMeshAgent& a);
    void Remove(NavMeshAgent& a);
    std::size_t AgentCount() const { return agents_.size(); }

  private:
    void Separate(float dt);
    std::vector<NavMeshAgent*> agents_;
    std::vector<std::uint64_t> cellKeys_;
    std::vector<std::uint32_t> order_;
};

}  // namespace engine
