/*
 * Converts between a Header with its payload and the bytes of one datagram, building each field
 * byte by byte so that the host's byte order plays no part. The decode overloads rest on
 * decodeHeader, which tests the datagram before it writes to its output.
 */
#include "platform/someip/wire/Header.h"

namespace someip::wire {
namespace {

void put16(std::string& out, std::uint16_t value)
{
    out.push_back(static_cast<char>(value >> 8));
    out.push_back(static_cast<char>(value & 0xff));
}

// The cast to unsigned stops bytes from 0x80 up from being sign-extended, and the 32-bit result
// lets the caller shift by 24.
std::uint32_t byteAt(const char* data, std::size_t at)
{
    return static_cast<std::uint8_t>(data[at]);
}

std::uint16_t get16(const char* data, std::size_t at)
{
    return static_cast<std::uint16_t>(byteAt(data, at) << 8 | byteAt(data, at + 1));
}

} // namespace

std::string encode(const Header& header, const std::string& payload)
{
    std::string out;
    out.reserve(kHeaderSize + payload.size());
    put16(out, header.serviceId);
    put16(out, header.methodId);
    // The length counts the 8 header bytes after its own field plus the payload: a payload of 4
    // bytes gives 12.
    const auto length = static_cast<std::uint32_t>(payload.size() + 8);
    put16(out, static_cast<std::uint16_t>(length >> 16));
    put16(out, static_cast<std::uint16_t>(length & 0xffff));
    put16(out, header.clientId);
    put16(out, header.sessionId);
    out.push_back(static_cast<char>(kProtocolVersion));
    out.push_back(static_cast<char>(header.interfaceVersion));
    out.push_back(static_cast<char>(header.type));
    out.push_back(static_cast<char>(header.returnCode));
    out += payload;
    return out;
}

bool decodeHeader(const char* data, std::size_t size, Header& header)
{
    if (data == nullptr || size < kHeaderSize) {
        return false;
    }
    const std::uint32_t length = byteAt(data, 4) << 24 | byteAt(data, 5) << 16 | byteAt(data, 6) << 8 | byteAt(data, 7);
    // The first 8 bytes are outside the length, so a bare header of 16 bytes has to say 8. Nothing
    // is stored before this test passes, which keeps `header` unchanged on failure.
    if (length != size - 8 || byteAt(data, 12) != kProtocolVersion) {
        return false;
    }
    header.serviceId = get16(data, 0);
    header.methodId = get16(data, 2);
    header.clientId = get16(data, 8);
    header.sessionId = get16(data, 10);
    header.interfaceVersion = static_cast<std::uint8_t>(data[13]);
    header.type = static_cast<MessageType>(data[14]);
    header.returnCode = static_cast<ReturnCode>(data[15]);
    return true;
}

bool decode(const char* data, std::size_t size, Message& message)
{
    if (!decodeHeader(data, size, message.header)) {
        return false;
    }
    // assign reuses the string's storage when it is large enough.
    message.payload.assign(data + kHeaderSize, size - kHeaderSize);
    return true;
}

std::optional<Message> decode(const char* data, std::size_t size)
{
    Message message;
    if (!decode(data, size, message)) {
        return std::nullopt;
    }
    return message;
}

} // namespace someip::wire
