#pragma once
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/EventList.h"
#include "engine/core/Math.h"
#include "engine/core/Reflect.h"
#include "engine/core/Routine.h"
#include "engine/render/Material.h"

namespace engine {
class Animator;
class NavMeshAgent;
class BodyRenderer;
class ParticleSystem;
}  // namespace engine

class Ragdoll;
class AmountOfPoints;
class InjectSignal;

/// Raised for requests the unit has no answer for (the trigger of State::None).
struct NotImplementedError : std::logic_error {
    using std::logic_error::logic_error;
};

/// A crowd unit (also the base of enemies). Created in bulk, so not injectable:
/// it fires through the scene's InjectSignal and reads the crowd's tuning from
/// Player's shared values.
class Unit : public engine::Behaviour {
    SWL_REFLECT(Unit);

  public:
    enum class State : std::int32_t {
        None = 0,
        Run = 1,
        Fly = 2,
        Idie = 3,
        Attack = 4,
        Dance = 5,
        Knock = 6
    };

    static inline const std::string RUN = "Run";
    static inline const std::string FLY = "Fly";
    static inline const std::string IDIE = "Idie";
    static inline const std::string ATTACK = "Attack";
    static inline const std::string DANCE = "Dance";
    static inline const std::string KNOKE = "Knock";

    int hp = 1;
    bool blockAnimator = false;
    /// The dot the unit left in ComeOut.
    engine::Ref<engine::Transform> parent;
    engine::Ref<InjectSignal> signal;

    void Animation(State state, bool ignoreState = false);
    void AgentMove(const engine::Vector3& target);
    void AgentMove();
    void Move(float t);
    void Pointing();
    void ComeOut();
    void ComeIn();
    void LvlUp(bool anim, engine::Vector2 scale, std::shared_ptr<engine::Material> material, int x = 0);
    void Died(bool showAmountOfPoints = false, bool _isCeateSplash = true);
    void Kill(bool _isCeateSplash = true);
    void AmountOfPointDied(bool _isCeateSplash = true);
    /// The short pulse before death (the boss sequence starts it directly).
    engine::Routine DiedAmountOfPoint(bool _isCeateSplash = true);
    void Drop(const engine::Vector3& direction, const engine::Quaternion& rotation);
    void ActtacingEffect();

    void ActiveParticleSystemAttack(bool active);
    void SetSpeed(float speed);
    int GetHP() const { return hp; }
    bool IsDied() const { return _isDied; }
    State GetState() const { return _state; }

    engine::NavMeshAgent* GetAgent() const;
    engine::Animator* GetAnimator() const;

    void Start() override;
    void LateUpdate() override;
    void OnDisable() override;
    void OnCollisionEnter(const engine::Collision& collision) override;
    void OnCollisionExit(const engine::Collision& collision) override;

  protected:
    /// Gone: destroyed, or its destruction is pending at the end of this frame.
    bool Gone() const;
    /// The contact slowdown; Enemy replaces it with its own contact rule.
    virtual void OnUnitContactEnter(Unit& other);
    void Announce(bool withEffect);
    InjectSignal* Signal();

  private:
    friend class UnitSkin;
    engine::Routine LvlUpRoutine(engine::Vector2 scale);
    /// Draws the body with the crowd's skin over the material it was last given.
    void ApplySkin();
    void OnLvlUpEvent(int hp, engine::Vector2 scale, std::shared_ptr<engine::Material> material);
    void Die(bool showAmountOfPoints, bool createSplash);
    bool CarriesEnemy() const;

    // What Move reads of the unit every frame sits on one cache line, next to the fields the
    // base classes put first: a big crowd's units are scattered, and each further line they
    // touch is a miss per unit per frame.
    engine::Ref<engine::NavMeshAgent> _navMeshAgent;
    engine::Vector3 _lastPosition{0};
    // The agent Move last found off, and Component::Enablings() then: while neither moved on, the
    // agent is still off and Move need not read it.
    std::uint64_t _agentOffAt = ~std::uint64_t{0};
    engine::Ref<engine::NavMeshAgent> _agentSeenOff;
    engine::Ref<engine::GameObject> _splash;
    engine::Ref<engine::Animator> _animator;
    engine::Ref<Ragdoll> _ragdoll;
    engine::Ref<AmountOfPoints> _amountOfPoints;
    engine::Ref<engine::BodyRenderer> _skinnedMeshRenderer;
    engine::EventList _attack;
    engine::Ref<engine::ParticleSystem> _particleSystemAttack;

    State _state = State::None;
    float _agentspeed = 0;
    bool _isDied = false;
    bool _isCollision = false;
    bool _subscribed = false;
    bool _levelled = false;
    /// The material the scene or the last level-up gave the body, before the skin.
    std::shared_ptr<engine::Material> _givenMaterial;
};
