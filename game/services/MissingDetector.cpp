/*
 * Measures the wall-clock gap between ticks against a moment kept in the save store. The
 * constructor registers the detector with the TimeService, whose ticks then drive OnUpdate: read
 * the clock, compare, tell the handlers, store the new moment.
 */
#include "game/services/MissingDetector.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "engine/core/Log.h"

MissingDetector::MissingDetector(SavableAPI& savableApi, TimeService& timeService, std::uint16_t saveId,
                                 TimeService::Clock clock)
    : _savableApi(savableApi),
      _id(saveId),
      _timeService(&timeService),
      _timeServiceLife(timeService.LifeToken()),
      _clock(std::move(clock)) {
    timeService.Register(*this);
}

MissingDetector::~MissingDetector() {
    // The raw pointer may dangle once the service is gone; the expired token prevents its use.
    if (!_timeServiceLife.expired())
        _timeService->UnRegister(*this);
}

void MissingDetector::Register(IMissingHandler& handler) {
    _list.push_back(&handler);
}

void MissingDetector::UnRegister(IMissingHandler& handler) {
    const auto it = std::find(_list.begin(), _list.end(), &handler);
    if (it != _list.end())
        _list.erase(it);
}

void MissingDetector::OnUpdate(const float /*deltaTime*/) {
    const std::int64_t now = TimeService::ToTicks(_clock());
    // With nothing stored, the default is the current time, so the gap is 0 and nobody is told.
    const std::int64_t last = _savableApi.GetLong(_id, now);
    const double seconds = static_cast<double>(TimeService::TicksBetween(last, now)) /
                           static_cast<double>(TimeService::TicksPerSecond);
    // A gap of exactly 1 s stays silent; 90 s reaches every handler as 90.0.
    if (seconds > 1.0) {
        // By index, as the tick loop does, so that handlers may register or leave during the call.
        for (std::size_t i = 0; i < _list.size(); ++i) {
            // A throwing handler is logged, and neither the remaining handlers nor the save below
            // is skipped.
            try {
                _list[i]->OnMissing(seconds);
            } catch (...) {
                engine::Log::Exception(std::current_exception(), "MissingDetector.OnMissing");
            }
        }
    }
    _savableApi.SaveLong(_id, now);
}
