// Waiting on the named semaphore that guards the device-list objects.
#include "tarq/storage/DeviceListSemaphore.h"

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <string>

#include "common/Settings.h"

namespace tarq::storage {

namespace {

constexpr long kDefaultTimeoutMs = 3000;

// Deadlines run on the monotonic clock: the head unit sets its wall clock during start-up, and
// a jump must neither cut a wait short (a live holder taken as dead) nor stretch it.
timespec deadlineFromNow(long timeoutMs)
{
    timespec deadline {};
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    deadline.tv_sec += timeoutMs / 1000;
    deadline.tv_nsec += (timeoutMs % 1000) * 1000000L;
    if (deadline.tv_nsec >= 1000000000L) {
        deadline.tv_sec += 1;
        deadline.tv_nsec -= 1000000000L;
    }
    return deadline;
}

int takeBackSurplus(sem_t* sema)
{
    int surplus = 0;
    int value = 0;
    while (sem_getvalue(sema, &value) == 0 && value > 0 && sem_trywait(sema) == 0) {
        ++surplus;
    }
    return surplus;
}

} // namespace

long semaphoreTimeoutMs()
{
    const std::string text = zorv::setting("TARQ_SEMAPHORE_TIMEOUT_MS", "");
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text.c_str(), &end, 10);
    // An out-of-range number would make the wait endless, which is what the limit prevents.
    if (text.empty() || end == nullptr || *end != '\0' || errno == ERANGE || value <= 0) {
        return kDefaultTimeoutMs;
    }
    return value;
}

SemaphoreWait waitDeviceListSemaphore(sem_t* sema, bool mayRecover)
{
    SemaphoreWait result;
    const auto taken = [&result, sema, mayRecover] {
        result.acquired = true;
        if (mayRecover) {
            result.surplus = takeBackSurplus(sema);
        }
        return result;
    };
    // A free lock is taken at once: the limit, the clock and the deadline matter only to a wait.
    if (sem_trywait(sema) == 0) {
        return taken();
    }
    const long timeoutMs = semaphoreTimeoutMs();
    timespec deadline = deadlineFromNow(timeoutMs);
    for (;;) {
        if (sem_clockwait(sema, CLOCK_MONOTONIC, &deadline) == 0) {
            return taken();
        }
        const int errnum = errno;
        if (errnum == EINTR) {
            continue;
        }
        if (errnum == ETIMEDOUT && mayRecover && !result.recovered) {
            result.recovered = true;
            int value = 0;
            if (sem_getvalue(sema, &value) == 0 && value == 0) {
                sem_post(sema);
            }
            deadline = deadlineFromNow(timeoutMs);
            continue;
        }
        result.errnum = errnum;
        return result;
    }
}

} // namespace tarq::storage
