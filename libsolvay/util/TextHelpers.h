#pragma once
// Text forms of bytes and addresses, exported for the Bluetooth application as well.

#include <cstdint>

extern "C" {
uint32_t bin_get_text_size_space(uint32_t count, bool with_spaces);
uint32_t bin_get_text_size(uint32_t count);
// Two lower-case hexadecimal digits per byte (each followed by a blank when `with_spaces`),
// as many whole bytes as fit before the terminating zero byte.
void bin_to_text_space(char* text, uint32_t text_size, const void* data, uint32_t count, bool with_spaces);
void bin_to_text(char* text, uint32_t text_size, const void* data, uint32_t count);
// The address stored least-significant byte first, printed most-significant first, in a
// buffer shared by all callers and overwritten by each call.
const char* mac_to_text(const unsigned char* address);
const char* ipaddr_to_text(const unsigned char* address);
char* ipaddr_copy_text(const unsigned char* address, char* text, uint32_t text_size);
}
