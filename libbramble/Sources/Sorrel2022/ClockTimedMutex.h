#pragma once

// A mutex whose timed attempts wait through the AirPlay clock seam, so that the bounded waits
// of the video player are stepped by tests instead of waited out.

#include "platform/airplay/Clock.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>

class ClockTimedMutex {
public:
    void lock()
    {
        std::unique_lock<std::mutex> hold(mMutex);
        mFree.wait(hold, [this] { return !mHeld; });
        mHeld = true;
    }
    bool try_lock()
    {
        std::lock_guard<std::mutex> hold(mMutex);
        if (mHeld) {
            return false;
        }
        mHeld = true;
        return true;
    }
    // False when the clock reached `deadline` (up-ticks) with the mutex still held elsewhere.
    bool try_lock_until(uint64_t deadline)
    {
        std::unique_lock<std::mutex> hold(mMutex);
        const std::shared_ptr<airplay::Clock> clock = airplay::currentClock();
        while (mHeld) {
            if (clock->waitUntil(mFree, hold, deadline) == std::cv_status::timeout && mHeld) {
                return false;
            }
        }
        mHeld = true;
        return true;
    }
    void unlock()
    {
        {
            std::lock_guard<std::mutex> hold(mMutex);
            mHeld = false;
        }
        mFree.notify_all();
    }

private:
    // Guards mHeld for mFree: taken by every thread that locks or unlocks this mutex; a leaf.
    std::mutex mMutex;
    std::condition_variable mFree;
    bool mHeld = false;
};
