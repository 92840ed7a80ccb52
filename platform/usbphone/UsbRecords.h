#pragma once
// A USB device as the kernel shows it: its attributes below the sysfs root and the uevent
// datagrams of its arrival and removal. The USB phone stand-in writes and sends them for a
// running USB device service; the service's own tests play the kernel with them.

#include <cstdint>
#include <cstdio>
#include <filesystem>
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

// A device's "uevent" attribute as the kernel shows it: the records of its arrival but ACTION,
// DEVPATH and SUBSYSTEM (the subsystem is the device's "subsystem" link), one a line.
inline std::string ueventAttribute(const std::string& datagram)
{
    std::string text;
    std::size_t start = datagram.find('\0');
    while (start != std::string::npos && start + 1 < datagram.size()) {
        const std::size_t end = datagram.find('\0', start + 1);
        const std::string record = datagram.substr(start + 1, end == std::string::npos ? end : end - start - 1);
        if (record.rfind("ACTION=", 0) != 0 && record.rfind("DEVPATH=", 0) != 0 &&
            record.rfind("SUBSYSTEM=", 0) != 0) {
            text += record + "\n";
        }
        start = end;
    }
    return text;
}

// The "subsystem" link of a device below the sysfs root `sysRoot`, to its bus ("<root>/bus/usb").
inline void linkSubsystem(const std::string& sysRoot, const std::string& path)
{
    std::error_code error;
    std::filesystem::create_directories(sysRoot + "/bus/usb", error);
    std::filesystem::remove(sysRoot + path + "/subsystem", error);
    std::filesystem::create_directory_symlink(sysRoot + "/bus/usb", sysRoot + path + "/subsystem", error);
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

// The uevent of a device's arrival as the kernel sends it (usb_device: its node, vendor, product
// and release, class, bus and device numbers).
inline std::string deviceUevent(const std::string& path, std::uint16_t vid, std::uint16_t pid)
{
    // The device number: the hub's own 2, a device on hub port N 2 + N.
    const bool hub = path.size() >= 4 && path.compare(path.size() - 4, 4, "/1-1") == 0;
    const int number = hub ? 2 : 2 + (path.back() - '0');
    char devnum[8];
    std::snprintf(devnum, sizeof devnum, "%03d", number);
    return uevent("add", path,
                  {{"SUBSYSTEM", "usb"}, {"MAJOR", "189"}, {"MINOR", std::to_string(number - 1)},
                   {"DEVNAME", std::string("bus/usb/001/") + devnum}, {"DEVTYPE", "usb_device"},
                   {"PRODUCT", productValue(vid, pid)}, {"TYPE", "0/0/0"}, {"BUSNUM", "001"}, {"DEVNUM", devnum}});
}

// The uevent of an interface's arrival as the kernel sends it: its class (`cls`, hexadecimal as in
// sysfs), subclass 6 and protocol 0 in decimal, as INTERFACE carries them.
inline std::string interfaceUevent(const std::string& path, std::uint16_t vid, std::uint16_t pid,
                                   const std::string& cls)
{
    const int classNumber = std::stoi(cls, nullptr, 16);
    char modalias[96];
    std::snprintf(modalias, sizeof modalias, "usb:v%04Xp%04Xd0100dc00dsc00dp00ic%02Xisc06ip00in00", vid, pid,
                  classNumber);
    return uevent("add", path,
                  {{"SUBSYSTEM", "usb"}, {"DEVTYPE", "usb_interface"}, {"PRODUCT", productValue(vid, pid)},
                   {"TYPE", "0/0/0"}, {"INTERFACE", std::to_string(classNumber) + "/6/0"}, {"MODALIAS", modalias}});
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
    const std::string arrival = deviceUevent(path, vid, pid);
    write(path + "/uevent", ueventAttribute(arrival));
    return {path, arrival};
}

inline RecordedUsb recordInterface(const SysWriter& write, const std::string& device, std::uint16_t vid,
                                   std::uint16_t pid, int number, const std::string& cls, int endpoints,
                                   const std::string& text = "")
{
    const std::string name = device.substr(device.rfind('/') + 1) + ":1." + std::to_string(number);
    const std::string path = device + "/" + name;
    write(path + "/bInterfaceClass", cls + "\n");
    // The kernel writes an interface's descriptor fields in hexadecimal ("%02x").
    char field[8];
    std::snprintf(field, sizeof field, "%02x\n", number);
    write(path + "/bInterfaceNumber", field);
    write(path + "/bInterfaceProtocol", "00\n");
    write(path + "/bInterfaceSubClass", "06\n");
    std::snprintf(field, sizeof field, "%02x\n", endpoints);
    write(path + "/bNumEndpoints", field);
    if (!text.empty()) {
        write(path + "/interface", text + "\n");
    }
    const std::string arrival = interfaceUevent(path, vid, pid, cls);
    write(path + "/uevent", ueventAttribute(arrival));
    return {path, arrival};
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
