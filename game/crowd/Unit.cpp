/*
 * Runs one member of the crowd from its seat in the formation to its end. While seated, Move eases
 * it towards its parent's origin with the agent switched off; ComeOut frees it so that AgentMove
 * can steer it, and ComeIn seats it again. It leaves either through Die, where Died, Kill and the
 * pulse of DiedAmountOfPoint meet, or through Drop, which hands the body to the ragdoll. Both ways
 * pass through Announce, so that listeners hear of the loss while the unit can still be read.
 * Destruction may still be pending when further calls arrive, hence the Gone checks.
 */
#include "game/crowd/Unit.h"

#include <algorithm>

#include "engine/animation/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/fx/ParticleSystem.h"
#include "engine/fx/Tween.h"
#include "engine/navigation/NavMeshAgent.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/MeshRenderer.h"
#include "game/crowd/AmountOfPoints.h"
#include "game/crowd/Main.h"
#include "game/crowd/Player.h"
#include "game/crowd/Ragdoll.h"
#include "game/crowd/Splash.h"
#include "game/crowd/UnitSkin.h"
#include "game/framework/EffectSignal.h"
#include "game/framework/InjectSignal.h"
#include "game/framework/TargetGroupControllerSignal.h"
#include "game/framework/UnitSignal.h"
#include "game/track/Effect.h"

namespace {
const std::string& TriggerOf(Unit::State s) {
    switch (s) {
        case Unit::State::Run:
            return Unit::RUN;
        case Unit::State::Fly:
            return Unit::FLY;
        case Unit::State::Idie:
            return Unit::IDIE;
        case Unit::State::Attack:
            return Unit::ATTACK;
        case Unit::State::Dance:
            return Unit::DANCE;
        case Unit::State::Knock:
            return Unit::KNOKE;
        case Unit::State::None:
            break;
    }
    // Animation reaches this for None only when the unit is in another state or ignoreState is
    // set; a fresh unit asked for None returns before the lookup.
    throw NotImplementedError("Unit::State::None has no animation trigger");
}
}  // namespace

bool Unit::Gone() const {
    // Destroying an object marks its components at once, so the unit's own flag tells.
    return !engine::Alive(this) || IsDestroyPending();
}

// Looked up on first use and again whenever the cached reference is empty. The result can still be
// null, which Announce checks for.
InjectSignal* Unit::Signal() {
    if (!signal)
        signal.Reset(InjectSignal::Instance());
    return signal.Get();
}

bool Unit::CarriesEnemy() const {
    // Enemies derive from Unit in the track layer; looked up by name so that the
    // crowd does not depend on it.
    static const engine::TypeInfo* enemy = engine::TypeRegistry::Find("Enemy");
    // The type lookup above runs once and its result is kept, even a null one, so the Enemy type
    // has to be registered before the first call.
    return enemy && GetGameObject()->GetComponent(*enemy) != nullptr;
}

engine::NavMeshAgent* Unit::GetAgent() const {
    return _navMeshAgent.Get();
}
engine::Animator* Unit::GetAnimator() const {
    return _animator.Get();
}

void Unit::Start() {
    Signal();
    UnitSkin::Dress(*this);
    // Guards against a second subscription, which would run OnLvlUpEvent twice for one level-up.
    if (!_subscribed) {
        _subscribed = true;
        Player::OnLvlUp.Add(
            [self = engine::Ref<Unit>(this)](int a, engine::Vector2 b, std::shared_ptr<engine::Material> c) {
                // The callback holds a Ref and not a bare pointer, so an event raised after the
                // unit has gone finds nothing to call.
                if (Unit* u = self.Get())
                    u->OnLvlUpEvent(a, b, std::move(c));
            },
            this);
    }
}

void Unit::OnLvlUpEvent(int a, engine::Vector2 b, std::shared_ptr<engine::Material> c) {
    if (Gone() || CarriesEnemy())
        return;
    LvlUp(true, b, std::move(c));
    // The level's hit points replace what the unit had left: a unit at 1 that gets a level worth 3
    // stands at 3, not 4.
    hp = a;
}

void Unit::LateUpdate() {
    // A seated unit's position stays: leaving the field unwritten leaves its line clean, which a
    // big crowd would otherwise write back to memory every frame.
    const engine::Vector3 p = GetTransform()->GetLocalPosition();
    // Move starts from this copy and not from the live transform, so a local position written
    // elsewhere counts for Move only after the next LateUpdate.
    if (p != _lastPosition)
        _lastPosition = p;
}

void Unit::OnDisable() {
    // A disabled unit (the ragdoll switches it off) leaves its body to physics.
    if (!IsEnabled() && !Gone())
        engine::Destroy(this);
}

// Knock is final: it sets blockAnimator, and from then on even ignoreState does not get a call
// through. The state is recorded even when there is no animator.
void Unit::Animation(State state, bool ignoreState) {
    if (blockAnimator || (!ignoreState && state == _state) || Gone())
        return;
    // Fetched before anything changes, because TriggerOf throws for None and the unit must then
    // keep its old state.
    const std::string& trigger = TriggerOf(state);
    engine::Animator* animator = _animator.Get();
    if (state == State::Knock) {
        // An attack trigger still waiting could otherwise start the attack after the knock.
        if (animator)
            animator->ResetTrigger(ATTACK);
        blockAnimator = true;
        if (animator)
            animator->applyRootMotion = true;
    }
    if (animator)
        animator->SetTrigger(trigger);
    _state = state;
}

void Unit::AgentMove(const engine::Vector3& target) {
    if (Gone() || !GetGameObject()->ActiveInHierarchy())
        return;
    engine::NavMeshAgent* agent = _navMeshAgent.Get();
    if (!agent)
        return;
    // Move switches the agent off, so a unit leaving its seat needs it on again before it can take
    // a destination.
    if (!agent->IsEnabled())
        agent->SetEnabled(true);
    agent->SetDestination(target);
}

void Unit::AgentMove() {
    if (!parent)
        return;
    AgentMove(parent->GetPosition());
}

void Unit::Move(float t) {
    if (Gone())
        return;
    // The agent is read only if some component was enabled since the last look or the reference
    // now points to another agent. The initial all-ones stamp makes the first call look.
    if (_agentOffAt != engine::Component::Enablings() || !_agentSeenOff.SameTarget(_navMeshAgent)) {
        const std::uint64_t before = engine::Component::Enablings();
        engine::NavMeshAgent* agent = _navMeshAgent.Get();
        if (agent && agent->IsEnabled())
            agent->SetEnabled(false);
        // Switching it off may have switched something on (its OnDisable): then look again next time.
        if (engine::Component::Enablings() == before) {
            _agentOffAt = before;
            _agentSeenOff = _navMeshAgent;
        }
    }
    engine::Transform* tr = GetTransform();
    // A seated unit that has settled changes nothing: leave its transform (and the poses of its
    // body below it) untouched.
    if (tr->GetLocalRotation() != engine::math::Identity())
        tr->SetLocalRotation(engine::math::Identity());
    // Each call covers at most a tenth of the way to the parent's origin, however large t is; a
    // negative t covers none. From x = 2 with t = 0.5, f is 0.1 and the unit lands at 1.8, then at
    // 1.62 after the next LateUpdate and Move.
    const float f = std::clamp(std::min(t, 0.1f), 0.0f, 1.0f);
    const engine::Vector3 p = _lastPosition + (engine::Vector3(0) - _lastPosition) * f;
    if (p != tr->GetLocalPosition())
        tr->SetLocalPosition(p);
}

void Unit::Pointing() {
    if (Gone())
        return;
    if (engine::NavMeshAgent* agent = _navMeshAgent.Get())
        agent->SetEnabled(false);
}

// Remembers the seat for ComeIn and for AgentMove without a target. Call it only while seated: a
// second call would record the missing parent of a detached unit, and both would then do nothing.
void Unit::ComeOut() {
    if (Gone())
        return;
    parent.Reset(GetTransform()->GetParent());
    GetTransform()->SetParent(nullptr, true);
}

void Unit::ComeIn() {
    if (Gone() || !parent)
        return;
    GetTransform()->SetParent(parent.Get(), true);
}

void Unit::LvlUp(bool anim, engine::Vector2 scale, std::shared_ptr<engine::Material> material, int) {
    if (Gone() || CarriesEnemy())
        return;
    // Both fields must be set before ApplySkin, which picks the skin from them.
    _givenMaterial = std::move(material);
    _levelled = true;
    ApplySkin();
    const engine::Vector3 resting(scale.y);
    if (!anim) {
        GetTransform()->SetLocalScale(resting);
        return;
    }
    StartRoutine(LvlUpRoutine(scale));
}

void Unit::ApplySkin() {
    engine::BodyRenderer* body = _skinnedMeshRenderer.Get();
    if (!body)
        return;
    // Keeps the scene's own material before the first skin covers it. Read later, the body would
    // yield the skinned clone, and a change of look would tint that clone again. After a level-up
    // the given material stands as it is.
    if (!_givenMaterial && !_levelled)
        _givenMaterial = body->GetSharedMaterial();
    std::shared_ptr<engine::Material> wear = UnitSkin::BodyFor(_givenMaterial, _levelled);
    if (wear != body->GetSharedMaterial())
        body->SetSharedMaterial(std::move(wear));
}

// Swells or shrinks to scale.x, then settles at scale.y, the size LvlUp sets at once without
// animation. With (1.3, 1) the unit grows to 1.3 in 0.2 seconds and returns to 1 in the next 0.2.
engine::Routine Unit::LvlUpRoutine(engine::Vector2 scale) {
    engine::Tween::ScaleTo(*GetTransform(), engine::Vector3(scale.x), 0.2f);
    // The unit keeps running during the pause; the routine ends with the unit.
    co_await engine::WaitSeconds(0.2);
    // The unit may have been killed during the wait.
    if (Gone())
        co_return;
    engine::Tween::ScaleTo(*GetTransform(), engine::Vector3(scale.y), 0.2f);
}

void Unit::Announce(bool withEffect) {
    InjectSignal* s = Signal();
    if (!s)
        return;
    if (withEffect) {
        engine::Vector3 at =
            _amountOfPoints ? _amountOfPoints->GetTransform()->GetPosition() : GetTransform()->GetPosition();
        s->Fire(EffectSignal(Effect::EParticle::UnitDied, at, 1));
    }
    s->Fire(UnitSignal(this));
    s->Fire(TargetGroupControllerSignal({engine::Ref<engine::Transform>(GetTransform())}, false));
}

// Takes one hit point per call, so a unit with hp 3 survives two calls and dies at the third. Kill
// skips the count and leaves hp and _isDied untouched, so IsDied does not report a death by that
// way.
void Unit::Died(bool showAmountOfPoints, bool _isCeateSplash) {
    hp -= 1;
    if (hp > 0)
        return;
    _isDied = true;
    if (Gone())
        return;
    Die(showAmountOfPoints, _isCeateSplash);
}

void Unit::Kill(bool _isCeateSplash) {
    if (Gone())
        return;
    Die(true, _isCeateSplash);
}

// The callers check Gone first, which keeps a unit from being announced and destroyed twice.
void Unit::Die(bool showAmountOfPoints, bool createSplash) {
    Announce(true);
    engine::Random& random = engine::Random::Shared();
    const float r = random.Value();
    // The blot appears above the threshold, so a higher burstAppearancePercentage makes blots
    // rarer.
    if (r > Player::burstAppearancePercentage && createSplash && _splash) {
        const float a = static_cast<float>(random.Range(-1, 1));
        const float b = static_cast<float>(random.Range(-1, 1));
        engine::GameObject* splash = engine::Instantiate(*_splash);
        // Must come before Paint, which derives the blot's turn from its position.
        splash->GetTransform()->SetPosition(GetTransform()->GetPosition() + engine::Vector3(a, 0.01f, b));
        // The blot takes the colour the unit wore when it fell (its crowd level's material).
        if (Splash* blot = splash->GetComponent<Splash>()) {
            const engine::BodyRenderer* body = _skinnedMeshRenderer.Get();
            if (body && body->DrawMaterial())
                blot->Paint(body->DrawMaterial()->GetColor());
        }
    }
    if (showAmountOfPoints) {
        if (AmountOfPoints* label = _amountOfPoints.Get()) {
            // Detached so that the label outlives the unit, whose children go with it below.
            label->GetTransform()->SetParent(nullptr, true);
            label->GetGameObject()->SetActive(true);
        }
    }
    engine::Destroy(GetGameObject());
}

void Unit::AmountOfPointDied(bool _isCeateSplash) {
    if (Gone())
        return;
    StartRoutine(DiedAmountOfPoint(_isCeateSplash));
}

engine::Routine Unit::DiedAmountOfPoint(bool _isCeateSplash) {
    engine::Transform* t = GetTransform();
    // The scale changes by one per second: from 1 it takes about 0.2 seconds up to 1.2 and as long
    // back. Only x is tested, since all three axes change by the same amount. A unit already at
    // 1.2 or more goes straight to shrinking.
    while (t->GetLocalScale().x < 1.2f) {
        co_await engine::NextFrame();
        t->SetLocalScale(t->GetLocalScale() + engine::Vector3(engine::Time::DeltaTime()));
    }
    while (t->GetLocalScale().x > 1.0f) {
        co_await engine::NextFrame();
        t->SetLocalScale(t->GetLocalScale() - engine::Vector3(engine::Time::DeltaTime()));
    }
    Kill(_isCeateSplash);
}

// Takes the unit out of the crowd without the death effect, label or blot, and leaves the object
// in the world as a thrown body. Without a ragdoll or a body to push, it is still detached and
// announced.
void Unit::Drop(const engine::Vector3& direction, const engine::Quaternion&) {
    if (Gone())
        return;
    if (Main* main = GetComponent<Main>())
        engine::Destroy(main);
    GetTransform()->SetParent(nullptr, true);
    Announce(false);
    Ragdoll* ragdoll = _ragdoll.Get();
    engine::Rigidbody* body = ragdoll ? ragdoll->Play() : nullptr;
    if (!body)
        return;
    engine::Random& random = engine::Random::Shared();
    const engine::Vector3 spread = Player::randomRagdoll;
    const float u = random.Range(-spread.x, spread.x);
    const float v = random.Range(-spread.y, spread.y);
    // Only x and y follow the direction, each with its own scatter; the z push is spread.z alone.
    // Direction (1, 2, 0) with spread (0.5, 1, 4) gives x from 0.5 to 1.5, y from 1 to 3 and z of
    // 4.
    body->AddForce(engine::Vector3(direction.x + u, direction.y + v, spread.z), engine::ForceMode::Impulse);
}

void Unit::ActtacingEffect() {
    if (Gone())
        return;
    _attack.Invoke();
}

void Unit::ActiveParticleSystemAttack(bool active) {
    if (Gone())
        return;
    if (engine::ParticleSystem* ps = _particleSystemAttack.Get())
        ps->GetGameObject()->SetActive(active);
}

// A speed set during a contact lasts until OnCollisionExit puts back the one saved when the
// contact began.
void Unit::SetSpeed(float speed) {
    if (engine::NavMeshAgent* agent = _navMeshAgent.Get())
        agent->SetSpeed(speed);
}

void Unit::OnUnitContactEnter(Unit&) {
    engine::NavMeshAgent* agent = _navMeshAgent.Get();
    // Only the first contact slows the unit. At speed 6 it drops to 2; a second pass would save 2
    // as the speed to restore and lose the 6.
    if (_isCollision || !agent)
        return;
    _agentspeed = agent->GetSpeed();
    agent->SetSpeed(_agentspeed / 3.0f);
    _isCollision = true;
}

void Unit::OnCollisionEnter(const engine::Collision& collision) {
    engine::GameObject* other = collision.gameObject;
    if (!other)
        return;
    if (Unit* u = other->GetComponent<Unit>())
        OnUnitContactEnter(*u);
}

// Contacts are not counted: the first unit to part restores the speed.
void Unit::OnCollisionExit(const engine::Collision& collision) {
    engine::GameObject* other = collision.gameObject;
    if (!other || !other->GetComponent<Unit>() || !_isCollision)
        return;
    if (engine::NavMeshAgent* agent = _navMeshAgent.Get())
        agent->SetSpeed(_agentspeed);
    _isCollision = false;
}

// Reflection knows the members by the quoted strings, so renaming a C++ member does not change its
// reflected name.
SWL_TYPE(Unit, engine::Behaviour) {
    t.Field("_splash", &Unit::_splash);
    t.Field("_animator", &Unit::_animator);
    t.Field("_navMeshAgent", &Unit::_navMeshAgent);
    t.Field("_ragdoll", &Unit::_ragdoll);
    t.Field("_amountOfPoints", &Unit::_amountOfPoints);
    t.Field("_skinnedMeshRenderer", &Unit::_skinnedMeshRenderer);
    t.Field("_attack", &Unit::_attack);
    t.Field("_particleSystemAttack", &Unit::_particleSystemAttack);
    t.Field("hp", &Unit::hp);
    t.Field("blockAnimator", &Unit::blockAnimator);
    t.Field("parent", &Unit::parent);
    t.Method("ActtacingEffect", &Unit::ActtacingEffect);
    t.Method("Pointing", &Unit::Pointing);
    t.Method("ComeOut", &Unit::ComeOut);
    t.Method("ComeIn", &Unit::ComeIn);
}

namespace {
// Scene files may name states ("Run") as well as number them.
const bool kStateNames = [] {
    // The numbers must match Unit::State, so a new state needs an entry here and a case in
    // TriggerOf. The lambda returns a value only so that initialising the constant fills the table
    // at start-up.
    engine::EnumNames<Unit::State>::Table() = {{"None", 0},   {"Run", 1},   {"Fly", 2},  {"Idie", 3},
                                               {"Attack", 4}, {"Dance", 5}, {"Knock", 6}};
    return true;
}();
}  // namespace
