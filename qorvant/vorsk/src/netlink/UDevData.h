#pragma once
// Event data of a device found by the start-up scan: subsystem, device path, device type and
// name from libudev, the other keys from the device's "uevent" attribute, one "KEY=value" per
// line. A key counts only at the start of a line and the first line of a key wins.

#include "qorvant/vorsk/src/nodes/UEventData.h"

#include <string>

struct udev_device;

namespace qlm::usb {

class UDevData : public UEventData {
public:
    // False for a null device.
    bool ParseDevice(udev_device* device);
    // The same from the parts libudev gives (for devices described without libudev).
    void ParseParts(const char* subsystem, const char* devpath, const char* devtype, const char* sysname,
                    const char* ueventText);

    void PrintData(bool summary) override;

private:
    void ParseText(const char* text);
};

} // namespace qlm::usb
