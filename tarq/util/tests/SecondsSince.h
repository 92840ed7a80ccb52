#pragma once
// The seconds gone by since a moment of the steady clock.

#include <chrono>

#include "tarq/util/QlmUtil.h"

namespace util_test {

inline double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Speeds QlmUtil's clock up for one case: its waits and its readiness poll last a rate-th of
// their real length. The case reads the time gone by on that clock.
class FastUtilClock {
public:
    explicit FastUtilClock(unsigned rate) : mRate(rate) { QlmUtil::setClockRate(rate); }
    ~FastUtilClock() { QlmUtil::setClockRate(1); }
    FastUtilClock(const FastUtilClock&) = delete;
    FastUtilClock& operator=(const FastUtilClock&) = delete;

    // The seconds of this clock gone by since a moment of the steady clock.
    double secondsSince(std::chrono::steady_clock::time_point start) const
    {
        return util_test::secondsSince(start) * mRate;
    }

private:
    unsigned mRate;
};

} // namespace util_test
