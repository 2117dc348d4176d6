/*
 * Makes the bots that play through the engine's input source, chosen by name. One is a plain
 * AutoPilot; the other two wrap an AutoPilot, which starts the level and reads the scene, and
 * alter the frames it samples. The wrappers carry state and seeded draws from call to call, so
 * their results depend on the order of Sample calls.
 */
#include "game/sim/Bots.h"

#include <algorithm>
#include <cmath>

#include "game/sim/AutoPilot.h"

namespace sim {

const std::vector<std::string>& BotNames() {
    static const std::vector<std::string> names{"best", "human", "random"};
    return names;
}

bool IsBotName(const std::string& name) {
    const auto& names = BotNames();
    return std::find(names.begin(), names.end(), name) != names.end();
}

std::shared_ptr<engine::InputSource> MakeBot(const std::string& name, std::uint64_t seed) {
    if (name == "best")
        return std::make_shared<AutoPilot>();
    if (name == "random")
        return std::make_shared<RandomBot>(seed);
    if (name == "human")
        return std::make_shared<HumanBot>(seed, HumanBot::Settings{});
    return nullptr;
}

float Gaussian(engine::Random& random) {
    // Value() may return exactly 0; keep the logarithm finite.
    const float u1 = std::max(random.Value(), 1e-7f);
    const float u2 = random.Value();
    return std::sqrt(-2.0f * std::log(u1)) * std::cos(6.2831853f * u2);
}

RandomBot::RandomBot(std::uint64_t seed) : _inner(std::make_shared<AutoPilot>()), _random(seed) {
    // With no step allowed the inner bot still taps the start menu and holds the finger down, but
    // all sideways movement is left to _offset.
    _inner->maxStep = 0.0f;
}

void RandomBot::Sample(long long frame, engine::InputFrame& state) {
    _inner->Sample(frame, state);
    if (!state.pointerHeld)
        return;
    const float width = static_cast<float>(std::max(1, engine::Screen::Width()));
    if (_framesLeft <= 0) {
        _target = _random.Range(-0.3f, 0.3f) * width;
        _framesLeft = _random.Range(24, 90);
    }
    --_framesLeft;
    const float speed = 0.02f * width;  // a brisk drag: a fifth of the screen in ten frames
    // At width 1000 this moves at most 20 a frame: a swing from -300 to 300 takes 30 frames, and a
    // new target can cut it short.
    _offset += std::clamp(_target - _offset, -speed, speed);
    state.pointerPosition.x += _offset;
}

HumanBot::HumanBot(std::uint64_t seed, Settings settings)
    : _inner(std::make_shared<AutoPilot>()), _random(seed), _settings(settings) {
    _inner->maxStep = settings.maxStep;
}

void HumanBot::Sample(long long frame, engine::InputFrame& state) {
    engine::InputFrame intended;
    _inner->Sample(frame, intended);
    // The inner bot empties its list for a new scene, so a smaller count also calls for a new
    // draw.
    if (_inner->Choices().size() != _groupsSeen) {
        _groupsSeen = _inner->Choices().size();
        _lapse = _random.Value() < _settings.lapseChance;
    }
    // The finger repeats the inner finger's drags, mirrored during a lapse; a touch starts afresh.
    if (intended.pointerPressedSinceLast || !intended.pointerHeld) {
        _fingerX = intended.pointerPosition.x;
    } else {
        const float dx = intended.pointerPosition.x - _innerX;
        _fingerX += _lapse ? -dx : dx;
    }
    _innerX = intended.pointerPosition.x;
    intended.pointerPosition.x = _fingerX;
    _pending.push_back(intended);
    // With a delay of 3, the first three calls give empty frames and the fourth gives the first
    // one; presses and releases wait in the queue with their positions.
    if (static_cast<int>(_pending.size()) <= _settings.delayFrames) {
        state = engine::InputFrame{};
        return;
    }
    state = _pending.front();
    _pending.pop_front();
    // Stationary spread noisePixels: the step's spread is scaled by sqrt(2r - r^2).
    const float r = _settings.noiseReversion;
    // At r = 0.5 a quarter of the old variance stays and three quarters of noisePixels squared is
    // added, which keeps the spread level.
    _wander = (1.0f - r) * _wander + _settings.noisePixels * std::sqrt(2.0f * r - r * r) * Gaussian(_random);
    if (state.pointerHeld || state.pointerReleasedSinceLast)
        state.pointerPosition.x += _wander;
}

}  // namespace sim
