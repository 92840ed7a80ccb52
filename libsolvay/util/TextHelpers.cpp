// Text forms of bytes and addresses, exported for the Bluetooth application as well.
#include "libsolvay/util/TextHelpers.h"

#include <cstdio>

extern "C" {

uint32_t bin_get_text_size_space(uint32_t count, bool with_spaces)
{
    return with_spaces ? count * 3 + 1 : count * 2 + 1;
}

uint32_t bin_get_text_size(uint32_t count)
{
    return bin_get_text_size_space(count, true);
}

void bin_to_text_space(char* text, uint32_t text_size, const void* data, uint32_t count, bool with_spaces)
{
    if (text == nullptr || text_size == 0) {
        return;
    }
    static const char kDigits[] = "0123456789abcdef";
    const uint32_t width = with_spaces ? 3 : 2;
    const uint32_t fitting = (text_size - 1) / width;
    const uint32_t bytes = data == nullptr ? 0 : (count < fitting ? count : fitting);
    const auto* in = static_cast<const unsigned char*>(data);
    char* out = text;
    for (uint32_t i = 0; i < bytes; ++i) {
        *out++ = kDigits[in[i] >> 4];
        *out++ = kDigits[in[i] & 0x0F];
        if (with_spaces) {
            *out++ = ' ';
        }
    }
    *out = '\0';
}

void bin_to_text(char* text, uint32_t text_size, const void* data, uint32_t count)
{
    bin_to_text_space(text, text_size, data, count, true);
}

const char* mac_to_text(const unsigned char* address)
{
    static char text[18];
    std::snprintf(text, sizeof(text), "%02x:%02x:%02x:%02x:%02x:%02x", address[5], address[4], address[3], address[2],
                  address[1], address[0]);
    return text;
}

const char* ipaddr_to_text(const unsigned char* address)
{
    static char text[16];
    return ipaddr_copy_text(address, text, sizeof(text));
}

char* ipaddr_copy_text(const unsigned char* address, char* text, uint32_t text_size)
{
    if (text != nullptr && text_size > 0) {
        std::snprintf(text, text_size, "%d.%d.%d.%d", address[0], address[1], address[2], address[3]);
    }
    return text;
}

} // extern "C"
