#pragma once

#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace kelp::Util {

// Many readers or one writer; a waiting writer goes before new readers, so a stream of reads
// cannot keep changes out. A thread that holds a read lock is given another at once all the
// same: an element written with its references may come back to its own resource (a device
// with its services, each naming the device), and held back behind the writer, which waits for
// that very reader, it would wait for ever. The write lock is not recursive. The plain lock
// waits as long as it takes; the timed lock gives up after its time-out and throws
// kelp::Util::LockTimeoutException, so that a stuck writer turns into an "unavailable" answer
// instead of a hung server thread.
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

    using ReadHolds = std::vector<std::pair<std::thread::id, int>>;
    // The calling thread's entry in mReadHolds, or its end; under mMutex.
    ReadHolds::iterator readHoldOfThisThread();

    std::mutex mMutex;
    std::condition_variable mChanged;
    int mReaders = 0;
    // The threads holding read locks, each with its count.
    ReadHolds mReadHolds;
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
