#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

namespace airplay {

// Up-ticks of the support library: nanoseconds of a monotonic clock.
constexpr uint64_t kTicksPerSecond = 1000000000ULL;
constexpr uint64_t kTicksPerMillisecond = 1000000ULL;

// The one seam through which every duration of the AirPlay stand-in and of its callers passes:
// the up-tick clock, timed waits on a condition and deadline callbacks. Production runs on the
// monotonic clock; tests put a ManualClock in its place, so that no test waits a real duration.
class Clock {
public:
    virtual ~Clock() = default;
    virtual uint64_t upTicks() = 0;
    // Waits once on `cond` (whose mutex `lock` holds) until it is notified or the clock reaches
    // `deadline`; answers std::cv_status::timeout when the deadline has been reached.
    virtual std::cv_status waitUntil(std::condition_variable& cond, std::unique_lock<std::mutex>& lock,
                                     uint64_t deadline) = 0;
    // Calls `action` once, on a thread of the clock, when the clock reaches `deadline`.
    // Answers an id for cancel(); ids are never 0.
    virtual uint64_t schedule(uint64_t deadline, std::function<void()> action) = 0;
    // Forgets a scheduled action; an action that is running already finishes.
    virtual void cancel(uint64_t id) = 0;
};

// The clock in use; the monotonic clock unless one was set.
std::shared_ptr<Clock> currentClock();
// Puts `clock` in place (null: back to the monotonic clock). Timers keep the clock they were
// scheduled on. A clock once set is kept for the life of the process, so that UpTicks() reads
// it without a lock: its holder may let go of it or set another at any time.
void setClock(std::shared_ptr<Clock> clock);

} // namespace airplay

// Up-ticks of the clock in use (nanoseconds).
// Sleeps the calling thread for `ticks` of the clock in use (a manual clock must be advanced
// past the deadline).
void SleepForUpTicks(uint64_t ticks);
uint64_t UpTicks();
uint64_t UpTicksPerSecond();
uint64_t UpTicksToMilliseconds(uint64_t ticks);
