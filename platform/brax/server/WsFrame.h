#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// WebSocket framing (RFC 6455) for the server's event loop, which reads and writes the bytes of
// many connections without blocking and so cannot use a reader that waits for a whole frame.
namespace kelp::detail::ws {

enum Opcode : int { CONTINUATION = 0x0, TEXT = 0x1, BINARY = 0x2, CLOSE = 0x8, PING = 0x9, PONG = 0xA };

// Close statuses the server sends.
constexpr std::uint16_t CLOSE_NORMAL = 1000;
constexpr std::uint16_t CLOSE_GOING_AWAY = 1001;
constexpr std::uint16_t CLOSE_PROTOCOL_ERROR = 1002;
constexpr std::uint16_t CLOSE_POLICY_VIOLATION = 1008;
constexpr std::uint16_t CLOSE_TOO_BIG = 1009;

// One whole, unmasked frame as a server sends it (FIN set).
std::string encodeFrame(int opcode, const std::string& payload);
// The payload of a close frame: the status, then the reason (cut to fit a control frame).
std::string closePayload(std::uint16_t status, const std::string& reason);

struct Frame {
    bool fin = false;
    int opcode = 0;
    std::string payload;  // unmasked
};

// Cuts the bytes a client sent into frames, as they arrive.
class FrameReader {
public:
    enum class Result {
        FRAME,           // `frame` holds the next frame
        NEED_MORE,       // no whole frame yet
        TOO_LARGE,       // a frame longer than the limit was announced
        PROTOCOL_ERROR,  // unmasked, reserved bits or opcode, or a malformed control frame
    };

    explicit FrameReader(std::size_t maxPayload);

    void append(const char* data, std::size_t size);
    Result next(Frame& frame);
    // Bytes held: of a frame not yet whole, and taken ones not yet dropped, as memory.
    std::size_t held() const { return mBuffer.capacity(); }
    // Bytes of a frame not yet whole.
    std::size_t pending() const { return mBuffer.size() - mStart; }

private:
    std::size_t mMaxPayload;
    std::string mBuffer;
    std::size_t mStart = 0;  // first byte of mBuffer not yet taken
};

} // namespace kelp::detail::ws
