#pragma once
/// The shared random generator. Seeded, and the same on every platform for a seed (it does not use
/// the standard library's distributions, whose results differ between implementations).
#include <cstdint>

namespace engine {

class Random {
  public:
    explicit Random(std::uint64_t seed = 1) { InitState(seed); }
    void InitState(std::uint64_t seed);
    std::uint64_t NextU64();
    /// Uniform in [0, 1].
    float Value();
    /// Uniform integer in [min, max); min when max <= min.
    int Range(int min, int maxExclusive);
    /// Uniform float in [min, max].
    float Range(float min, float max);

    /// The current world's generator (or a process-wide one when no world exists).
    static Random& Shared();

  private:
    std::uint64_t s_[4];
};

}  // namespace engine
