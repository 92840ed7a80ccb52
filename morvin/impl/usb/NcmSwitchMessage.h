#pragma once

// The message that switches the phone's USB link to NCM.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace morvin::usb {

constexpr const char* kDefaultModelId = "00040900";
constexpr const char* kDefaultBtMac = "00:11:22:33:44:55";
// The message is built in a buffer of this size, which bounds the address text.
constexpr std::size_t kSwitchBufferSize = 256;
constexpr std::size_t kMaxAddressLength = kSwitchBufferSize - 77;

// The message that switches a HiCar phone's USB function to its network function: the car's
// model, a hash that identifies the head unit, its Bluetooth address and the link's address
// and port, as tagged fields behind "hwnearby" and the total length. Empty model id or MAC
// texts are replaced by the defaults; pairs that are not hexadecimal leave their bytes 0.
std::vector<std::uint8_t> buildNcmSwitchMessage(std::string modelId, std::string btMac, const std::string& address,
                                                std::uint16_t port);

// SHA-256 of the model id text followed by the MAC text without colons.
std::array<std::uint8_t, 32> getDeviceIdHash(const std::string& mac, const std::string& modelId);
bool getSha256(const std::uint8_t* data, std::size_t length, std::uint8_t* out);
std::string toHexString(const std::uint8_t* bytes, std::size_t count);
// Four lower-case hexadecimal digits.
std::string uint16ToHexString(std::uint16_t value);
// "major.minor" of a BCD version word.
std::string formatUsbVersion(std::uint16_t bcd);
// Reads the two hexadecimal digits at `position`; false when they are not.
bool hexPair(const std::string& text, std::size_t position, std::uint8_t& value);

} // namespace morvin::usb
