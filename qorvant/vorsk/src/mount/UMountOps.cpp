// The real mount system calls.
#include "qorvant/vorsk/src/mount/UMountOps.h"

#include <cerrno>
#include <sys/mount.h>

namespace qlm::usb {

int USysMountOps::Mount(const std::string& source, const std::string& target, const std::string& fstype,
                        unsigned long flags, const std::string& options)
{
    const int result = ::mount(source.c_str(), target.c_str(), fstype.c_str(), flags,
                               options.empty() ? nullptr : options.c_str());
    return result == 0 ? 0 : errno;
}

int USysMountOps::Unmount(const std::string& target, int flags)
{
    return ::umount2(target.c_str(), flags) == 0 ? 0 : errno;
}

} // namespace qlm::usb
