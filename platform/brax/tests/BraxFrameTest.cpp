#include "platform/brax/server/WsFrame.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using kelp::detail::ws::Frame;
using kelp::detail::ws::FrameReader;
using Result = FrameReader::Result;

namespace {

// A frame as a client sends it: masked with a fixed key.
std::string clientFrame(int firstByte, const std::string& payload, bool masked = true)
{
    std::string frame(1, static_cast<char>(firstByte));
    const unsigned char mask = masked ? 0x80 : 0x00;
    if (payload.size() < 126) {
        frame.push_back(static_cast<char>(mask | payload.size()));
    } else if (payload.size() <= 0xFFFF) {
        frame.push_back(static_cast<char>(mask | 126));
        frame.push_back(static_cast<char>(payload.size() >> 8));
        frame.push_back(static_cast<char>(payload.size() & 0xFF));
    } else {
        frame.push_back(static_cast<char>(mask | 127));
        for (int shift = 56; shift >= 0; shift -= 8) {
            frame.push_back(static_cast<char>((static_cast<std::uint64_t>(payload.size()) >> shift) & 0xFF));
        }
    }
    const char key[4] = {0x11, 0x22, 0x33, 0x44};
    if (masked) {
        frame.append(key, 4);
    }
    for (std::size_t i = 0; i < payload.size(); ++i) {
        frame.push_back(masked ? static_cast<char>(payload[i] ^ key[i % 4]) : payload[i]);
    }
    return frame;
}

} // namespace

TEST(BraxFrame, FramesAreCutFromBytesAsTheyArriveWhateverTheLengthForm)
{
    const std::string medium(300, 'm');
    const std::string large(70000, 'l');
    const std::string bytes = clientFrame(0x81, "hello") + clientFrame(0x01, medium) + clientFrame(0x80, large) +
                              clientFrame(0x89, "ping");
    FrameReader reader(1 << 20);
    std::vector<Frame> frames;
    Frame frame;
    // One byte at a time: every cut inside a header or payload waits for more.
    for (const char byte : bytes) {
        reader.append(&byte, 1);
        while (reader.next(frame) == Result::FRAME) {
            frames.push_back(frame);
        }
    }
    ASSERT_EQ(frames.size(), 4u);
    const struct {
        bool fin;
        int opcode;
        std::string payload;
    } expected[] = {{true, 0x1, "hello"}, {false, 0x1, medium}, {true, 0x0, large}, {true, 0x9, "ping"}};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(frames[i].fin, expected[i].fin) << i;
        EXPECT_EQ(frames[i].opcode, expected[i].opcode) << i;
        EXPECT_EQ(frames[i].payload, expected[i].payload) << i;
    }
    EXPECT_EQ(reader.next(frame), Result::NEED_MORE);
}

TEST(BraxFrame, FramesAClientMayNotSendAreRefused)
{
    const struct {
        const char* what;
        std::string bytes;
        Result result;
    } cases[] = {
        {"unmasked", clientFrame(0x81, "x", false), Result::PROTOCOL_ERROR},
        {"reserved bit", clientFrame(0xC1, "x"), Result::PROTOCOL_ERROR},
        {"unknown opcode", clientFrame(0x83, "x"), Result::PROTOCOL_ERROR},
        {"fragmented ping", clientFrame(0x09, "x"), Result::PROTOCOL_ERROR},
        {"long control frame", clientFrame(0x89, std::string(126, 'p')), Result::PROTOCOL_ERROR},
        {"beyond the limit", clientFrame(0x81, std::string(1025, 'b')).substr(0, 4), Result::TOO_LARGE},
        {"at the limit", clientFrame(0x81, std::string(1024, 'b')), Result::FRAME},
    };
    for (const auto& test : cases) {
        FrameReader reader(1024);
        reader.append(test.bytes.data(), test.bytes.size());
        Frame frame;
        EXPECT_EQ(reader.next(frame), test.result) << test.what;
    }
}

TEST(BraxFrame, ServerFramesAreUnmaskedWithTheShortestLength)
{
    EXPECT_EQ(kelp::detail::ws::encodeFrame(0x1, "hi"), std::string("\x81\x02hi", 4));
    const std::string medium = kelp::detail::ws::encodeFrame(0x1, std::string(300, 'm'));
    EXPECT_EQ(medium.substr(0, 4), std::string("\x81\x7e\x01\x2c", 4));
    const std::string large = kelp::detail::ws::encodeFrame(0x2, std::string(70000, 'l'));
    EXPECT_EQ(large.substr(0, 10), std::string("\x82\x7f\x00\x00\x00\x00\x00\x01\x11\x70", 10));
    EXPECT_EQ(kelp::detail::ws::closePayload(1008, "full"), std::string("\x03\xf0" "full", 6));
}
