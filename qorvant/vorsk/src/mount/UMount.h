#pragma once
// Mounting and unmounting of storage below the service's mount root.

#include "qorvant/vorsk/src/mount/UMountOps.h"
#include "qorvant/vorsk/src/mount/UPermissionWalk.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace qlm::usb {

// Mounting of storage below the mount root, a folder of the service's own ("vorsk/") that it
// makes in the configured parent. The root must be a directory of root (the service's user)
// that nobody else may write, in a parent where nobody else can replace it (not writable by
// others, or sticky as "/tmp/" is). Every directory the service makes below the root is its
// own: a component that is a symbolic link, is owned by someone else or is writable by others
// is refused, and removing directories never goes above the root. File systems are always
// mounted nosuid and nodev; only known types are mounted. An ext or HFS+ file system keeps its
// own owners and modes, which no mount option of theirs overrides: its tree is handed to the
// media user by a walk on a thread of its own, stopped when the file system is unmounted.
class UMount {
public:
    UMount();
    virtual ~UMount();
    UMount(const UMount&) = delete;
    UMount& operator=(const UMount&) = delete;

    void SetOps(std::shared_ptr<UMountOps> ops);

    bool IsRem();
    // 0 or an error number.
    int Mount(const char* source, const char* target, const char* fstype);
    int UnMount(const char* path);
    // Detaches a mount that is still there although it should be gone (lazy unmount).
    int UnMountForcibly(const char* path);

    // Whether a file-system type that blkid reported may be mounted.
    static bool IsSupportedType(const char* fstype);
    // Makes the mount root and every directory of `path` below it; false when `path` is not
    // below it, or the root or a component is refused.
    static bool CreatePath(const std::string& path);
    // Removes the directories of `path` from the deepest up while they are empty, never the
    // mount root or anything above it.
    static void DeletePath(const std::string& path);

    static constexpr const char* kDownloadIdPath = "/devices/platform/common_gpio_default";
    static constexpr const char* kDownloadIdName = "/download_id";

private:
    void GiveToMediaUser(const std::string& target);

    std::atomic<std::int32_t> m_rem{0};  // 0 not known yet, 1 on, 2 off
    std::shared_ptr<UMountOps> mOps;
    // The permission walks by mount point; used from the event thread only.
    std::map<std::string, std::unique_ptr<UPermissionWalk>> mWalks;
};

} // namespace qlm::usb
