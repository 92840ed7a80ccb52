// The GSM 7-bit alphabet, big-endian 16-bit text, the registered converter and collation.

#include <quenta/qjutf.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace quenta::test {
namespace {

// The codes go in as a zero-terminated string, so a code of 0x00 would end the input.
std::u16string gsmDecoded(const std::string& codes)
{
    // Each code gives one unit, and the extra one is for the terminator. The 0xEEEE filling keeps
    // unwritten units from passing for a terminator.
    std::vector<uint16_t> out(codes.size() + 1, 0xEEEE);
    EXPECT_TRUE(QJUTF_Convert("GSM", QJUTF_ENCODING_NONE, reinterpret_cast<const uint8_t*>(codes.c_str()), out.data(),
                              static_cast<uint16_t>(out.size())));
    return std::u16string(out.begin(), out.begin() + static_cast<long>(QJUTF_Length(out.data())));
}

// Returns the bytes up to the first zero, so it relies on the encoder having terminated its
// output; `max` includes that terminator.
std::string gsmEncoded(const std::u16string& text, uint16_t max, Boolean* ok)
{
    // One byte more than the encoder is told of, as a guard that shows a write beyond `max`.
    std::vector<uint8_t> out(max + 1u, 0xEE);
    *ok = QJUTF_ConvertGsm(reinterpret_cast<const uint16_t*>(text.c_str()), out.data(), max);
    EXPECT_EQ(out[max], 0xEE) << "nothing written past the maximum";
    return std::string(reinterpret_cast<const char*>(out.data()));
}

TEST(TextForms, GsmDefaultAlphabet)
{
    // Codes of the default alphabet against their characters: the letters, the Greek capitals,
    // the code points the alphabet places elsewhere than ASCII, and the two chosen readings of
    // 0x09 and of the escape code.
    struct Case {
        uint8_t code;
        char16_t character;
    };
    const Case cases[] = {
        {0x01, u'\u00A3'}, {0x02, u'$'},       {0x03, u'\u00A5'}, {0x04, u'\u00E8'}, {0x07, u'\u00EC'},
        {0x09, u'\u00E7'}, {0x0A, u'\n'},      {0x0B, u'\u00D8'}, {0x0F, u'\u00E5'}, {0x10, u'\u0394'},
        {0x11, u'_'},      {0x12, u'\u03A6'},  {0x1A, u'\u039E'}, {0x1B, u'\u00A0'}, {0x1E, u'\u00DF'},
        {0x1F, u'\u00C9'}, {0x24, u'\u00A4'},  {0x40, u'\u00A1'}, {0x41, u'A'},      {0x5B, u'\u00C4'},
        {0x5F, u'\u00A7'}, {0x60, u'\u00BF'},  {0x7A, u'z'},      {0x7E, u'\u00FC'}, {0x7F, u'\u00E0'},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        // Each row is read in both directions where the encoder allows it, so one table holds the
        // two conversions to the same alphabet.
        EXPECT_EQ(gsmDecoded(std::string(1, static_cast<char>(c.code))), std::u16string(1, c.character));
        if (c.character < 0x100) { // the encoding knows no character at or above U+0100
            Boolean ok = FALSE;
            EXPECT_EQ(gsmEncoded(std::u16string(1, c.character), 4, &ok), std::string(1, static_cast<char>(c.code)));
            EXPECT_TRUE(ok);
        }
    }
    // 0x80 loses its top bit and becomes code 0, the '@' that a plain zero byte could not reach
    // here. 0xC1 becomes 0x41, 'A'.
    EXPECT_EQ(gsmDecoded("\x80\xC1"), u"@A") << "only the low 7 bits index the alphabet";
}

TEST(TextForms, GsmEncodingLeavesOutWhatTheAlphabetLacks)
{
    struct Case {
        const char* name;
        std::u16string text;
        uint16_t max;
        std::string expected;
        Boolean ok;
    };
    // Leaving characters out or cutting the text still counts as success; only an invalid first
    // character makes the call fail. The maximum of 4 leaves room for three letters and the
    // terminator. U+0394 is dropped although decoding yields it from 0x10.
    const Case cases[] = {
        {"ASCII letters stay", u"Hello", 10, "Hello", TRUE},
        {"no code below U+0100", u"a`b^c", 10, "abc", TRUE},
        {"nothing at or above U+0100", u"a\u20ACb\u0394", 10, "ab", TRUE},
        {"capital C with cedilla has no code", u"\u00C7x", 10, "x", TRUE},
        {"cut to the maximum", u"abcdef", 4, "abc", TRUE},
        {"an unpaired surrogate ends the text", u"ab\xDC00z", 10, "ab", TRUE},
        {"an invalid first character", u"\xDC00z", 10, "", FALSE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Boolean ok = 2;
        EXPECT_EQ(gsmEncoded(c.text, c.max, &ok), c.expected);
        EXPECT_EQ(ok, c.ok);
    }
    // A null text still leaves an empty string in the output, while a maximum of 0 allows no
    // write, not even of the terminator.
    uint8_t out[4] = {9, 9, 9, 9};
    EXPECT_FALSE(QJUTF_ConvertGsm(nullptr, out, 4));
    EXPECT_EQ(out[0], 0);
    EXPECT_FALSE(QJUTF_ConvertGsm(reinterpret_cast<const uint16_t*>(u"a"), out, 0));
    EXPECT_EQ(out[1], 9);
}

TEST(TextForms, BigEndianUnits)
{
    uint16_t units[4] = {0xEEEE, 0xEEEE, 0xEEEE, 0xEEEE};
    // Looks at the units as they lie in memory, so the expected byte order is the same whatever
    // the host's own order. It captures by reference and therefore shows the state after the
    // latest call.
    auto bytes = [&] { return std::string(reinterpret_cast<const char*>(units), sizeof units); };
    EXPECT_TRUE(QJUTF_ConvertNbo(reinterpret_cast<const uint8_t*>("ab"), units, 4));
    // The expected string needs its length given, because it starts with a zero byte.
    EXPECT_EQ(bytes().substr(0, 6), std::string("\0a\0b\0\0", 6));
    EXPECT_TRUE(QJUTF_ConvertNbo(reinterpret_cast<const uint8_t*>("abcdef"), units, 3));
    EXPECT_EQ(bytes().substr(0, 6), std::string("\0a\0b\0\0", 6)) << "a full output ends in the terminator";
    // A missing input empties the output and fails; a missing output just fails.
    EXPECT_FALSE(QJUTF_ConvertNbo(nullptr, units, 3));
    EXPECT_EQ(units[0], 0);
    EXPECT_FALSE(QJUTF_ConvertNbo(reinterpret_cast<const uint8_t*>("a"), nullptr, 3));

    const uint16_t text[] = {0x20AC, 'A', 0};
    uint8_t goep[8];
    memset(goep, 0xEE, sizeof goep);
    // The maximum here is in bytes, not units: two characters and the terminator take 6 of the 8,
    // and the last two keep their filling.
    QJUTF_StoreBEString16(goep, text, sizeof goep);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(goep), 8), std::string("\x20\xAC\0A\0\0\xEE\xEE", 8));
    memset(goep, 0xEE, sizeof goep);
    // Three bytes hold one whole unit; the odd third byte stays untouched.
    QJUTF_StoreBEString16(goep, text, 3);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(goep), 4), std::string("\x20\xAC\xEE\xEE", 4))
        << "only whole units within the maximum, without terminator";
    // Nothing is written for a maximum of 0, so the first byte is still the one from the call
    // before.
    QJUTF_StoreBEString16(goep, text, 0);
    EXPECT_EQ(goep[0], 0x20);

    // The two bytes behind the terminator are there to show that loading and counting stop at it.
    const uint8_t be[] = {0x20, 0xAC, 0x00, 'A', 0, 0, 0x12, 0x34};
    // Without an output the maximum is ignored and the call only counts, so a caller can size its
    // buffer first. With an output, a maximum of 0 answers 0, as the last check shows.
    EXPECT_EQ(QJUTF_LoadBEString16(nullptr, be, 0), 3) << "counting includes the terminator";
    uint16_t loaded[4] = {9, 9, 9, 9};
    EXPECT_EQ(QJUTF_LoadBEString16(loaded, be, 4), 3);
    EXPECT_EQ(loaded[0], 0x20AC);
    EXPECT_EQ(loaded[1], 'A');
    EXPECT_EQ(loaded[2], 0);
    EXPECT_EQ(loaded[3], 9);
    EXPECT_EQ(QJUTF_LoadBEString16(loaded, be, 1), 1);
    EXPECT_EQ(QJUTF_LoadBEString16(loaded, be, 0), 0);
}

// The converter's signature has no context argument, so the test hands it the wanted answer
// through this variable.
int answerOfConverter = 0;

// Writes its "E" whatever it is going to answer, so that the test can tell whether the library
// kept, replaced or cleared the converter's output.
int fakeConverter(const char* charset, uint8_t, const uint8_t*, uint16_t* out, uint16_t outMax)
{
    if (strcmp(charset, "EBCDIC") == 0 && outMax >= 2) {
        out[0] = 'E';
        out[1] = 0;
    }
    return answerOfConverter;
}

TEST(TextForms, RegisteredConverterTakesUnknownCharsets)
{
    struct Case {
        int answer;
        Boolean ok;
        std::u16string expected;
    };
    // Answers 0 and 7 keep the converter's "E". Answer 5 hands the text back to the library, which
    // converts "xyz" itself over that "E". With 1 and -1 the call fails and the output is emptied.
    const Case cases[] = {{0, TRUE, u"E"}, {7, TRUE, u"E"}, {5, TRUE, u"xyz"}, {1, FALSE, u""}, {-1, FALSE, u""}};
    QJUTF_RegisterConverter(fakeConverter);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        answerOfConverter = c.answer;
        uint16_t out[8] = {};
        EXPECT_EQ(QJUTF_Convert("EBCDIC", QJUTF_ENCODING_NONE, reinterpret_cast<const uint8_t*>("xyz"), out, 8), c.ok);
        EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(out)), c.expected);
    }
    // The table shows 1 to be a failing answer, so success below cannot have come through the
    // converter.
    answerOfConverter = 1;
    uint16_t out[8] = {};
    EXPECT_TRUE(QJUTF_Convert("UTF-8", QJUTF_ENCODING_NONE, reinterpret_cast<const uint8_t*>("xy"), out, 8))
        << "built-in character sets never reach the converter";
    // The registration outlives the test, so it has to be taken back; a null pointer does that.
    QJUTF_RegisterConverter(nullptr);
    EXPECT_TRUE(QJUTF_Convert("EBCDIC", QJUTF_ENCODING_NONE, reinterpret_cast<const uint8_t*>("xy"), out, 8));
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(out)), u"xy") << "without a converter: ASCII";
}

TEST(TextForms, CollationKeys)
{
    struct Case {
        uint32_t codePoint;
        uint32_t key;
    };
    // Upper and lower case share a key. An accent changes only the low half: U+00C4 has the 0x0E33
    // of 'A' with 0x0047, which is also the whole key of the combining mark U+0308. Control
    // characters weigh 0. A character without a weight gets its code point with the top bit set,
    // 0x0237 giving 0x80000237, and so sorts behind the weighted ones.
    const Case cases[] = {
        {'A', 0x0E330020},     {'a', 0x0E330020},     {0x00C0, 0x0E330035}, {0x00C4, 0x0E330047},
        {0x00E4, 0x0E330047},  {0x0000, 0},           {0x001F, 0},          {0x0085, 0},
        {0x0308, 0x00000047},  {0x0419, 0x1B000039},  {0x0439, 0x1B000039}, {0x03A3, 0x17200020},
        {0x0236, 0x10930099},  {0x01BF, 0x13BF0020},  {0x0237, 0x80000237},  {0x0459, 0x80000459}, {0x20AC, 0x800020AC},
        {0x1F600, 0x8001F600}, {0xFFFF, 0x8000FFFF},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(QJUTF_GetWeightChar(c.codePoint), c.key) << std::hex << c.codePoint;
    }
}

TEST(TextForms, CollationCompare)
{
    struct Case {
        std::u16string a;
        std::u16string b;
        int expected;
    };
    // The order follows the keys: 0x0E330020 for "a" is below 0x0E330047 for "ä", and both are
    // below "b". A text that is the start of another comes first. An unpaired surrogate ends its
    // text, so "a" with one behind it compares as plain "a" and precedes "ab".
    const Case cases[] = {
        {u"Hello", u"hELLO", 0},
        {u"a", u"\u00E4", -1},
        {u"\u00E4", u"b", -1},
        {u"\u00C4rger", u"\u00E4rger", 0},
        {u"ab", u"abc", -1},
        {u"abc", u"ab", 1},
        {u"", u"", 0},
        {u"1", u"a", -1},
        {u"z", u"\u00FE", -1},
        {u"\u03A9", u"\u0430", -1},
        {u"z", u"\u20AC", -1},
        {u"\U0001F600", u"\U0001F601", -1},
        {u"a\xDC00", u"ab", -1},
        {u"ab", u"a\xDC00", 1},
    };
    for (const auto& c : cases) {
        const auto* a = reinterpret_cast<const uint16_t*>(c.a.c_str());
        const auto* b = reinterpret_cast<const uint16_t*>(c.b.c_str());
        EXPECT_EQ(QJUTF_Compare(a, b), c.expected) << "case " << &c - cases;
    }
    // A null text sorts before one that is there, on either side.
    const uint16_t some[] = {'a', 0};
    EXPECT_EQ(QJUTF_Compare(nullptr, some), -1);
    EXPECT_EQ(QJUTF_Compare(some, nullptr), 1);
    std::vector<uint16_t> longA(70000, 'a');
    std::vector<uint16_t> longB(70000, 'A');
    longA.back() = 0;
    longB.back() = 0;
    // The letters differ in case all along, which the keys ignore, so this 'b' is the only real
    // difference.
    longB[66000] = 'b';
    EXPECT_EQ(QJUTF_Compare(longA.data(), longB.data()), 0) << "a difference after 65535 units does not count";
}

} // namespace
} // namespace quenta::test
