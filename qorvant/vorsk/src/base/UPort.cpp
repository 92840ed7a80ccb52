// Head-unit port numbers of devices and the board's host-controller path.
#include "qorvant/vorsk/src/base/UPort.h"

#include "qorvant/vorsk/src/base/ULog.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace qlm::usb {

// Turns a device path into a port number held in atomics. UpdatePort decides whether the path
// belongs to the board and which root hub it hangs on, then CalcUsbPort parses the port out of the
// names below that hub. The two static values are shared by all UPort objects.
std::atomic<std::uint8_t> UPort::m_hub_max_port{0};
std::atomic<std::int32_t> UPort::m_max_current{0};

namespace {

unsigned long leadingNumber(const char* text)
{
    return std::strtoul(text, nullptr, 10);
}

} // namespace

void UPort::UpdatePort(const char* devpath)
{
    if (devpath == nullptr) {
        return;
    }
    // A hub maximum of 2 accepts any path; otherwise one of the three controller names must occur
    // in it. A rejected path leaves m_port as it was.
    const bool onBoard = m_hub_max_port.load() == 2 || std::strstr(devpath, "xhci-hcd.1.auto") != nullptr ||
                         std::strstr(devpath, "xhci-hcd.0.auto") != nullptr ||
                         std::strstr(devpath, "xhci-hcd.4.auto") != nullptr;
    if (!onBoard) {
        ULOG(kLogNormal, "Not a hub : %s", devpath);
        return;
    }
    static const char* const kRootHubs[] = {"/usb1/", "/usb2/", "/usb3/", "/usb4/"};
    for (std::uint8_t top = 1; top <= 4; ++top) {
        if (std::strstr(devpath, kRootHubs[top - 1]) != nullptr) {
            m_port = CalcUsbPort(top, devpath);
            ULOG(kLogDetail, "usb%d, %d port hub, port: %d", top, m_hub_max_port.load(), m_port.load());
            return;
        }
    }
    ULOG(kLogNormal, "%d port hub, port: %d ", m_hub_max_port.load(), m_port.load());
}

// Tries three readings in turn: the last path element, the first hub port anywhere in the path,
// then the bare root port. 0 means unknown.
std::uint8_t UPort::CalcUsbPort(std::uint8_t topport, const char* devpath)
{
    if (devpath == nullptr) {
        ULOG(kLogFailure, "devpath is null");
        return 0;
    }
    if (topport < 1 || topport > 4) {
        ULOG(kLogFailure, "invalid topport:%d", topport);
        return 0;
    }
    const std::string path(devpath, strnlen(devpath, 2047));
    const std::string onRoot = std::to_string(topport) + "-1";
    const std::string onHub = onRoot + ".";

    const std::size_t slash = path.rfind('/');
    const std::string last = slash == std::string::npos ? path : path.substr(slash);
    const std::size_t inLast = last.find(onHub);
    if (inLast != std::string::npos) {
        const char* first = last.c_str() + inLast + onHub.size();
        unsigned long port = leadingNumber(first);
        const char* dot = std::strchr(first, '.');
        if (dot != nullptr) {
            // The second hub level becomes the tens digit: with topport 1, "/1-1.3" gives 3 and
            // "/1-1.3.2" gives 3 + 10 * 2 = 23. An interface such as "/1-1.3:1.0" stays 3, as its
            // first dot is followed by 0.
            port += 10 * leadingNumber(dot + 1);
        }
        ULOG(kLogDetail, "pos:%s pos2:%s pos3:%s", last.c_str(), first, dot != nullptr ? dot : "");
        return static_cast<std::uint8_t>(port);
    }
    const std::size_t anywhere = path.find(onHub);
    if (anywhere != std::string::npos) {
        // Reached for deeper nodes: "/1-1.3/1-1.3:1.0/host0" gives 3.
        const auto port = static_cast<std::uint8_t>(leadingNumber(path.c_str() + anywhere + onHub.size()));
        ULOG(kLogDetail, "port:%d", port);
        return port;
    }
    if (path.find(onRoot) != std::string::npos) {
        ULOG(kLogDetail, "topport, port:1 ");
        return 1;
    }
    ULOG(kLogDetail, "unknown port:%d", 0);
    return 0;
}

} // namespace qlm::usb
