#pragma once
// Head-unit port numbers of devices and the board's host-controller path.

#include <atomic>
#include <cstdint>

namespace qlm::usb {

// Head-unit port of a device: units digit the port of the head unit's hub, tens digit the
// port on a further hub behind it (port 2, behind it port 3: 32); 0 when unknown.
class UPort {
public:
    UPort() = default;
    virtual ~UPort() = default;
    UPort(const UPort&) = delete;
    UPort& operator=(const UPort&) = delete;

    // Sets the port from a kernel device path; keeps the old value when the path is not one
    // of the head unit's ports.
    void UpdatePort(const char* devpath);
    // Port number below root hub `topport` (1 to 4); 0 when unknown.
    static std::uint8_t CalcUsbPort(std::uint8_t topport, const char* devpath);
    static const char* GetBoardHostPath() { return kTrevanBoardUsbDevPath; }

    std::uint8_t GetPort() const { return m_port.load(); }
    void SetPort(std::uint8_t port) { m_port = port; }

    static constexpr const char* kTrevanBoardUsbDevPath = "/devices/platform/17300000.usb/xhci-hcd.4.auto";
    static constexpr const char* kBoardUsb1DevPath = "/devices/soc/6a00000.ssusb/6a00000.dwc3/xhci-hcd.0.auto";
    static constexpr const char* kBoardUsb2DevPath = "/devices/soc/7600000.hsusb/7600000.dwc3/xhci-hcd.0.auto";

    // 2 while the head unit's own two-port hub is attached, else 0. Written by the event thread,
    // read by every thread of the service.
    static std::atomic<std::uint8_t> m_hub_max_port;
    // Charging capability of the attached hub, by these codes.
    enum HubMaxCurrent : std::int32_t { kHubCurrentUnknown = 0, kHubCurrent2_1A = 1, kHubCurrent3A = 2 };
    // One value for the whole service, not one per port: the head unit has one hub, whose node
    // learns its capability from the hub's product and serial texts when it is attached, and
    // the voltage-supply item reads it for every port. Written by the hub's node on the event
    // thread, read by the items on the monitor thread.
    static std::atomic<std::int32_t> m_max_current;

private:
    // Set on the event thread, read by the port machines on the message thread.
    std::atomic<std::uint8_t> m_port{0};
};

} // namespace qlm::usb
