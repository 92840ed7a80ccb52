#pragma once
// An open USB device and the backend that finds and opens devices.

#include <cstdint>
#include <memory>
#include <string>

namespace qlm::usb {

// An open USB device, as the device accessor uses it. Results are libusb's: a byte count or 0
// on success, a negative LIBUSB_ERROR_ value on failure (a time-out included).
class UUsbHandle {
public:
    virtual ~UUsbHandle() = default;
    virtual int ControlTransfer(std::uint8_t requestType, std::uint8_t request, std::uint16_t value,
                                std::uint16_t index, unsigned char* data, std::uint16_t length,
                                unsigned int timeoutMs) = 0;
    virtual int ResetDevice() = 0;
};

// Finds and opens devices. The accessor's one seam towards libusb.
class UUsbBackend {
public:
    virtual ~UUsbBackend() = default;
    // The device of this vendor and product id whose port number on its parent hub is `port`;
    // null when there is none or it cannot be opened.
    virtual std::unique_ptr<UUsbHandle> Open(std::uint16_t vid, std::uint16_t pid, std::uint8_t port) = 0;
};

// The back end on libusb: a fresh context per opened device, released with the handle. A kernel
// without USB (no `usbBus`, the bus folder libusb finds its devices in) has no device to open:
// the back end then makes no context, whose start (its own thread, a udev monitor, a walk of
// /dev and of sysfs) costs about a millisecond of processor for nothing.
class ULibusbBackend : public UUsbBackend {
public:
    explicit ULibusbBackend(std::string usbBus = "/sys/bus/usb");
    std::unique_ptr<UUsbHandle> Open(std::uint16_t vid, std::uint16_t pid, std::uint8_t port) override;

private:
    std::string mUsbBus;
};

} // namespace qlm::usb
