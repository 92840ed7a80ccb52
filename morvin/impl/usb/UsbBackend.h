#pragma once

// The USB calls the link makes, behind an interface (libusb or a scripted bus).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace morvin::usb {

// Results follow libusb: 0 or a byte count on success, a negative LIBUSB_ERROR_ value on
// failure (a time-out included).

struct UsbDescriptor {
    std::uint16_t vendorId = 0;
    std::uint16_t productId = 0;
    std::uint16_t bcdUsb = 0;
    std::uint8_t serialIndex = 0;  // 0: the device has no serial-number string
};

// An open device.
class CUsbHandle {
public:
    virtual ~CUsbHandle() = default;
    virtual int claimInterface(int number) = 0;
    virtual int releaseInterface(int number) = 0;
    virtual int controlTransfer(std::uint8_t requestType, std::uint8_t request, std::uint16_t value,
                                std::uint16_t index, unsigned char* data, std::uint16_t length,
                                unsigned int timeoutMs) = 0;
    virtual int deviceDescriptor(UsbDescriptor& descriptor) = 0;
    // Reads string descriptor `index` as ASCII, at most `maxLength` characters.
    virtual int stringAscii(std::uint8_t index, std::string& text, int maxLength) = 0;
};

// A device present on the bus, not yet opened.
class CUsbDevice {
public:
    virtual ~CUsbDevice() = default;
    virtual int descriptor(UsbDescriptor& descriptor) = 0;
    virtual int open(std::unique_ptr<CUsbHandle>& handle) = 0;
};

enum class UsbHotplugEvent { Arrived, Left };

// The HiCar USB link's one seam towards libusb.
class CUsbBackend {
public:
    using HotplugCallback = std::function<void(UsbHotplugEvent event, CUsbDevice& device)>;

    virtual ~CUsbBackend() = default;
    virtual int init() = 0;
    virtual void exit() = 0;
    // Arrivals and departures of every device; the devices present are reported as arrivals
    // first. The callback runs on the thread that handles events.
    virtual int registerHotplug(HotplugCallback callback) = 0;
    virtual void deregisterHotplug() = 0;
    // Handles pending events, waiting at most `timeoutMs` for one.
    virtual int handleEvents(int timeoutMs) = 0;
    virtual int listDevices(std::vector<std::unique_ptr<CUsbDevice>>& devices) = 0;
    // Opens the first device with these ids.
    virtual int openDevice(std::uint16_t vendorId, std::uint16_t productId, std::unique_ptr<CUsbHandle>& handle) = 0;

    static const char* errorName(int result);
};

// The back end on libusb, one context from init to exit.
std::shared_ptr<CUsbBackend> makeLibusbBackend();

} // namespace morvin::usb
