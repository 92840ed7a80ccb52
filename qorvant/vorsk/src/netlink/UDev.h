#pragma once
// The start-up scan of the USB and block devices present, through libudev.

#include "qorvant/vorsk/src/netlink/UDevData.h"

#include <memory>
#include <string>

namespace qlm::usb {

class UListNode;
class UNotifier;

// The start-up scan: every USB and block device that is present, through libudev, parents
// before children, each inserted into the device tree with its add action.
class UDev {
public:
    explicit UDev(UNotifier* notifier);
    virtual ~UDev() = default;
    UDev(const UDev&) = delete;
    UDev& operator=(const UDev&) = delete;

    // Through libudev, or below VORSK_SYS_ROOT when that is set (ScanTree).
    void ScanDevices();
    // The devices below a sysfs root read as libudev reads /sys: parents before children.
    void ScanTree(const std::string& root);
    // Handles one found device (the scan's step for each device).
    void ProcessDevData(UDevData& data);

private:
    std::shared_ptr<UListNode> m_lists;
    UNotifier* m_notifier;
};

} // namespace qlm::usb
