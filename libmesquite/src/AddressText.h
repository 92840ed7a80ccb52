#pragma once
// Text forms of the 6-byte addresses that peers send.

#include <cstddef>
#include <cstdint>

// Every output is terminated within its field.
namespace qlm::address {

// "%02X:%02X:%02X:%02X:%02X:%02X" from the last byte down to the first (Bluetooth order).
void colonReversed(const uint8_t (&raw)[6], char (&out)[18]);
// Twelve upper-case hex digits from the last byte down to the first.
void compactReversed(const uint8_t (&raw)[6], char (&out)[13]);
// Twelve hex digits, first byte first; upper case unless lower is set.
void compactInOrder(const uint8_t (&raw)[6], char (&out)[13], bool lower = false);
// An address text with every ':' dropped, read up to its terminator or `limit` bytes, at most
// 12 characters kept.
void compactFromText(const char* text, std::size_t limit, char (&out)[13]);

} // namespace qlm::address
