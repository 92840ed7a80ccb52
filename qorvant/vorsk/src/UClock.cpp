// The service's clock: the real monotonic clock, and the one a test installs.
#include "qorvant/vorsk/src/UClock.h"

#include <chrono>
#include <thread>

namespace qlm::usb {

namespace {

// Guards gClock, the process's clock: taken by every thread that asks for the clock (the
// frames' threads, the permission walk) and by the tests that set their own.
std::mutex gClockMutex;
std::shared_ptr<UClock> gClock;

} // namespace

bool UClock::Now(timespec& now)
{
    return ::clock_gettime(CLOCK_MONOTONIC, &now) == 0;
}

void UClock::SleepMs(int milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

bool UClock::WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& changed,
                       const timespec& deadline, const std::function<bool()>& woken)
{
    // steady_clock is CLOCK_MONOTONIC on Linux.
    const auto until = std::chrono::steady_clock::time_point(std::chrono::seconds(deadline.tv_sec) +
                                                             std::chrono::nanoseconds(deadline.tv_nsec));
    return !changed.wait_until(lock, until, woken);
}

void UClock::Wait(std::unique_lock<std::mutex>& lock, std::condition_variable& changed,
                  const std::function<bool()>& woken)
{
    changed.wait(lock, woken);
}

std::shared_ptr<UClock> UClock::Get()
{
    std::lock_guard<std::mutex> lock(gClockMutex);
    if (!gClock) {
        gClock = std::make_shared<UClock>();
    }
    return gClock;
}

void UClock::Set(std::shared_ptr<UClock> clock)
{
    std::lock_guard<std::mutex> lock(gClockMutex);
    gClock = std::move(clock);
}

long UClock::DiffMs(const timespec& from, const timespec& to)
{
    long seconds = to.tv_sec - from.tv_sec;
    long nanoseconds = to.tv_nsec - from.tv_nsec;
    if (nanoseconds < 0) {
        --seconds;
        nanoseconds += 1000000000L;
    }
    return seconds * 1000 + nanoseconds / 1000000;
}

timespec UClock::AddMs(const timespec& at, long milliseconds)
{
    timespec result = at;
    result.tv_sec += milliseconds / 1000;
    result.tv_nsec += (milliseconds % 1000) * 1000000L;
    if (result.tv_nsec >= 1000000000L) {
        ++result.tv_sec;
        result.tv_nsec -= 1000000000L;
    }
    return result;
}

} // namespace qlm::usb
