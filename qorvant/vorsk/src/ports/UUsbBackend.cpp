// The device accessor's libusb backend.
#include "qorvant/vorsk/src/ports/UUsbBackend.h"

#include "qorvant/vorsk/src/base/ULog.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <libusb.h>
#include <unistd.h>
#include <utility>

namespace qlm::usb {

namespace {

// Opens a USB device by vendor id, product id and parent-hub port through libusb, with sysfs as a
// second witness when libusb lists no match. An open checks that the bus folder exists, takes the
// shared context, walks libusb's device list and wraps the handle it gets. The backend and its
// handles share ownership of the context, so the last of them to go ends it.
class LibusbHandle : public UUsbHandle {
public:
    LibusbHandle(std::shared_ptr<libusb_context> context, libusb_device_handle* handle)
        : mContext(std::move(context)), mHandle(handle)
    {
    }
    ~LibusbHandle() override { libusb_close(mHandle); }
    int ControlTransfer(std::uint8_t requestType, std::uint8_t request, std::uint16_t value, std::uint16_t index,
                        unsigned char* data, std::uint16_t length, unsigned int timeoutMs) override
    {
        return libusb_control_transfer(mHandle, requestType, request, value, index, data, length, timeoutMs);
    }
    int ResetDevice() override { return libusb_reset_device(mHandle); }

private:
    std::shared_ptr<libusb_context> mContext; // outlives the handle's close
    libusb_device_handle* mHandle;
};

// A sysfs attribute holding one hexadecimal number; -1 when it cannot be read as one.
long hexAttribute(const std::string& path)
{
    std::ifstream file(path);
    std::string text;
    // Reading a word drops the newline sysfs puts at the end. A prefix such as 0x, a sign or more
    // than 8 digits is refused before strtoul could accept or clamp it, so "0001" gives 1 and
    // "0x1" gives -1.
    if (!(file >> text) || text.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos || text.size() > 8) {
        return -1;
    }
    return static_cast<long>(std::strtoul(text.c_str(), nullptr, 16));
}

} // namespace

ULibusbBackend::ULibusbBackend(std::string usbBus) : mUsbBus(std::move(usbBus)) {}

std::shared_ptr<libusb_context> ULibusbBackend::Context()
{
    // Held over the check and the start, so that two first opens on different threads still make
    // one context.
    std::lock_guard<std::mutex> lock(mContextLock);
    if (!mContext) {
        libusb_context* context = nullptr;
        // A failed start leaves mContext empty, so the next open tries again.
        if (libusb_init(&context) != 0) {
            ULOG(kLogFailure, "failed to initialize libusb");
            return nullptr;
        }
        // libusb_exit is the deleter: it runs when the last owner, backend or handle, lets go.
        mContext.reset(context, libusb_exit);
    }
    return mContext;
}

UUsbOpen ULibusbBackend::Open(std::uint16_t vid, std::uint16_t pid, std::uint8_t port)
{
    if (::access(mUsbBus.c_str(), F_OK) != 0) {
        ULOG(kLogDetail, "no USB bus at %s", mUsbBus.c_str());
        return {nullptr, LIBUSB_ERROR_NOT_SUPPORTED};
    }
    std::shared_ptr<libusb_context> context = Context();
    if (!context) {
        return {nullptr, LIBUSB_ERROR_OTHER};
    }
    libusb_device** devices = nullptr;
    const ssize_t count = libusb_get_device_list(context.get(), &devices);
    // A negative count is itself the libusb error code, and no list was allocated that would need
    // freeing.
    if (count < 0) {
        ULOG(kLogFailure, "libusb_get_device_list error:%d %s", static_cast<int>(count),
             libusb_error_name(static_cast<int>(count)));
        return {nullptr, static_cast<int>(count)};
    }
    libusb_device_handle* handle = nullptr;
    bool listed = false;
    int opened = 0;
    for (ssize_t i = 0; i < count; ++i) {
        libusb_device_descriptor descriptor{};
        const int result = libusb_get_device_descriptor(devices[i], &descriptor);
        if (result != 0) {
            ULOG(kLogFailure, "libusb_get_device_descriptor error:%d %s", result, libusb_error_name(result));
            continue;
        }
        if (descriptor.idVendor != vid || descriptor.idProduct != pid) {
            continue;
        }
        const int portNumber = libusb_get_port_number(devices[i]);
        if (portNumber != port) {
            ULOG(kLogNormal, "usb_path: %d, libusb port_num: %d", port, portNumber);
            continue;
        }
        // Tells a device that refused the open from one that was not found, since opened is 0 when
        // no open was tried.
        listed = true;
        opened = libusb_open(devices[i], &handle);
        if (opened != 0) {
            // Unplugged between the list and the open: libusb says so, and the removal follows.
            if (opened != LIBUSB_ERROR_NO_DEVICE) {
                ULOG(kLogFailure, "fail to open libusb");
            }
            handle = nullptr;
        }
        break;
    }
    // The 1 also drops the list's reference on each device. An opened handle holds its own
    // reference, so its device stays valid.
    libusb_free_device_list(devices, 1);
    if (handle != nullptr) {
        return {std::make_unique<LibusbHandle>(std::move(context), handle), 0};
    }
    if (listed) {
        return {nullptr, opened};
    }
    return {nullptr, KernelHas(vid, pid, port) ? LIBUSB_ERROR_NOT_FOUND : LIBUSB_ERROR_NO_DEVICE};
}

bool ULibusbBackend::KernelHas(std::uint16_t vid, std::uint16_t pid, std::uint8_t port) const
{
    std::error_code error;
    // With the error code, a folder that cannot be opened gives an empty range instead of an
    // exception, and the answer is false.
    for (const auto& entry : std::filesystem::directory_iterator(mUsbBus + "/devices", error)) {
        // Devices are named <bus>-<port>[.<port>...]: the number after the last '-' or '.' is
        // the port on the parent hub. Interfaces carry a ':', root hubs no '-'.
        const std::string name = entry.path().filename().string();
        if (name.find('-') == std::string::npos || name.find(':') != std::string::npos) {
            continue;
        }
        // "1-1.2.7" and "3-7" both give "7".
        const std::string number = name.substr(name.find_last_of(".-") + 1);
        if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos ||
            std::strtoul(number.c_str(), nullptr, 10) != port) {
            continue;
        }
        const std::string folder = entry.path().string();
        // An unreadable attribute gives -1, which equals no 16-bit id.
        if (hexAttribute(folder + "/idVendor") == vid && hexAttribute(folder + "/idProduct") == pid) {
            return true;
        }
    }
    return false;
}

} // namespace qlm::usb
