#pragma once
/// Particle systems: a deterministic CPU simulation whose particles the renderer draws as
/// camera-facing quads (Particles() is public for that).
///
/// - Play() starts emitting (rate over time and bursts) for `duration` seconds, or for ever when
///   `looping`; Stop() stops emitting and lets the living particles finish (Clear() drops them).
///   Play and Stop also act on the particle systems of child objects (withChildren).
/// - Emit(n) spawns n particles at once, playing or not.
/// - The system follows its object's activity: deactivating the object (or disabling the
///   component) stops it and clears its particles; activating it plays again when `playOnAwake`.
/// - Random values come from the system's own generator, seeded from `randomSeed` (or, when 0,
///   from the world's seeded generator when the component wakes), so a run repeats exactly.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Reflect.h"
#include "engine/core/World.h"
#include "engine/render/Material.h"

namespace engine {

enum class ParticleShape { Point, Sphere, Hemisphere, Cone, Box };
enum class ParticleSpace { Local, World };

struct ParticleBurst {
    float time = 0;
    int count = 10;
};

struct Particle {
    Vector3 position{0};  ///< in world space, or local to the system's object for Local space
    Vector3 velocity{0};
    Color color = Color::White();
    float size = 1;
    float startSize = 1;
    float rotation = 0;  ///< degrees about the view axis
    float age = 0;
    float lifetime = 1;
};

class ParticleSystem : public Component {
  public:
    ParticleSystem() = default;

    // --- Scene data ---
    float duration = 5;
    bool looping = true;
    bool playOnAwake = true;
    float startDelay = 0;
    Vector2 startLifetime{1, 1};  ///< min, max seconds
    Vector2 startSpeed{5, 5};     ///< min, max units per second
    Vector2 startSize{1, 1};      ///< min, max
    Vector2 startRotation{0, 0};  ///< min, max degrees
    Color startColor = Color::White();
    /// Colour at the end of a particle's life (blended from startColor).
    Color endColor = Color::White();
    /// Size at the end of life as a factor of the start size.
    float endSizeFactor = 1;
    float gravityModifier = 0;
    /// Velocity damping per second (0: none).
    float drag = 0;
    float rateOverTime = 10;
    std::vector<ParticleBurst> bursts;
    int maxParticles = 1000;
    ParticleShape shape = ParticleShape::Cone;
    float shapeRadius = 1;
    float coneAngle = 25;  ///< degrees from the forward axis
    Vector3 boxSize{1, 1, 1};
    ParticleSpace simulationSpace = ParticleSpace::Local;
    /// Quads stretched along the velocity (speed lines) instead of square.
    bool stretchWithVelocity = false;
    float velocityScale = 0.1f;
    std::uint32_t randomSeed = 0;
    std::shared_ptr<Material> material;

    // --- Control ---
    void Play(bool withChildren = true);
    void Stop(bool withChildren = true, bool clear = false);
    void Clear(bool withChildren = true);
    void Emit(int count);
    /// Emitting (between Play and Stop, or the end of a non-looping duration).
    bool IsPlaying() const { return playing_; }
    /// Playing, or particles still alive.
    bool IsAlive() const { return playing_ || !particles_.empty(); }
    /// Seconds since Play.
    float Time() const { return time_; }
    int ParticleCount() const { return static_cast<int>(particles_.size()); }
    const std::vector<Particle>& Particles() const { return particles_; }
    /// Restarts the random sequence from a seed (0: from the world's generator).
    void SetRandomSeed(std::uint32_t seed);

    /// Advances the simulation (the particle system's service calls it each frame).
    void Simulate(float dt);

  protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

  private:
    SWL_REFLECT(ParticleSystem);
    void PlayMethod() { Play(); }
    void StopMethod() { Stop(); }
    void EmitMethod(int n) { Emit(n); }
    void Spawn();
    float Rand01();
    float Range(const Vector2& r) { return r.x + (r.y - r.x) * Rand01(); }

    std::vector<Particle> particles_;
    bool playing_ = false;
    float time_ = 0;
    float emitAccumulator_ = 0;
    std::size_t nextBurst_ = 0;
    std::uint64_t rng_ = 0;
};

/// Simulates every enabled particle system each frame.
class ParticleSystemService : public EngineSystem {
  public:
    void OnUpdate(float dt) override;
    int Order() const override { return 10; }
};

}  // namespace engine
