#pragma once
// The USB service's sides of the uevent cases: the devices' sysfs trees and uevents, what
// diagnosis hears of them, and the bare forwarders' reading of uevents and sysfs attributes
// (bench_usb's cases and the phone's listing on the daemon's bus).

#include "common/IpcPeerId.h"
#include "platform/jorn/EndpointAddress.h"
#include "platform/jorn/testing/JornPeer.h"
#include "qorvant/vorsk/tests/RecordedUsb.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace zorv::bench::usb {

using Packets = std::vector<std::string>;

// The IPC id the bare forwarder sends from: none of the system's.
constexpr unsigned short kBareId = 2999;

inline std::string bytesOf(std::initializer_list<unsigned char> bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

// What diagnosis hears of the hub: on arrival, communication status false and no faulty
// communication; on removal, both true and the hub not supported.
inline const Packets kArrival = {bytesOf({0x01, 0x60, 0x22, 0x18, 0xE8, 0x00}), bytesOf({0x01, 0x60, 0x19, 0x06, 0x65, 0x00})};
inline const Packets kRemoval = {bytesOf({0x01, 0x60, 0x22, 0x18, 0xE8, 0x01}), bytesOf({0x01, 0x60, 0x19, 0x06, 0x65, 0x01}),
                          bytesOf({0x01, 0x60, 0x22, 0x80, 0xAA, 0x01})};
// The last report of the service's start-up scan, which finds no hub.
inline const std::string kScanEnd = bytesOf({0x01, 0x60, 0x19, 0x06, 0x65, 0x01});

struct Uevents {
    std::vector<std::string> arrival;
    std::vector<std::string> removal;
};

// The head unit's hub below the sysfs root, and the uevents of its arrival and removal.
inline Uevents hubUevents(const std::string& sysRoot)
{
    const qlm::usb::test::SysWriter write = [&](const std::string& path, const std::string& content) {
        const std::filesystem::path file = sysRoot + path;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file) << content;
    };
    // The hub's power switch, which the service turns off and on again after the hub has gone,
    // and the board's low-battery line (not low), which it reads before reporting communication.
    write("/class/gpio/gpio70/value", "1\n");
    write("/class/gpio/gpio152/value", "0\n");
    const auto device = qlm::usb::test::recordDevice(write, "", 0x0424, 0x4504, 1, "USB4504", "");
    const auto interface = qlm::usb::test::recordInterface(write, device.path, 0x0424, 0x4504, 0, "09", 1);
    return {{device.uevent, interface.uevent}, qlm::usb::test::removalOf(device.path, 1)};
}

// What diagnosis hears of a phone: its state on arrival (power on, high speed, its first
// interface's class 6, subclass 6, protocol 0, its ids, attached), and on removal the state
// unknown but for the end of the attachment.
inline const Packets kPhoneArrival = {
    bytesOf({0x01, 0x60, 0x22, 0x18, 0x5D, 0x01, 0x02, 0x06, 0x06, 0x00, 0xAC, 0x05, 0xA8, 0x12, 0x01, 0xFF})};
inline const Packets kPhoneRemoval = {
    bytesOf({0x01, 0x60, 0x22, 0x18, 0x5D, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0xFF})};

// An iPhone on the hub's first port, below the sysfs root, and the uevents of its arrival and
// removal.
inline Uevents phoneUevents(const std::string& sysRoot)
{
    const qlm::usb::test::SysWriter write = [&](const std::string& path, const std::string& content) {
        const std::filesystem::path file = sysRoot + path;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file) << content;
    };
    const auto device = qlm::usb::test::recordDevice(write, "1", 0x05AC, 0x12A8, 2, "iPhone", "00008030001A");
    const auto first = qlm::usb::test::recordInterface(write, device.path, 0x05AC, 0x12A8, 0, "06", 3);
    const auto second = qlm::usb::test::recordInterface(write, device.path, 0x05AC, 0x12A8, 1, "ff", 2);
    return {{device.uevent, first.uevent, second.uevent}, qlm::usb::test::removalOf(device.path, 2)};
}

inline int boundDatagramSocket(const sockaddr_un& address, socklen_t length)
{
    const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd >= 0 && ::bind(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

inline sockaddr_un fileAddress(const std::string& path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    path.copy(address.sun_path, sizeof address.sun_path - 1);
    return address;
}

// The first line of a file, read as the service reads an attribute: one open, one read.
inline std::string firstLine(const std::string& path)
{
    char text[64];
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    const ssize_t got = fd >= 0 ? ::read(fd, text, sizeof text) : -1;
    if (fd >= 0) {
        ::close(fd);
    }
    const std::string_view line(text, got > 0 ? static_cast<std::size_t>(got) : 0);
    return std::string(line.substr(0, line.find('\n')));
}

// The records of a uevent a bare forwarder takes, as views into its datagram.
struct Records {
    std::string_view action;
    std::string_view path;
    std::string_view type;
    std::string_view product;
    std::string_view interface;
};

inline Records recordsOf(std::string_view datagram)
{
    Records records;
    for (std::size_t at = datagram.find('\0'); at != std::string_view::npos && at + 1 < datagram.size();) {
        const std::size_t end = datagram.find('\0', at + 1);
        const std::string_view record = datagram.substr(at + 1, end - at - 1);
        for (auto [key, value] : {std::pair{"ACTION=", &records.action}, std::pair{"DEVPATH=", &records.path},
                                  std::pair{"DEVTYPE=", &records.type}, std::pair{"PRODUCT=", &records.product},
                                  std::pair{"INTERFACE=", &records.interface}}) {
            if (record.compare(0, std::strlen(key), key) == 0) {
                *value = record.substr(std::strlen(key));
            }
        }
        at = end;
    }
    return records;
}

// True when an interface is its device's last: its number (after the configuration's dot in its
// name) against the device's interface count, which only sysfs has (the kernel announces a
// device before it sets its configuration).
inline bool lastInterface(const std::string& sysRoot, std::string_view path)
{
    const std::string device(path.substr(0, path.rfind('/')));
    const long number = std::strtol(std::string(path.substr(path.rfind('.') + 1)).c_str(), nullptr, 10);
    return std::strtol(firstLine(sysRoot + device + "/bNumInterfaces").c_str(), nullptr, 10) == number + 1;
}

// A bare forwarder's output: a socket on its own IPC id (kBareId unless a case has more than one
// such side), to diagnosis's.
struct BareOutput {
    explicit BareOutput(unsigned short id = kBareId)
    {
        const auto from = jorn::endpointAddress(jorn::endpointNamespace(), id);
        const auto address = jorn::endpointAddress(jorn::endpointNamespace(), IPC_PEER_DIAG);
        socket = from ? boundDatagramSocket(from->address, from->length) : -1;
        if (socket < 0 || !address) {
            _exit(1);
        }
        to = *address;
    }
    void send(const std::string& packet) const
    {
        ::sendto(socket, packet.data(), packet.size(), 0, reinterpret_cast<const sockaddr*>(&to.address), to.length);
    }
    int socket = -1;
    jorn::EndpointAddress to{};
};

// Each datagram of a bare forwarder's socket to `handle`; ends the process when a datagram of no
// bytes comes.
template <typename Handle>
[[noreturn]] inline void readUevents(int input, Handle handle)
{
    std::vector<char> buffer(8192);
    for (;;) {
        const ssize_t got = ::recv(input, buffer.data(), buffer.size(), 0);
        if (got <= 0) {
            _exit(got == 0 ? 0 : 1);
        }
        handle(recordsOf(std::string_view(buffer.data(), static_cast<std::size_t>(got))));
    }
}

// The bare side of the hub, in a process of its own: the least a correct forwarder of the hub's
// arrival and removal does. It takes from each datagram's records the action, the path, the type
// and the vendor and product ids; once the hub's last interface has come it tells diagnosis the
// communication status, and the faulty communication unless the low-battery line says the
// battery is low (read at each report, as it changes); on the hub's removal the same and that the
// hub is not supported.
inline void forwardBareHub(int input, const std::string& sysRoot)
{
    const BareOutput output;
    const auto report = [&](const Packets& packets) {
        output.send(packets[0]);
        if (firstLine(sysRoot + "/class/gpio/gpio152/value") != "1") {
            output.send(packets[1]);
        }
        for (std::size_t more = 2; more < packets.size(); ++more) {
            output.send(packets[more]);
        }
    };
    std::string hub;
    readUevents(input, [&](const Records& records) {
        if (records.action == "add" && records.type == "usb_interface" &&
            records.product.compare(0, 9, "424/4504/") == 0 && lastInterface(sysRoot, records.path)) {
            hub = std::string(records.path.substr(0, records.path.rfind('/')));
            report(kArrival);
        } else if (records.action == "remove" && records.type == "usb_device" && !hub.empty() && records.path == hub) {
            hub.clear();
            report(kRemoval);
        }
    });
}

// The bare side of a phone, in a process of its own: the least a correct announcer of a device's
// state does, with the least form of the work the service must do before it: at a device's
// arrival on one of the hub's ports, the port's overcurrent attribute read (as the service checks
// it at every such arrival) and the device's three texts read (manufacturer, product, serial: the
// port machine's node message carries them, and it goes before diagnosis's notice). From the
// device's uevent it takes its ids, from its first interface's the class, subclass and protocol
// (INTERFACE, decimal); once the last interface has come it reads the device's power level and
// speed (what no uevent carries) and sends the state; on the device's removal the state of a
// device gone. After each it calls `announce` with whether the device came and its ids, for what
// a case's bare side does beyond diagnosis's notice. `from`: the IPC id it sends from.
template <typename Announce>
void forwardBarePhone(int input, const std::string& sysRoot, Announce announce, unsigned short from = kBareId)
{
    const BareOutput output(from);
    std::string device;
    unsigned long vid = 0;
    unsigned long pid = 0;
    unsigned char interface[3] = {};
    std::string texts[3];
    readUevents(input, [&](const Records& records) {
        if (records.action == "add" && records.type == "usb_device") {
            device = std::string(records.path);
            char* end = nullptr;
            vid = std::strtoul(std::string(records.product).c_str(), &end, 16);
            pid = std::strtoul(end + 1, nullptr, 16);
            const std::string hubPort = "/usb1/1-1/1-1.";
            const std::size_t port = device.rfind(hubPort);
            if (port != std::string::npos && port + hubPort.size() + 1 == device.size()) {
                // Read as the service reads it; what it says does not change the state.
                firstLine(sysRoot + device.substr(0, port) + "/usb1/1-1/1-1:1.0/1-1-port" + device.back() +
                          "/overcurrent");
            }
            texts[0] = firstLine(sysRoot + device + "/manufacturer");
            texts[1] = firstLine(sysRoot + device + "/product");
            texts[2] = firstLine(sysRoot + device + "/serial");
        } else if (records.action == "add" && records.type == "usb_interface" && !device.empty()) {
            if (records.path.substr(records.path.rfind('.') + 1) == "0") {
                std::string_view rest = records.interface;
                for (unsigned char& field : interface) {
                    field = static_cast<unsigned char>(std::strtoul(std::string(rest.substr(0, rest.find('/'))).c_str(), nullptr, 10));
                    rest = rest.substr(std::min(rest.size(), rest.find('/') + 1));
                }
            }
            if (lastInterface(sysRoot, records.path)) {
                const long mbits = std::strtol(firstLine(sysRoot + device + "/speed").c_str(), nullptr, 10);
                const unsigned char speed = mbits >= 480 ? 2 : mbits >= 12 ? 1 : mbits >= 1 ? 0 : 0xFF;
                const unsigned char power = firstLine(sysRoot + device + "/power/level") == "on" ? 1 : 0;
                output.send(bytesOf({0x01, 0x60, 0x22, 0x18, 0x5D, power, speed, interface[0], interface[1],
                                     interface[2], static_cast<unsigned char>(vid & 0xFF),
                                     static_cast<unsigned char>(vid >> 8), static_cast<unsigned char>(pid & 0xFF),
                                     static_cast<unsigned char>(pid >> 8), 0x01, 0xFF}));
                announce(true, static_cast<std::uint16_t>(vid), static_cast<std::uint16_t>(pid));
            }
        } else if (records.action == "remove" && records.type == "usb_device" && records.path == device) {
            device.clear();
            output.send(kPhoneRemoval[0]);
            announce(false, static_cast<std::uint16_t>(vid), static_cast<std::uint16_t>(pid));
        }
    });
}

// True once diagnosis has heard these packets, in this order, from this IPC id.
inline bool hears(jorn::test::Peer& diagnosis, unsigned short from, const Packets& packets)
{
    for (const std::string& expected : packets) {
        const auto packet = diagnosis.next();
        if (!packet || packet->source != from || packet->bytes != expected) {
            return false;
        }
    }
    return true;
}

} // namespace zorv::bench::usb
