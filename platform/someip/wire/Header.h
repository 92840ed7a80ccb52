#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

// The 16-byte message header of the SOME/IP protocol, big-endian on the wire: message id
// (service id, method or event id), length (the bytes after the length field), request id
// (client id, session id), protocol version, interface version, message type, return code.
namespace someip::wire {

constexpr std::size_t kHeaderSize = 16;
constexpr std::uint8_t kProtocolVersion = 0x01;
constexpr std::uint8_t kInterfaceVersion = 0x01;

enum class MessageType : std::uint8_t {
    Request = 0x00,
    RequestNoReturn = 0x01,
    Notification = 0x02,
    Response = 0x80,
    Error = 0x81,
};

enum class ReturnCode : std::uint8_t {
    Ok = 0x00,
    NotOk = 0x01,
    UnknownService = 0x02,
    UnknownMethod = 0x03,
    WrongProtocolVersion = 0x07,
    MalformedMessage = 0x09,
    // The first of the codes the protocol leaves to each service: the caller may not use it.
    AccessDenied = 0x20,
};

// The methods of our own that a vehicle service serves; event ids have the top bit set.
constexpr std::uint16_t kMethodFind = 0x0001;
constexpr std::uint16_t kMethodSubscribe = 0x0002;
constexpr std::uint16_t kMethodUnsubscribe = 0x0003;

struct Header {
    std::uint16_t serviceId = 0;
    std::uint16_t methodId = 0;
    std::uint16_t clientId = 0;
    std::uint16_t sessionId = 0;
    std::uint8_t interfaceVersion = kInterfaceVersion;
    MessageType type = MessageType::Request;
    ReturnCode returnCode = ReturnCode::Ok;
};

// A whole message: the header (its length field computed) followed by the payload.
std::string encode(const Header& header, const std::string& payload = {});

struct Message {
    Header header;
    std::string payload;
};
// A datagram that holds one whole message of protocol version 1: its length field matches the
// datagram's size. Anything else is not a message.
std::optional<Message> decode(const char* data, std::size_t size);
// The same into `message`, whose payload keeps its storage for the next datagram of a loop;
// false, with `message` as it was, for a datagram that is not a message.
bool decode(const char* data, std::size_t size, Message& message);
// The header alone, for a reader that takes the payload where it lies (the datagram's bytes
// after kHeaderSize); the same test of the datagram, false with `header` as it was.
bool decodeHeader(const char* data, std::size_t size, Header& header);

} // namespace someip::wire
