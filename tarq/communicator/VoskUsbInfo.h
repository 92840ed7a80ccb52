#pragma once
// The USB description in which a D-Bus client reports a device's status (sendDeviceStatus).

#include <cstdint>
#include <string>

// The USB description in which a D-Bus client reports a device's status (sendDeviceStatus);
// on the bus the structure "(uuuuuuusssu)" with the members in this order.
struct VOSK_USB_INFO_s {
    uint32_t vid = 0;
    uint32_t pid = 0;
    uint32_t pnum = 0;
    uint32_t usbHub = 0;
    uint32_t speed = 0;
    uint32_t usbClass = 0;
    uint32_t version = 0;
    std::string serial;
    std::string devpath;
    std::string devName;
    uint32_t devType = 0;
};
