// Text conversions to and from UTF-16, and bounded string operations.

#include <quenta/qjutf.h>
#include <quenta/qjutils.h>

#include "quenta/utils/qjgsm.h"
#include "quenta/utils/qjhexdigit.h"

#include <atomic>

#include <cstring>

namespace quenta::utf {
namespace {

constexpr uint16_t kMaxLength = 65534;

int base64Value(uint8_t c)
{
    if (c >= 'A' && c <= 'Z') {
        return c - 'A';
    }
    if (c >= 'a' && c <= 'z') {
        return c - 'a' + 26;
    }
    if (c >= '0' && c <= '9') {
        return c - '0' + 52;
    }
    return c == '+' ? 62 : (c == '/' ? 63 : -1);
}

bool isHigh(uint32_t unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool isLow(uint32_t unit)
{
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// Turns the input bytes into units by the transfer encoding.
class Units {
public:
    Units(const uint8_t* input, uint8_t encoding) : in_(input), encoding_(encoding) {}

    enum Result { kUnit, kEnd, kError };

    Result next(uint16_t& unit)
    {
        switch (encoding_) {
        case QJUTF_ENCODING_QP:
            for (;;) {
                if (*in_ == 0) {
                    return kEnd;
                }
                if (*in_ != '=') {
                    unit = *in_++;
                    return kUnit;
                }
                if (in_[1] == '\r' && in_[2] == '\n') {
                    in_ += 3; // soft line break
                    continue;
                }
                const int high = hexDigitValue(in_[1]);
                const int low = high < 0 ? -1 : hexDigitValue(in_[2]);
                if (low < 0) {
                    return kError;
                }
                unit = static_cast<uint16_t>(high << 4 | low);
                in_ += 3;
                return kUnit;
            }
        case QJUTF_ENCODING_BASE64:
            while (bits_ < 16) {
                if (*in_ == 0) {
                    return kEnd;
                }
                const int v = base64Value(*in_++);
                if (v < 0) {
                    return kError;
                }
                buffer_ = buffer_ << 6 | static_cast<uint32_t>(v);
                bits_ += 6;
            }
            bits_ -= 16;
            unit = static_cast<uint16_t>(buffer_ >> bits_);
            return kUnit;
        case QJUTF_ENCODING_HEX: {
            if (*in_ == 0) {
                return kEnd;
            }
            uint32_t value = 0;
            for (int i = 0; i < 4; ++i) {
                const int v = hexDigitValue(in_[i]);
                if (v < 0) {
                    return kError;
                }
                value = value << 4 | static_cast<uint32_t>(v);
            }
            in_ += 4;
            unit = static_cast<uint16_t>(value);
            return kUnit;
        }
        case QJUTF_ENCODING_BE16:
            if (in_[0] == 0 && in_[1] == 0) {
                return kEnd;
            }
            unit = QJUTILS_LoadBE16(in_);
            in_ += 2;
            return kUnit;
        default:
            if (*in_ == 0) {
                return kEnd;
            }
            unit = *in_++;
            return kUnit;
        }
    }

    // The next raw byte, for character sets that end only at two zero bytes.
    bool twoZerosAhead() const { return in_[0] == 0 && in_[1] == 0; }

private:
    const uint8_t* in_;
    uint8_t encoding_;
    uint32_t buffer_ = 0;
    int bits_ = 0;
};

// Collects output units; full once `max` units are written.
class Output {
public:
    Output(uint16_t* out, uint16_t max) : out_(out), max_(max) {}

    bool full() const { return written_ >= max_; }
    uint16_t room() const { return static_cast<uint16_t>(max_ - written_); }
    void put(uint32_t unit)
    {
        if (!full()) {
            out_[written_++] = static_cast<uint16_t>(unit);
        }
    }
    void putCodePoint(uint32_t cp)
    {
        if (cp < 0x10000) {
            put(cp);
        } else if (room() == 1) {
            put(0);
        } else {
            put(0xD800 + ((cp - 0x10000) >> 10));
            put(0xDC00 + ((cp - 0x10000) & 0x3FF));
        }
    }
    // Terminates; a full output gives up its last unit, or the whole pair it ends.
    void terminate()
    {
        if (written_ < max_) {
            out_[written_] = 0;
            return;
        }
        if (max_ >= 2 && isLow(out_[max_ - 1]) && isHigh(out_[max_ - 2])) {
            out_[max_ - 2] = 0;
        } else {
            out_[max_ - 1] = 0;
        }
    }

private:
    uint16_t* out_;
    uint16_t max_;
    uint16_t written_ = 0;
};

enum class Charset { kPlain, kUtf8, kUtf7, kUcs2, kGsm, kUnknown };

// The one converter an application may register for the character sets not built in.
std::atomic<QJUTF_ConvertCb_t> registeredConverter{nullptr};

Charset charsetOf(const char* name)
{
    if (name == nullptr || name[0] == '\0' || strcmp(name, "ASCII") == 0 || strcmp(name, "ISO-8859-1") == 0) {
        return Charset::kPlain;
    }
    if (strcmp(name, QJUTF_CHARSET_UTF8) == 0) {
        return Charset::kUtf8;
    }
    if (strcmp(name, "UTF-7") == 0) {
        return Charset::kUtf7;
    }
    if (strcmp(name, "UCS2") == 0 || strcmp(name, "UTF-16") == 0) {
        return Charset::kUcs2;
    }
    if (strcmp(name, "GSM") == 0) {
        return Charset::kGsm;
    }
    return Charset::kUnknown;
}

Boolean convertUtf8(Units& units, Output& out)
{
    uint32_t cp = 0;
    int pending = 0;
    uint16_t unit = 0;
    Units::Result r;
    while (!out.full() && (r = units.next(unit)) == Units::kUnit) {
        const uint8_t b = static_cast<uint8_t>(unit);
        if (pending > 0 && (b & 0xC0) == 0x80) {
            cp = cp << 6 | (b & 0x3F);
            if (--pending == 0) {
                out.putCodePoint(cp);
            }
            continue;
        }
        pending = 0;
        if (b < 0x80) {
            out.put(b);
        } else if ((b & 0xE0) == 0xC0) {
            cp = b & 0x1F;
            pending = 1;
        } else if ((b & 0xF0) == 0xE0) {
            cp = b & 0x0F;
            pending = 2;
        } else if ((b & 0xF8) == 0xF0) {
            cp = b & 0x07;
            pending = 3;
        } // a stray continuation byte is dropped
    }
    return out.full() || r == Units::kEnd ? TRUE : FALSE;
}

Boolean convertUtf7(Units& units, Output& out)
{
    bool inBase64 = false;
    bool justOpened = false;
    uint32_t buffer = 0;
    int bits = 0;
    uint16_t unit = 0;
    Units::Result r;
    while (!out.full() && (r = units.next(unit)) == Units::kUnit) {
        if (inBase64) {
            const int v = unit < 0x80 ? base64Value(static_cast<uint8_t>(unit)) : -1;
            if (v >= 0) {
                buffer = buffer << 6 | static_cast<uint32_t>(v);
                bits += 6;
                if (bits >= 16) {
                    bits -= 16;
                    out.put((buffer >> bits) & 0xFFFF);
                }
                justOpened = false;
                continue;
            }
            inBase64 = false;
            if (unit == '-') {
                if (justOpened) {
                    out.put('+');
                }
                continue;
            }
        }
        if (unit == '+') {
            inBase64 = true;
            justOpened = true;
            buffer = 0;
            bits = 0;
            continue;
        }
        out.put(unit);
    }
    return out.full() || r == Units::kEnd ? TRUE : FALSE;
}

Boolean convertGsm(Units& units, Output& out)
{
    uint16_t unit = 0;
    Units::Result r = Units::kEnd;
    while (!out.full() && (r = units.next(unit)) == Units::kUnit) {
        out.put(gsm::kAlphabet[unit & 0x7F]);
    }
    return out.full() || r == Units::kEnd ? TRUE : FALSE;
}

Boolean convertPlain(Units& units, Output& out, bool ucs2)
{
    uint16_t unit = 0;
    Units::Result r;
    while (!out.full()) {
        if (ucs2 && units.twoZerosAhead()) {
            return TRUE;
        }
        r = units.next(unit);
        if (r != Units::kUnit) {
            return r == Units::kEnd ? TRUE : FALSE;
        }
        out.put(unit);
    }
    return TRUE;
}

size_t utf8Length(uint32_t cp)
{
    return cp < 0x80 ? 1 : (cp < 0x800 ? 2 : (cp < 0x10000 ? 3 : 4));
}

size_t encodeUtf8(uint32_t cp, uint8_t* out)
{
    const size_t n = utf8Length(cp);
    static const uint8_t kLead[] = {0, 0, 0xC0, 0xE0, 0xF0};
    for (size_t i = n; i-- > 1;) {
        out[i] = static_cast<uint8_t>(0x80 | (cp & 0x3F));
        cp >>= 6;
    }
    out[0] = static_cast<uint8_t>(n == 1 ? cp : (kLead[n] | cp));
    return n;
}

// Whether a conversion of the 16-bit text into `out` may start: an output must be given, and the
// text must start with a valid character; when it does not, the output becomes an empty string.
bool mayConvert(const uint16_t* utf16, uint8_t* out, uint16_t outMax)
{
    if (out == nullptr || outMax == 0) {
        return false;
    }
    if (utf16 == nullptr || !QJUTF_GetNextChar(utf16, nullptr, nullptr)) {
        out[0] = 0;
        return false;
    }
    return true;
}

template <typename Char>
uint16_t lengthOf(const Char* text)
{
    if (text == nullptr) {
        return 0;
    }
    uint32_t n = 0;
    while (n < kMaxLength && text[n] != 0) {
        ++n;
    }
    return n >= kMaxLength ? 0 : static_cast<uint16_t>(n);
}

template <typename Char>
void copyBounded(Char* dst, const Char* src, uint16_t max)
{
    if (dst == nullptr || max == 0) {
        return;
    }
    if (src == nullptr) {
        dst[0] = 0;
        return;
    }
    for (uint16_t i = 0; i < max; ++i) {
        dst[i] = src[i];
        if (src[i] == 0) {
            return;
        }
    }
    dst[max - 1] = 0;
}

template <typename Char>
void appendBounded(Char* dst, const Char* src, uint16_t max)
{
    if (dst == nullptr) {
        return;
    }
    uint16_t end = 0;
    while (end < max && dst[end] != 0) {
        ++end;
    }
    if (end >= max || max - end < 2) {
        return;
    }
    copyBounded(dst + end, src, static_cast<uint16_t>(max - end));
}

} // namespace
} // namespace quenta::utf

using namespace quenta;

extern "C" {

Boolean QJUTF_Convert(const char* charset, uint8_t encoding, const uint8_t* input, uint16_t* out, uint16_t outMax)
{
    if (out == nullptr || outMax == 0) {
        return FALSE;
    }
    if (input == nullptr) {
        out[0] = 0;
        return FALSE;
    }
    utf::Units units(input, encoding);
    utf::Output output(out, outMax);
    Boolean result = TRUE;
    switch (utf::charsetOf(charset)) {
    case utf::Charset::kUtf8:
        result = utf::convertUtf8(units, output);
        break;
    case utf::Charset::kUtf7:
        result = utf::convertUtf7(units, output);
        break;
    case utf::Charset::kUcs2:
        if (encoding == QJUTF_ENCODING_NONE && input[0] == 0 && input[1] == 0) {
            out[0] = 0;
            return TRUE;
        }
        result = utf::convertPlain(units, output, encoding == QJUTF_ENCODING_NONE);
        break;
    case utf::Charset::kGsm:
        result = utf::convertGsm(units, output);
        break;
    case utf::Charset::kUnknown:
        if (const QJUTF_ConvertCb_t converter = utf::registeredConverter.load()) {
            const int answer = converter(charset, encoding, input, out, outMax);
            if (answer == 0 || answer == 7) {
                return TRUE;
            }
            if (answer != 5) {
                out[0] = 0;
                return FALSE;
            }
        }
        // Without a converter, or when it asks for it, the text is taken as ASCII.
        result = utf::convertPlain(units, output, false);
        break;
    case utf::Charset::kPlain:
        result = utf::convertPlain(units, output, false);
        break;
    }
    output.terminate();
    return result;
}

void QJUTF_RegisterConverter(QJUTF_ConvertCb_t cb)
{
    utf::registeredConverter.store(cb);
}

Boolean QJUTF_ConvertNbo(const uint8_t* text8, uint16_t* out, uint16_t outMax)
{
    if (out == nullptr || outMax == 0) {
        return FALSE;
    }
    if (text8 == nullptr) {
        out[0] = 0;
        return FALSE;
    }
    uint16_t n = 0;
    while (n < outMax && text8[n] != 0) {
        // Big-endian whatever the machine: the byte goes into the unit's second byte.
        auto* bytes = reinterpret_cast<uint8_t*>(out + n);
        bytes[0] = 0;
        bytes[1] = text8[n];
        ++n;
    }
    out[n < outMax ? n : outMax - 1] = 0;
    return TRUE;
}

Boolean QJUTF_ConvertGsm(const uint16_t* utf16, uint8_t* out, uint16_t outMax)
{
    if (!utf::mayConvert(utf16, out, outMax)) {
        return FALSE;
    }
    uint32_t cp = 0;
    uint8_t count = 0;
    uint16_t written = 0;
    while (written + 1 < outMax && *utf16 != 0 && QJUTF_GetNextChar(utf16, &cp, &count)) {
        if (cp < 256 && gsm::kReverse.code[cp] != gsm::kNoCode) {
            out[written++] = gsm::kReverse.code[cp];
        }
        utf16 += count;
    }
    out[written] = 0;
    return TRUE;
}

void QJUTF_StoreBEString16(uint8_t* out, const uint16_t* text16, uint16_t maxBytes)
{
    if (out == nullptr || text16 == nullptr) {
        return;
    }
    for (uint32_t i = 0; 2 * i + 1 < maxBytes; ++i) {
        const uint16_t unit = text16[i];
        QJUTILS_StoreBE16(out + 2 * i, unit);
        if (unit == 0) {
            return;
        }
    }
}

uint16_t QJUTF_LoadBEString16(uint16_t* out16, const uint8_t* goep, uint16_t maxUnits)
{
    if (goep == nullptr) {
        return 0;
    }
    uint16_t n = 0;
    for (;;) {
        if (out16 != nullptr && n >= maxUnits) {
            return n;
        }
        const uint16_t unit = QJUTILS_LoadBE16(goep + 2 * n);
        if (out16 != nullptr) {
            out16[n] = unit;
        }
        ++n;
        if (unit == 0 || n == 0xFFFF) {
            return n;
        }
    }
}

Boolean QJUTF_GetNextChar(const uint16_t* text16, uint32_t* pCodePoint, uint8_t* pUnitCount)
{
    uint32_t cp = 0;
    uint8_t count = 0;
    Boolean ok = FALSE;
    if (text16 != nullptr) {
        if (!utf::isHigh(text16[0]) && !utf::isLow(text16[0])) {
            cp = text16[0];
            count = 1;
            ok = TRUE;
        } else if (utf::isHigh(text16[0]) && utf::isLow(text16[1])) {
            cp = 0x10000 + ((static_cast<uint32_t>(text16[0]) - 0xD800) << 10) + (text16[1] - 0xDC00u);
            count = 2;
            ok = TRUE;
        }
    }
    if (pCodePoint != nullptr) {
        *pCodePoint = cp;
    }
    if (pUnitCount != nullptr) {
        *pUnitCount = count;
    }
    return ok;
}

Boolean QJUTF_Convert8(const uint16_t* utf16, uint8_t* utf8Out, uint16_t outMax)
{
    if (!utf::mayConvert(utf16, utf8Out, outMax)) {
        return FALSE;
    }
    uint32_t cp = 0;
    uint8_t count = 0;
    size_t written = 0;
    while (*utf16 != 0 && QJUTF_GetNextChar(utf16, &cp, &count)) {
        const size_t n = utf::utf8Length(cp);
        if (written + n + 1 > outMax) {
            break; // the character and the terminator must fit
        }
        written += utf::encodeUtf8(cp, utf8Out + written);
        utf16 += count;
    }
    utf8Out[written] = 0;
    return TRUE;
}

Boolean QJUTF_Convert8QP(const uint16_t* utf16, uint8_t* out, uint16_t outMax)
{
    if (out == nullptr || outMax == 0) {
        return FALSE;
    }
    out[0] = 0;
    if (utf16 == nullptr) {
        return FALSE;
    }
    size_t written = 0;
    uint32_t cp = 0;
    uint8_t count = 0;
    while (*utf16 != 0 && QJUTF_GetNextChar(utf16, &cp, &count)) {
        uint8_t bytes[4];
        const size_t n = utf::encodeUtf8(cp, bytes);
        // Room for the worst case of the character (every byte escaped) and the terminator.
        if (written + (n == 1 ? 2 : 3 * n) > outMax) {
            break;
        }
        for (size_t i = 0; i < n; ++i) {
            if (bytes[i] >= 0x21 && bytes[i] <= 0x7E && bytes[i] != '=') {
                out[written++] = bytes[i];
            } else {
                static const char kHex[] = "0123456789ABCDEF";
                out[written++] = '=';
                out[written++] = static_cast<uint8_t>(kHex[bytes[i] >> 4]);
                out[written++] = static_cast<uint8_t>(kHex[bytes[i] & 0xF]);
            }
        }
        utf16 += count;
    }
    out[written] = 0;
    return TRUE;
}

void QJUTF_Clear(uint16_t* text16)
{
    if (text16 != nullptr) {
        text16[0] = 0;
    }
}

uint16_t QJUTF_Length(const uint16_t* text16)
{
    return utf::lengthOf(text16);
}

uint16_t QJUTF_Length8(const uint8_t* text8)
{
    return utf::lengthOf(text8);
}

void QJUTF_Copy(uint16_t* dst16, const uint16_t* src16, uint16_t max)
{
    utf::copyBounded(dst16, src16, max);
}

void QJUTF_Copy8(uint8_t* dst8, const uint8_t* src8, uint16_t max)
{
    utf::copyBounded(dst8, src8, max);
}

void QJUTF_Append(uint16_t* dst16, const uint16_t* src16, uint16_t max)
{
    utf::appendBounded(dst16, src16, max);
}

void QJUTF_Append8(uint8_t* dst8, const uint8_t* src8, uint16_t max)
{
    utf::appendBounded(dst8, src8, max);
}

int QJUTF_Compare8(const uint8_t* a, const uint8_t* b)
{
    if (a == nullptr) {
        return -1;
    }
    if (b == nullptr) {
        return 1;
    }
    for (uint32_t i = 0; i < 65535; ++i) {
        if (a[i] != b[i]) {
            return a[i] < b[i] ? -1 : 1;
        }
        if (a[i] == 0) {
            return 0;
        }
    }
    return 0;
}

uint16_t QJUTF_GetRealLength8(const uint8_t* utf8, uint16_t len)
{
    if (utf8 == nullptr || len == 0 || utf8[len - 1] < 0x80) {
        return len;
    }
    for (uint16_t back = 1; back <= 5 && back <= len; ++back) {
        const uint16_t index = static_cast<uint16_t>(len - back);
        const uint8_t b = utf8[index];
        if (b < 0x80) {
            return len;
        }
        const int needed = (b & 0xF8) == 0xF0 ? 4 : ((b & 0xF0) == 0xE0 ? 3 : ((b & 0xE0) == 0xC0 ? 2 : 0));
        if (needed != 0) {
            return needed == back ? len : index;
        }
        if (index == 0) {
            return 0;
        }
    }
    return len;
}

} // extern "C"
