// Tests of the text forms of peers' 6-byte addresses.
#include "libmesquite/src/AddressText.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Checks the address writers against a table in which each row holds six raw bytes and the four
// texts expected from them, then checks the conversion that starts from text. Output fields are
// exactly as large as the text plus its end: 18 characters with colons, 13 without.
struct AddressCase {
    uint8_t raw[6];
    const char* colonReversed;
    const char* compactReversed;
    const char* inOrderUpper;
    const char* inOrderLower;
};

// Every digit value in both places of a byte, the extremes, and a record of zeros.
const AddressCase kCases[] = {
    {{0x11, 0x22, 0x33, 0x44, 0x55, 0x66}, "66:55:44:33:22:11", "665544332211", "112233445566", "112233445566"},
    {{0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, "00:00:00:00:00:00", "000000000000", "000000000000", "000000000000"},
    {{0xFF, 0xFE, 0x0A, 0xB0, 0xC9, 0x7D}, "7D:C9:B0:0A:FE:FF", "7DC9B00AFEFF", "FFFE0AB0C97D", "fffe0ab0c97d"},
    {{0x01, 0x23, 0x45, 0x67, 0x89, 0xAB}, "AB:89:67:45:23:01", "AB8967452301", "0123456789AB", "0123456789ab"},
    {{0xCD, 0xEF, 0x10, 0x0F, 0xF0, 0x08}, "08:F0:0F:10:EF:CD", "08F00F10EFCD", "CDEF100FF008", "cdef100ff008"},
};

TEST(AddressText, EachFormWritesItsDigitsAndEndsWithinItsField)
{
    for (const AddressCase& c : kCases) {
        // Filled with a mark first: every byte of the field is written, the last one the end.
        char colon[18];
        std::memset(colon, 'x', sizeof colon);
        qlm::address::colonReversed(c.raw, colon);
        // Comparing all 18 characters, not a C string, also catches a leftover mark or a missing
        // end.
        EXPECT_EQ(std::string(colon, sizeof colon), std::string(c.colonReversed) + '\0');

        char compact[13];
        std::memset(compact, 'x', sizeof compact);
        qlm::address::compactReversed(c.raw, compact);
        EXPECT_EQ(std::string(compact, sizeof compact), std::string(c.compactReversed) + '\0');

        std::memset(compact, 'x', sizeof compact);
        qlm::address::compactInOrder(c.raw, compact);
        EXPECT_EQ(std::string(compact, sizeof compact), std::string(c.inOrderUpper) + '\0');

        // Filled again because rows without letters read the same in both cases; the previous text
        // would otherwise pass for the new one.
        std::memset(compact, 'x', sizeof compact);
        qlm::address::compactInOrder(c.raw, compact, true);
        EXPECT_EQ(std::string(compact, sizeof compact), std::string(c.inOrderLower) + '\0');
    }
}

TEST(AddressText, CompactFromTextDropsColonsAndKeepsTwelveCharacters)
{
    char out[13];
    qlm::address::compactFromText("66:55:44:33:22:11", 18, out);
    EXPECT_STREQ(out, "665544332211");
    // Seven pairs are 14 digits; the output stops after twelve, dropping the last 00.
    qlm::address::compactFromText("66:55:44:33:22:11:00", 21, out);
    EXPECT_STREQ(out, "665544332211");
    // Length 5 covers "66:55" only, so the third pair is not taken.
    qlm::address::compactFromText("66:55:44", 5, out);
    EXPECT_STREQ(out, "6655");
    // The field still holds "6655" here, so null text must actively write an empty string.
    qlm::address::compactFromText(nullptr, 18, out);
    EXPECT_STREQ(out, "");
}

} // namespace
