#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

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
// caller checks once after all reads.
class PayloadReader {
public:
    explicit PayloadReader(const std::string& bytes) : mBytes(bytes) {}
    std::uint8_t u8();
    std::uint16_t u16();
    std::int32_t i32();
    float f32();
    double f64();
    bool ok() const { return mOk; }
    bool atEnd() const { return mAt == mBytes.size(); }

private:
    std::uint64_t take(std::size_t size);
    const std::string& mBytes;
    std::size_t mAt = 0;
    bool mOk = true;
};

} // namespace someip::wire
