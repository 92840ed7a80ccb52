#pragma once

#include "dravo/src/DravoClock.h"

#include <cstddef>
#include <cstdint>
#include <list>

namespace dravo::test {

// A clock that moves only when a test moves it: bounded waits run out once the test has
// advanced the clock past them, never by themselves.
class ManualClock final : public Clock {
public:
    bool waitFor(std::condition_variable& cond, std::unique_lock<std::mutex>& lock, std::chrono::milliseconds limit,
                 const std::function<bool()>& done) override;

    void advance(std::chrono::milliseconds duration);
    // Bounded waits in progress, so that a test can wait until a thread is in one.
    std::size_t waiters() const;
    // Bounded waits begun so far, so that a test tells a new wait from one still ending.
    std::size_t begun() const;

private:
    struct Waiter {
        std::condition_variable* cond;
        std::mutex* mutex;
        // advance() calls notifying this waiter now: its mutex and condition must stay until then.
        int notifying = 0;
    };

    mutable std::mutex mMutex;
    std::condition_variable mNotified;  // a notification of a waiter has ended
    std::int64_t mNowMs = 0;
    std::size_t mBegun = 0;
    std::list<Waiter> mWaiters;  // a list: advance() keeps pointers to its entries
};

} // namespace dravo::test
