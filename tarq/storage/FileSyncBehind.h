#pragma once
// Syncs the daemon's list files on a thread of its own, behind the writes that changed them.

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

namespace tarq {
namespace storage {

// The known-devices file is written in place through the daemon's mapping, which its readers
// see at once; its way to the disk (fdatasync, which takes the pages a mapping changed as well)
// runs here, so that the thread that wrote it never waits for a busy disk. A file waiting for
// its sync is not queued twice: the one sync takes every change made before it starts. The
// thread starts with the first sync asked for; the syncs still asked are made before it goes.
class FileSyncBehind {
public:
    FileSyncBehind() = default;
    ~FileSyncBehind();
    FileSyncBehind(const FileSyncBehind&) = delete;
    FileSyncBehind& operator=(const FileSyncBehind&) = delete;

    // Asks for the file open on `fd` to be synced. A duplicate of the descriptor is synced, so
    // that the caller may close, resize or unmap its own meanwhile. False when the descriptor
    // cannot be duplicated (nothing is asked then).
    bool sync(int fd);
    // Returns once no sync is queued or running.
    void drain();

private:
    struct Waiting {
        int fd;
        unsigned long device;
        unsigned long inode;
    };
    static std::string tag(const char* operation);
    void serve();

    // Guards mWaiting, mRunning and mStopping, with mWake and mIdle: the writer queues, the
    // thread of the syncs takes them.
    std::mutex mMutex;
    std::condition_variable mWake;
    std::condition_variable mIdle;
    std::deque<Waiting> mWaiting;
    int mRunning = 0;
    bool mStopping = false;
    std::thread mThread;
};

} // namespace storage
} // namespace tarq
