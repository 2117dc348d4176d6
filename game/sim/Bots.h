#pragma once
// The players of the balance simulator. Every bot plays through the engine's input source, as a finger
// would: it presses, drags and releases the pointer; none moves the crowd directly.
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Input.h"
#include "engine/core/Random.h"

class AutoPilot;

namespace sim {

/// Names the simulator accepts for --bots, in report order.
const std::vector<std::string>& BotNames();
bool IsBotName(const std::string& name);

/// A new bot of this kind, seeded; nullptr for an unknown name. "best" is the steering bot that takes
/// the gate leaving the larger crowd; "random" drags to random places; "human" is the steering bot seen
/// through a player's reaction time and an unsteady finger.
std::shared_ptr<engine::InputSource> MakeBot(const std::string& name, std::uint64_t seed);

/// Drags the finger about at random: a new spot every 0.4 to 1.5 s, reached at a finger's speed. A
/// steering bot that never steers by itself does the taps (start menu, panels), so the random bot
/// gets through the same screens as the others.
class RandomBot : public engine::InputSource {
  public:
    explicit RandomBot(std::uint64_t seed);
    void Sample(long long frame, engine::InputFrame& state) override;

  private:
    std::shared_ptr<AutoPilot> _inner;
    engine::Random _random;
    float _offset = 0;  // pixels from the inner finger
    float _target = 0;
    int _framesLeft = 0;
};

/// The steering bot's finger as a person moves it: every frame comes out `delayFrames` late, and the
/// finger wanders around the intended spot (a mean-reverting random walk, in pixels). The inner bot
/// drags more slowly than the best bot, as a person eases into a move. Now and then the person
/// misjudges a gate group: until the bot turns to the next group, the finger drags the other way, which
/// takes the crowd to the far side.
class HumanBot : public engine::InputSource {
  public:
    struct Settings {
        int delayFrames = 12;          ///< reaction time: 0.2 s at 60 frames a second
        float maxStep = 0.05f;         ///< inner bot's largest sideways step a frame, scene units
        float noisePixels = 40;        ///< spread of the finger's wander
        float noiseReversion = 0.04f;  ///< how fast the wander returns to the intended spot, per frame
        float lapseChance = 0.12f;     ///< chance of misjudging a gate group
    };
    HumanBot(std::uint64_t seed, Settings settings);
    void Sample(long long frame, engine::InputFrame& state) override;

  private:
    std::shared_ptr<AutoPilot> _inner;
    engine::Random _random;
    Settings _settings;
    std::deque<engine::InputFrame> _pending;
    float _wander = 0;
    std::size_t _groupsSeen = 0;
    bool _lapse = false;
    float _innerX = 0;   // the inner finger's last x
    float _fingerX = 0;  // where this finger is, before the wander
};

/// Normal deviate from a seeded generator (Box-Muller), the same on every run for a seed.
float Gaussian(engine::Random& random);

}  // namespace sim
