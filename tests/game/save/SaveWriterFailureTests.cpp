// The save store's writer when the file refuses writes, and two writers on one file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>

#include "engine/core/Log.h"
#include "game/save/PlatformReadFileInterface.h"
#include "game/save/SavableAPI.h"
#include "support/TestSupport.h"

namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;

// Counts messages, not occurrences: each comparison adds 1 or 0, so a message that holds the text
// twice still counts once.
int CountContaining(const engine::LogCapture& log, engine::LogLevel level, const std::string& text) {
    int n = 0;
    for (const auto& m : log.Messages(level))
        n += m.find(text) != std::string::npos;
    return n;
}

// The condition is tested before the clock, so one that already holds succeeds whatever the limit.
template <class F>
bool WaitFor(F done, std::chrono::milliseconds limit = testsupport::kPatience) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

}  // namespace

TEST(SaveWriterFailures, TheFirstFailureAndTheRecoveryAreLoggedWithTheReason) {
    const std::string path = testsupport::TempDir("save-fail") + "/store.bin";
    engine::Log::SetEcho(false);
    engine::LogCapture log;
    {
        SavableAPI store(SavableContext{path}, std::make_shared<PlatformReadFileInterface>());
        store.SaveInt(1, 10);
        // The file must exist before its mode can be changed, and the first save is what creates
        // it.
        ASSERT_TRUE(WaitFor([&] { return std::filesystem::exists(path); }));
        ::chmod(path.c_str(), 0444);
        store.SaveInt(1, 11);
        // Waits for the first refused attempt, so that the pause below covers only repeats of it.
        ASSERT_TRUE(WaitFor([&] { return CountContaining(log, engine::LogLevel::Error, path) > 0; }));
        std::this_thread::sleep_for(450ms);  // several more failed attempts
        EXPECT_EQ(CountContaining(log, engine::LogLevel::Error, "cannot write " + path), 1)
            << "one line for the first failure, not one per attempt";
        EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "read-only file"));
        ::chmod(path.c_str(), 0644);
        EXPECT_TRUE(
            WaitFor([&] { return log.Contains(engine::LogLevel::Info, "writing " + path + " again"); }));
        store.Dispose();
    }
    engine::Log::SetEcho(true);
    SavableAPI again(SavableContext{path}, std::make_shared<PlatformReadFileInterface>());
    // The 11 was saved while the file was read-only, so finding it after a reopen shows that the
    // refused change was kept and written later.
    EXPECT_EQ(again.GetInt(1), 11);
    again.Dispose();
}

TEST(SaveWriterFailures, TwoWritersOnOneFileNeverTearIt) {
    const std::string path = testsupport::TempDir("save-two") + "/store.bin";
    // The two contents differ in both length and value, so a mix matches neither: 4096 bytes of
    // 0xAA followed by 4096 of 0xBB has the length of b but not its bytes.
    const Bytes a(4096, 0xAA), b(8192, 0xBB);
    std::atomic<bool> stop{false};
    std::atomic<int> torn{0};
    auto writer = [&](const Bytes& bytes) {
        PlatformReadFileInterface io;
        for (int i = 0; i < 300 && !stop; ++i)
            io.WriteBytes(path, bytes);
    };
    std::thread reader([&] {
        PlatformReadFileInterface io;
        while (!stop) {
            // An empty result is not counted as torn, because the reader may run before the first
            // write has created the file.
            const Bytes got = io.ReadBytes(path);
            if (!got.empty() && got != a && got != b)
                ++torn;
        }
    });
    std::thread w1(writer, std::cref(a)), w2(writer, std::cref(b));
    w1.join();
    w2.join();
    // Set only after both writers have been joined, so the reader keeps checking for as long as
    // they write.
    stop = true;
    reader.join();
    EXPECT_EQ(torn.load(), 0);
    const Bytes last = PlatformReadFileInterface().ReadBytes(path);
    // Either writer may finish last, so both contents are right, but by now an empty file is not.
    EXPECT_TRUE(last == a || last == b);
}
