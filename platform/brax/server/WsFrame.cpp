#include "platform/brax/server/WsFrame.h"

#include <cstring>

namespace kelp::detail::ws {

namespace {

constexpr std::size_t kMaxControlPayload = 125;
// The buffer kept between frames; a larger one goes with the frame that needed it.
constexpr std::size_t kKeptBuffer = 64 * 1024;

bool knownOpcode(int opcode)
{
    return opcode == CONTINUATION || opcode == TEXT || opcode == BINARY || opcode == CLOSE || opcode == PING ||
           opcode == PONG;
}

} // namespace

std::string encodeFrame(int opcode, const std::string& payload)
{
    std::string frame;
    frame.reserve(payload.size() + 10);
    frame.push_back(static_cast<char>(0x80 | (opcode & 0x0F)));
    const std::uint64_t size = payload.size();
    if (size < 126) {
        frame.push_back(static_cast<char>(size));
    } else if (size <= 0xFFFF) {
        frame.push_back(static_cast<char>(126));
        frame.push_back(static_cast<char>((size >> 8) & 0xFF));
        frame.push_back(static_cast<char>(size & 0xFF));
    } else {
        frame.push_back(static_cast<char>(127));
        for (int shift = 56; shift >= 0; shift -= 8) {
            frame.push_back(static_cast<char>((size >> shift) & 0xFF));
        }
    }
    frame += payload;
    return frame;
}

std::string closePayload(std::uint16_t status, const std::string& reason)
{
    std::string payload;
    payload.push_back(static_cast<char>(status >> 8));
    payload.push_back(static_cast<char>(status & 0xFF));
    payload += reason.substr(0, kMaxControlPayload - 2);
    return payload;
}

FrameReader::FrameReader(std::size_t maxPayload) : mMaxPayload(maxPayload) {}

void FrameReader::append(const char* data, std::size_t size)
{
    // Taken bytes are dropped once they are most of the buffer, so that copying stays linear.
    if (mStart > 0 && mStart >= mBuffer.size() / 2) {
        mBuffer.erase(0, mStart);
        mStart = 0;
    }
    mBuffer.append(data, size);
}

FrameReader::Result FrameReader::next(Frame& frame)
{
    const std::size_t available = mBuffer.size() - mStart;
    const auto byte = [&](std::size_t offset) { return static_cast<unsigned char>(mBuffer[mStart + offset]); };
    if (available < 2) {
        return Result::NEED_MORE;
    }
    const bool fin = (byte(0) & 0x80) != 0;
    const int opcode = byte(0) & 0x0F;
    const bool masked = (byte(1) & 0x80) != 0;
    // Clients mask every frame; no extension that would give the reserved bits a meaning is
    // agreed on.
    if ((byte(0) & 0x70) != 0 || !knownOpcode(opcode) || !masked) {
        return Result::PROTOCOL_ERROR;
    }
    std::uint64_t length = byte(1) & 0x7F;
    std::size_t header = 2;
    if (length == 126) {
        if (available < 4) {
            return Result::NEED_MORE;
        }
        length = (static_cast<std::uint64_t>(byte(2)) << 8) | byte(3);
        header = 4;
    } else if (length == 127) {
        if (available < 10) {
            return Result::NEED_MORE;
        }
        length = 0;
        for (std::size_t i = 2; i < 10; ++i) {
            length = (length << 8) | byte(i);
        }
        header = 10;
    }
    const bool control = (opcode & 0x8) != 0;
    if (control && (length > kMaxControlPayload || !fin)) {
        return Result::PROTOCOL_ERROR;
    }
    if (length > mMaxPayload) {
        return Result::TOO_LARGE;
    }
    header += 4;  // the masking key
    if (available < header + length) {
        return Result::NEED_MORE;
    }
    const std::size_t keyAt = mStart + header - 4;
    frame.fin = fin;
    frame.opcode = opcode;
    frame.payload.assign(mBuffer, mStart + header, static_cast<std::size_t>(length));
    // Eight bytes at a time: the server's one loop unmasks what every client sends.
    std::uint64_t key8 = 0;
    for (std::size_t i = 0; i < 8; ++i) {
        key8 |= static_cast<std::uint64_t>(static_cast<unsigned char>(mBuffer[keyAt + (i % 4)])) << (8 * i);
    }
    std::size_t i = 0;
    if (key8 != 0) {
        for (; i + 8 <= frame.payload.size(); i += 8) {
            std::uint64_t word = 0;
            std::memcpy(&word, frame.payload.data() + i, 8);
            word ^= key8;
            std::memcpy(frame.payload.data() + i, &word, 8);
        }
    } else {
        i = frame.payload.size();  // a zero key changes nothing
    }
    for (; i < frame.payload.size(); ++i) {
        frame.payload[i] = static_cast<char>(frame.payload[i] ^ mBuffer[keyAt + (i % 4)]);
    }
    mStart += header + static_cast<std::size_t>(length);
    if (mStart == mBuffer.size()) {
        // Nothing left: a large frame's buffer is let go of rather than kept for the next.
        mStart = 0;
        if (mBuffer.capacity() > kKeptBuffer) {
            std::string().swap(mBuffer);
        } else {
            mBuffer.clear();
        }
    }
    return Result::FRAME;
}

} // namespace kelp::detail::ws
