#pragma once
// Simulated time for the tests.

#include "qorvant/vorsk/src/UClock.h"

#include <mutex>

namespace qlm::usb::test {

// Simulated time: sleeps and timed waits return at once and move the clock to their end, so
// a test runs minutes of the service's time without waiting.
class FakeClock : public UClock {
public:
    bool Now(timespec& now) override
    {
        std::lock_guard<std::mutex> lock(mMutex);
        now = mNow;
        return true;
    }
    void SleepMs(int milliseconds) override { advance(milliseconds); }
    bool WaitUntil(std::unique_lock<std::mutex>&, std::condition_variable&, const timespec& deadline,
                   const std::function<bool()>& woken) override
    {
        if (woken()) {
            return false;
        }
        std::lock_guard<std::mutex> lock(mMutex);
        if (DiffMs(mNow, deadline) > 0) {
            mNow = deadline;
        }
        return true;
    }
    // Nothing is due, so simulated time has nothing to move to: returns at once.
    void Wait(std::unique_lock<std::mutex>&, std::condition_variable&, const std::function<bool()>&) override {}
    void advance(long milliseconds)
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mNow = AddMs(mNow, milliseconds);
    }
    // Simulated milliseconds since the clock was made.
    long elapsedMs()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return DiffMs(kStart, mNow);
    }

private:
    static constexpr timespec kStart{1000, 0};
    // Guards mNow: the test moves it, the service's threads read it.
    std::mutex mMutex;
    timespec mNow = kStart;
};

} // namespace qlm::usb::test
