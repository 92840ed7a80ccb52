#include "platform/brax/util/ReadWriteLock.h"

#include "platform/brax/core/BraxException.h"

#include <algorithm>
#include <chrono>

namespace kelp::Util {

const long TimedReadWriteLock::DEFAULT_TIME_MILLIS = 3000;

ReadWriteLock::ReadWriteLock() : mTimeoutMillis(-1) {}

ReadWriteLock::ReadWriteLock(long timeoutMillis) : mTimeoutMillis(timeoutMillis) {}

ReadWriteLock::~ReadWriteLock() = default;

template <typename Ready>
bool ReadWriteLock::waitUntil(std::unique_lock<std::mutex>& lock, Ready ready)
{
    // Most locks are granted at once: the time-out's deadline, a clock read, is for a wait.
    if (ready()) {
        return true;
    }
    if (mTimeoutMillis < 0) {
        mChanged.wait(lock, ready);
        return true;
    }
    return mChanged.wait_for(lock, std::chrono::milliseconds(mTimeoutMillis), ready);
}

ReadWriteLock::ReadHolds::iterator ReadWriteLock::readHoldOfThisThread()
{
    const std::thread::id self = std::this_thread::get_id();
    return std::find_if(mReadHolds.begin(), mReadHolds.end(), [&](const auto& hold) { return hold.first == self; });
}

void ReadWriteLock::readLock()
{
    std::unique_lock<std::mutex> lock(mMutex);
    const auto held = readHoldOfThisThread();
    if (held != mReadHolds.end()) {
        ++held->second;
        ++mReaders;
        return;
    }
    if (!waitUntil(lock, [this] { return !mWriter && mWaitingWriters == 0; })) {
        throw LockTimeoutException("read lock not granted in time");
    }
    mReadHolds.emplace_back(std::this_thread::get_id(), 1);
    ++mReaders;
}

void ReadWriteLock::readUnlock()
{
    std::lock_guard<std::mutex> guard(mMutex);
    const auto held = readHoldOfThisThread();
    if (held != mReadHolds.end() && --held->second == 0) {
        mReadHolds.erase(held);
    }
    if (--mReaders == 0) {
        mChanged.notify_all();
    }
}

void ReadWriteLock::writeLock()
{
    std::unique_lock<std::mutex> lock(mMutex);
    ++mWaitingWriters;
    const bool granted = waitUntil(lock, [this] { return !mWriter && mReaders == 0; });
    --mWaitingWriters;
    if (!granted) {
        mChanged.notify_all();  // readers held back by this writer may go on
        throw LockTimeoutException("write lock not granted in time");
    }
    mWriter = true;
}

void ReadWriteLock::writeUnlock()
{
    std::lock_guard<std::mutex> guard(mMutex);
    mWriter = false;
    mChanged.notify_all();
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
