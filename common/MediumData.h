#pragma once

// One medium (a media device on a USB port), as the bus and the IPC frames carry it.

#include <cstdint>
#include <string>

// One medium: a media device on a USB port, as the handlers build it from the device's USB
// information, the media device list keeps it and the D-Bus signal "noticeMediaOneToClient"
// carries it ("(ussusssss)": portNum, uuid, devpath, portLocation, then vendorId to reserved2).
// The member order is the order on the bus and in the IPC frames.
struct MEDIUM_DATA_s {
    uint32_t portNum = 0;
    uint32_t speed = 0;
    std::string uuid;
    std::string devpath;
    // Port priority of the medium; 0 marks the highest-priority port. Builders leave it at 6
    // (the location shared by every unexpected port) unless they know better.
    uint32_t portLocation = 6;
    std::string vendorId;   // decimal text
    std::string productId;  // decimal text
    std::string usbClass;
    std::string reserved1;
    std::string reserved2;
    std::string serial;
    std::string productName;
    std::string manufacturer;
};
