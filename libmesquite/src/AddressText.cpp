// Text forms of the 6-byte addresses that peers send.
#include "libmesquite/src/AddressText.h"

#include <cstdio>
#include <cstring>

namespace qlm::address {

void colonReversed(const uint8_t (&raw)[6], char (&out)[18])
{
    std::snprintf(out, sizeof(out), "%02X:%02X:%02X:%02X:%02X:%02X", raw[5], raw[4], raw[3], raw[2], raw[1],
                  raw[0]);
}

void compactReversed(const uint8_t (&raw)[6], char (&out)[13])
{
    std::snprintf(out, sizeof(out), "%02X%02X%02X%02X%02X%02X", raw[5], raw[4], raw[3], raw[2], raw[1], raw[0]);
}

void compactInOrder(const uint8_t (&raw)[6], char (&out)[13], bool lower)
{
    std::snprintf(out, sizeof(out), lower ? "%02x%02x%02x%02x%02x%02x" : "%02X%02X%02X%02X%02X%02X", raw[0],
                  raw[1], raw[2], raw[3], raw[4], raw[5]);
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
