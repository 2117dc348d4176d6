#include "game/utils/ListExtensionMethods.h"

#include <climits>
#include <cmath>

std::size_t ListExtensionMethods::RandomIndex(std::size_t count) {
    // Random::Range takes int bounds; lists beyond INT_MAX elements are not a case of this game.
    const int bound = count > static_cast<std::size_t>(INT_MAX) ? INT_MAX : static_cast<int>(count);
    return static_cast<std::size_t>(engine::Random::Shared().Range(0, bound));
}

std::vector<engine::Vector3> ListExtensionMethods::SortBy(const std::vector<engine::Vector3>& data,
                                                          int axis) {
    std::vector<engine::Vector3> sorted = data;
    if (sorted.size() < 2)
        return sorted;
    // Not-a-number keys order before every number (and equal to each other), so that the order is
    // total and the sort stays well defined.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [axis](const engine::Vector3& a, const engine::Vector3& b) {
                         return NaNFirstLess(a[axis], b[axis]);
                     });
    return sorted;
}

bool ListExtensionMethods::NaNFirstLess(float a, float b) {
    if (std::isnan(a))
        return !std::isnan(b);
    return !std::isnan(b) && a < b;
}
