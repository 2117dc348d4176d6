/*
 * Forks one process per plan, collects each child's result as JSON over a pipe and returns the
 * results in plan order. RunAll starts children through Spawn until `jobs` of them run, then polls
 * their pipes. A child plays its plan with PlayIsolated, writes the JSON and exits; end of file on
 * its pipe makes the parent reap it and decode the text. A child that dies or sends undecodable
 * text becomes a "crash" result, so one bad run does not end the batch.
 */
#include "game/sim/Pool.h"

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fmt/format.h>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>

#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "engine/platform/ServiceEventLog.h"
#include "game/services/ShopSystem.h"

namespace sim {
namespace {

// A running child as the parent sees it. `fd` is the read end of its pipe, held open until RunAll
// has read to its end; `index` is the place of its plan in `plans` and of its result in `results`.
struct Child {
    pid_t pid = -1;
    int fd = -1;
    std::size_t index = 0;
    std::string output;
};

// A pipe may take only part of a long text per write, so this goes on from `done` until every byte
// is out. An interrupting signal is retried; other failures return false.
bool WriteAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Level, bot and seed are copied so that the summary still files the run under its group; the
// counters stay 0.
RunResult Crashed(const RunPlan& plan, const std::string& why) {
    RunResult r;
    r.level = plan.level;
    r.bot = plan.bot;
    r.seed = plan.seed;
    r.outcome = "crash";
    r.error = why;
    return r;
}

// Pipe and fork of one run's child; its pid (and the child added to `running`), or -1 with why.
pid_t Spawn(const RunPlan& plan, std::vector<Child>& running, std::size_t index, std::string& why) {
    int fds[2];
    if (::pipe(fds) != 0) {
        why = std::string("no pipe: ") + std::strerror(errno);
        return -1;
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        engine::Log::SetEcho(std::getenv("SWL_SIM_VERBOSE") != nullptr);
        nlohmann::json j;
        ToJson(j, PlayIsolated(plan));
        // A result cut short must not pass for a good one: it becomes exit status 3, which the
        // parent reports as a crash.
        const bool ok = WriteAll(fds[1], j.dump());
        ::close(fds[1]);
        // Skip the process's static destructors: they belong to the parent's state.
        std::fflush(stdout);
        std::fflush(stderr);
        ::_exit(ok ? 0 : 3);
    }
    ::close(fds[1]);
    // The parent's copy of the write end is closed by now. If it stayed open, the pipe would never
    // reach end of file and RunAll would wait for this run forever.
    if (pid < 0) {
        why = std::string("no process: ") + std::strerror(errno);
        ::close(fds[0]);
        return -1;
    }
    running.push_back(Child{pid, fds[0], index, {}});
    return pid;
}

// Waits of 25 << n ms for n = 1 to 6, so 50, 100, 200, 400, 800 and 1600 ms, about 3 s in all; the
// seventh failure in a row gives up.
constexpr int kSpawnRetries = 6;

}  // namespace

bool TemporaryFolderUsable(std::string& why) {
    std::error_code ec;
    const std::filesystem::path dir = std::filesystem::temp_directory_path(ec);
    if (ec) {
        const char* env = std::getenv("TMPDIR");
        why =
            fmt::format("no temporary folder ({}{}): {}", env ? "TMPDIR=" : "", env ? env : "", ec.message());
        return false;
    }
    return true;
}

RunResult PlayIsolated(const RunPlan& plan) {
    std::error_code ec;
    const std::filesystem::path tmp = std::filesystem::temp_directory_path(ec);
    if (ec)
        return Crashed(plan, "no temporary folder: " + ec.message());
    // mkdtemp replaces the X's in place and `dir` points into this string, so it has to live until
    // the folder is removed.
    std::string pattern = (tmp / "swarmline-sim-XXXXXX").string();
    const char* dir = ::mkdtemp(pattern.data());
    if (!dir)
        return Crashed(plan, std::string("no temporary folder: ") + std::strerror(errno));
    // The bots' runs are nobody's play: their progress, money and analytics stay in the run's own
    // folder, never in the player's.
    engine::Prefs::SetDirectory(dir);
    engine::Prefs::DeleteAll();
    const std::string playerLog = engine::ServiceEventLog::FilePath();
    engine::ServiceEventLog::SetFilePath(std::string(dir) + "/service-events.jsonl");
    RunResult r = PlayLevel(plan);
    ShopSystem::CloseRun();  // its save file lives in the folder removed below
    engine::ServiceEventLog::SetFilePath(playerLog);
    // With the error code passed in, a failed removal does not throw and the result is still
    // returned.
    std::filesystem::remove_all(dir, ec);
    return r;
}

std::vector<RunResult> RunAll(const std::vector<RunPlan>& plans, int jobs, const Progress& progress) {
    jobs = std::max(1, jobs);
    std::vector<RunResult> results(plans.size());
    std::vector<Child> running;
    std::size_t next = 0;
    int done = 0;
    int failedSpawns = 0;
    const int total = static_cast<int>(plans.size());
    // A fork copies unwritten stdio buffers, and the child flushes its own before it exits, so
    // text left here would be printed once more by each child.
    std::fflush(stdout);
    std::fflush(stderr);

    auto finish = [&](Child& c) {
        int status = 0;
        while (::waitpid(c.pid, &status, 0) < 0 && errno == EINTR) {
        }
        RunResult r;
        bool parsed = false;
        if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
            try {
                r = RunResultFromJson(nlohmann::json::parse(c.output));
                parsed = true;
            } catch (const std::exception& e) {
                r = Crashed(plans[c.index], std::string("unreadable result: ") + e.what());
            }
        }
        // A decoding error has already set its own "crash" outcome above, so only a child with a
        // bad exit gets here, for example as "killed by signal 11" or "exit status 3".
        if (!parsed && r.outcome.empty()) {
            std::string why = WIFSIGNALED(status) ? "killed by signal " + std::to_string(WTERMSIG(status))
                                                  : "exit status " + std::to_string(WEXITSTATUS(status));
            r = Crashed(plans[c.index], why);
        }
        results[c.index] = std::move(r);
        ++done;
        if (progress)
            progress(results[c.index], done, total);
    };

    while (next < plans.size() || !running.empty()) {
        while (next < plans.size() && static_cast<int>(running.size()) < jobs) {
            std::string why;
            const pid_t pid = Spawn(plans[next], running, next, why);
            if (pid > 0) {
                failedSpawns = 0;
                ++next;
                continue;
            }
            // Out of processes or descriptors: a running child's end frees some, so wait for it;
            // with none running, back off and try again a few times, then give the rest up.
            if (!running.empty())
                break;
            if (++failedSpawns <= kSpawnRetries) {
                engine::Log::Warningf("simulate: {}; trying again", why);
                std::this_thread::sleep_for(std::chrono::milliseconds(25 << failedSpawns));
                continue;
            }
            engine::Log::Errorf("simulate: {}; giving up the {} runs left", why, plans.size() - next);
            // Moving `next` to the end as well is what lets the outer loop finish.
            for (; next < plans.size(); ++next) {
                results[next] = Crashed(plans[next], why);
                ++done;
                if (progress)
                    progress(results[next], done, total);
            }
        }
        std::vector<pollfd> polls;
        for (const Child& c : running)
            polls.push_back(pollfd{c.fd, POLLIN, 0});
        if (polls.empty())
            continue;
        if (::poll(polls.data(), polls.size(), -1) < 0) {
            if (errno == EINTR)
                continue;
            engine::Log::Errorf("simulate: poll failed: {}", std::strerror(errno));
            break;
        }
        // polls[i] belongs to running[i]. Going from the back keeps that true for the entries
        // still to visit when a finished child is erased.
        for (std::size_t i = polls.size(); i-- > 0;) {
            if (!(polls[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            Child& c = running[i];
            char buffer[65536];
            // One read per ready child and round. Output is drained while the child still runs,
            // since a full pipe would block its write; a return of 0 means that it has closed its
            // end.
            const ssize_t n = ::read(c.fd, buffer, sizeof buffer);
            if (n > 0) {
                c.output.append(buffer, static_cast<std::size_t>(n));
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            ::close(c.fd);
            finish(c);
            running.erase(running.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
    return results;
}

}  // namespace sim
