#pragma once
// The roots of every absolute path of the USB device service, movable by settings.

#include <string>

namespace qlm::usb {

// Every absolute path of the USB device service hangs off one of these roots, so that tests
// and other boards can move them (environment settings, read on every call).
class UPaths {
public:
    static std::string Sys();        // VORSK_SYS_ROOT, "/sys" (no trailing "/")
    static std::string Dev();        // VORSK_DEV_ROOT, "/dev/"
    // The folder the mount root is made in: VORSK_MOUNT_ROOT, "/tmp/".
    static std::string MountParent();
    // The service's own folder below it, which holds every mount point: MountParent() + "vorsk/".
    static std::string MountRoot();
    static std::string Blkid();      // VORSK_BLKID, "/sbin/blkid"
    static std::string EngPopup();   // VORSK_ENG_POPUP, "/usr/bin/run_engineering-popup.sh"
    static std::string Random();     // VORSK_RANDOM, "/dev/urandom"
    static std::string DataDir();    // TARQ_DATA_DIR, "/data/zorv/qlm/"
    static int BlkidTimeoutMs();     // VORSK_BLKID_TIMEOUT_MS, 5000
};

} // namespace qlm::usb
