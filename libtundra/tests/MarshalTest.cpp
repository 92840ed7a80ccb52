// Tests of the message-body encoding.

#include "libtundra/Sources/UTILS/iAP2Marshal.h"

#include "platform/plumex/LogCapture.h"
#include "testsupport/LogMatchers.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

namespace {

constexpr uint8_t kUntouched = 0xAA;

std::vector<uint8_t> freshBuffer(std::size_t size)
{
    return std::vector<uint8_t>(size, kUntouched);
}

std::vector<uint8_t> body(const std::vector<uint8_t>& buffer, std::size_t header, std::size_t length)
{
    return std::vector<uint8_t>(buffer.begin() + static_cast<long>(header),
                                buffer.begin() + static_cast<long>(header + length));
}

TEST(Iap2Marshal, SlotsOfTheWriters)
{
    constexpr uint8_t U = kUntouched;
    struct Case {
        const char* name;
        void (*write)(MarshalIo*);
        std::vector<uint8_t> expected;
    };
    const Case cases[] = {
        {"u32", [](MarshalIo* m) { iAp2MarshalPutUint32(m, 1); }, {1, 0, 0, 0}},
        {"u8 then u16", [](MarshalIo* m) { iAp2MarshalPutUint8(m, 7); iAp2MarshalPutUint16(m, 0x0102); },
         {7, U, U, U, 2, 1, U, U}},
        {"i8", [](MarshalIo* m) { iAp2MarshalPutInt8(m, -1); }, {0xFF, U, U, U}},
        {"u64", [](MarshalIo* m) { iAp2MarshalPutUint64(m, 0x0102030405060708ULL); }, {8, 7, 6, 5, 4, 3, 2, 1}},
        {"six bytes", [](MarshalIo* m) { const uint8_t b[] = {1, 2, 3, 4, 5, 6}; iAp2MarshalPutBytes(m, b, 6); },
         {6, 0, 0, 0, 1, 2, 3, 4, 5, 6, U, U}},
        {"empty bytes", [](MarshalIo* m) { const uint8_t b[] = {9}; iAp2MarshalPutBytes(m, b, 0); }, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        auto buffer = freshBuffer(72 + 32);
        MarshalIo mio{};
        iAp2MarshalInit(&mio, buffer.data(), buffer.size(), 72);
        c.write(&mio);
        EXPECT_EQ(mio.flags, 0u) << c.name;
        EXPECT_EQ(iAp2MarshalGetUsedSize(&mio), 72 + c.expected.size()) << c.name;
        EXPECT_EQ(body(buffer, 72, c.expected.size()), c.expected) << c.name;
    }
}

TEST(Iap2Marshal, OverflowSetsTheFlagAndALaterSmallerValueStillFits)
{
    plumex::LogCapture capture;
    auto buffer = freshBuffer(76);
    MarshalIo mio{};
    iAp2MarshalInit(&mio, buffer.data(), buffer.size(), 72);
    iAp2MarshalPutUint64(&mio, 0x1122334455667788ULL);
    EXPECT_EQ(mio.flags, 2u);
    EXPECT_THAT(capture, zorv::test::Logged("iAp2MarshalAlloc() overflow size[8] dataAvail[4]"));
    EXPECT_THAT(capture, zorv::test::Logged("iAp2MarshalAlloc error : overflow"));
    iAp2MarshalPutUint32(&mio, 5);
    EXPECT_EQ(mio.flags, 2u);
    EXPECT_EQ(iAp2MarshalGetUsedSize(&mio), 76u);
    EXPECT_EQ(body(buffer, 72, 4), (std::vector<uint8_t>{5, 0, 0, 0}));
}

TEST(Iap2Marshal, HeaderLargerThanTheBufferLeavesNoRoom)
{
    auto buffer = freshBuffer(16);
    MarshalIo mio{};
    iAp2MarshalInit(&mio, buffer.data(), buffer.size(), 72);
    EXPECT_EQ(mio.flags, 2u);
    EXPECT_EQ(mio.headerSize, 0u);
    EXPECT_EQ(mio.dataAvail, 0u);
    iAp2MarshalPutUint8(&mio, 1);
    EXPECT_EQ(buffer[0], kUntouched);
}

std::vector<uint8_t> messageWithBody(const std::vector<uint8_t>& bodyBytes, uint32_t totalLength)
{
    std::vector<uint8_t> message(72 + bodyBytes.size() + 16, kUntouched);
    std::memcpy(message.data() + 64, &totalLength, 4);
    std::memcpy(message.data() + 72, bodyBytes.data(), bodyBytes.size());
    return message;
}

TEST(Iap2Marshal, ReadersTakeSlotsWithinTotalLength)
{
    const std::vector<uint8_t> bytes = {0xFF, 0, 0, 0, 0xFE, 0xFF, 0, 0, 3, 0, 0, 0, 'a', 'b', 'c', 0};
    auto message = messageWithBody(bytes, 72 + 16);
    MarshalIo mio{};
    iAp2MarshalInitFromTxn(&mio, message.data());
    EXPECT_EQ(mio.flags, 1u);
    EXPECT_EQ(iAp2MarshalGetInt8(&mio), -1);
    EXPECT_EQ(iAp2MarshalGetUint16(&mio), 0xFFFE);
    uint32_t size = 0;
    const auto* text = static_cast<const char*>(iAp2MarshalGetBytes(&mio, &size));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(size, 3u);
    EXPECT_EQ(std::string(text, size), "abc");
    // The body ends at totalLength, although the buffer holds more.
    EXPECT_EQ(iAp2MarshalGetUint32(&mio), 0u);
    EXPECT_EQ(mio.flags, 3u);
    EXPECT_EQ(iAp2MarshalGetUint8(&mio), 0u);
}

TEST(Iap2Marshal, SignedAndUnsignedReadersOfOneByte)
{
    auto message = messageWithBody({0xFF, 0, 0, 0, 0xFF, 0, 0, 0, 0x00, 0x80, 0, 0}, 72 + 12);
    MarshalIo mio{};
    iAp2MarshalInitFromTxn(&mio, message.data());
    EXPECT_EQ(iAp2MarshalGetUint8(&mio), 255);
    EXPECT_EQ(iAp2MarshalGetInt8(&mio), -1);
    EXPECT_EQ(iAp2MarshalGetInt16(&mio), -32768);
}

TEST(Iap2Marshal, ByteStringLongerThanTheBodyIsRefused)
{
    auto message = messageWithBody({100, 0, 0, 0, 'x', 0, 0, 0}, 72 + 8);
    MarshalIo mio{};
    iAp2MarshalInitFromTxn(&mio, message.data());
    uint32_t size = 0;
    EXPECT_EQ(iAp2MarshalGetBytes(&mio, &size), nullptr);
    EXPECT_EQ(mio.flags & 2u, 2u);
    EXPECT_EQ(iAp2MarshalGetBytes(nullptr, &size), nullptr);
    EXPECT_EQ(iAp2MarshalGetBytes(&mio, nullptr), nullptr);
}

TEST(Iap2Marshal, ShortTotalLengthGivesAnEmptyBody)
{
    auto message = messageWithBody({1, 0, 0, 0}, 40);
    MarshalIo mio{};
    iAp2MarshalInitFromTxn(&mio, message.data());
    EXPECT_EQ(mio.dataAvail, 0u);
    EXPECT_EQ(iAp2MarshalGetUint32(&mio), 0u);
    EXPECT_EQ(iAp2MarshalGetUsedSize(nullptr), 0u);
}

} // namespace
