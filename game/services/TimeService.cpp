/*
 * Ticks a list of borrowed updater pointers with the frame's delta time, and converts between the
 * system clock, local date-times and tick counts. Registration only stores addresses, so the list
 * owns nothing. The clock functions use no instance state: a moment from LocalNow goes through
 * ToTicks, and TicksBetween compares two such counts.
 */
#include "game/services/TimeService.h"

#include <time.h>

#include <algorithm>
#include <exception>
#include <limits>

#include "engine/core/Log.h"

namespace {

using namespace std::chrono;

// 0001-01-01 00:00 as a local time (before the 1970 epoch of local_time, so negative).
constexpr local_days kYearOne = local_days{year{1} / January / 1};

}  // namespace

void TimeService::Register(IUpdater& obj) {
    _list.push_back(&obj);
}

void TimeService::UnRegister(IUpdater& obj) {
    const auto it = std::find(_list.begin(), _list.end(), &obj);
    if (it != _list.end())
        _list.erase(it);
}

void TimeService::UpdateFromMono(float deltaTime) {
    // Indexed because OnUpdate may register another updater, and a growing vector would invalidate
    // iterators.
    for (std::size_t i = 0; i < _list.size(); ++i) {
        try {
            _list[i]->OnUpdate(deltaTime);
        } catch (...) {
            engine::Log::Exception(std::current_exception(), "TimeService.UpdateFromMono");
        }
    }
}

TimeService::LocalDateTime TimeService::LocalNow() {
    const auto now = system_clock::now();
    const time_t seconds = system_clock::to_time_t(now);
    struct tm local {};
    long offset = 0;
    if (localtime_r(&seconds, &local) != nullptr)
        offset = local.tm_gmtoff;
    const auto utc = time_point_cast<Ticks>(now).time_since_epoch();
    // If localtime_r fails, the offset stays 0 and the result is UTC.
    return LocalDateTime{utc + duration_cast<Ticks>(std::chrono::seconds{offset})};
}

std::int64_t TimeService::ToTicks(LocalDateTime time) {
    return (time - kYearOne).count();
}

TimeService::LocalDateTime TimeService::FromTicks(std::int64_t ticks) {
    return kYearOne + Ticks{ticks};
}

std::int64_t TimeService::TicksBetween(std::int64_t earlier, std::int64_t later) {
    std::int64_t difference = 0;
    if (__builtin_sub_overflow(later, earlier, &difference)) {
        // The sign of the overflow follows the order: later = max with earlier = -1 clamps to max.
        return later > earlier ? std::numeric_limits<std::int64_t>::max()
                               : std::numeric_limits<std::int64_t>::min();
    }
    return difference;
}
