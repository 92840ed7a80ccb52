#pragma once
// Texts that cross the bus.

#include <gio/gio.h>

#include <cstddef>
#include <initializer_list>
#include <string>

#include "common/DeviceRecord.h"

// What clients send is bounded: every string argument of a method has a limit that fits the
// field it ends up in, so that a client cannot make the daemon store, copy and log megabytes.
// What the daemon sends is valid UTF-8, as D-Bus demands of a string: texts that come from the
// radios or the IPC side (an SSID, a device name) may be any bytes.
namespace bustext {

// A client's name: a short label such as "CarPlayCore".
constexpr std::size_t kClientNameMaxLength = 64;
// A device id, as a text slot of the device record holds it.
constexpr std::size_t kDeviceIdMaxLength = DEVICE_TEXT_MAX_LENGTH;
// The free texts of the informations and requests (names, addresses, paths, SSIDs): each is
// kept in a text slot of the device record or a text field of an IPC packet, none longer.
constexpr std::size_t kInfoMaxLength = DEVICE_TEXT_MAX_LENGTH;
// The USB serial number and device path of a device status, as the USB packets carry them.
constexpr std::size_t kSerialMaxLength = 63;
constexpr std::size_t kDevpathMaxLength = 127;

// One string argument of a method call and its limit in bytes.
struct Argument {
    const char* name;
    const gchar* value;
    std::size_t limit;
};

// True when every argument fits its limit. Otherwise the call is answered
// "org.freedesktop.DBus.Error.InvalidArgs", the first argument that is too long is logged
// with its length and its beginning only, and the result is false.
bool argumentsFit(GDBusMethodInvocation* _invocation, const char* _method, std::initializer_list<Argument> _arguments);

// The text as valid UTF-8: each invalid sequence becomes U+FFFD, with a warning that shows its
// length only; a valid text is returned unchanged.
std::string utf8(const std::string& _text);

// At most _bytes bytes of the text, cut at a character boundary, for a log line.
std::string beginning(const std::string& _text, std::size_t _bytes);

} // namespace bustext
