// The time services: the tick fan-out, missed-time detection and day counting, on a clock the tests
// move by hand and a save store kept in memory.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "game/save/IFileInterface.h"
#include "game/save/SavableAPI.h"
#include "game/services/DailyDetector.h"
#include "game/services/MissingDetector.h"
#include "game/services/TimeService.h"

namespace {

using namespace std::chrono;
using Ticks = TimeService::Ticks;
using LocalDateTime = TimeService::LocalDateTime;

// A map from path to bytes that plays the part of the disk. Tests share one instance between
// successive stores, so what one store wrote is there for the next. The mutex allows reads and
// writes from different threads.
struct Memory final : IFileInterface {
    std::mutex mutex;
    std::map<std::string, std::vector<std::uint8_t>> files;
    void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) override {
        std::lock_guard<std::mutex> lock(mutex);
        files[path] = bytes;
    }
    std::vector<std::uint8_t> ReadBytes(const std::string& path) override {
        std::lock_guard<std::mutex> lock(mutex);
        // An unknown path gets an empty entry and yields no bytes, so a fresh store sees an empty
        // file and not an error.
        return files[path];
    }
};

// ---- TimeService ----

struct Recorder final : IUpdater {
    std::string name;
    // Shared by all recorders of a test and owned by the test, so it shows the order across
    // updaters.
    std::vector<std::string>* calls;
    // Runs after the call is recorded, so a hook that throws or unregisters its updater still
    // leaves its entry in the list.
    std::function<void()> during;
    Recorder(std::string n, std::vector<std::string>* c) : name(std::move(n)), calls(c) {}
    void OnUpdate(const float deltaTime) override {
        // Whole milliseconds keep the expected strings simple: 0.016 becomes "a:16".
        calls->push_back(name + ":" + std::to_string(static_cast<int>(deltaTime * 1000)));
        if (during)
            during();
    }
};

TEST(TimeService, TicksInRegistrationOrderAndRemovesFirstOccurrence) {
    std::vector<std::string> calls;
    Recorder a("a", &calls), b("b", &calls);
    TimeService service;
    service.Register(a);
    service.Register(b);
    // The same updater may be registered twice and is then ticked twice. Each UnRegister removes
    // one entry: [a, b, a] becomes [b, a], then [b].
    service.Register(a);
    service.UpdateFromMono(0.016f);
    EXPECT_EQ(calls, (std::vector<std::string>{"a:16", "b:16", "a:16"}));
    calls.clear();
    service.UnRegister(a);
    service.UnRegister(a);
    service.UnRegister(a);  // absent: nothing
    service.UpdateFromMono(0.5f);
    EXPECT_EQ(calls, (std::vector<std::string>{"b:500"}));
}

TEST(TimeService, ChangesDuringATickFollowTheIndex) {
    std::vector<std::string> calls;
    Recorder a("a", &calls), b("b", &calls), c("c", &calls), late("late", &calls);
    TimeService service;
    service.Register(a);
    service.Register(b);
    service.Register(c);
    // b removes itself: c slides into b's index and misses this tick.
    b.during = [&] { service.UnRegister(b); };
    // a registers another: it is ticked in the same tick.
    a.during = [&] {
        service.Register(late);
        a.during = nullptr;
    };
    // At index 0, a appends late and the list is [a, b, c, late]. At index 1, b leaves and it is
    // [a, c, late]. The loop goes on to index 2, which is now late, so c is passed over until the
    // next tick. The size must be read afresh at each step for late to be reached.
    service.UpdateFromMono(0.0f);
    EXPECT_EQ(calls, (std::vector<std::string>{"a:0", "b:0", "late:0"}));
    calls.clear();
    service.UpdateFromMono(0.0f);
    EXPECT_EQ(calls, (std::vector<std::string>{"a:0", "c:0", "late:0"}));
}

TEST(TimeService, AThrowingUpdaterIsLoggedAndTheTickGoesOn) {
    std::vector<std::string> calls;
    Recorder a("a", &calls), b("b", &calls);
    a.during = [] { throw std::runtime_error("updater broke"); };
    TimeService service;
    service.Register(a);
    service.Register(b);
    engine::LogCapture log;
    // The exception is caught around each updater and not around the whole loop, so b still gets
    // its tick after a throws.
    service.UpdateFromMono(0.0f);
    EXPECT_EQ(calls, (std::vector<std::string>{"a:0", "b:0"}));
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "updater broke"));
}

TEST(TimeService, TicksCountFromYearOne) {
    // 2000-01-01 00:00 is 730119 days after 0001-01-01.
    const LocalDateTime y2k = local_days{year{2000} / January / 1};
    EXPECT_EQ(TimeService::ToTicks(y2k), 730119 * TimeService::TicksPerDay);
    EXPECT_EQ(TimeService::ToTicks(TimeService::FromTicks(0)), 0);
    // An odd 15 ticks survives the round trip, so the conversion does not round to a coarser unit.
    EXPECT_EQ(TimeService::FromTicks(TimeService::ToTicks(y2k) + 15), y2k + Ticks{15});
    const LocalDateTime now = TimeService::LocalNow();
    // The real time cannot be predicted, so only a lower bound is checked; a machine with its
    // clock set before 2020 fails here.
    EXPECT_GT(now, local_days{year{2020} / January / 1});
    // The result is the second argument minus the first, held at the ends of the range. The full
    // span does not fit in 64 signed bits and stops at INT64_MAX; -5 - INT64_MAX lies four below
    // INT64_MIN and stops there.
    EXPECT_EQ(TimeService::TicksBetween(INT64_MIN, INT64_MAX), INT64_MAX);
    EXPECT_EQ(TimeService::TicksBetween(INT64_MAX, -5), INT64_MIN);
}

// ---- MissingDetector ----

struct Missing final : IMissingHandler {
    std::vector<double> reports;
    // Called after the report is stored, so a handler can unregister itself and still show that it
    // was told.
    std::function<void()> during;
    void OnMissing(double secondMissing) override {
        reports.push_back(secondMissing);
        if (during)
            during();
    }
};

// Tick moves the clock by hand and then ticks the service, which ticks the detector. The detector
// reads the clock, compares it with the time stored under kId, tells its handlers about a long
// enough gap and stores the new time. Detectors refer to the store, the service and the fixture,
// so tests keep them as locals that go first.
struct Detectors : ::testing::Test {
    std::shared_ptr<Memory> file = std::make_shared<Memory>();
    std::unique_ptr<SavableAPI> store = std::make_unique<SavableAPI>(SavableContext{"/time.bin"}, file);
    LocalDateTime clock = local_days{year{2026} / December / 23} + hours{5};
    TimeService service;
    static constexpr std::uint16_t kId = 12;

    std::unique_ptr<MissingDetector> Detector() {
        // The lambda reads the fixture's clock at each call, so moving it later affects a detector
        // that already exists.
        return std::make_unique<MissingDetector>(*store, service, kId, [this] { return clock; });
    }
    void Tick(milliseconds elapsed) {
        clock += elapsed;
        // The frame time is the same whatever has elapsed, so a reported gap can only come from
        // the clock.
        service.UpdateFromMono(0.016f);
    }
};

TEST_F(Detectors, FirstTickOfAFreshStoreReportsNothingAndStoresTheTime) {
    auto detector = Detector();
    Missing handler;
    detector->Register(handler);
    Tick(0ms);
    EXPECT_TRUE(handler.reports.empty());
    EXPECT_EQ(store->GetLong(kId), TimeService::ToTicks(clock));
    EXPECT_EQ(store->SavedTimes(), 1u);  // the stored time is a change, so it reaches the file
}

TEST_F(Detectors, ASuspensionIsReportedOnceWithItsLength) {
    auto detector = Detector();
    Missing handler;
    detector->Register(handler);
    Tick(16ms);
    Tick(30s);
    // Measured from the time stored by the 30 s tick, so this short step is no gap and the report
    // is not repeated.
    Tick(16ms);
    ASSERT_EQ(handler.reports.size(), 1u);
    EXPECT_DOUBLE_EQ(handler.reports[0], 30.0);
}

TEST_F(Detectors, OnlyGapsAboveOneSecondCount) {
    auto detector = Detector();
    Missing handler;
    detector->Register(handler);
    Tick(0ms);
    // Exactly one second is still not a gap; the limit itself is excluded.
    Tick(1000ms);
    EXPECT_TRUE(handler.reports.empty());
    Tick(1200ms);
    ASSERT_EQ(handler.reports.size(), 1u);
    EXPECT_DOUBLE_EQ(handler.reports[0], 1.2);
    clock -= hours{2};  // clock set back: nothing, and the earlier time is stored
    Tick(0ms);
    EXPECT_EQ(handler.reports.size(), 1u);
    EXPECT_EQ(store->GetLong(kId), TimeService::ToTicks(clock));
    // The gap is measured from the set-back time and gives 5 s. Had the later time been kept, the
    // clock would still be almost two hours behind it and nothing would be reported.
    Tick(5s);
    EXPECT_EQ(handler.reports.back(), 5.0);
}

TEST_F(Detectors, TheFirstTickOfANewRunReportsTheTimeAway) {
    {
        // No handler is registered in this run: the detector stores the time even when nobody
        // listens. It leaves at the end of the block, before the store it refers to is destroyed.
        auto detector = Detector();
        Tick(0ms);
    }
    store.reset();  // the run ends; Dispose writes the stored time
    store = std::make_unique<SavableAPI>(SavableContext{"/time.bin"}, file);
    clock += minutes{90};
    auto detector = Detector();
    Missing handler;
    detector->Register(handler);
    // The new store reads the time back from the shared file, so 90 minutes away gives 90 * 60 =
    // 5400 s on the very first tick.
    Tick(0ms);
    EXPECT_EQ(handler.reports, std::vector<double>{5400.0});
}

TEST_F(Detectors, HandlersFollowTheIndexAndLeaveCleanly) {
    auto detector = Detector();
    Missing first, second, third;
    detector->Register(first);
    detector->Register(second);
    detector->Register(third);
    first.during = [&] { detector->UnRegister(first); };
    // Sets the starting time; on a fresh store it reports nothing, so the hook has not run yet.
    Tick(0ms);
    Tick(3s);
    EXPECT_EQ(first.reports.size(), 1u);
    EXPECT_TRUE(second.reports.empty());  // slid into first's index during the call
    EXPECT_EQ(third.reports.size(), 1u);

    // The count of third stays at 1 after another gap of 3 s, which shows that the service no
    // longer ticks the detector.
    detector.reset();  // a destroyed detector leaves the service
    Tick(3s);
    EXPECT_EQ(third.reports.size(), 1u);

    auto outlives = std::make_unique<TimeService>();
    auto orphan = std::make_unique<MissingDetector>(*store, *outlives, 99, [this] { return clock; });
    outlives.reset();
    orphan.reset();  // the service went first: nothing to unregister from, and no crash
}

TEST_F(Detectors, ADamagedStoredTimeDoesNotOverflow) {
    // Saved before the detector exists, so its first tick meets this value. The distance from here
    // to now does not fit in 64 bits and is held at INT64_MAX, which gives a large but positive
    // number of seconds.
    store->SaveLong(kId, INT64_MIN);
    auto detector = Detector();
    Missing handler;
    detector->Register(handler);
    Tick(0ms);
    ASSERT_EQ(handler.reports.size(), 1u);
    EXPECT_DOUBLE_EQ(handler.reports[0], static_cast<double>(INT64_MAX) / TimeService::TicksPerSecond);
}

// ---- DailyDetector ----

TEST_F(Detectors, DaysRoundToTheNearestWithHalvesToEven) {
    DailyDetector daily(*store, 3);
    const LocalDateTime start = clock;
    EXPECT_EQ(daily.GetCurrentDay(start), 0);  // no reference yet: now becomes it
    EXPECT_EQ(store->GetLong(3), TimeService::ToTicks(start));
    EXPECT_EQ(store->SavedTimes(), 0u);  // registered in memory only

    struct Case {
        hours after;
        int day;
    };
    // The distance in days is rounded, with halves going to the even number: 12 h is 0.5 and gives
    // 0, 36 h is 1.5 and gives 2, 60 h is 2.5 and gives 2, 84 h is 3.5 and gives 4. Days before
    // the reference are negative. All cases count from the same start, so asking for the day must
    // not move the reference.
    for (const Case c : {Case{hours{11}, 0}, Case{hours{12}, 0}, Case{hours{13}, 1}, Case{hours{36}, 2},
                         Case{hours{60}, 2}, Case{hours{84}, 4}, Case{hours{-36}, -2}, Case{hours{-12}, 0}}) {
        EXPECT_EQ(daily.GetCurrentDay(start + c.after), c.day) << c.after.count() << " h";
    }

    // Moves the reference to 48 h after the start and, unlike the first query, saves it. From
    // there 84 h is 36 h on, 1.5 days, which rounds to 2; 47 h is one hour before and rounds to 0.
    daily.SetCurrentDay(start + hours{48});
    EXPECT_EQ(store->SavedTimes(), 1u);
    EXPECT_EQ(daily.GetCurrentDay(start + hours{48 + 36}), 2);
    EXPECT_EQ(daily.GetCurrentDay(start + hours{47}), 0);
}

}  // namespace
