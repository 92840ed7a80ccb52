#include "platform/someip/wire/Payload.h"

#include <cstring>

namespace someip::wire {

void PayloadWriter::put(std::uint64_t value, std::size_t size)
{
    for (std::size_t i = size; i-- > 0;) {
        mBytes.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
    }
}

void PayloadWriter::u8(std::uint8_t value) { put(value, 1); }
void PayloadWriter::u16(std::uint16_t value) { put(value, 2); }
void PayloadWriter::i32(std::int32_t value) { put(static_cast<std::uint32_t>(value), 4); }

void PayloadWriter::f32(float value)
{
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

std::uint64_t PayloadReader::take(std::size_t size)
{
    if (!mOk || mBytes.size() - mAt < size) {
        mOk = false;
        return 0;
    }
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < size; ++i) {
        value = value << 8 | static_cast<std::uint8_t>(mBytes[mAt + i]);
    }
    mAt += size;
    return value;
}

std::uint8_t PayloadReader::u8() { return static_cast<std::uint8_t>(take(1)); }
std::uint16_t PayloadReader::u16() { return static_cast<std::uint16_t>(take(2)); }
std::int32_t PayloadReader::i32() { return static_cast<std::int32_t>(static_cast<std::uint32_t>(take(4))); }

float PayloadReader::f32()
{
    const auto bits = static_cast<std::uint32_t>(take(4));
    float value = 0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

double PayloadReader::f64()
{
    const std::uint64_t bits = take(8);
    double value = 0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

} // namespace someip::wire
