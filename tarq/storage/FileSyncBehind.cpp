// Syncs the daemon's list files on a thread of its own, behind the writes that changed them.
#include "tarq/storage/FileSyncBehind.h"

#include <cerrno>
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tarq/storage/SharedMemoryLog.h"

namespace tarq {
namespace storage {

std::string FileSyncBehind::tag(const char* operation)
{
    // Its lines are those of the shared memory whose file it syncs.
    return linePrefix("[DSHM]", operation);
}

FileSyncBehind::~FileSyncBehind()
{
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mStopping = true;
    }
    mWake.notify_one();
    if (mThread.joinable()) {
        mThread.join();
    }
    // A sync asked before the thread ever started (none is) would be left: close its copies.
    for (const Waiting& waiting : mWaiting) {
        ::close(waiting.fd);
    }
}

bool FileSyncBehind::sync(int fd)
{
    struct stat status {};
    if (fd < 0 || ::fstat(fd, &status) != 0) {
        return false;
    }
    std::lock_guard<std::mutex> lock(mMutex);
    for (const Waiting& waiting : mWaiting) {
        if (waiting.device == status.st_dev && waiting.inode == status.st_ino) {
            // Not started yet: it takes this write too.
            return true;
        }
    }
    const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (copy < 0) {
        return false;
    }
    mWaiting.push_back(
        Waiting{copy, static_cast<unsigned long>(status.st_dev), static_cast<unsigned long>(status.st_ino)});
    if (!mThread.joinable()) {
        mThread = std::thread(&FileSyncBehind::serve, this);
    }
    mWake.notify_one();
    return true;
}

void FileSyncBehind::drain()
{
    std::unique_lock<std::mutex> lock(mMutex);
    mIdle.wait(lock, [this] { return mWaiting.empty() && mRunning == 0; });
}

void FileSyncBehind::serve()
{
    pthread_setname_np(pthread_self(), "ListFileSync");
    std::unique_lock<std::mutex> lock(mMutex);
    for (;;) {
        mWake.wait(lock, [this] { return mStopping || !mWaiting.empty(); });
        if (mWaiting.empty()) {
            return;
        }
        const Waiting waiting = mWaiting.front();
        mWaiting.pop_front();
        ++mRunning;
        lock.unlock();
        if (::fdatasync(waiting.fd) != 0) {
            // The file stays as the page cache holds it; the next write asks again.
            TARQ_LOG_AS(VOSK_SHM, DLT_LOG_ERROR, "shmSync", kErr, "fdatasync() failed! errno:", errno);
        }
        ::close(waiting.fd);
        lock.lock();
        --mRunning;
        if (mWaiting.empty() && mRunning == 0) {
            mIdle.notify_all();
        }
    }
}

} // namespace storage
} // namespace tarq
