#pragma once
// Scripted USB devices that record control transfers and answer them.

#include "qorvant/vorsk/src/ports/UUsbBackend.h"

#include <cstdint>
#include <functional>
#include <libusb.h>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace qlm::usb::test {

struct Transfer {
    std::uint8_t requestType;
    std::uint8_t request;
    std::uint16_t value;
    std::uint16_t index;
    std::string data;  // what went out (host to device)
    unsigned int timeoutMs;
};

// A scripted device: every control transfer is recorded and answered by the script.
struct ScriptedDevice {
    // Answers one transfer; may fill `in` (device to host). Default: the whole length.
    std::function<int(const Transfer&, unsigned char* in, std::uint16_t length)> answer;
    int resetResult = 0;
    // Non-zero: the device is on the bus and every open of it fails so (LIBUSB_ERROR_ACCESS...).
    int openError = 0;
    std::vector<Transfer> transfers;
    int resets = 0;
};

class ScriptedHandle : public UUsbHandle {
public:
    explicit ScriptedHandle(ScriptedDevice& device) : mDevice(device) {}
    int ControlTransfer(std::uint8_t requestType, std::uint8_t request, std::uint16_t value, std::uint16_t index,
                        unsigned char* data, std::uint16_t length, unsigned int timeoutMs) override
    {
        Transfer transfer{requestType, request, value, index, "", timeoutMs};
        if ((requestType & 0x80) == 0 && data != nullptr) {
            transfer.data.assign(reinterpret_cast<const char*>(data), length);
        }
        mDevice.transfers.push_back(transfer);
        return mDevice.answer ? mDevice.answer(transfer, data, length) : length;
    }
    int ResetDevice() override
    {
        ++mDevice.resets;
        return mDevice.resetResult;
    }

private:
    ScriptedDevice& mDevice;
};

// The devices the accessor can open, by vendor id, product id and port on the parent hub.
class ScriptedBackend : public UUsbBackend {
public:
    UUsbOpen Open(std::uint16_t vid, std::uint16_t pid, std::uint8_t port) override
    {
        ++opens;
        const auto found = devices.find({vid, pid, port});
        if (found == devices.end()) {
            return {nullptr, LIBUSB_ERROR_NO_DEVICE};
        }
        if (found->second.openError != 0) {
            return {nullptr, found->second.openError};
        }
        return {std::make_unique<ScriptedHandle>(found->second), 0};
    }
    std::map<std::tuple<std::uint16_t, std::uint16_t, std::uint8_t>, ScriptedDevice> devices;
    int opens = 0;
};

// Answers the protocol request with version 2 and accepts every other transfer whole.
inline int aoaPhone(const Transfer& transfer, unsigned char* in, std::uint16_t length)
{
    if (transfer.request == 51) {
        in[0] = 2;
        in[1] = 0;
        return 2;
    }
    return transfer.request == 53 ? 0 : length;
}

} // namespace qlm::usb::test
