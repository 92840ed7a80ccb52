#pragma once
// Syncs the daemon's list files on a thread of its own, behind the writes that changed them.

#include "common/LatestWorkThread.h"

namespace tarq {
namespace storage {

// The known-devices file is written in place through the daemon's mapping, which its readers
// see at once; its way to the disk (fdatasync, which takes the pages a mapping changed as well)
// runs here, so that the thread that wrote it never waits for a busy disk. A file waiting for
// its sync is not synced twice: the one sync takes every change made before it starts. The
// syncs still asked for are made before the thread goes.
class FileSyncBehind {
public:
    // Asks for the file open on `fd` to be synced. A duplicate of the descriptor is synced, so
    // that the caller may close, resize or unmap its own meanwhile. False when the descriptor
    // cannot be duplicated (nothing is asked then).
    bool sync(int fd);
    // Returns once no sync is queued or running.
    void drain();

private:
    zorv::LatestWorkThread mThread{"ListFileSync"};
};

} // namespace storage
} // namespace tarq
