// The clock seam of the HiCar service's bounded waits.
#include "dravo/src/DravoClock.h"

namespace dravo {
namespace {

// Guards gClock: set by a test's thread, read by every thread that asks for the clock; a leaf.
std::mutex gClockMutex;
std::shared_ptr<Clock> gClock;

} // namespace

bool Clock::waitFor(std::condition_variable& cond, std::unique_lock<std::mutex>& lock,
                    std::chrono::milliseconds limit, const std::function<bool()>& done)
{
    return cond.wait_for(lock, limit, done);
}

std::shared_ptr<Clock> clock()
{
    static const std::shared_ptr<Clock> monotonic = std::make_shared<Clock>();
    std::lock_guard<std::mutex> guard(gClockMutex);
    return gClock ? gClock : monotonic;
}

void setClock(std::shared_ptr<Clock> replacement)
{
    std::lock_guard<std::mutex> guard(gClockMutex);
    gClock = std::move(replacement);
}

} // namespace dravo
