#pragma once
// The paired benchmarks report medians of their per-pair figures: one slow pair (the host busy
// for a moment) moves a mean, not a median.
#include <algorithm>
#include <cstddef>
#include <vector>

namespace bench {

/// The median of the figures (the upper one of an even count); 0 with none.
inline double Median(std::vector<double> v) {
    if (v.empty())
        return 0.0;
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
    return v[v.size() / 2];
}

}  // namespace bench
