#pragma once
// The phone that the USB road tests play, shared by the test and its build of the daemon.

#include "qorvant/vorsk/tests/ScriptedUsb.h"

#include <cstdint>
#include <cstdio>
#include <string>

namespace usbroads {

constexpr std::uint16_t kGoogle = 0x18D1;
constexpr std::uint16_t kPhone = 0x4EE2;      // an Android phone as it attaches
constexpr std::uint16_t kAccessory = 0x2D01;  // the same phone back in accessory mode (with ADB)
constexpr std::uint8_t kPhonePort = 1;        // its port on the head unit's hub

constexpr const char* kTransferLinePrefix = "usb transfer ";

// One control transfer that reached a played device, as the daemon build writes it: the
// device, the setup fields and the bytes sent out, a zero byte written as "\0".
inline std::string transferLine(std::uint16_t vid, std::uint16_t pid, const qlm::usb::test::Transfer& transfer)
{
    char head[128];
    std::snprintf(head, sizeof head, "%04x:%04x type:%02x request:%u value:%u index:%u data:", vid, pid,
                  transfer.requestType, transfer.request, transfer.value, transfer.index);
    std::string line = std::string(kTransferLinePrefix) + head;
    for (const char byte : transfer.data) {
        line += byte == '\0' ? std::string("\\0") : std::string(1, byte);
    }
    return line;
}

} // namespace usbroads
