/*
 * Writes and reads 16- and 32-bit numbers with the highest byte first, either appended to a vector
 * or at a given address, the 32-bit forms being built from two 16-bit halves.
 */
#pragma once

// The big-endian fields of the kit's protocols (AVRCP, OBEX), written and read one way.

#include <stackkit/kit_types.h>

#include <vector>

namespace stackkit {

inline void putBe16(std::vector<U8>& out, U16 value)
{
    out.push_back(static_cast<U8>(value >> 8));
    out.push_back(static_cast<U8>(value));
}

inline void putBe32(std::vector<U8>& out, U32 value)
{
    putBe16(out, static_cast<U16>(value >> 16));
    putBe16(out, static_cast<U16>(value));
}

inline void storeBe16(U8* at, U16 value)
{
    at[0] = static_cast<U8>(value >> 8);
    at[1] = static_cast<U8>(value);
}

inline void storeBe32(U8* at, U32 value)
{
    storeBe16(at, static_cast<U16>(value >> 16));
    storeBe16(at + 2, static_cast<U16>(value));
}

inline U16 be16(const U8* at)
{
    return static_cast<U16>((at[0] << 8) | at[1]);
}

// Needs four readable bytes; 12 34 56 78 (hex) gives 0x12345678.
inline U32 be32(const U8* at)
{
    return (static_cast<U32>(be16(at)) << 16) | be16(at + 2);
}

} // namespace stackkit
