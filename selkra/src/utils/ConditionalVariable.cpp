// The monotonic-clock condition variable over the POSIX one.

#include "selkra/src/utils/ConditionalVariable.h"

#include "selkra/src/utils/Log.h"

#include <cerrno>
#include <ctime>

namespace {
constexpr const char* kConditionLog = "selkra/src/utils/conditional_variable";
constexpr long kNanosPerSecond = 1000000000L;
} // namespace

ConditionalVariable::ConditionalVariable()
{
    pthread_condattr_t attributes;
    bool attributesOk = pthread_condattr_init(&attributes) == 0;
    attributesOk = attributesOk && pthread_condattr_setclock(&attributes, CLOCK_MONOTONIC) == 0;
    if (pthread_cond_init(&mCond, attributesOk ? &attributes : nullptr) != 0) {
        CARLIFE_LOG(kConditionLog, plumex::kTraceError, "[CARLIFE] Failed to initialize conditional variable");
    }
    if (!attributesOk || pthread_condattr_destroy(&attributes) != 0) {
        CARLIFE_LOG(kConditionLog, plumex::kTraceError,
                    "[CARLIFE] Failed to initialize conditional variable attributes");
    }
}

ConditionalVariable::~ConditionalVariable()
{
    pthread_cond_destroy(&mCond);
}

int ConditionalVariable::NotifyOne()
{
    return pthread_cond_signal(&mCond);
}

int ConditionalVariable::Broadcast()
{
    return pthread_cond_broadcast(&mCond);
}

bool ConditionalVariable::Wait(Lock& lock)
{
    return pthread_cond_wait(&mCond, &lock.mMutex) == 0;
}

bool ConditionalVariable::Wait(AutoLock& lock)
{
    return Wait(lock.mLock);
}

bool ConditionalVariable::WaitFor(AutoLock& lock, unsigned int ms)
{
    timespec deadline{};
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    deadline.tv_sec += static_cast<time_t>(ms / 1000);
    deadline.tv_nsec += static_cast<long>(ms % 1000) * 1000000L;
    if (deadline.tv_nsec >= kNanosPerSecond) {
        deadline.tv_sec += 1;
        deadline.tv_nsec -= kNanosPerSecond;
    }
    return pthread_cond_timedwait(&mCond, &lock.mLock.mMutex, &deadline) == ETIMEDOUT;
}
