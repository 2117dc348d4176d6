/*
 * Spawns, moves and retires particles on the CPU. OnEnable puts the component in the current
 * render lists; ParticleSystemService walks that list each update and calls Simulate, which first
 * ages the living particles and then, while playing, adds new ones through Emit and Spawn. Play
 * resets the timeline (time_, emitAccumulator_, nextBurst_) that Simulate advances. Spawn's random
 * values all come from Rand01, so changing how many it draws changes every later particle.
 */
#include "engine/fx/ParticleSystem.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/render/RenderLists.h"

SWL_TYPE(engine::ParticleBurst, void) {
    t.Field("time", &engine::ParticleBurst::time);
    t.Field("count", &engine::ParticleBurst::count);
}

SWL_TYPE(engine::ParticleSystem, engine::Component) {
    using P = engine::ParticleSystem;
    t.Field("duration", &P::duration);
    t.Field("looping", &P::looping);
    t.Field("playOnAwake", &P::playOnAwake);
    t.Field("startDelay", &P::startDelay);
    t.Field("startLifetime", &P::startLifetime);
    t.Field("startSpeed", &P::startSpeed);
    t.Field("startSize", &P::startSize);
    t.Field("startRotation", &P::startRotation);
    t.Field("startColor", &P::startColor);
    t.Field("endColor", &P::endColor);
    t.Field("endSizeFactor", &P::endSizeFactor);
    t.Field("gravityModifier", &P::gravityModifier);
    t.Field("drag", &P::drag);
    t.Field("rateOverTime", &P::rateOverTime);
    t.Field("bursts", &P::bursts);
    t.Field("maxParticles", &P::maxParticles);
    t.Field("shape", &P::shape);
    t.Field("shapeRadius", &P::shapeRadius);
    t.Field("coneAngle", &P::coneAngle);
    t.Field("boxSize", &P::boxSize);
    t.Field("simulationSpace", &P::simulationSpace);
    t.Field("stretchWithVelocity", &P::stretchWithVelocity);
    t.Field("velocityScale", &P::velocityScale);
    t.Field("randomSeed", &P::randomSeed);
    t.Field("material", &P::material);
    // A member pointer carries no default arguments, so wrappers are registered: Play reaches the
    // children too, and Stop does so without clearing particles.
    t.Method("Play", &P::PlayMethod);
    t.Method("Stop", &P::StopMethod);
    t.Method("Emit", &P::EmitMethod);
}

namespace {
const bool kEnumNames = [] {
    using S = engine::ParticleShape;
    engine::EnumNames<S>::Table() = {{"Point", int(S::Point)},
                                     {"Sphere", int(S::Sphere)},
                                     {"Hemisphere", int(S::Hemisphere)},
                                     {"Cone", int(S::Cone)},
                                     {"Box", int(S::Box)}};
    using W = engine::ParticleSpace;
    engine::EnumNames<W>::Table() = {{"Local", int(W::Local)}, {"World", int(W::World)}};
    return true;
}();
constexpr float kGravity = 9.81f;
}  // namespace

namespace engine {

void ParticleSystem::Awake() {
    SetRandomSeed(randomSeed);
}

void ParticleSystem::SetRandomSeed(std::uint32_t seed) {
    randomSeed = seed;
    // A randomSeed of 0 stays 0, so each such call takes a new seed from the world's generator.
    rng_ = randomSeed != 0 ? randomSeed
                           : static_cast<std::uint64_t>(World::Get().GetRandom().Range(1, 0x7fffffff));
    rng_ = rng_ * 0x9E3779B97F4A7C15ull + 1;
}

float ParticleSystem::Rand01() {
    // splitmix64: small, fast and the same on every platform.
    std::uint64_t z = (rng_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    // The top 24 bits fit a float's significand exactly, so the result starts at 0 and never
    // reaches 1.
    return static_cast<float>(z >> 40) / static_cast<float>(1ull << 24);
}

void ParticleSystem::OnEnable() {
    if (auto* lists = RenderLists::Current())
        RenderLists::Add(lists->particleSystems, this);
    World::Get().GetSystem<ParticleSystemService>();
    if (playOnAwake)
        Play(false);
}

void ParticleSystem::OnDisable() {
    // Play skips a system that is already playing, so a flag left true here would keep the next
    // enable from restarting the timeline.
    playing_ = false;
    particles_.clear();
    if (auto* lists = RenderLists::Current())
        RenderLists::RemoveUnordered(lists->particleSystems, this);
}

namespace {
template <class F>
void ForSelfAndChildren(ParticleSystem& self, bool withChildren, F f) {
    if (!withChildren) {
        f(self);
        return;
    }
    for (ParticleSystem* p : self.GetGameObject()->GetComponentsInChildren<ParticleSystem>(false))
        f(*p);
}
}  // namespace

void ParticleSystem::Play(bool withChildren) {
    ForSelfAndChildren(*this, withChildren, [](ParticleSystem& p) {
        if (!p.IsActiveAndEnabled() || p.playing_)
            return;
        p.playing_ = true;
        // Negative time counts the delay down: with startDelay 2 the clock starts at -2 and
        // emission begins once it passes 0.
        p.time_ = -std::max(0.0f, p.startDelay);
        p.emitAccumulator_ = 0;
        p.nextBurst_ = 0;
    });
}

void ParticleSystem::Stop(bool withChildren, bool clear) {
    ForSelfAndChildren(*this, withChildren, [clear](ParticleSystem& p) {
        p.playing_ = false;
        if (clear)
            p.particles_.clear();
    });
}

void ParticleSystem::Clear(bool withChildren) {
    ForSelfAndChildren(*this, withChildren, [](ParticleSystem& p) { p.particles_.clear(); });
}

void ParticleSystem::Emit(int count) {
    if (!IsActiveAndEnabled())
        return;
    // The cap counts living particles and is tested before each spawn; what does not fit is
    // dropped, not queued.
    for (int i = 0; i < count && static_cast<int>(particles_.size()) < maxParticles; ++i)
        Spawn();
}

void ParticleSystem::Spawn() {
    Particle p;
    Vector3 pos(0), dir(0, 0, 1);
    switch (shape) {
        case ParticleShape::Point:
            dir = math::Normalized(Vector3(Rand01() * 2 - 1, Rand01() * 2 - 1, Rand01() * 2 - 1));
            if (dir == Vector3(0))
                dir = {0, 0, 1};
            break;
        case ParticleShape::Sphere:
        case ParticleShape::Hemisphere: {
            // A uniform z with a uniform angle spreads directions evenly over the sphere; the
            // hemisphere keeps z at 0 or above, its forward half.
            const float z = shape == ParticleShape::Sphere ? Rand01() * 2 - 1 : Rand01();
            const float a = Rand01() * 6.2831853f;
            const float r = std::sqrt(std::max(0.0f, 1 - z * z));
            dir = {r * std::cos(a), r * std::sin(a), z};
            // The cube root spreads points evenly through the volume; without it they would crowd
            // the centre. A draw of 0.125 lands at half the radius.
            pos = dir * (shapeRadius * std::cbrt(Rand01()));
            break;
        }
        case ParticleShape::Cone: {
            const float a = Rand01() * 6.2831853f;
            // The square root does the same for a disc. rr sets both offset and tilt: with
            // coneAngle 25 the slope is 0.466 at the rim and 0.233, about 13 degrees, halfway out.
            const float rr = std::sqrt(Rand01());
            const float spread = std::tan(std::clamp(coneAngle, 0.0f, 89.0f) * math::Deg2Rad);
            pos = {shapeRadius * rr * std::cos(a), shapeRadius * rr * std::sin(a), 0};
            dir = math::Normalized(Vector3(rr * std::cos(a) * spread, rr * std::sin(a) * spread, 1));
            break;
        }
        case ParticleShape::Box:
            pos = {(Rand01() - 0.5f) * boxSize.x, (Rand01() - 0.5f) * boxSize.y,
                   (Rand01() - 0.5f) * boxSize.z};
            dir = {0, 0, 1};
            break;
    }
    const float speed = Range(startSpeed);
    p.velocity = dir * speed;
    p.position = pos;
    if (simulationSpace == ParticleSpace::World) {
        const Transform* t = GetTransform();
        p.position = t->TransformPoint(pos);
        p.velocity = t->TransformDirection(p.velocity);
    }
    // Kept above zero because Simulate divides age by lifetime.
    p.lifetime = std::max(1e-3f, Range(startLifetime));
    p.startSize = p.size = Range(startSize);
    p.rotation = Range(startRotation);
    p.color = startColor;
    particles_.push_back(p);
}

void ParticleSystem::Simulate(float dt) {
    if (dt <= 0)
        return;
    // Gravity acts along world down; in local space it is turned into the object's frame.
    Vector3 g(0, -kGravity * gravityModifier, 0);
    if (simulationSpace == ParticleSpace::Local)
        g = GetTransform()->InverseTransformDirection(g);
    // Exponential damping loses the same share however the time is cut into frames: drag 2 over
    // 0.5 s keeps exp(-1), about 37 percent.
    const float damp = drag > 0 ? std::exp(-drag * dt) : 1.0f;
    for (Particle& p : particles_) {
        p.age += dt;
        p.velocity = (p.velocity + g * dt) * damp;
        p.position += p.velocity * dt;
        const float k = math::Clamp01(p.age / p.lifetime);
        p.color = math::Lerp(startColor, endColor, k);
        p.size = p.startSize * (1 + (endSizeFactor - 1) * k);
    }
    std::erase_if(particles_, [](const Particle& p) { return p.age >= p.lifetime; });

    if (!playing_)
        return;
    const float before = time_;
    time_ += dt;
    if (time_ <= 0)
        return;  // still in the start delay
    // When the delay ends inside this step, only the part after it emits: time_ going from -0.1 to
    // 0.15 counts 0.15 s.
    const float from = std::max(before, 0.0f);
    float to = time_;
    if (!looping && to >= duration)
        to = duration;
    // Rate over time: carry the fraction so that 10 per second is exactly 10 per second.
    emitAccumulator_ += rateOverTime * std::max(0.0f, to - from);
    // At rate 10 and steps of 0.016 s each step adds 0.16; the seventh reaches 1.12, spawns one
    // and carries 0.12.
    const int n = static_cast<int>(emitAccumulator_);
    emitAccumulator_ -= static_cast<float>(n);
    Emit(n);
    // Bursts, in time order, once per cycle.
    if (!bursts.empty()) {
        // Sorting a copy leaves the scene data in its own order. nextBurst_ indexes the sorted
        // order, where bursts with equal times keep their list order.
        std::vector<ParticleBurst> sorted = bursts;
        std::stable_sort(sorted.begin(), sorted.end(),
                         [](const ParticleBurst& a, const ParticleBurst& b) { return a.time < b.time; });
        // With zero duration a looping system gets one-second burst cycles; time_ is then not
        // wrapped, so cycleStart has to move along with it.
        const float cycle = duration > 0 ? duration : 1.0f;
        const float cycleStart = looping ? std::floor(from / cycle) * cycle : 0.0f;
        while (nextBurst_ < sorted.size() && cycleStart + sorted[nextBurst_].time <= to) {
            Emit(sorted[nextBurst_].count);
            ++nextBurst_;
        }
        // A burst early in the new cycle fires on the next call, since the loop above tests no
        // lower bound: with duration 5, a step from 4.9 to 5.1 leaves a burst at 0.05 for then.
        if (looping && std::floor(to / cycle) != std::floor(from / cycle))
            nextBurst_ = 0;
    }
    if (!looping && time_ >= duration)
        playing_ = false;
    else if (looping && duration > 0 && time_ >= duration)
        time_ = std::fmod(time_, duration);
}

void ParticleSystemService::OnUpdate(float dt) {
    auto* lists = RenderLists::Current();
    if (!lists)
        return;
    // Weak snapshot: a system may be disabled or destroyed while others simulate.
    std::vector<Ref<ParticleSystem>> all(lists->particleSystems.begin(), lists->particleSystems.end());
    for (auto& r : all)
        if (ParticleSystem* p = r.Get(); p && p->IsActiveAndEnabled())
            p->Simulate(dt);
}

}  // namespace engine
