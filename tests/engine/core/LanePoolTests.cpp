/*
 * Tests the pool that spreads numbered lanes over its own threads and the calling thread. Run
 * hands each lane its index and returns once the lanes are done, which is why the tests can read
 * plain local variables afterwards without a lock.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include "engine/core/LanePool.h"

namespace {

TEST(LanePoolTest, RunsEveryLaneOnceEachRoundWhateverTheirNumber) {
    engine::LanePool pool(2);
    // Two threads plus the caller make three lanes.
    ASSERT_EQ(pool.Lanes(), 3);
    // Fewer lanes than threads, as many, and more (the caller runs the rest).
    for (int lanes : {0, 1, 2, 3, 5, 3, 1}) {
        // Each lane touches only its own element, so no lock is needed; a skipped lane would leave
        // 0 and a repeated one 2.
        std::vector<int> ran(static_cast<std::size_t>(lanes), 0);
        pool.Run(lanes, [&](int k) { ++ran[static_cast<std::size_t>(k)]; });
        EXPECT_EQ(ran, std::vector<int>(static_cast<std::size_t>(lanes), 1)) << lanes << " lanes";
    }
}

TEST(LanePoolTest, LanesRunOnThreadsOfTheirOwnAndTheFirstOnTheCaller) {
    engine::LanePool pool(2);
    std::vector<std::thread::id> who(3);
    std::atomic<int> arrived{0};
    pool.Run(3, [&](int k) {
        who[static_cast<std::size_t>(k)] = std::this_thread::get_id();
        // Every lane waits for the others: this returns only if all three run at once.
        ++arrived;
        while (arrived.load() < 3)
            std::this_thread::yield();
    });
    EXPECT_EQ(who[0], std::this_thread::get_id());
    EXPECT_EQ(std::set<std::thread::id>(who.begin(), who.end()).size(), 3u);
}

// Lane 1 throws at once while lanes 0 and 2 sleep first. A count of 2 right after the throw shows
// that Run waited for them, and so that their references to local variables stayed valid.
TEST(LanePoolTest, ALanesExceptionReachesTheCallerAfterTheOthersFinish) {
    engine::LanePool pool(2);
    std::atomic<int> finished{0};
    EXPECT_THROW(pool.Run(3,
                          [&](int k) {
                              if (k == 1)
                                  throw std::runtime_error("lane 1");
                              std::this_thread::sleep_for(std::chrono::milliseconds(20));
                              ++finished;
                          }),
                 std::runtime_error);
    EXPECT_EQ(finished.load(), 2);
    // The pool still works afterwards.
    int ran = 0;
    pool.Run(1, [&](int) { ++ran; });
    EXPECT_EQ(ran, 1);
}

}  // namespace
