// The USB backend over libusb.

#include "morvin/impl/usb/UsbBackend.h"

#include <libusb.h>

#include <algorithm>


namespace morvin::usb {

namespace {

// Wraps libusb's context, devices and open handles in owning objects behind the abstract USB
// interfaces. The backend holds the one context, so init has to succeed before devices are listed,
// opened or watched. Devices carry their own libusb reference and handles close themselves, and
// both should be gone before exit closes the context. Plug events reach the stored callback from
// inside handleEvents, or during registration for devices already attached. Failures are reported
// as libusb's negative codes.
int readDescriptor(libusb_device* device, UsbDescriptor& descriptor)
{
    libusb_device_descriptor raw{};
    const int result = libusb_get_device_descriptor(device, &raw);
    if (result == 0) {
        descriptor = {raw.idVendor, raw.idProduct, raw.bcdUSB, raw.iSerialNumber};
    }
    return result;
}

// Owns the open handle and closes it on destruction, so one raw handle must go into one wrapper
// only.
class LibusbHandle : public CUsbHandle {
public:
    explicit LibusbHandle(libusb_device_handle* handle) : mHandle(handle) {}
    ~LibusbHandle() override { libusb_close(mHandle); }
    int claimInterface(int number) override { return libusb_claim_interface(mHandle, number); }
    int releaseInterface(int number) override { return libusb_release_interface(mHandle, number); }
    int controlTransfer(std::uint8_t requestType, std::uint8_t request, std::uint16_t value, std::uint16_t index,
                        unsigned char* data, std::uint16_t length, unsigned int timeoutMs) override
    {
        return libusb_control_transfer(mHandle, requestType, request, value, index, data, length, timeoutMs);
    }
    int deviceDescriptor(UsbDescriptor& descriptor) override
    {
        // libusb_get_device adds no reference, so there is nothing to release here.
        return readDescriptor(libusb_get_device(mHandle), descriptor);
    }
    int stringAscii(std::uint8_t index, std::string& text, int maxLength) override
    {
        // One byte more than maxLength leaves room for the terminator: a limit of 4 passes 5
        // bytes, for 4 characters and the zero. On failure text keeps its old content.
        std::string buffer(static_cast<std::size_t>(maxLength) + 1, '\0');
        const int result = libusb_get_string_descriptor_ascii(
            mHandle, index, reinterpret_cast<unsigned char*>(buffer.data()), maxLength + 1);
        if (result >= 0) {
            text.assign(buffer.data(), static_cast<std::size_t>(std::min(result, maxLength)));
        }
        return result;
    }

private:
    libusb_device_handle* mHandle;
};

// Takes a reference of its own, so the device outlives the list or the hot-plug call it came from.
class LibusbDevice : public CUsbDevice {
public:
    explicit LibusbDevice(libusb_device* device) : mDevice(libusb_ref_device(device)) {}
    ~LibusbDevice() override { libusb_unref_device(mDevice); }
    int descriptor(UsbDescriptor& descriptor) override { return readDescriptor(mDevice, descriptor); }
    int open(std::unique_ptr<CUsbHandle>& handle) override
    {
        libusb_device_handle* raw = nullptr;
        const int result = libusb_open(mDevice, &raw);
        if (result == 0) {
            handle = std::make_unique<LibusbHandle>(raw);
        }
        return result;
    }

private:
    libusb_device* mDevice;
};

class LibusbBackend : public CUsbBackend {
public:
    ~LibusbBackend() override { exit(); }
    int init() override
    {
        // Calls are not counted: a second init keeps the existing context, and a single exit
        // closes it.
        if (mContext != nullptr) {
            return 0;
        }
        return libusb_init(&mContext);
    }
    void exit() override
    {
        // Has to come first, since deregistering needs the context that is closed below.
        deregisterHotplug();
        if (mContext != nullptr) {
            libusb_exit(mContext);
            mContext = nullptr;
        }
    }
    int registerHotplug(HotplugCallback callback) override
    {
        // Stored before registering, because the ENUMERATE flag makes libusb report attached
        // devices from within the register call.
        mCallback = std::move(callback);
        return libusb_hotplug_register_callback(
            mContext,
            static_cast<libusb_hotplug_event>(LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED | LIBUSB_HOTPLUG_EVENT_DEVICE_LEFT),
            LIBUSB_HOTPLUG_ENUMERATE, LIBUSB_HOTPLUG_MATCH_ANY, LIBUSB_HOTPLUG_MATCH_ANY, LIBUSB_HOTPLUG_MATCH_ANY,
            &LibusbBackend::onHotplug, this, &mHotplugHandle);
    }
    void deregisterHotplug() override
    {
        // A handle of 0 stands for no registration, which makes repeated calls harmless.
        if (mContext != nullptr && mHotplugHandle != 0) {
            libusb_hotplug_deregister_callback(mContext, mHotplugHandle);
            mHotplugHandle = 0;
        }
    }
    int handleEvents(int timeoutMs) override
    {
        // Splits milliseconds into seconds and microseconds: 1500 becomes 1 s and 500000 us.
        timeval timeout{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
        return libusb_handle_events_timeout_completed(mContext, &timeout, nullptr);
    }
    int listDevices(std::vector<std::unique_ptr<CUsbDevice>>& devices) override
    {
        libusb_device** list = nullptr;
        const ssize_t count = libusb_get_device_list(mContext, &list);
        if (count < 0) {
            return static_cast<int>(count);
        }
        for (ssize_t i = 0; i < count; ++i) {
            devices.push_back(std::make_unique<LibusbDevice>(list[i]));
        }
        // The 1 also drops the list's device references; the wrappers made above keep theirs.
        libusb_free_device_list(list, 1);
        return 0;
    }
    int openDevice(std::uint16_t vendorId, std::uint16_t productId, std::unique_ptr<CUsbHandle>& handle) override
    {
        libusb_device_handle* raw = libusb_open_device_with_vid_pid(mContext, vendorId, productId);
        // libusb gives no reason with a null handle, so a device that is present but cannot be
        // opened is also reported as not found.
        if (raw == nullptr) {
            return LIBUSB_ERROR_NOT_FOUND;
        }
        handle = std::make_unique<LibusbHandle>(raw);
        return 0;
    }

private:
    // The user pointer is the backend itself, which must stay at its address while registered. The
    // wrapper lives on this stack frame, so the callback must not keep a reference to it after
    // returning.
    static int onHotplug(libusb_context*, libusb_device* device, libusb_hotplug_event event, void* user)
    {
        auto* self = static_cast<LibusbBackend*>(user);
        LibusbDevice wrapped(device);
        self->mCallback(event == LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED ? UsbHotplugEvent::Arrived : UsbHotplugEvent::Left,
                        wrapped);
        return 0;  // stays registered
    }

    libusb_context* mContext = nullptr;
    libusb_hotplug_callback_handle mHotplugHandle = 0;
    HotplugCallback mCallback;
};

} // namespace

const char* CUsbBackend::errorName(int result)
{
    return libusb_error_name(result);
}

std::shared_ptr<CUsbBackend> makeLibusbBackend()
{
    return std::make_shared<LibusbBackend>();
}

} // namespace morvin::usb
