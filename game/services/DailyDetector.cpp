#include "game/services/DailyDetector.h"

#include <cmath>

namespace {

// Nearest integer, halves to the even neighbour, independent of the floating-point rounding mode.
float RoundHalfToEven(float value) {
    const float below = std::floor(value);
    const float fraction = value - below;
    if (fraction > 0.5f)
        return below + 1.0f;
    if (fraction < 0.5f)
        return below;
    return std::fmod(below, 2.0f) == 0.0f ? below : below + 1.0f;
}

}  // namespace

DailyDetector::DailyDetector(SavableAPI& savable, std::uint16_t saveId)
    : _savable(savable), _saveId(saveId) {}

int DailyDetector::GetCurrentDay(TimeService::LocalDateTime now) {
    const std::int64_t ticks = TimeService::ToTicks(now);
    const std::int64_t reference = _savable.GetLong(_saveId, ticks);
    const double days = static_cast<double>(TimeService::TicksBetween(reference, ticks)) /
                        static_cast<double>(TimeService::TicksPerDay);
    // Rounded in single precision. The whole int64 range of ticks is about 1.1e7 days, inside the
    // integers a float holds exactly and inside int.
    return static_cast<int>(RoundHalfToEven(static_cast<float>(days)));
}

void DailyDetector::SetCurrentDay(TimeService::LocalDateTime now) {
    _savable.SaveLong(_saveId, TimeService::ToTicks(now));
}
