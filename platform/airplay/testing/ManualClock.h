#pragma once

#include "platform/airplay/Clock.h"

#include <cstddef>
#include <list>
#include <map>
#include <utility>

namespace airplay::testing {

// A clock that moves only when a test moves it. advance() runs, on the calling thread and in
// deadline order, the actions that have come due, and wakes every timed wait, which then sees
// whether its deadline has passed.
class ManualClock final : public Clock {
public:
    explicit ManualClock(uint64_t start = 1000 * kTicksPerSecond);

    uint64_t upTicks() override;
    std::cv_status waitUntil(std::condition_variable& cond, std::unique_lock<std::mutex>& lock,
                             uint64_t deadline) override;
    uint64_t schedule(uint64_t deadline, std::function<void()> action) override;
    void cancel(uint64_t id) override;

    void advance(uint64_t ticks);
    void advanceMilliseconds(uint64_t milliseconds) { advance(milliseconds * kTicksPerMillisecond); }
    // Number of timed waits in progress, so that a test can wait until a thread waits.
    std::size_t waiters() const;
    // Number of timed waits begun since the clock was made, so that a test can see a woken
    // thread wait again.
    std::size_t waitsBegun() const;
    // Number of scheduled actions not yet run.
    std::size_t pending() const;

private:
    friend class ScopedManualClock;

    struct Waiter {
        std::condition_variable* cond;
        std::mutex* mutex;
        // advance() calls notifying this waiter now: until they are done, the waiter's mutex and
        // condition (which live in its caller) must stay, so the waiter does not leave before.
        int notifying = 0;
    };

    mutable std::mutex mMutex;
    uint64_t mNow;
    uint64_t mLastId = 0;
    std::size_t mWaitsBegun = 0;
    std::map<std::pair<uint64_t, uint64_t>, std::function<void()>> mTimers;
    std::list<Waiter> mWaiters;  // a list: advance() keeps pointers to its entries
    std::condition_variable mNotified;  // a notification of a waiter has ended
};

// Puts a fresh ManualClock in place for the life of the object and the monotonic clock back
// at its end.
class ScopedManualClock {
public:
    ScopedManualClock();
    ~ScopedManualClock();
    ScopedManualClock(const ScopedManualClock&) = delete;
    ScopedManualClock& operator=(const ScopedManualClock&) = delete;

    ManualClock& operator*() { return *mClock; }
    ManualClock* operator->() { return mClock.get(); }

private:
    std::shared_ptr<ManualClock> mClock;
};

} // namespace airplay::testing
