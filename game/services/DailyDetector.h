#pragma once
#include <cstdint>

#include "game/save/SavableAPI.h"
#include "game/services/TimeService.h"

/// Counts whole days since a reference date kept in the save store (a long under the detector's id),
/// for features such as daily bonuses. The store must outlive the detector.
class DailyDetector final {
  public:
    DailyDetector(SavableAPI& savable, std::uint16_t saveId);

    /// Days from the reference date to `now`, rounded to the nearest whole day with halves going to
    /// the even neighbour (36 h gives 2, 60 h gives 2 as well). Without a reference date, `now`
    /// becomes it (in memory until the store's next change) and the answer is 0.
    int GetCurrentDay(TimeService::LocalDateTime now);
    /// Makes `now` the reference date.
    void SetCurrentDay(TimeService::LocalDateTime now);

  private:
    SavableAPI& _savable;
    std::uint16_t _saveId;
};
