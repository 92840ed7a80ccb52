#pragma once
// An open USB device and the backend that finds and opens devices.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

struct libusb_context;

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

// What an open found: the open device, or why there is none. A phone unplugged as the service
// asks for it (its session ended with the unplug, whose removal is still on its way to the
// service) is no fault of anyone's, unlike a device on the bus that cannot be opened.
struct UUsbOpen {
    std::unique_ptr<UUsbHandle> handle;
    // 0 with a handle; without one LIBUSB_ERROR_NO_DEVICE when no such device is on the bus (it
    // has left), another negative LIBUSB_ERROR_ value when it is there and cannot be opened, or
    // the bus cannot be searched.
    int error = 0;
};

// Finds and opens devices. The accessor's one seam towards libusb.
class UUsbBackend {
public:
    virtual ~UUsbBackend() = default;
    // The device of this vendor and product id whose port number on its parent hub is `port`.
    virtual UUsbOpen Open(std::uint16_t vid, std::uint16_t pid, std::uint8_t port) = 0;
};

// The back end on libusb: one context, made at the first query that finds a USB bus and kept for
// the back end's life (the service's), so that a query is a look at the list of devices the
// context's hot-plug monitor keeps. A context's start (its own thread, a udev monitor, a walk of
// /dev and of sysfs) and its end cost about a millisecond of processor, which a context per query
// paid at each Apple arrival on the thread that announces it. A kernel without USB (no `usbBus`,
// the bus folder libusb finds its devices in) has no device to open: the back end then makes no
// context. An open handle keeps the context alive after the back end.
//
// A device libusb does not list is asked of the kernel's own view, the bus's device folders
// (`usbBus`/devices): the kernel takes an unplugged device's folder away before it sends the
// removal, while libusb's monitor may list a new device a moment after the kernel announced it.
// So only a device the kernel no longer has is one that has left (LIBUSB_ERROR_NO_DEVICE); one
// the kernel has and libusb does not list is LIBUSB_ERROR_NOT_FOUND. A kernel without USB gives
// LIBUSB_ERROR_NOT_SUPPORTED.
class ULibusbBackend : public UUsbBackend {
public:
    explicit ULibusbBackend(std::string usbBus = "/sys/bus/usb");
    UUsbOpen Open(std::uint16_t vid, std::uint16_t pid, std::uint8_t port) override;

private:
    // The kept context, made on the first call; null when libusb cannot start.
    std::shared_ptr<libusb_context> Context();
    // Whether the kernel lists a device of these ids whose port on its parent hub is `port`.
    bool KernelHas(std::uint16_t vid, std::uint16_t pid, std::uint8_t port) const;

    std::string mUsbBus;
    std::mutex mContextLock;
    std::shared_ptr<libusb_context> mContext;
};

} // namespace qlm::usb
