#pragma once
// Sum of two 8-bit update counts that stops at 255 instead of wrapping.

#include <cstddef>
#include <cstdint>

// Sum of two 8-bit update counts that stops at 255 instead of wrapping, as
// every increase of a count does.
inline uint8_t saturatingCountSum(uint8_t a, uint8_t b)
{
    const unsigned sum = static_cast<unsigned>(a) + static_cast<unsigned>(b);
    return sum > UINT8_MAX ? static_cast<uint8_t>(UINT8_MAX) : static_cast<uint8_t>(sum);
}

// A full count as an 8-bit answer: it stops at 255 instead of wrapping to a
// small number.
inline uint8_t saturatingCount(std::size_t count)
{
    return count > UINT8_MAX ? static_cast<uint8_t>(UINT8_MAX) : static_cast<uint8_t>(count);
}
