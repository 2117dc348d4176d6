// The background writer: polling, batching, retries, the last write at Dispose, and a second start.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "MemoryFile.h"
#include "engine/core/Log.h"
#include "game/save/SavableAPI.h"
#include "game/save/SavableThread.h"

namespace {

using namespace std::chrono_literals;
const std::string kPath = "/saves/thread.bin";

DataSource ParsedBytes(const std::vector<std::uint8_t>& bytes) {
    DataSource d;
    SavableThread::Parse(bytes, d);
    return d;
}

TEST(SavableThread, SavesDuringOneWriteAreCoveredByOneMoreWrite) {
    auto file = std::make_shared<MemoryFile>();
    SavableAPI store(SavableContext{kPath}, file);
    file->SetHold(true);
    store.SaveInt(0, 0);
    ASSERT_TRUE(file->WaitForAttempts(1));  // the writer is now stuck inside its first write
    for (int i = 1; i <= 100; ++i)
        store.SaveInt(static_cast<std::uint16_t>(i), i);
    file->SetHold(false);
    ASSERT_TRUE(file->WaitForWrites(2));
    std::this_thread::sleep_for(3 * SavableThread::PollPeriod);
    const auto writes = file->Writes();
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(ParsedBytes(writes[1]), store.DataSource());
    EXPECT_EQ(ParsedBytes(writes[1]).CountInts, 101);
}

TEST(SavableThread, AFailingWriteIsRetriedUntilItWorksAndSaidOnceEachWay) {
    auto file = std::make_shared<MemoryFile>();
    SavableAPI store(SavableContext{kPath}, file);
    engine::LogCapture log;
    file->SetRefuse(true);
    store.SaveString(1, "kept");
    ASSERT_TRUE(file->WaitForAttempts(3));  // one attempt per poll while it keeps failing
    EXPECT_TRUE(file->Writes().empty());
    EXPECT_EQ(store.GetString(1), "kept");
    file->SetRefuse(false);
    ASSERT_TRUE(file->WaitForWrites(1));
    EXPECT_EQ(ParsedBytes(file->ReadBytes(kPath)).Strings, std::vector<std::string>{"kept"});
    // The first failure and the return to writing, each once, not one line per attempt (the
    // second is said just after the write lands).
    for (int i = 0; i < 200 && !log.Contains(engine::LogLevel::Info, "again"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(log.Count(engine::LogLevel::Error), 1);
    EXPECT_EQ(log.Count(engine::LogLevel::Info), 1);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Info, "again"));

    std::this_thread::sleep_for(3 * SavableThread::PollPeriod);
    EXPECT_EQ(file->Writes().size(), 1u);  // once written, it stops
}

TEST(SavableThread, DisposeRightAfterASaveWritesIt) {
    auto file = std::make_shared<MemoryFile>();
    SavableAPI store(SavableContext{kPath}, file);
    store.SaveInt(3, 33);
    store.Dispose();
    ASSERT_EQ(file->Writes().size(), 1u);
    EXPECT_EQ(ParsedBytes(file->ReadBytes(kPath)).Ints, std::vector<std::int32_t>{33});

    store.Dispose();       // nothing new: no second write
    store.SaveInt(3, 34);  // after Dispose: memory only
    std::this_thread::sleep_for(2 * SavableThread::PollPeriod);
    EXPECT_EQ(file->Writes().size(), 1u);
    EXPECT_EQ(store.GetInt(3), 34);
}

TEST(SavableThread, DisposeWhileTheFileRefusesLogsTheLoss) {
    auto file = std::make_shared<MemoryFile>();
    SavableAPI store(SavableContext{kPath}, file);
    file->SetRefuse(true);
    engine::LogCapture log;
    store.SaveInt(3, 33);
    store.Dispose();
    EXPECT_EQ(log.Count(engine::LogLevel::Error), 1);
}

// A container whose counter the test moves by hand.
struct Counter final : ISavableContainer {
    std::atomic<std::uint64_t> times{0};
    std::uint64_t SavedTimes() const override { return times; }
    ::DataSource DataSource() const override { return {}; }
};

TEST(SavableThread, SecondStartWarnsAndKeepsOneLoop) {
    auto file = std::make_shared<MemoryFile>();
    Counter counter;
    SavableThread thread(SavableContext{kPath}, file, counter);
    engine::LogCapture log;
    thread.StartAutoSave();
    thread.StartAutoSave();
    EXPECT_EQ(log.Messages(engine::LogLevel::Warning), std::vector<std::string>{"Thread is already started"});
    counter.times = 1;
    ASSERT_TRUE(file->WaitForWrites(1));
    std::this_thread::sleep_for(3 * SavableThread::PollPeriod);
    EXPECT_EQ(file->Writes().size(), 1u);  // two loops would both have seen the change
    thread.Dispose();
    thread.StartAutoSave();  // stopped loops may be started again
    counter.times = 2;
    ASSERT_TRUE(file->WaitForWrites(2));
}

TEST(SavableThread, WritesFollowWithinAFewPolls) {
    auto file = std::make_shared<MemoryFile>();
    SavableAPI store(SavableContext{kPath}, file);
    const auto start = std::chrono::steady_clock::now();
    store.SaveDouble(1, 2.0);
    ASSERT_TRUE(file->WaitForWrites(1));
    // One poll period plus slack for a loaded machine; a loop that did not poll would time out above.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
}

TEST(SavableThread, ChangesRacingTheWriterEndInTheFinalState) {
    auto file = std::make_shared<MemoryFile>();
    SavableAPI store(SavableContext{kPath}, file);
    const auto until = std::chrono::steady_clock::now() + 400ms;
    std::uint16_t i = 0;
    while (std::chrono::steady_clock::now() < until) {
        store.SaveString(i % 300, std::string(i % 97, 'q'));
        if (i % 3 == 0)
            store.DeleteString((i * 7) % 300);
        store.SaveLong(i % 50, i);
        ++i;
    }
    store.Dispose();
    const auto writes = file->Writes();
    ASSERT_FALSE(writes.empty());
    for (const auto& w : writes) {
        EXPECT_EQ(SavableThread::Serialize(ParsedBytes(w)), w);  // each a complete file
    }
    EXPECT_EQ(ParsedBytes(writes.back()), store.DataSource());
}

}  // namespace
