#pragma once
/// The publisher's analytics kit: game start, the debugger overlay, level events with a level and
/// an attempt number, and debug events; recorded locally (ServiceEventLog). Nothing is read back.
#include <string>

namespace engine {

class PublisherAnalytics {
  public:
    static void GameStarted();
    /// Hides the kit's debugger overlay (recorded; there is no overlay here).
    static void HideDebugger();
    static bool IsDebuggerHidden();
    static void LevelStarted(int level, int attempt);
    static void LevelCompleted(int level, int attempt);
    static void LevelFailed(int level, int attempt);
    static void LevelRestarted(int level, int attempt);
    static void DebugEvent(const std::string& message);
    static void Reset();
};

}  // namespace engine
