#pragma once
/// What the outside-service layers send: the latest calls are kept in memory (tests read them) and
/// appended as one JSON line to service-events.jsonl in the user's data directory, so a run can
/// be inspected afterwards:
///     {"time":"2026-12-23T06:10:00Z","seq":3,"service":"GameAnalytics","event":"progression",
///      "data":{"status":"Start","progression01":"0001"}}
/// The file is moved to service-events.jsonl.1 when it passes 4 MB. Secrets never reach it
/// (the layers mask them first).
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace engine {

struct ServiceEvent {
    std::string service;
    std::string event;
    nlohmann::json data;
};

class ServiceEventLog {
  public:
    /// Events held in memory; older ones are only in the file, so a long session does not grow.
    static constexpr std::size_t kKeptInMemory = 1000;

    static void Record(const std::string& service, const std::string& event, nlohmann::json data = {});
    /// The events recorded in this process since the last Clear, in order, at most the last
    /// kKeptInMemory.
    static std::vector<ServiceEvent> Events();
    static std::vector<ServiceEvent> EventsOf(const std::string& service);
    /// Forgets the events held in memory (the file keeps its lines).
    static void Clear();
    /// The log file (default: UserDataDirectory()/service-events.jsonl).
    static std::string FilePath();
    /// Points the log at another file ("" restores the default).
    static void SetFilePath(const std::string& path);
};

}  // namespace engine
