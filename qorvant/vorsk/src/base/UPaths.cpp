// The roots of the service's absolute paths, read from the environment.
#include "qorvant/vorsk/src/base/UPaths.h"

#include "common/Settings.h"

namespace qlm::usb {

// Looks up each root through the settings helpers with a built-in default, storing nothing, so a
// changed setting counts from the next call. The folder roots end in a slash and can be prefixed
// directly; Sys alone is trimmed.
std::string UPaths::Sys()
{
    std::string root = zorv::setting("VORSK_SYS_ROOT", "/sys");
    // "/sys//" becomes "/sys", while the size test leaves a bare "/" intact.
    while (root.size() > 1 && root.back() == '/') {
        root.pop_back();
    }
    return root;
}

std::string UPaths::Dev() { return zorv::directorySetting("VORSK_DEV_ROOT", "/dev/"); }
std::string UPaths::MountParent() { return zorv::directorySetting("VORSK_MOUNT_ROOT", "/tmp/"); }
std::string UPaths::MountRoot() { return MountParent() + "vorsk/"; }
std::string UPaths::Blkid() { return zorv::setting("VORSK_BLKID", "/sbin/blkid"); }
std::string UPaths::EngPopup() { return zorv::setting("VORSK_ENG_POPUP", "/usr/bin/run_engineering-popup.sh"); }
std::string UPaths::Random() { return zorv::setting("VORSK_RANDOM", "/dev/urandom"); }
std::string UPaths::DataDir() { return zorv::directorySetting("TARQ_DATA_DIR", "/data/zorv/qlm/"); }

int UPaths::BlkidTimeoutMs()
{
    return zorv::positiveSetting("VORSK_BLKID_TIMEOUT_MS", 5000);
}

} // namespace qlm::usb
