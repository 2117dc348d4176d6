#pragma once
/// Fork and join on a few persistent threads: one piece of work split in lanes, run at once, and
/// returned from when every lane is done. Lane 0 runs on the calling thread. Where the build has
/// no threads (the browser), every lane runs on the caller, one after another.
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace engine {

class LanePool {
  public:
    /// `extraThreads` threads besides the caller's (none where threads are not available).
    explicit LanePool(int extraThreads);
    ~LanePool();
    LanePool(const LanePool&) = delete;
    LanePool& operator=(const LanePool&) = delete;

    /// How many lanes can run at once: the extra threads and the caller.
    int Lanes() const { return static_cast<int>(threads_.size()) + 1; }

    /// Runs `lane(k)` for k in [0, lanes), at most Lanes() at once, and returns when all have
    /// returned. The first exception a lane throws is thrown here once every lane is done.
    void Run(int lanes, const std::function<void(int)>& lane);

    /// Threads worth adding for work that shares the machine with others: up to `wanted`, and
    /// one processor left free.
    static int ExtraThreadsFor(int wanted);

  private:
    void Serve(int index);

    std::vector<std::thread> threads_;
    std::mutex mutex_;
    std::condition_variable start_, done_;
    const std::function<void(int)>* job_ = nullptr;
    std::uint64_t round_ = 0;
    int lanes_ = 0;
    int running_ = 0;
    bool stop_ = false;
    std::exception_ptr error_;
};

}  // namespace engine
