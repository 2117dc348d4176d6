// A writer process killed at random moments: the file must always hold one complete state, the one
// before or the one after the write that was cut off.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <thread>

#include "game/save/PlatformReadFileInterface.h"
#include "game/save/SavableAPI.h"
#include "game/save/SavableThread.h"
#include "support/TestSupport.h"

namespace {

using namespace std::chrono_literals;

// State k: its sizes vary with k, so that files of 256 to 8192 bytes follow one another and a torn
// write would show as counts, lengths or values that do not fit together.
std::string Text(std::int32_t k) {
    return "k=" + std::to_string(k) + ":" + std::string((k * 37) % 5000, 'p');
}

DataSource State(std::int32_t k) {
    DataSource d;
    const std::uint16_t n = static_cast<std::uint16_t>(1 + k % 300);
    for (std::uint16_t i = 0; i < n; ++i) {
        d.IntIds.push_back(i);
        d.Ints.push_back(k);
        d.LongIds.push_back(i);
        d.Longs.push_back(std::int64_t{k} << 20);
    }
    d.CountInts = d.CountLong = n;
    d.CountString = 1, d.StringIds = {0}, d.Strings = {Text(k)};
    return d;
}

// The k of a complete state, -1 for no state at all (nothing written yet), or -2 for anything else.
std::int32_t StateOf(const std::vector<std::uint8_t>& bytes, bool wholeState) {
    DataSource d;
    SavableThread::Parse(bytes, d);
    if (bytes.empty())
        return -1;
    if (bytes.size() % 256 != 0 || d.Strings.size() != 1)
        return -2;
    const std::string& text = d.Strings[0];
    if (text.rfind("k=", 0) != 0)
        return -2;
    const std::int32_t k = std::stoi(text.substr(2));
    if (text != Text(k))
        return -2;
    if (wholeState && !(d == State(k)))
        return -2;
    return k;
}

// Runs in the child until killed. Direct: back-to-back whole-file writes, so that most kills land
// inside one. Store: the real store, reopened on the file the previous child left.
[[noreturn]] void RunWriter(const std::string& path, bool direct) {
    PlatformReadFileInterface io;
    if (direct) {
        std::int32_t k = std::max(0, StateOf(io.ReadBytes(path), true));
        for (;;)
            io.WriteBytes(path, SavableThread::Serialize(State(++k)));
    }
    SavableAPI store(SavableContext{path}, std::make_shared<PlatformReadFileInterface>());
    const auto ids = store.GetAllIdsOfString();
    std::int32_t k = ids.empty() ? 0 : std::stoi(store.GetString(0).substr(2));
    for (;;) {
        store.SaveString(0, Text(++k));  // one change per state
        std::this_thread::sleep_for(1ms);
    }
}

void KillRounds(const std::string& path, bool direct, int rounds, int minMs, int maxMs) {
    std::mt19937 random(direct ? 1234 : 5678);
    std::uniform_int_distribution<int> delay(minMs, maxMs);
    PlatformReadFileInterface io;
    std::int32_t last = -1;
    for (int r = 0; r < rounds; ++r) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0)
            RunWriter(path, direct);
        if (r == 0) {
            // The first writer completes a write before any kill, however slow the machine: the
            // rounds then kill at random into a file that holds a state.
            const auto until = std::chrono::steady_clock::now() + testsupport::kPatience;
            while (StateOf(io.ReadBytes(path), direct) <= 0 && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(1ms);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(delay(random)));
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the writer died on its own";
        const std::int32_t k = StateOf(io.ReadBytes(path), direct);
        ASSERT_NE(k, -2) << "torn file after round " << r;
        EXPECT_GE(k, last) << "the file went back to an older state in round " << r;
        last = k;
    }
    EXPECT_GT(last, 0) << "no write ever completed";
}

TEST(SaveKill, DirectWritesKilledMidwayLeaveACompleteFile) {
    const std::string path = testsupport::TempDir("save-kill") + "/store.bin";
    KillRounds(path, true, 60, 2, 25);
}

TEST(SaveKill, AStoreKilledAtRandomReopensOnACompleteFile) {
    const std::string path = testsupport::TempDir("save-kill") + "/store.bin";
    KillRounds(path, false, 12, 60, 220);
}

}  // namespace
