/*
 * Records service events twice: in a bounded queue in memory and as JSON lines appended to a file.
 * One mutex guards the queue, the path, the counter and the warning flag, and the public methods
 * take it themselves, so none of them may be called while it is held. Record keeps the event in
 * memory before it touches the file, so a failed write loses only the line on disk.
 */
#include "engine/platform/ServiceEventLog.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <deque>
#include <filesystem>
#include <mutex>

#include "engine/core/Log.h"
#include "engine/core/Prefs.h"

namespace engine {

namespace {
struct State {
    std::mutex mutex;
    std::deque<ServiceEvent> events;
    std::string path;
    long long seq = 0;
    bool warned = false;
};
State& S() {
    static State s;
    return s;
}

std::string UtcNow() {
    const std::time_t t = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return buf;
}

// 4u << 20 is 4 * 1,048,576 = 4,194,304 bytes.
constexpr std::uintmax_t kMaxBytes = 4u << 20;
}  // namespace

std::string ServiceEventLog::FilePath() {
    std::lock_guard lock(S().mutex);
    return S().path.empty() ? UserDataDirectory() + "/service-events.jsonl" : S().path;
}

void ServiceEventLog::SetFilePath(const std::string& path) {
    std::lock_guard lock(S().mutex);
    S().path = path;
}

void ServiceEventLog::Record(const std::string& service, const std::string& event, nlohmann::json data) {
    // Must come before the lock below: FilePath takes the same mutex, which is not recursive.
    const std::string path = FilePath();
    State& s = S();
    std::lock_guard lock(s.mutex);
    // The counter rises under the lock, so numbers follow the order of the queue. It starts at 1
    // and Clear does not reset it.
    nlohmann::json line = {{"time", UtcNow()}, {"seq", ++s.seq}, {"service", service}, {"event", event}};
    // Null data is written as {} in the file but stays null in memory. The line is filled before
    // data is moved away below.
    line["data"] = data.is_null() ? nlohmann::json::object() : data;
    s.events.push_back({service, event, std::move(data)});
    if (s.events.size() > ServiceEventLog::kKeptInMemory)
        s.events.pop_front();

    std::error_code ec;
    // On an error, such as a file that does not exist yet, file_size returns the largest value, so
    // ec must be tested too.
    if (std::filesystem::file_size(path, ec) > kMaxBytes && !ec)
        std::filesystem::rename(path, path + ".1", ec);
    std::FILE* f = std::fopen(path.c_str(), "a");
    if (!f) {
        if (!s.warned)
            Log::Warningf("Cannot append to the service event log {}; events stay in memory", path);
        // Set after the first failure, so the warning appears once per process.
        s.warned = true;
        return;
    }
    const std::string text = line.dump() + "\n";
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
    // In the browser the data directory lives in memory until mirrored; a closed tab keeps the line.
    PersistUserData();
}

std::vector<ServiceEvent> ServiceEventLog::Events() {
    std::lock_guard lock(S().mutex);
    // Returns a copy made under the lock, so the caller can walk it while others record.
    return {S().events.begin(), S().events.end()};
}

std::vector<ServiceEvent> ServiceEventLog::EventsOf(const std::string& service) {
    std::lock_guard lock(S().mutex);
    std::vector<ServiceEvent> out;
    for (const auto& e : S().events)
        if (e.service == service)
            out.push_back(e);
    return out;
}

void ServiceEventLog::Clear() {
    std::lock_guard lock(S().mutex);
    S().events.clear();
}

}  // namespace engine
