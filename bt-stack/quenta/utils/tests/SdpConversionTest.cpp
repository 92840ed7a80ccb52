// Profiles to service types, SDP search patterns and security modes, over the stack kit
// stand-in's data-element rules.

#include <quenta/quenta_service.h>
#include <quenta/qjutils.h>

#include <stackkit/kit_control.h>

#include <gtest/gtest.h>

#include <vector>

namespace quenta::test {
namespace {

using Bytes = std::vector<uint8_t>;

// A 128-bit UUID element of a 16-bit UUID, widened over the Bluetooth base UUID.
Bytes wide(uint8_t high, uint8_t low)
{
    // The header byte 0x1C and sixteen value bytes make 17 bytes in all. The short UUID fills the
    // third and fourth value bytes, and the two before it stay zero, as they do when a 16-bit UUID
    // is written in 32 bits.
    return {0x1C, 0x00, 0x00, high, low, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0x80, 0x5F, 0x9B, 0x34, 0xFB};
}

Bytes join(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(SdpConversion, ProfilesBecomeServiceTypes)
{
    struct Case {
        uint16_t uuid;
        uint32_t service;
    };
    // Two UUIDs, 0x1103 and 0x1117, share the gateway service, so the mapping cannot be turned
    // round. The last two rows hold the fallback: a UUID without a service of its own answers
    // QUENTA_SERVICE_NOT_SPECIFIED.
    const Case cases[] = {
        {0x1101, QUENTA_SERVICE_SERIAL_PORT}, {0x1103, QUENTA_SERVICE_NETWORK_GATEWAY},
        {0x1105, QUENTA_SERVICE_FILE},        {0x110A, QUENTA_SERVICE_MEDIA_AUDIO_STREAMER},
        {0x110B, QUENTA_SERVICE_MEDIA_AUDIO}, {0x1115, QUENTA_SERVICE_NETWORK},
        {0x1117, QUENTA_SERVICE_NETWORK_GATEWAY}, {0x111E, QUENTA_SERVICE_CALL},
        {0x111F, QUENTA_SERVICE_CALL_GW},     {0x1124, QUENTA_SERVICE_HID},
        {0x112F, QUENTA_SERVICE_PIM_SERVER},  {0x1132, QUENTA_SERVICE_MESSAGE_SERVER},
        {0x1133, QUENTA_SERVICE_MESSAGE},     {0x1112, QUENTA_SERVICE_NOT_SPECIFIED},
        {0xFF00, QUENTA_SERVICE_NOT_SPECIFIED},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(QJUTILS_ProfileToService(c.uuid), c.service) << std::hex << c.uuid;
    }
}

TEST(SdpConversion, PatternLengthCoversTheRunOfUuids)
{
    struct Case {
        const char* what;
        Bytes pattern;
        uint16_t maxLen;
        uint16_t length;
    };
    // The length counts header and value bytes but not the closing zero byte: a 16-bit and a
    // 32-bit UUID give 3 + 5 = 8. One bad element voids the whole run, so a good UUID followed by
    // an integer or a cut element answers 0, the same as an empty pattern.
    const Case cases[] = {
        {"one 16-bit UUID up to the zero byte", {0x19, 0x11, 0x1E, 0x00, 0x19, 0x11, 0x1F}, 7, 3},
        {"16- and 32-bit UUIDs", {0x19, 0x11, 0x1E, 0x1A, 0x00, 0x00, 0x11, 0x1F, 0x00}, 9, 8},
        {"a 128-bit UUID", wide(0x11, 0x1E), 17, 17},
        {"a UUID with a length byte", {0x1D, 0x02, 0x11, 0x1E}, 4, 4},
        {"stops where the length is reached", {0x19, 0x11, 0x1E, 0x19, 0x11, 0x1F}, 3, 3},
        {"an integer first", {0x08, 0x05, 0x00}, 3, 0},
        {"a one-byte integer in the run", {0x19, 0x11, 0x1E, 0x08, 0x05}, 5, 0},
        {"an element running past the end", {0x19, 0x11, 0x1E, 0x19, 0x11}, 5, 0},
        {"a length byte past the end", {0x1D}, 1, 0},
        {"empty", {0x00}, 1, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(QJUTILS_PatternLength(c.pattern.data(), c.maxLen), c.length) << c.what;
    }
}

TEST(SdpConversion, PatternFindGivesTheOffsetOfTheMatchingValue)
{
    // The UUID sought is given as bare big-endian value bytes; its width comes from the header
    // byte passed beside it, 0x19 for two bytes and 0x1A for four.
    const uint8_t handsFree[] = {0x11, 0x1E};
    const uint8_t handsFree32[] = {0x00, 0x00, 0x11, 0x1E};
    struct Case {
        const char* what;
        const uint8_t* uuid;
        uint8_t type;
        Bytes pattern;
        int32_t offset;
    };
    // The offset points at the value, one past its header: after a first element of 3 bytes the
    // second header is at 3 and the value at 4. For the 128-bit form it is still the start of the
    // value, not the place of the short UUID inside it. Widths may differ between the question and
    // the pattern.
    const Case cases[] = {
        {"second element", handsFree, 0x19, {0x19, 0x11, 0x0A, 0x1A, 0x00, 0x00, 0x11, 0x1E, 0x00}, 4},
        {"widened 128-bit form", handsFree, 0x19, join({0x19, 0x11, 0x0A}, wide(0x11, 0x1E)), 4},
        {"32-bit UUID asked", handsFree32, 0x1A, {0x19, 0x11, 0x1E}, 1},
        {"none matches", handsFree, 0x19, {0x19, 0x11, 0x0A, 0x19, 0x11, 0x0B}, -1},
        {"behind the zero byte", handsFree, 0x19, {0x00, 0x19, 0x11, 0x1E}, -1},
        {"behind an integer", handsFree, 0x19, {0x08, 0x05, 0x19, 0x11, 0x1E}, -1},
        {"cut by the pattern length", handsFree, 0x19, {0x19, 0x11}, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(QJUTILS_PatternFind(c.uuid, c.type, c.pattern.data(), static_cast<uint16_t>(c.pattern.size())),
                  c.offset)
            << c.what;
    }
}

TEST(SdpConversion, StrongSecurityNeedsSecureConnectionsAndFullKeys)
{
    struct Case {
        uint32_t mode;
        uint8_t secureConnections;
        uint8_t maxKeySize;
        Boolean valid;
    };
    // Either of the bits 0x0008 and 0x0800 asks for a secure connections setting of exactly 1 and
    // a key size of 16; a setting of 2 does not count. Mode 0x0202 has neither bit and passes with
    // both lacking.
    const Case cases[] = {
        {0x0202, 0, 7, TRUE},  {0x0800, 1, 16, TRUE}, {0x0008, 1, 16, TRUE},
        {0x0008, 0, 16, FALSE}, {0x0808, 1, 7, FALSE}, {0x0800, 2, 16, FALSE},
    };
    for (const Case& c : cases) {
        STACKKIT_SetSecurity(c.secureConnections, c.maxKeySize);
        EXPECT_EQ(QJUTILS_ValidSecurityMode(c.mode), c.valid)
            << std::hex << c.mode << " sc " << int(c.secureConnections) << " key " << int(c.maxKeySize);
    }
    // The security values live in the kit, not in the call, so they are put back for the tests
    // that follow.
    STACKKIT_Reset();
}

} // namespace
} // namespace quenta::test
