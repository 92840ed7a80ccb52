#pragma once

#include "qorvant/vorsk/src/UMountOps.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

namespace qlm::usb {

// Mounting of storage below the mount root. Every directory the service makes below the root
// is its own: a component that is a symbolic link, is owned by someone else or is writable by
// others is refused, and removing directories never goes above the root. File systems are
// always mounted nosuid and nodev; only known types are mounted.
class UMount {
public:
    UMount();
    virtual ~UMount() = default;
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
    // Makes every directory of `path` below the mount root; false when `path` is not below it
    // or a component is refused.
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
};

} // namespace qlm::usb
