// The one seam through which the library's waits pass.
#include "libsolvay/thread/WaitClock.h"

#include "common/Settings.h"

#include <cstdlib>

unsigned int solvay_wait_ms(unsigned int specifiedMs)
{
    const unsigned long divisor = std::strtoul(zorv::setting("SOLVAY_WAIT_DIVISOR", "1").c_str(), nullptr, 10);
    return divisor == 0 ? specifiedMs : static_cast<unsigned int>(specifiedMs / divisor);
}

bool solvay_deadline_after(unsigned int specifiedMs, timespec* deadline)
{
    timespec now{};
    const bool read = clock_gettime(CLOCK_REALTIME, &now) == 0;
    const unsigned int waitMs = solvay_wait_ms(specifiedMs);
    long nanoseconds = now.tv_nsec + static_cast<long>(waitMs % 1000) * 1000000L;
    deadline->tv_sec = now.tv_sec + static_cast<time_t>(waitMs / 1000) + nanoseconds / 1000000000L;
    deadline->tv_nsec = nanoseconds % 1000000000L;
    return read;
}
