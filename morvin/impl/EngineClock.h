#pragma once

// The engine's one seam for time: the event loops' cycle sleeps, the one-shot timers, the round
// loops and the monotonic time they read (the location plug-in's delivery among them). Tests
// install a clock of their own that fires timers when the test says so, so that no test waits
// the engine's real delays.

#include <cstdint>
#include <functional>
#include <memory>

namespace morvin {

class CEngineClock {
public:
    virtual ~CEngineClock() = default;

    virtual void sleepMicros(unsigned microseconds);
    // Calls `expire` once, on a thread of its own, after the delay. Timers are not cancelled.
    virtual void startTimer(unsigned delayMicros, std::function<void()> expire);
    // Runs `round` for the life of the process on a detached thread of its own, waiting the
    // microseconds each round returns before the next one.
    virtual void startLoop(std::function<unsigned()> round);
    // The monotonic time in milliseconds, as the loops' rounds read it.
    virtual std::int64_t monotonicMillis();

    // The clock in use (the real one unless a test set its own).
    static std::shared_ptr<CEngineClock> get();
    // Null restores the real clock.
    static void set(std::shared_ptr<CEngineClock> clock);
};

} // namespace morvin
