// Text to UTF-16 and back, and the bounded string operations.

#include <quenta/qjutf.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quenta::test {
namespace {

// Runs one conversion and returns the text up to the terminator, with `max` counted in UTF-16
// units, terminator included.
std::u16string converted(const char* charset, uint8_t encoding, const char* input, uint16_t max, Boolean* ok)
{
    // The extra unit is a guard behind the space the library is told of.
    std::vector<uint16_t> out(max + 1u, 0xEEEE);
    *ok = QJUTF_Convert(charset, encoding, reinterpret_cast<const uint8_t*>(input), out.data(), max);
    std::u16string text;
    // Bounded by `max` as well, so an output without a terminator cannot lead the loop into the
    // guard.
    for (uint16_t i = 0; i < max && out[i] != 0; ++i) {
        text.push_back(static_cast<char16_t>(out[i]));
    }
    EXPECT_EQ(out[max], 0xEEEE) << "nothing written past the maximum";
    return text;
}

TEST(Utf, ConvertToUtf16)
{
    struct Case {
        const char* name;
        const char* charset;
        uint8_t encoding;
        const char* input;
        uint16_t max;
        std::u16string expected;
        Boolean ok;
    };
    // The encoding is undone first and the charset read from the result: "=3D"-style text "=C3=A4"
    // becomes the bytes C3 A4 and then U+00E4. A surrogate pair needs a maximum of 3, two units
    // and the terminator. Cut text and dropped stray bytes still succeed, while a malformed
    // encoding fails but keeps what was converted before it. In the big-endian row the literal's
    // own final zero completes the 16-bit terminator.
    const Case cases[] = {
        {"ASCII", "ASCII", QJUTF_ENCODING_NONE, "abc", 10, u"abc", TRUE},
        {"cut to the maximum", "", QJUTF_ENCODING_NONE, "abcdef", 4, u"abc", TRUE},
        {"UTF-8 two and three bytes", "UTF-8", QJUTF_ENCODING_NONE, "\xC3\xA4\xE2\x82\xAC", 10, u"\u00E4\u20AC", TRUE},
        {"UTF-8 surrogate pair", "UTF-8", QJUTF_ENCODING_NONE, "\xF0\x9F\x98\x80", 3, u"\U0001F600", TRUE},
        {"a pair that does not fit is left out whole", "UTF-8", QJUTF_ENCODING_NONE, "\xF0\x9F\x98\x80", 2, u"",
         TRUE},
        {"a stray continuation byte is dropped", "UTF-8", QJUTF_ENCODING_NONE, "a\x80z", 10, u"az", TRUE},
        {"UTF-7 plus minus", "UTF-7", QJUTF_ENCODING_NONE, "A+-B", 10, u"A+B", TRUE},
        {"UTF-7 base64 section", "UTF-7", QJUTF_ENCODING_NONE, "Hi +AOQ-!", 10, u"Hi \u00E4!", TRUE},
        {"quoted-printable", "", QJUTF_ENCODING_QP, "a=3Db", 10, u"a=b", TRUE},
        {"quoted-printable soft break", "", QJUTF_ENCODING_QP, "a=\r\nb", 10, u"ab", TRUE},
        {"malformed quoted-printable", "", QJUTF_ENCODING_QP, "a=ZZ", 10, u"a", FALSE},
        {"UTF-8 in quoted-printable", "UTF-8", QJUTF_ENCODING_QP, "=C3=A4", 10, u"\u00E4", TRUE},
        {"hexadecimal units", "UCS2", QJUTF_ENCODING_HEX, "00E420AC", 10, u"\u00E4\u20AC", TRUE},
        {"a pair that is not hexadecimal", "UCS2", QJUTF_ENCODING_HEX, "00E4zz", 10, u"\u00E4", FALSE},
        {"big-endian units", "UTF-16", QJUTF_ENCODING_BE16, "\x20\xAC\x00\x41\x00", 10, u"\u20ACA", TRUE},
        {"base64 units", "UCS2", QJUTF_ENCODING_BASE64, "AOQgrA", 10, u"\u00E4\u20AC", TRUE},
        {"UCS2 starting with two zero bytes", "UCS2", QJUTF_ENCODING_NONE, "\0\0", 10, u"", TRUE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Boolean ok = 2;
        EXPECT_EQ(converted(c.charset, c.encoding, c.input, c.max, &ok), c.expected);
        EXPECT_EQ(ok, c.ok);
    }
    // A null input leaves an empty string behind; a maximum of 0 fails even with good input.
    uint16_t out[2] = {0xEEEE, 0xEEEE};
    EXPECT_FALSE(QJUTF_Convert("UTF-8", 0, nullptr, out, 2));
    EXPECT_EQ(out[0], 0);
    EXPECT_FALSE(QJUTF_Convert("UTF-8", 0, reinterpret_cast<const uint8_t*>("a"), out, 0));
}

TEST(Utf, Utf16ToUtf8AndQuotedPrintable)
{
    const uint16_t text[] = {'a', 0x00E4, 0xD83D, 0xDE00, 0};
    uint8_t out[16];
    EXPECT_TRUE(QJUTF_Convert8(text, out, sizeof out));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out)), "a\xC3\xA4\xF0\x9F\x98\x80");
    // Four bytes hold 'a', the two bytes of U+00E4 and the terminator. The next character needs
    // four bytes more, so it is left out and the call still succeeds.
    EXPECT_TRUE(QJUTF_Convert8(text, out, 4));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out)), "a\xC3\xA4") << "a character is written only whole";
    // With an invalid first character there is nothing to convert, which is a failure and not an
    // empty success.
    const uint16_t lone[] = {0xDC00, 0};
    EXPECT_FALSE(QJUTF_Convert8(lone, out, sizeof out));
    EXPECT_EQ(out[0], 0);
    // The space is escaped as well as the equals sign, each as '=' and two hexadecimal digits.
    const uint16_t space[] = {' ', '=', 'x', 0};
    EXPECT_TRUE(QJUTF_Convert8QP(space, out, sizeof out));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out)), "=20=3Dx");
    uint32_t cp = 0;
    uint8_t units = 9;
    // The pair gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The unit count tells a caller how
    // far to move on.
    EXPECT_TRUE(QJUTF_GetNextChar(text + 2, &cp, &units));
    EXPECT_EQ(cp, 0x1F600u);
    EXPECT_EQ(units, 2);
    const uint16_t unpaired[] = {0xD83D, 'a', 0};
    // A high surrogate without its low half fails with a count of 0, so a caller adding the count
    // would stay where it is.
    EXPECT_FALSE(QJUTF_GetNextChar(unpaired, &cp, &units));
    EXPECT_EQ(units, 0);
}

TEST(Utf, BoundedCopiesLengthsAndCompare)
{
    const uint16_t five[] = {'a', 'b', 'c', 'd', 'e', 0};
    uint16_t out[6] = {9, 9, 9, 9, 9, 9};
    // The maximum includes the terminator: 3 allows two letters, and the unit behind them is
    // untouched.
    QJUTF_Copy(out, five, 3);
    EXPECT_EQ(out[0], 'a');
    EXPECT_EQ(out[1], 'b');
    EXPECT_EQ(out[2], 0);
    EXPECT_EQ(out[3], 9);
    // The maximum is for the whole output and not for the part added: 2 units present, 2 appended
    // and the terminator make 5.
    QJUTF_Append(out, five, 5);
    EXPECT_EQ(QJUTF_Length(out), 4);
    EXPECT_EQ(QJUTF_Length(nullptr), 0);
    uint8_t text8[8] = "xy";
    // Again the total counts: "xy", three digits and the terminator fill the 6 bytes.
    QJUTF_Append8(text8, reinterpret_cast<const uint8_t*>("12345"), 6);
    EXPECT_STREQ(reinterpret_cast<char*>(text8), "xy123");
    // A null source empties the output.
    QJUTF_Copy8(text8, nullptr, 8);
    EXPECT_EQ(QJUTF_Length8(text8), 0);
    // The first differing byte decides before the length does, so "b" is greater than the longer
    // "abc".
    EXPECT_EQ(QJUTF_Compare8(reinterpret_cast<const uint8_t*>("ab"), reinterpret_cast<const uint8_t*>("abc")), -1);
    EXPECT_EQ(QJUTF_Compare8(reinterpret_cast<const uint8_t*>("b"), reinterpret_cast<const uint8_t*>("abc")), 1);
    EXPECT_EQ(QJUTF_Compare8(nullptr, reinterpret_cast<const uint8_t*>("a")), -1);
    EXPECT_EQ(QJUTF_Compare8(reinterpret_cast<const uint8_t*>("a"), nullptr), 1);
    struct Cut {
        const char* bytes;
        uint16_t len;
        uint16_t expected;
    };
    // The length shrinks to the end of the last whole UTF-8 character. E2 announces three bytes,
    // so with only two there the cut falls back to 1. Two continuation bytes without a lead leave
    // 0, and complete text keeps its length.
    for (const Cut& c : {Cut{"\x41\xE2\x82", 3, 1}, Cut{"\x41\xE2\x82\xAC", 4, 4}, Cut{"abc", 3, 3},
                         Cut{"\x82\x82", 2, 0}, Cut{"\xC3\xA4", 2, 2}}) {
        EXPECT_EQ(QJUTF_GetRealLength8(reinterpret_cast<const uint8_t*>(c.bytes), c.len), c.expected) << c.bytes;
    }
}

} // namespace
} // namespace quenta::test
