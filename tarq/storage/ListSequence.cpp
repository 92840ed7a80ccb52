// The sequence counters that let client processes copy a device list while the daemon writes it.
#include "tarq/storage/ListSequence.h"

#include <ctime>
#include <sched.h>

#include "common/Settings.h"

namespace tarq::storage {

namespace {

constexpr int kDefaultReadWaitMs = 1000;
// Attempts that only yield before the reader sleeps between them.
constexpr unsigned kYieldingAttempts = 16;
constexpr long kSleepUs = 200;

} // namespace

ListWrite::ListWrite(uint32_t* counter) : mCounter(counter)
{
    const uint32_t found = __atomic_load_n(mCounter, __ATOMIC_RELAXED);
    mOdd = (found & 1u) != 0 ? found + 2 : found + 1;
    __atomic_store_n(mCounter, mOdd, __ATOMIC_RELAXED);
    // The odd value is seen before any byte of the write.
    __atomic_thread_fence(__ATOMIC_RELEASE);
}

ListWrite::~ListWrite()
{
    __atomic_store_n(mCounter, mOdd + 1, __ATOMIC_RELEASE);
}

long listReadWaitMs()
{
    return zorv::positiveSetting("TARQ_LIST_READ_WAIT_MS", kDefaultReadWaitMs);
}

ReadRetry::ReadRetry() = default;

bool ReadRetry::pause()
{
    ++mAttempts;
    if (mAttempts <= kYieldingAttempts) {
        sched_yield();
        return true;
    }
    const auto now = std::chrono::steady_clock::now();
    if (mAttempts == kYieldingAttempts + 1) {
        mDeadline = now + std::chrono::milliseconds(listReadWaitMs());
    } else if (now >= mDeadline) {
        return false;
    }
    const timespec pause {0, kSleepUs * 1000};
    nanosleep(&pause, nullptr);
    return true;
}

} // namespace tarq::storage
