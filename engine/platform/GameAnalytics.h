#pragma once
/// The GameAnalytics layer: the calls the game makes, recorded locally (ServiceEventLog) since
/// the service cannot be reached from here. The game and secret keys are the settings
/// "gameAnalytics.gameKey" and "gameAnalytics.secretKey" (ServiceSettings); they are only ever
/// logged masked.
#include <string>

namespace engine {

enum class GAProgressionStatus { Start, Complete, Fail };

class GameAnalytics {
  public:
    /// Starts the layer; a second call is recorded and warned about but changes nothing.
    static void Initialize();
    static bool IsInitialized();
    /// A design event by id ("Restart_0004"). Dropped with a warning before Initialize or when
    /// the id is empty.
    static void NewDesignEvent(const std::string& eventId);
    /// A progression event with one level string ("0003"). Dropped with a warning before
    /// Initialize or when the level string is empty.
    static void NewProgressionEvent(GAProgressionStatus status, const std::string& progression01);
    /// Forgets the initialisation (tests).
    static void Reset();
};

const char* ToString(GAProgressionStatus s);

}  // namespace engine
