#pragma once
// What the progress bar shows: whether its panel is visible, the filled share and the level
// numbers at its two ends.
#include <cstdint>

struct UiProgressData {
    bool IsActiveView = false;
    float ProgressProc = 0;  ///< filled share of the bar, 0 to 1
    std::int32_t CurrentLevel = 0;
    std::int32_t NextLevel = 0;
};
