/*
 * Appends each value to mBytes with its highest byte first, whatever the host's byte order.
 */
#include "platform/someip/wire/Payload.h"

#include <cstring>

namespace someip::wire {

void PayloadWriter::put(std::uint64_t value, std::size_t size)
{
    // Counts down from the top byte: 0x0102 with size 2 appends 0x01, then 0x02.
    for (std::size_t i = size; i-- > 0;) {
        mBytes.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
    }
}

void PayloadWriter::u8(std::uint8_t value) { put(value, 1); }
void PayloadWriter::u16(std::uint16_t value) { put(value, 2); }
void PayloadWriter::i32(std::int32_t value) { put(static_cast<std::uint32_t>(value), 4); }

void PayloadWriter::f32(float value)
{
    // Copying the bits keeps the exact pattern, not-a-number included.
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    put(bits, 4);
}

void PayloadWriter::f64(double value)
{
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    put(bits, 8);
}

} // namespace someip::wire
