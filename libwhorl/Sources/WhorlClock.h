#pragma once
// The clock the switch's time bounds are read from.

#include <chrono>
#include <functional>

namespace whorl {

using Millis = std::chrono::milliseconds;

// The time in milliseconds from any fixed start. A host runs the switch on the monotonic clock;
// tests give a clock they move themselves, so that no test waits a bound's real duration.
using WhorlClock = std::function<Millis()>;

inline Millis steadyMillis()
{
    return std::chrono::duration_cast<Millis>(std::chrono::steady_clock::now().time_since_epoch());
}

} // namespace whorl
