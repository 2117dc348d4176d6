#pragma once
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "game/services/IUpdater.h"

/// Fans a per-frame tick out to registered updaters, in registration order.
///
/// Also the home of the local clock the time services share: local wall-clock time as 100-nanosecond
/// ticks since 0001-01-01 00:00 (proleptic Gregorian), without time-zone information, which is how
/// the save store keeps moments.
class TimeService final {
  public:
    /// One tick: 100 ns.
    using Ticks = std::chrono::duration<std::int64_t, std::ratio<1, 10'000'000>>;
    /// A local date and time.
    using LocalDateTime = std::chrono::local_time<Ticks>;
    /// Where the detectors read the time; tests give them a clock of their own.
    using Clock = std::function<LocalDateTime()>;

    static constexpr std::int64_t TicksPerSecond = 10'000'000;
    static constexpr std::int64_t TicksPerDay = TicksPerSecond * 86'400;

    TimeService() = default;
    TimeService(const TimeService&) = delete;
    TimeService& operator=(const TimeService&) = delete;

    /// Appends; an updater registered twice is ticked twice. The updater must stay alive while
    /// registered (MissingDetector unregisters itself when destroyed).
    void Register(IUpdater& obj);
    /// Removes the first occurrence; nothing when absent.
    void UnRegister(IUpdater& obj);
    /// Ticks every updater. The length is read again before each call: an updater registered during
    /// the tick is ticked in the same tick, and removing the current entry or one before it makes the
    /// entry after the current one miss this tick. An updater that throws is logged and the tick
    /// goes on with the next one.
    void UpdateFromMono(float deltaTime);

    /// Expires when this service is destroyed, so that an updater which outlives it can tell.
    std::weak_ptr<const void> LifeToken() const { return _life; }

    /// The current local wall-clock time.
    static LocalDateTime LocalNow();
    /// Ticks since 0001-01-01 00:00 of a local time.
    static std::int64_t ToTicks(LocalDateTime time);
    static LocalDateTime FromTicks(std::int64_t ticks);
    /// later - earlier, clamped instead of overflowing (a damaged store can hold any number).
    static std::int64_t TicksBetween(std::int64_t earlier, std::int64_t later);

  private:
    std::vector<IUpdater*> _list;
    std::shared_ptr<const int> _life = std::make_shared<const int>(0);
};
