#pragma once
// A USB device as the kernel shows it: its attributes below the sysfs root and the uevent
// datagrams of its arrival and removal. The USB phone stand-in writes and sends them for a
// running USB device service; the service's own tests play the kernel with them.

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace usbphone {

// A uevent datagram as the kernel sends it: "action@devpath", ACTION, DEVPATH, the records in
// order, each ended by a zero byte.
inline std::string uevent(const std::string& action, const std::string& devpath,
                          const std::vector<std::pair<std::string, std::string>>& records)
{
    std::string bytes = action + "@" + devpath;
    bytes.push_back('\0');
    for (const auto& record : std::vector<std::pair<std::string, std::string>>{{"ACTION", action}, {"DEVPATH", devpath}}) {
        bytes += record.first + "=" + record.second;
        bytes.push_back('\0');
    }
    for (const auto& record : records) {
        bytes += record.first + "=" + record.second;
        bytes.push_back('\0');
    }
    return bytes;
}

// The USB host controller of the head unit below the sysfs root.
const std::string kHost = "/devices/platform/17300000.usb/xhci-hcd.4.auto";

// Writes one file below the sysfs root.
using SysWriter = std::function<void(const std::string& path, const std::string& content)>;

// A device or interface as the kernel shows it: its sysfs path and the uevent of its arrival.
struct RecordedUsb {
    std::string path;
    std::string uevent;
};

inline std::string productValue(std::uint16_t vid, std::uint16_t pid)
{
    char text[32];
    std::snprintf(text, sizeof text, "%x/%x/100", vid, pid);
    return text;
}

// A USB device on hub port `port` of the head unit's hub (on the root port when empty), its
// attributes written; its interfaces follow with recordInterface.
inline RecordedUsb recordDevice(const SysWriter& write, const std::string& port, std::uint16_t vid,
                                std::uint16_t pid, int interfaces, const std::string& product,
                                const std::string& serial, const std::string& speed = "480")
{
    const std::string path = kHost + "/usb1/1-1" + (port.empty() ? "" : "/1-1." + port);
    write(path + "/bNumInterfaces", " " + std::to_string(interfaces) + "\n");
    write(path + "/product", product + "\n");
    write(path + "/manufacturer", "maker\n");
    if (!serial.empty()) {
        write(path + "/serial", serial + "\n");
    }
    write(path + "/speed", speed + "\n");
    write(path + "/power/level", "on\n");
    return {path, uevent("add", path,
                         {{"SUBSYSTEM", "usb"}, {"DEVTYPE", "usb_device"}, {"PRODUCT", productValue(vid, pid)}})};
}

inline RecordedUsb recordInterface(const SysWriter& write, const std::string& device, std::uint16_t vid,
                                   std::uint16_t pid, int number, const std::string& cls, int endpoints,
                                   const std::string& text = "")
{
    const std::string name = device.substr(device.rfind('/') + 1) + ":1." + std::to_string(number);
    const std::string path = device + "/" + name;
    write(path + "/bInterfaceClass", cls + "\n");
    write(path + "/bInterfaceNumber", "0" + std::to_string(number) + "\n");
    write(path + "/bInterfaceProtocol", "00\n");
    write(path + "/bInterfaceSubClass", "06\n");
    write(path + "/bNumEndpoints", "0" + std::to_string(endpoints) + "\n");
    if (!text.empty()) {
        write(path + "/interface", text + "\n");
    }
    return {path, uevent("add", path,
                         {{"SUBSYSTEM", "usb"}, {"DEVTYPE", "usb_interface"}, {"PRODUCT", productValue(vid, pid)}})};
}

// The uevents of a device's removal as the kernel sends them: every interface, then the device.
inline std::vector<std::string> removalOf(const std::string& device, int interfaces)
{
    const std::string name = device.substr(device.rfind('/') + 1);
    std::vector<std::string> uevents;
    for (int number = 0; number < interfaces; ++number) {
        uevents.push_back(uevent("remove", device + "/" + name + ":1." + std::to_string(number),
                                 {{"SUBSYSTEM", "usb"}, {"DEVTYPE", "usb_interface"}}));
    }
    uevents.push_back(uevent("remove", device, {{"SUBSYSTEM", "usb"}, {"DEVTYPE", "usb_device"}}));
    return uevents;
}

} // namespace usbphone
