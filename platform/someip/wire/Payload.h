#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

// Payload values as SOME/IP serialises them by default: big-endian integers and IEEE 754
// floating-point numbers in network order.
namespace someip::wire {

class PayloadWriter {
public:
    void u8(std::uint8_t value);
    void u16(std::uint16_t value);
    void i32(std::int32_t value);
    void f32(float value);
    void f64(double value);
    const std::string& bytes() const { return mBytes; }

private:
    void put(std::uint64_t value, std::size_t size);
    std::string mBytes;
};

// Reads values in order; a read past the end answers 0 and marks the reader failed, so that a
// caller checks once after all reads. It reads the bytes where they lie: they must outlast it.
class PayloadReader {
public:
    explicit PayloadReader(std::string_view bytes) : mBytes(bytes) {}
    std::uint8_t u8() { return static_cast<std::uint8_t>(take<1>()); }
    std::uint16_t u16() { return static_cast<std::uint16_t>(take<2>()); }
    std::int32_t i32() { return static_cast<std::int32_t>(static_cast<std::uint32_t>(take<4>())); }
    float f32()
    {
        const auto bits = static_cast<std::uint32_t>(take<4>());
        float value = 0;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    double f64()
    {
        const std::uint64_t bits = take<8>();
        double value = 0;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    bool ok() const { return mOk; }
    bool atEnd() const { return mAt == mBytes.size(); }

private:
    // In the header: an event's decoding reads each of its fields through here, and a call per
    // field would cost more than the read. The bytes are copied out whole first, so that the
    // compiler turns the loop into one load and a byte swap.
    template <std::size_t Size>
    std::uint64_t take()
    {
        if (!mOk || mBytes.size() - mAt < Size) {
            mOk = false;
            return 0;
        }
        unsigned char bytes[Size];
        std::memcpy(bytes, mBytes.data() + mAt, Size);
        std::uint64_t value = 0;
        for (const unsigned char byte : bytes) {
            value = value << 8 | byte;
        }
        mAt += Size;
        return value;
    }
    const std::string_view mBytes;
    std::size_t mAt = 0;
    bool mOk = true;
};

} // namespace someip::wire
