// The service's clock: the real one, or the one a test installed, with its shortened waits.

#include "selkra/src/utils/Clock.h"

#include "common/Settings.h"

#include <atomic>
#include <cstdlib>
#include <ctime>
#include <unistd.h>

namespace selkra {
namespace {

unsigned int waitDivisor()
{
    static const unsigned int divisor = [] {
        const unsigned long value = std::strtoul(zorv::setting("SELKRA_WAIT_DIVISOR", "1").c_str(), nullptr, 10);
        return value == 0 ? 1U : static_cast<unsigned int>(value);
    }();
    return divisor;
}

const Clock kSystemClock;
std::atomic<const Clock*> gClock{nullptr};

} // namespace

unsigned int Clock::waitMs(unsigned int specifiedMs) const
{
    const unsigned int divisor = waitDivisor();
    if (specifiedMs == 0 || divisor == 1) {
        return specifiedMs;
    }
    // A shortened wait still waits: a wait of 0 would change what the code does.
    const unsigned int shortened = specifiedMs / divisor;
    return shortened == 0 ? 1 : shortened;
}

uint64_t Clock::nowMicros() const
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint64_t>(now.tv_sec) * 1000000U + static_cast<uint64_t>(now.tv_nsec) / 1000U;
}

void Clock::sleepMs(unsigned int specifiedMs) const
{
    usleep(waitMs(specifiedMs) * 1000U);
}

const Clock& clock()
{
    const Clock* installed = gClock.load();
    return installed != nullptr ? *installed : kSystemClock;
}

void setClock(const Clock* replacement)
{
    gClock.store(replacement);
}

} // namespace selkra
