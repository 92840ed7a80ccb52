/*
 * Turns each vehicle-data callback into one line of text that a test can compare with an expected
 * string. The callbacks format their values on the calling thread, and store() then appends the
 * text and the thread's id under one mutex and wakes the waiters. Tests first wait for a number of
 * calls and then read copies, so binding threads may go on delivering meanwhile.
 */
#pragma once

#include "platform/someip/vehicle/IVYNSomeipServiceCB.h"
#include "testsupport/LogMatchers.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace someip::test {

// A sink that records every callback as one text, "callbackSpeed(12.5)", and the threads the
// callbacks came on.
class RecordingSink : public IVYNSomeipServiceCB {
public:
    // Returns a copy, since a reference would be read after the lock is gone while a binding
    // thread may be appending.
    std::vector<std::string> calls() const
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return mCalls;
    }
    std::size_t count() const
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return mCalls.size();
    }
    std::set<std::thread::id> threads() const
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return mThreads;
    }
    ::testing::AssertionResult waitForCount(std::size_t count,
                                            std::chrono::milliseconds limit = std::chrono::minutes(2)) const
    {
        std::unique_lock<std::mutex> lock(mMutex);
        // The predicate is tested before the first wait, so calls that came earlier count as well.
        // The limit is only reached in a failing test; more calls than asked for also satisfy it.
        const bool reached = mChanged.wait_for(lock, limit, [&] { return mCalls.size() >= count; });
        return zorv::test::answerShowing(reached, mCalls);
    }
    void clear()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        // The thread ids stay: threads() covers the sink's whole life, not just the calls since
        // the last clear.
        mCalls.clear();
    }

    bool callbackSpeed(double kmh) override { return add("callbackSpeed", kmh); }
    bool callbackvelocities(double x, double y) override { return add("callbackvelocities", x, y); }
    bool callbackAngularRates(const double& rate) override { return add("callbackAngularRates", rate); }
    bool callbackAccelerations(float x, float y) override { return add("callbackAccelerations", x, y); }
    bool callbackAccelerationsX(const float& x) override { return add("callbackAccelerationsX", x); }
    bool callbackAccelerationsY(const float& y) override { return add("callbackAccelerationsY", y); }
    bool callbackPose2DEvent(float x, float y, float yaw) override { return add("callbackPose2DEvent", x, y, yaw); }
    bool callbackGnss(const _stDRData& d) override { return position("callbackGnss", d); }
    bool callbackGnssDR(const _stDRData& d) override { return position("callbackGnssDR", d); }
    bool callbackDRPositioning(const _stDRData& d) override { return position("callbackDRPositioning", d); }
    bool callbackGnssPositioningQuality(const _stGnssQuality& q) override
    {
        return add("callbackGnssPositioningQuality", q.gDOP, q.hDOP, q.pDOP, q.vDOP, q.statusFixType, q.satInView,
                   q.satInUse, q.updateRateGNSS);
    }
    bool callbackGnssSalInfo(const std::vector<_stSatelliteInfo>& list) override
    {
        // Fields are joined by colons and satellites by commas, as in
        // "callbackGnssSalInfo(5:1:45:180:38.5:1,12:2:10:90:20:0)"; an empty list gives
        // "callbackGnssSalInfo()".
        std::ostringstream text;
        text << "callbackGnssSalInfo(";
        for (std::size_t i = 0; i < list.size(); ++i) {
            const auto& s = list[i];
            text << (i == 0 ? "" : ",") << s.satelliteId << ':' << s.constellation << ':' << s.elevation << ':'
                 << s.azimuth << ':' << s.cn0 << ':' << s.usedInFix;
        }
        return store(text.str() + ")");
    }
    bool callbackGearValue(int gear) override { return add("callbackGearValue", gear); }

private:
    // Shared by the three callbacks that carry a _stDRData, so their texts differ in the name
    // alone and list the 13 fields in one order.
    bool position(const char* name, const _stDRData& d)
    {
        return add(name, d.time, d.latitude, d.longitude, d.altitudeWGS84, d.altitudeMeanSeaLevel, d.headingYawAngle,
                   d.speed2D, d.speed3D, d.accuracyHorizontal, d.accuracyVertical, d.accuracySpeed2D,
                   d.accuracySpeed3D, d.accuracyHeadingYawAngle);
    }

    template <typename... Values>
    bool add(const char* name, Values... values)
    {
        // Default stream formatting drops trailing zeros: 48.5 stays "48.5" and a double 31
        // becomes "31", which is how expected texts have to be written.
        std::ostringstream text;
        text << name << '(';
        // Empty for the first value and a comma from then on, so (x, y) becomes "name(x,y)".
        const char* separator = "";
        ((text << separator << values, separator = ","), ...);
        return store(text.str() + ")");
    }

    bool store(std::string call)
    {
        {
            // The scope ends before the notification, so a woken waiter does not run into a mutex
            // this thread still holds.
            std::lock_guard<std::mutex> lock(mMutex);
            mCalls.push_back(std::move(call));
            mThreads.insert(std::this_thread::get_id());
        }
        mChanged.notify_all();
        return true;
    }

    // Mutable because the const readers lock it and waitForCount waits on the condition.
    mutable std::mutex mMutex;
    mutable std::condition_variable mChanged;
    std::vector<std::string> mCalls;
    std::set<std::thread::id> mThreads;
};

} // namespace someip::test
