#pragma once

// The description of a USB-attached phone or media device.

#include <cstdint>
#include <string>

// Description of a USB-attached phone or media device, carried by value
// between threads and stored in (and rebuilt from) a DEVICE's attributes.
struct USB_INFO_s {
    uint32_t vid = 0;
    uint32_t pid = 0;
    uint32_t pnum = 0;        // head unit's USB port number
    uint32_t usbHub = 0;
    uint32_t speed = 0;
    std::string usbClass;     // decimal text
    std::string serial;
    std::string usbID;
    std::string devpath;
    std::string devName;      // manufacturer and product
    std::string devNode;
    std::string manufacturer;
    uint32_t devType = 0;     // USB_DEVICE_TYPE_e
    uint16_t version = 0;
};
