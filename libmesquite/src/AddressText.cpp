// Text forms of the 6-byte addresses that peers send.
#include "libmesquite/src/AddressText.h"

#include <cstring>

namespace qlm::address {

namespace {

// The hub formats an address per record of every list it reads (23 messages for a full
// paired-device list); a digit table does it without the printf machinery.
constexpr char kUpperDigits[] = "0123456789ABCDEF";
constexpr char kLowerDigits[] = "0123456789abcdef";

char* putByte(char* out, uint8_t byte, const char* digits)
{
    out[0] = digits[byte >> 4];
    out[1] = digits[byte & 0x0F];
    return out + 2;
}

} // namespace

void colonReversed(const uint8_t (&raw)[6], char (&out)[18])
{
    char* at = out;
    for (int i = 5; i >= 0; --i) {
        at = putByte(at, raw[i], kUpperDigits);
        *at++ = i > 0 ? ':' : '\0';
    }
}

void compactReversed(const uint8_t (&raw)[6], char (&out)[13])
{
    char* at = out;
    for (int i = 5; i >= 0; --i) {
        at = putByte(at, raw[i], kUpperDigits);
    }
    *at = '\0';
}

void compactInOrder(const uint8_t (&raw)[6], char (&out)[13], bool lower)
{
    const char* digits = lower ? kLowerDigits : kUpperDigits;
    char* at = out;
    for (const uint8_t byte : raw) {
        at = putByte(at, byte, digits);
    }
    *at = '\0';
}

void compactFromText(const char* text, std::size_t limit, char (&out)[13])
{
    std::memset(out, 0, sizeof(out));
    std::size_t n = 0;
    for (std::size_t i = 0; text != nullptr && i < limit && text[i] != '\0' && n < sizeof(out) - 1; ++i) {
        if (text[i] != ':') {
            out[n++] = text[i];
        }
    }
}

} // namespace qlm::address
