#pragma once
// The lines between the USB phone stand-in and a daemon build whose USB back end is scripted:
// the back end asks the stand-in to open a device and to carry its control transfers.

#include <cstdint>
#include <optional>
#include <string>

namespace usbphone {

// One control transfer as the back end asks it. `data` holds the bytes that go out to the
// device (host to device); for a transfer towards the host it stays empty and `length` is the
// most the device may answer.
struct ControlRequest {
    std::uint16_t vid = 0;
    std::uint16_t pid = 0;
    std::uint8_t port = 0;
    std::uint8_t requestType = 0;
    std::uint8_t request = 0;
    std::uint16_t value = 0;
    std::uint16_t index = 0;
    std::uint16_t length = 0;
    std::string data;
};

// The device's answer: libusb's result (a byte count, 0, or a negative LIBUSB_ERROR_ value) and
// the bytes that came in (device to host).
struct ControlAnswer {
    int result = 0;
    std::string data;
};

// "usb-open VID PID PORT": the back end opens the device; the answer is "ok" or "error <why>",
// kNoSuchDevice when no such device is on the bus (libusb's LIBUSB_ERROR_NO_DEVICE).
std::string openLine(std::uint16_t vid, std::uint16_t pid, std::uint8_t port);
constexpr const char* kNoSuchDevice = "error no such device";
// "usb-control VID PID PORT TYPE REQUEST VALUE INDEX LENGTH [HEX]": ids and the type in
// hexadecimal, the rest decimal, HEX the bytes out; the answer is "ok RESULT [HEX]".
std::string controlLine(const ControlRequest& request);
// "usb-reset VID PID PORT": the answer is "ok RESULT".
std::string resetLine(std::uint16_t vid, std::uint16_t pid, std::uint8_t port);

// The request a usb-control line carries (its first word already taken away: the rest of the
// line); nothing when a field is missing, out of range or the bytes do not match the type.
std::optional<ControlRequest> parseControlRequest(const std::string& rest);
// The device a usb-open or usb-reset line names (the rest of the line).
struct DeviceAddress {
    std::uint16_t vid = 0;
    std::uint16_t pid = 0;
    std::uint8_t port = 0;
};
std::optional<DeviceAddress> parseDeviceAddress(const std::string& rest);

// The answer to a usb-control or usb-reset line, at most `length` bytes in; nothing for an
// error answer or a malformed one.
std::optional<ControlAnswer> parseControlAnswer(const std::string& answer, std::uint16_t length);
std::string answerLine(const ControlAnswer& answer);

} // namespace usbphone
