#pragma once

// The engine's clock in a test, moved by hand.

#include "morvin/impl/EngineClock.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace morvin::test {

// The engine's clock in a test: loop cycles really sleep (they are short) and are counted per
// thread; timers wait until the test fires them.
class ManualClock : public CEngineClock {
public:
    void sleepMicros(unsigned microseconds) override;
    void startTimer(unsigned delayMicros, std::function<void()> expire) override;
    // Loops run a round only when the test says so.
    void startLoop(std::function<unsigned()> round) override;

    // Cycle sleeps the calling thread has made so far.
    int cyclesOfThisThread();
    std::size_t pendingTimers();
    // Delays of the timers started so far, fired or not, in start order.
    std::vector<unsigned> timerDelays();
    // Fires every pending timer on the calling thread, oldest first.
    void fireTimers();
    std::size_t loopCount();
    // Runs one round of the loop started `index`-th, on the calling thread; returns its wait.
    unsigned runLoopRound(std::size_t index);
    // The monotonic time moves only when the test advances it; it starts well past zero, as a
    // system's does.
    std::int64_t monotonicMillis() override;
    void advanceMillis(std::int64_t milliseconds);

private:
    struct Timer {
        unsigned delayMicros;
        std::function<void()> expire;
    };
    // Guards the cycle counts and pending timers: the engine's threads sleep and start timers,
    // the test's thread advances the clock; a leaf (timers expire after it is let go).
    std::mutex mMutex;
    std::map<std::thread::id, int> mCycles;
    std::vector<Timer> mPending;
    std::vector<unsigned> mDelays;
    std::vector<std::function<unsigned()>> mLoops;
    std::int64_t mNowMs = 1000000;
};

// Installs a manual clock for the life of the object.
class ManualClockScope {
public:
    ManualClockScope();
    ~ManualClockScope();
    ManualClock& clock() { return *mClock; }

private:
    std::shared_ptr<ManualClock> mClock;
};

} // namespace morvin::test
