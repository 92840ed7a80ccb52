// Syncs the daemon's list files on a thread of its own, behind the writes that changed them.
#include "tarq/storage/FileSyncBehind.h"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include "tarq/storage/SharedMemoryLog.h"

namespace tarq {
namespace storage {

namespace {

// The sync's own copy of the file's descriptor, closed with the sync, or unsynced when a newer
// sync of the same file takes its place.
class SyncDescriptor {
public:
    explicit SyncDescriptor(int fd) : mFd(fd) {}
    SyncDescriptor(SyncDescriptor&& other) noexcept : mFd(std::exchange(other.mFd, -1)) {}
    SyncDescriptor(const SyncDescriptor&) = delete;
    SyncDescriptor& operator=(const SyncDescriptor&) = delete;
    SyncDescriptor& operator=(SyncDescriptor&&) = delete;
    ~SyncDescriptor()
    {
        if (mFd >= 0) {
            ::close(mFd);
        }
    }
    int fd() const { return mFd; }

private:
    int mFd;
};

std::string tag(const char* operation)
{
    // Its lines are those of the shared memory whose file it syncs.
    return linePrefix("[DSHM]", operation);
}

} // namespace

bool FileSyncBehind::sync(int fd)
{
    struct stat status {};
    if (fd < 0 || ::fstat(fd, &status) != 0) {
        return false;
    }
    const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (copy < 0) {
        return false;
    }
    // One file, one key: a sync of it still queued is replaced by this one, which takes its
    // changes too.
    const std::string file = std::to_string(status.st_dev) + ":" + std::to_string(status.st_ino);
    mThread.runInstead(file, zorv::LatestWorkThread::Work([descriptor = SyncDescriptor(copy)] {
        if (::fdatasync(descriptor.fd()) != 0) {
            // The file stays as the page cache holds it; the next write asks again.
            TARQ_LOG_AS(VOSK_SHM, DLT_LOG_ERROR, "shmSync", kErr, "fdatasync() failed! errno:", errno);
        }
    }));
    return true;
}

void FileSyncBehind::drain()
{
    mThread.drain();
}

} // namespace storage
} // namespace tarq
