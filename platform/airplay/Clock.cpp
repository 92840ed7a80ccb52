#include "platform/airplay/Clock.h"

#include "platform/airplay/SystemClock.h"

#include <atomic>
#include <utility>

namespace airplay {
namespace {

std::mutex& clockMutex()
{
    static auto* mutex = new std::mutex();
    return *mutex;
}

// Never destroyed: timers of threads that still run during exit may ask for it.
std::shared_ptr<Clock>& installedClock()
{
    static auto* clock = new std::shared_ptr<Clock>();
    return *clock;
}

} // namespace

std::shared_ptr<Clock> currentClock()
{
    std::lock_guard<std::mutex> lock(clockMutex());
    if (!installedClock()) {
        return systemClock();
    }
    return installedClock();
}

void setClock(std::shared_ptr<Clock> clock)
{
    std::lock_guard<std::mutex> lock(clockMutex());
    installedClock() = std::move(clock);
}

} // namespace airplay

uint64_t UpTicks()
{
    return airplay::currentClock()->upTicks();
}

void SleepForUpTicks(uint64_t ticks)
{
    std::shared_ptr<airplay::Clock> clock = airplay::currentClock();
    std::mutex mutex;
    std::condition_variable never;
    std::unique_lock<std::mutex> lock(mutex);
    const uint64_t deadline = clock->upTicks() + ticks;
    while (clock->upTicks() < deadline) {
        clock->waitUntil(never, lock, deadline);
    }
}

uint64_t UpTicksPerSecond()
{
    return airplay::kTicksPerSecond;
}

uint64_t UpTicksToMilliseconds(uint64_t ticks)
{
    return ticks / airplay::kTicksPerMillisecond;
}
