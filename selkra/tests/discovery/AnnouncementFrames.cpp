// Builds the phones' announcement frames for the discovery tests.

#include "selkra/tests/discovery/AnnouncementFrames.h"

namespace selkra::test {
namespace {

void put16(std::string& bytes, uint16_t value)
{
    bytes.push_back(static_cast<char>(value >> 8));
    bytes.push_back(static_cast<char>(value & 0xFF));
}

uint16_t checksum(const std::string& header)
{
    uint32_t sum = 0;
    for (std::size_t i = 0; i + 1 < header.size(); i += 2) {
        sum += static_cast<uint32_t>(static_cast<uint8_t>(header[i]) << 8 | static_cast<uint8_t>(header[i + 1]));
    }
    while (sum >> 16 != 0) {
        sum = (sum & 0xFFFF) + (sum >> 16);
    }
    return static_cast<uint16_t>(~sum);
}

} // namespace

std::string announcementFrame(const FrameSpec& spec)
{
    std::string frame(6, '\xFF');
    frame.append(reinterpret_cast<const char*>(spec.mac.data()), spec.mac.size());
    put16(frame, 0x0800);

    const unsigned int headerBytes = 20 + 4 * spec.optionWords;
    const auto udpBytes = static_cast<uint16_t>(8 + spec.payload.size());
    std::string ip;
    ip.push_back(static_cast<char>(0x40 | (headerBytes / 4)));
    ip.push_back('\0');
    put16(ip, static_cast<uint16_t>(headerBytes + udpBytes));
    put16(ip, 0x1234);
    put16(ip, 0x4000);
    ip.push_back('\x40');
    ip.push_back(static_cast<char>(spec.protocol));
    put16(ip, 0);
    ip.append(reinterpret_cast<const char*>(spec.ip.data()), spec.ip.size());
    ip.append(4, '\xFF');
    ip.append(4 * spec.optionWords, '\x01');  // no-operation options
    const uint16_t sum = checksum(ip);
    ip[10] = static_cast<char>(sum >> 8);
    ip[11] = static_cast<char>(sum & 0xFF);
    frame += ip;

    put16(frame, 7998);
    put16(frame, spec.port);
    put16(frame, udpBytes);
    put16(frame, 0);
    frame += spec.payload;
    return frame;
}

} // namespace selkra::test
