#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "game/save/SavableAPI.h"
#include "game/services/IMissingHandler.h"
#include "game/services/IUpdater.h"
#include "game/services/TimeService.h"

/// Notices wall-clock time that passed between two ticks by more than one second (the app was
/// closed, suspended or stalled) and tells its handlers how many seconds were missed. The last seen
/// moment is kept in the save store as a long under the detector's id, so the first tick of a new
/// run reports the time the app was away.
///
/// Each tick saves the time, so while a detector runs the store's file is rewritten about every
/// 100 ms. The store must outlive the detector.
class MissingDetector final : public IUpdater {
  public:
    /// Registers itself with `timeService`; unregisters when destroyed (if the service still lives).
    MissingDetector(SavableAPI& savableApi, TimeService& timeService, std::uint16_t saveId,
                    TimeService::Clock clock = &TimeService::LocalNow);
    ~MissingDetector() override;
    MissingDetector(const MissingDetector&) = delete;
    MissingDetector& operator=(const MissingDetector&) = delete;

    /// Appends; the handler must stay alive while registered.
    void Register(IMissingHandler& handler);
    /// Removes the first occurrence.
    void UnRegister(IMissingHandler& handler);

    /// The frame time is not used: the gap is measured on the wall clock. A clock set back gives a
    /// negative gap: no report, and the new time is stored.
    void OnUpdate(const float deltaTime) override;

  private:
    SavableAPI& _savableApi;
    std::uint16_t _id;
    std::vector<IMissingHandler*> _list;
    TimeService* _timeService;
    std::weak_ptr<const void> _timeServiceLife;
    TimeService::Clock _clock;
};
