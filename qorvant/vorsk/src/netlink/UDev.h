#pragma once
// The start-up scan of the USB and block devices present, through libudev.

#include "qorvant/vorsk/src/netlink/UDevData.h"

#include <memory>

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

    void ScanDevices();
    // Handles one found device (the scan's step for each device).
    void ProcessDevData(UDevData& data);

private:
    std::shared_ptr<UListNode> m_lists;
    UNotifier* m_notifier;
};

} // namespace qlm::usb
