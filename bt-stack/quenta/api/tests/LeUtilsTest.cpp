// The low-energy UUID helpers: forms, comparisons across sizes, the two halves and the texts.

#include <quenta/quentaleutils.h>

#include <gtest/gtest.h>

#include <string>

namespace quenta::test {
namespace {

// Builds the short form by hand, high byte first, so 0x110B is stored as 11 0B.
// QUENTALEUTILS_UuidCreate16 can't serve here because it yields the 128-bit form.
QUENTALEUTILS_Uuid_t uuid16(uint16_t value)
{
    QUENTALEUTILS_Uuid_t uuid{};
    uuid.type = QUENTALEUTILS_UUID_16;
    uuid.value[0] = static_cast<uint8_t>(value >> 8);
    uuid.value[1] = static_cast<uint8_t>(value);
    return uuid;
}

// The GATT form keeps its short value as a number, so there is no byte order to take care of,
// unlike in uuid16 above.
QUENTALEUTILS_GattUuid_t gatt16(uint16_t value)
{
    QUENTALEUTILS_GattUuid_t uuid{};
    uuid.length = 2;
    uuid.value.uuid16 = value;
    return uuid;
}

TEST(LeUtils, LengthsOfTheUuidTypes)
{
    EXPECT_EQ(QUENTALEUTILS_UuidLength(0x19), 2);
    EXPECT_EQ(QUENTALEUTILS_UuidLength(0x1C), 16);
    EXPECT_EQ(QUENTALEUTILS_UuidLength(0x1A), 0); // the 32-bit size is not taken
    EXPECT_EQ(QUENTALEUTILS_UuidLength(0), 0);
}

TEST(LeUtils, ShortUuidsAreTheirBaseUuidForm)
{
    QUENTALEUTILS_Uuid_t expanded;
    QUENTALEUTILS_UuidCreate16(0x110B, &expanded);
    // The buffer has exactly the minimum size the text functions accept, so these calls also show
    // that this size holds the long text.
    char text[QUENTALEUTILS_MIN_UUID_BUF_LEN];
    EXPECT_EQ(QUENTALEUTILS_UuidToString(text, sizeof text, &expanded), 36);
    EXPECT_STREQ(text, "0000110B-0000-1000-8000-00805F9B34FB");
    EXPECT_EQ(expanded.terminator, 0);

    const QUENTALEUTILS_Uuid_t a2dp = uuid16(0x110B);
    // Compared in both orders, because the function has to find out by itself which side is the
    // short one.
    EXPECT_EQ(QUENTALEUTILS_UuidEqual(&a2dp, &expanded), TRUE);
    EXPECT_EQ(QUENTALEUTILS_UuidEqual(&expanded, &a2dp), TRUE);
    const QUENTALEUTILS_Uuid_t other = uuid16(0x110A);
    EXPECT_EQ(QUENTALEUTILS_UuidEqual(&other, &expanded), FALSE);
    EXPECT_EQ(QUENTALEUTILS_UuidEqual(&other, &other), TRUE);
    // An unknown type is unequal even to itself: its length is 0, and that is refused before a
    // byte is compared.
    QUENTALEUTILS_Uuid_t wrongType = a2dp;
    wrongType.type = 0x1A;
    EXPECT_EQ(QUENTALEUTILS_UuidEqual(&wrongType, &wrongType), FALSE);
}

TEST(LeUtils, HalvesOfAUuid)
{
    uint64_t msb = 0;
    uint64_t lsb = 0;
    const QUENTALEUTILS_Uuid_t a2dp = uuid16(0x110B);
    ASSERT_EQ(QUENTALEUTILS_UuidTo128MsbLsb(&a2dp, &msb, &lsb), QJSTATUS_OK);
    // The short value lands in bits 32 to 47 of the upper half, and the lower half is the fixed
    // base part.
    EXPECT_EQ(msb, 0x0000110B00001000ull);
    EXPECT_EQ(lsb, 0x800000805F9B34FBull);

    QUENTALEUTILS_Uuid_t custom;
    // The digits of the two halves differ throughout, so swapped halves or a reversed byte order
    // would show in the numbers and in the text below.
    QUENTALEUTILS_UuidCreate128(0x0123456789ABCDEFull, 0xFEDCBA9876543210ull, &custom);
    ASSERT_EQ(QUENTALEUTILS_UuidTo128MsbLsb(&custom, &msb, &lsb), QJSTATUS_OK);
    EXPECT_EQ(msb, 0x0123456789ABCDEFull);
    EXPECT_EQ(lsb, 0xFEDCBA9876543210ull);
    char text[QUENTALEUTILS_MIN_UUID_BUF_LEN];
    QUENTALEUTILS_UuidToString(text, sizeof text, &custom);
    EXPECT_STREQ(text, "01234567-89AB-CDEF-FEDC-BA9876543210");

    custom.type = 0x1A;
    EXPECT_EQ(QUENTALEUTILS_UuidTo128MsbLsb(&custom, &msb, &lsb), QJSTATUS_INVALID_PARAMETER);
    // A null UUID and a null output are both refused with the same status as a bad type.
    EXPECT_EQ(QUENTALEUTILS_UuidTo128MsbLsb(nullptr, &msb, &lsb), QJSTATUS_INVALID_PARAMETER);
    EXPECT_EQ(QUENTALEUTILS_UuidTo128MsbLsb(&a2dp, nullptr, &lsb), QJSTATUS_INVALID_PARAMETER);
}

TEST(LeUtils, Texts)
{
    char text[QUENTALEUTILS_MIN_UUID_BUF_LEN];
    const QUENTALEUTILS_Uuid_t a2dp = uuid16(0x110B);
    // The result counts characters without the terminator, as snprintf does.
    EXPECT_EQ(QUENTALEUTILS_UuidToString(text, sizeof text, &a2dp), 4);
    EXPECT_STREQ(text, "110B");
    QUENTALEUTILS_Uuid_t wrongType = a2dp;
    wrongType.type = 0x1A;
    EXPECT_EQ(QUENTALEUTILS_UuidToString(text, sizeof text, &wrongType), -1);

    const QUENTALEUTILS_GattUuid_t cccd = gatt16(0x2902);
    EXPECT_EQ(QUENTALEUTILS_GattUuidToString(text, sizeof text, &cccd), 4);
    EXPECT_STREQ(text, "2902");
    QUENTALEUTILS_GattUuid_t wide{};
    wide.length = 16;
    // Each byte holds its own index, so the printed text shows the reversal directly: it starts
    // with 0F and ends with 00.
    for (int i = 0; i < 16; ++i) {
        wide.value.uuid128[i] = static_cast<uint8_t>(i); // least significant first
    }
    EXPECT_EQ(QUENTALEUTILS_GattUuidToString(text, sizeof text, &wide), 36);
    EXPECT_STREQ(text, "0F0E0D0C-0B0A-0908-0706-050403020100");
    // Four bytes, the size of a 32-bit UUID, is no accepted length, so no text is made.
    wide.length = 4;
    EXPECT_EQ(QUENTALEUTILS_GattUuidToString(text, sizeof text, &wide), -1);
}

TEST(LeUtils, DescriptorsAreTheShort0x29Range)
{
    // The first and last values of the range and one in between; the neighbours 0x28FF and 0x2A00
    // below must fail.
    for (uint16_t value : {0x2900, 0x2902, 0x29FF}) {
        const QUENTALEUTILS_GattUuid_t uuid = gatt16(value);
        EXPECT_EQ(QUENTALEUTILS_IsDescriptor(&uuid), TRUE) << value;
    }
    // 0x0029 has the byte 0x29 in the low position, which catches a test of the wrong half.
    for (uint16_t value : {0x28FF, 0x2A00, 0x0029}) {
        const QUENTALEUTILS_GattUuid_t uuid = gatt16(value);
        EXPECT_EQ(QUENTALEUTILS_IsDescriptor(&uuid), FALSE) << value;
    }
    QUENTALEUTILS_GattUuid_t wide{};
    wide.length = 16;
    // Bytes 12 and 13 are where a short value sits in the least-significant-first form, here
    // 0x2902. It is still no descriptor, as the test accepts the 2-byte length alone.
    wide.value.uuid128[12] = 0x02;
    wide.value.uuid128[13] = 0x29;
    EXPECT_EQ(QUENTALEUTILS_IsDescriptor(&wide), FALSE);
}

} // namespace
} // namespace quenta::test
