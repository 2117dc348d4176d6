/*
 * Produces a repeatable stream of random numbers from four 64-bit state words. Seeding fills them,
 * NextU64 advances them, and the float and integer forms draw from it, so adding or removing one
 * draw changes the results that follow.
 */
#include "engine/core/Random.h"

#include "engine/core/World.h"

namespace engine {
namespace {
std::uint64_t SplitMix(std::uint64_t& x) {
    std::uint64_t z = (x += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}
std::uint64_t Rotl(std::uint64_t x, int k) {
    return (x << k) | (x >> (64 - k));
}
}  // namespace

void Random::InitState(std::uint64_t seed) {
    for (auto& s : s_)
        s = SplitMix(seed);
}

std::uint64_t Random::NextU64() {
    // xoshiro256**: small, fast and the same everywhere.
    const std::uint64_t result = Rotl(s_[1] * 5, 7) * 9;
    const std::uint64_t t = s_[1] << 17;
    s_[2] ^= s_[0];
    s_[3] ^= s_[1];
    s_[1] ^= s_[2];
    s_[0] ^= s_[3];
    s_[2] ^= t;
    s_[3] = Rotl(s_[3], 45);
    return result;
}

float Random::Value() {
    // The top 24 bits run from 0 to 16777215, so the quotient reaches both 0 and 1.
    return static_cast<float>((NextU64() >> 40) * (1.0 / 16777215.0));
}

int Random::Range(int min, int maxExclusive) {
    // An empty range draws nothing, and the modulo below never sees a zero span.
    if (maxExclusive <= min)
        return min;
    // Widened first, since the difference can exceed an int. Range(-2, 3) has span 5, remainders 0
    // to 4, results -2 to 2.
    std::uint64_t span = static_cast<std::uint64_t>(static_cast<std::int64_t>(maxExclusive) - min);
    return static_cast<int>(min + static_cast<std::int64_t>(NextU64() % span));
}

float Random::Range(float min, float max) {
    return min + (max - min) * Value();
}

Random& Random::Shared() {
    static Random fallback;
    World* w = World::Current();
    return w ? w->GetRandom() : fallback;
}

}  // namespace engine
