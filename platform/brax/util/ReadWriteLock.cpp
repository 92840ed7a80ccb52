#include "platform/brax/util/ReadWriteLock.h"

#include "platform/brax/core/BraxException.h"

#include <chrono>

namespace kelp::Util {

const long TimedReadWriteLock::DEFAULT_TIME_MILLIS = 3000;

ReadWriteLock::ReadWriteLock() : mTimeoutMillis(-1) {}

ReadWriteLock::ReadWriteLock(long timeoutMillis) : mTimeoutMillis(timeoutMillis) {}

ReadWriteLock::~ReadWriteLock() = default;

void ReadWriteLock::readLock()
{
    if (mTimeoutMillis < 0) {
        mMutex.lock_shared();
    } else if (!mMutex.try_lock_shared_for(std::chrono::milliseconds(mTimeoutMillis))) {
        throw LockTimeoutException("read lock not granted in time");
    }
}

void ReadWriteLock::readUnlock()
{
    mMutex.unlock_shared();
}

void ReadWriteLock::writeLock()
{
    if (mTimeoutMillis < 0) {
        mMutex.lock();
    } else if (!mMutex.try_lock_for(std::chrono::milliseconds(mTimeoutMillis))) {
        throw LockTimeoutException("write lock not granted in time");
    }
}

void ReadWriteLock::writeUnlock()
{
    mMutex.unlock();
}

TimedReadWriteLock::TimedReadWriteLock(long timeoutMillis) : ReadWriteLock(timeoutMillis < 0 ? 0 : timeoutMillis) {}

ScopedReadLock::ScopedReadLock(ReadWriteLock& lock) : mLock(lock)
{
    mLock.readLock();
}

ScopedReadLock::~ScopedReadLock()
{
    mLock.readUnlock();
}

ScopedWriteLock::ScopedWriteLock(ReadWriteLock& lock) : mLock(lock)
{
    mLock.writeLock();
}

ScopedWriteLock::~ScopedWriteLock()
{
    mLock.writeUnlock();
}

} // namespace kelp::Util
