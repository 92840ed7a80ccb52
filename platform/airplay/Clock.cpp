#include "platform/airplay/Clock.h"

#include "platform/airplay/SystemClock.h"

#include <atomic>
#include <utility>
#include <vector>

namespace airplay {
namespace {

std::mutex& clockMutex()
{
    static auto* mutex = new std::mutex();
    return *mutex;
}

// The clock that was set last; null while none is (the monotonic clock then answers).
std::shared_ptr<Clock>& installedClock()
{
    static auto* clock = new std::shared_ptr<Clock>();
    return *clock;
}

// Every clock ever set lives as long as the process: an up-tick read loads the clock in use
// without a lock and without taking a share of it, so a clock that another thread may still be
// reading must never go, whoever let go of it. Tests set a few clocks per program; never
// destroyed, as timers of threads that still run during exit may ask for them.
std::vector<std::shared_ptr<Clock>>& everyClockSet()
{
    static auto* clocks = new std::vector<std::shared_ptr<Clock>>();
    return *clocks;
}

std::atomic<Clock*>& clockInUse()
{
    static std::atomic<Clock*> clock{systemClock().get()};
    return clock;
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
    if (clock) {
        std::vector<std::shared_ptr<Clock>>& kept = everyClockSet();
        if (kept.empty() || kept.back() != clock) {
            kept.push_back(clock);
        }
    }
    clockInUse().store(clock ? clock.get() : systemClock().get(), std::memory_order_release);
    installedClock() = std::move(clock);
}

} // namespace airplay

uint64_t UpTicks()
{
    return airplay::clockInUse().load(std::memory_order_acquire)->upTicks();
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
