#pragma once

// Test helper that builds a phone's UDP announcement as an Ethernet frame.

#include <array>
#include <cstdint>
#include <string>

namespace selkra::test {

// An Ethernet II frame with an IPv4 header (20 bytes, or more with `optionWords` words of
// options) and a UDP datagram to `port`, broadcast from the phone's addresses.
struct FrameSpec {
    std::array<uint8_t, 6> mac;
    std::array<uint8_t, 4> ip;
    std::string payload = "CarlifeHost";
    uint16_t port = 7999;
    uint8_t protocol = 17;
    unsigned int optionWords = 0;
};

std::string announcementFrame(const FrameSpec& spec);

} // namespace selkra::test
