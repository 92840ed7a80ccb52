#pragma once
// A count of events that a waiter sleeps on until it reaches a figure.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace zorv::test {

// A count of events that wakes whoever sleeps until it reaches a figure: a benchmark's sender
// waits, asleep, for the record it sent, instead of polling a count (a polling waiter under load
// leaves its processor to other work for a whole scheduler slice before it looks again). The
// count changes under the lock, so that a waiter misses no event; it is read without it.
class WakingCount {
public:
    void add()
    {
        {
            std::lock_guard<std::mutex> lock(mMutex);
            ++mCount;
        }
        mChanged.notify_all();
    }

    std::uint64_t value() const { return mCount; }

    // False when the count is still below `count` at the limit.
    bool waitUntil(std::uint64_t count, std::chrono::milliseconds limit)
    {
        std::unique_lock<std::mutex> lock(mMutex);
        return mChanged.wait_for(lock, limit, [&] { return mCount >= count; });
    }

private:
    // Held for each change of the count and by a waiter between its look at the count and its
    // sleep, so that no change falls between the two.
    std::mutex mMutex;
    std::condition_variable mChanged;
    std::atomic<std::uint64_t> mCount{0};
};

} // namespace zorv::test
