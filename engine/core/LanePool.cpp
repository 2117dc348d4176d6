/*
 * Hands one job at a time to waiting threads and blocks the caller until they finish. Run
 * publishes the job under the mutex and raises round_, each Serve loop takes the lane matching its
 * index, and the last one to finish wakes the caller. Calls to Run must not overlap, as the state
 * describes a single round.
 */
#include "engine/core/LanePool.h"

#include <algorithm>

namespace engine {

LanePool::LanePool(int extraThreads) {
#if !defined(__EMSCRIPTEN__)
    for (int i = 0; i < extraThreads; ++i)
        threads_.emplace_back([this, i] { Serve(i + 1); });
#else
    (void)extraThreads;
#endif
}

LanePool::~LanePool() {
    {
        // Set under the lock, so a worker about to sleep cannot miss the wake-up.
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    start_.notify_all();
    for (std::thread& t : threads_)
        t.join();
}

int LanePool::ExtraThreadsFor(int wanted) {
#if defined(__EMSCRIPTEN__)
    (void)wanted;
    return 0;
#else
    const int cores = static_cast<int>(std::thread::hardware_concurrency());
    // With 8 cores and 3 wanted this gives 3, with 2 cores it gives 1; an unknown count of 0
    // becomes -1 and is clamped to 0.
    return std::clamp(cores - 1, 0, std::max(wanted, 0));
#endif
}

void LanePool::Run(int lanes, const std::function<void(int)>& lane) {
    if (lanes <= 0)
        return;
    // More lanes than threads: the rest run on the caller after its own.
    const int shared = std::min(lanes, Lanes());
    {
        std::lock_guard lock(mutex_);
        // Points at the caller's function, which stays alive because Run waits for the workers.
        job_ = &lane;
        lanes_ = shared;
        running_ = shared - 1;
        error_ = nullptr;
        ++round_;
    }
    if (shared > 1)
        start_.notify_all();
    std::exception_ptr mine;
    try {
        lane(0);
        for (int k = shared; k < lanes; ++k)
            lane(k);
    } catch (...) {
        // Held back until the workers finish, since leaving now would end the life of a function
        // they may still be calling.
        mine = std::current_exception();
    }
    std::unique_lock lock(mutex_);
    done_.wait(lock, [this] { return running_ == 0; });
    job_ = nullptr;
    if (!mine)
        mine = error_;
    lock.unlock();
    if (mine)
        std::rethrow_exception(mine);
}

void LanePool::Serve(int index) {
    std::uint64_t seen = 0;
    std::unique_lock lock(mutex_);
    for (;;) {
        start_.wait(lock, [&] { return stop_ || round_ != seen; });
        if (stop_)
            return;
        // Remembering the round makes a worker join it once, even after a spurious wake-up.
        seen = round_;
        if (index >= lanes_)
            continue;
        const std::function<void(int)>* job = job_;
        lock.unlock();
        std::exception_ptr failed;
        try {
            (*job)(index);
        } catch (...) {
            failed = std::current_exception();
        }
        lock.lock();
        if (failed && !error_)
            error_ = failed;
        if (--running_ == 0)
            done_.notify_one();
    }
}

}  // namespace engine
