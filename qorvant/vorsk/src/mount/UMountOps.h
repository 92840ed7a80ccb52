#pragma once
// The mount system calls, as the service uses them; tests give their own.

#include <string>

namespace qlm::usb {

class UMountOps {
public:
    virtual ~UMountOps() = default;
    // 0 or the error number.
    virtual int Mount(const std::string& source, const std::string& target, const std::string& fstype,
                      unsigned long flags, const std::string& options) = 0;
    virtual int Unmount(const std::string& target, int flags) = 0;
};

class USysMountOps : public UMountOps {
public:
    int Mount(const std::string& source, const std::string& target, const std::string& fstype, unsigned long flags,
              const std::string& options) override;
    int Unmount(const std::string& target, int flags) override;
};

} // namespace qlm::usb
