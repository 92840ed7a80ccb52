#pragma once
// Hands the tree of a mounted file system to the media user.

#include <atomic>
#include <cstddef>
#include <string>
#include <sys/types.h>
#include <thread>

namespace qlm::usb {

// Hands the tree of a mounted file system that keeps its own owners and modes (ext, HFS+) to
// the media user: every directory and regular file gets the owner, the group and mode 0775;
// symbolic links get the owner only and are never followed. The walk runs on a thread of its
// own ("qlm_uperm"), so that a large stick never holds the event thread, and visits a bounded
// number of entries and levels. A stop (the stick is unmounted) ends it after the entry in
// progress.
class UPermissionWalk {
public:
    struct Limits {
        std::size_t entries = 100000;  // entries below the top
        int depth = 32;                // directory levels below the top
    };

    // uid or gid (uid_t)-1 / (gid_t)-1 leave that part of the owner as it is.
    UPermissionWalk(std::string top, uid_t uid, gid_t gid, Limits limits);
    UPermissionWalk(std::string top, uid_t uid, gid_t gid) : UPermissionWalk(std::move(top), uid, gid, Limits{}) {}
    ~UPermissionWalk();
    UPermissionWalk(const UPermissionWalk&) = delete;
    UPermissionWalk& operator=(const UPermissionWalk&) = delete;

    // Asks the walk to end and waits for its thread.
    void Stop();
    // Waits for the walk to end by itself.
    void Wait();

private:
    void Run();
    void Visit(int directory, int depth);
    void Give(int fd, const char* name);

    const std::string mTop;
    const uid_t mUid;
    const gid_t mGid;
    const Limits mLimits;
    std::atomic<bool> mStop{false};
    std::size_t mEntries = 0;
    std::size_t mFailures = 0;
    int mLastError = 0;
    bool mReadOnly = false;
    std::thread mThread;
};

} // namespace qlm::usb
