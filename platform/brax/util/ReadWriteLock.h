#pragma once

#include <condition_variable>
#include <mutex>

namespace kelp::Util {

// Many readers or one writer; a waiting writer goes before new readers, so a stream of reads
// cannot keep changes out. The plain lock waits as long as it takes; the timed lock gives up
// after its time-out and throws kelp::Util::LockTimeoutException, so that a stuck writer turns
// into an "unavailable" answer instead of a hung server thread. Not recursive.
class ReadWriteLock {
public:
    ReadWriteLock();
    virtual ~ReadWriteLock();
    ReadWriteLock(const ReadWriteLock&) = delete;
    ReadWriteLock& operator=(const ReadWriteLock&) = delete;

    void readLock();
    void readUnlock();
    void writeLock();
    void writeUnlock();

protected:
    // A negative time-out waits without limit.
    explicit ReadWriteLock(long timeoutMillis);

private:
    // Waits until `ready` holds; false after the time-out.
    template <typename Ready>
    bool waitUntil(std::unique_lock<std::mutex>& lock, Ready ready);

    std::mutex mMutex;
    std::condition_variable mChanged;
    int mReaders = 0;
    int mWaitingWriters = 0;
    bool mWriter = false;
    long mTimeoutMillis;
};

class TimedReadWriteLock : public ReadWriteLock {
public:
    static const long DEFAULT_TIME_MILLIS;

    explicit TimedReadWriteLock(long timeoutMillis = DEFAULT_TIME_MILLIS);
};

class ScopedReadLock {
public:
    explicit ScopedReadLock(ReadWriteLock& lock);
    ~ScopedReadLock();
    ScopedReadLock(const ScopedReadLock&) = delete;
    ScopedReadLock& operator=(const ScopedReadLock&) = delete;

private:
    ReadWriteLock& mLock;
};

class ScopedWriteLock {
public:
    explicit ScopedWriteLock(ReadWriteLock& lock);
    ~ScopedWriteLock();
    ScopedWriteLock(const ScopedWriteLock&) = delete;
    ScopedWriteLock& operator=(const ScopedWriteLock&) = delete;

private:
    ReadWriteLock& mLock;
};

} // namespace kelp::Util
