#pragma once
// The packets a test sends as the projection service, through a peer on the daemon's IPC id
// (jorn-listen --send): each a little-endian message id and its payload, in hexadecimal.

#include <cstdint>
#include <string>

namespace tarq::test {

// "e.g. 'f8030000' '0001'": a little-endian message id and its payload, in hexadecimal.
inline std::string packetHex(std::uint32_t id, const std::string& payloadHex)
{
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (int i = 0; i < 4; ++i) {
        const unsigned byte = (id >> (8 * i)) & 0xffu;
        hex += digits[byte >> 4];
        hex += digits[byte & 0x0f];
    }
    return hex + payloadHex;
}

// The projection service's first permission record, as it sends it at every start: the
// location and microphone permissions of the Bluetooth phone, CarPlay, CarLife and HiCar (the
// phone's location entry among them, which no technology holds). The boot reconnection waits
// for it.
inline std::string firstPermissionRecord()
{
    std::string entries;
    for (const char* service : {"00", "01", "02", "03"}) {
        entries += std::string(service) + "0001" + service + "0101";
    }
    return packetHex(1023, "0101" "0000" "08000000" + entries);
}

} // namespace tarq::test
