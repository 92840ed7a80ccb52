// The engine's clock: the real one, or the one a test sets.

#include "morvin/impl/EngineClock.h"

#include <chrono>
#include <mutex>
#include <thread>

namespace morvin {

namespace {

// Guards gClock: set by the host (tests), read by every thread that waits or times; a leaf.
std::mutex gClockMutex;
std::shared_ptr<CEngineClock> gClock;

} // namespace

void CEngineClock::sleepMicros(unsigned microseconds)
{
    std::this_thread::sleep_for(std::chrono::microseconds(microseconds));
}

void CEngineClock::startTimer(unsigned delayMicros, std::function<void()> expire)
{
    std::thread([delayMicros, expire = std::move(expire)] {
        std::this_thread::sleep_for(std::chrono::microseconds(delayMicros));
        expire();
    }).detach();
}

void CEngineClock::startLoop(std::function<unsigned()> round)
{
    std::thread([round = std::move(round)] {
        for (;;) {
            // A sleep that a signal cuts short is resumed by sleep_for itself.
            std::this_thread::sleep_for(std::chrono::microseconds(round()));
        }
    }).detach();
}

std::int64_t CEngineClock::monotonicMillis()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::shared_ptr<CEngineClock> CEngineClock::get()
{
    std::lock_guard<std::mutex> lock(gClockMutex);
    if (!gClock) {
        gClock = std::make_shared<CEngineClock>();
    }
    return gClock;
}

void CEngineClock::set(std::shared_ptr<CEngineClock> clock)
{
    std::lock_guard<std::mutex> lock(gClockMutex);
    gClock = std::move(clock);
}

} // namespace morvin
