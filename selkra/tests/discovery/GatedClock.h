#pragma once

// Test clock whose chosen pauses wait for the test, to step the discovery's loops.

#include "selkra/src/utils/Clock.h"
#include "testsupport/WaitFor.h"

#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>

namespace selkra::test {

// The service's clock with chosen pauses held until the test lets them end: a pause of a gated
// length counts as an arrival and waits for a permit (or for the gate to open for good), so a
// test steps the loops that sleep between their passes. Other pauses and every wait stay real.
class GatedClock : public selkra::Clock {
public:
    void gate(unsigned int ms)
    {
        std::lock_guard<std::mutex> hold(mMutex);
        mGates[ms];
    }
    // Lets `count` more pauses of that length end.
    void release(unsigned int ms, uint64_t count = 1)
    {
        std::lock_guard<std::mutex> hold(mMutex);
        mGates[ms].permits += count;
        mChanged.notify_all();
    }
    // Lets every pause end from now on, as at the end of a test.
    void openAll()
    {
        std::lock_guard<std::mutex> hold(mMutex);
        mOpen = true;
        mChanged.notify_all();
    }
    // How many pauses of that length have begun.
    uint64_t arrivals(unsigned int ms)
    {
        std::lock_guard<std::mutex> hold(mMutex);
        return mGates[ms].arrivals;
    }
    bool waitForArrivals(unsigned int ms, uint64_t count)
    {
        return zorv::test::waitFor([&] { return arrivals(ms) >= count; });
    }

    void sleepMs(unsigned int specifiedMs) const override
    {
        std::unique_lock<std::mutex> hold(mMutex);
        const auto gate = mGates.find(specifiedMs);
        if (gate == mGates.end()) {
            hold.unlock();
            selkra::Clock::sleepMs(specifiedMs);
            return;
        }
        ++gate->second.arrivals;
        mChanged.wait(hold, [&] { return mOpen || gate->second.permits > 0; });
        if (!mOpen) {
            --gate->second.permits;
        }
    }

private:
    struct Gate {
        uint64_t arrivals = 0;
        uint64_t permits = 0;
    };
    mutable std::mutex mMutex;
    mutable std::condition_variable mChanged;
    mutable std::map<unsigned int, Gate> mGates;
    bool mOpen = false;
};

} // namespace selkra::test
