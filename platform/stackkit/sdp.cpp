// SDP data elements: the header's size index gives the data size directly (0 to 4) or in 1, 2 or
// 4 length bytes that follow (5 to 7). UUIDs compare on their 128-bit form.

#include "kit_record.h"

#include <stackkit/sdp.h>

#include <cstring>

namespace stackkit {
namespace {

constexpr U8 kNilType = 0;
// 00000000-0000-1000-8000-00805F9B34FB
constexpr U8 kBaseUuid[16] = {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                              0x80, 0x00, 0x00, 0x80, 0x5F, 0x9B, 0x34, 0xFB};

bool widen(const U8* uuid, U16 length, U8 out[16])
{
    std::memcpy(out, kBaseUuid, sizeof kBaseUuid);
    switch (length) {
    case 2:
        std::memcpy(out + 2, uuid, 2);
        return true;
    case 4:
        std::memcpy(out, uuid, 4);
        return true;
    case 16:
        std::memcpy(out, uuid, 16);
        return true;
    default:
        return false;
    }
}

} // namespace
} // namespace stackkit

using namespace stackkit;

extern "C" {

BOOL SdpParseElement(const U8* element, U32 available, U8* headerSize, U32* dataSize)
{
    recordCall("SdpParseElement");
    if (element == nullptr || available < 1) {
        return FALSE;
    }
    const U8 type = element[0] >> 3;
    const U8 sizeIndex = element[0] & 0x07;
    if (sizeIndex <= 4) {
        *headerSize = 1;
        *dataSize = (type == kNilType && sizeIndex == 0) ? 0 : (1u << sizeIndex);
        return TRUE;
    }
    const U8 lengthBytes = static_cast<U8>(1u << (sizeIndex - 5));
    if (available < 1u + lengthBytes) {
        return FALSE;
    }
    U32 size = 0;
    for (U8 i = 0; i < lengthBytes; ++i) {
        size = (size << 8) | element[1 + i];
    }
    *headerSize = static_cast<U8>(1 + lengthBytes);
    *dataSize = size;
    return TRUE;
}

BOOL SdpUuidCmp(const U8* uuidA, U16 lengthA, const U8* uuidB, U16 lengthB)
{
    recordCall("SdpUuidCmp");
    U8 a[16];
    U8 b[16];
    if (uuidA == nullptr || uuidB == nullptr || !widen(uuidA, lengthA, a) || !widen(uuidB, lengthB, b)) {
        return FALSE;
    }
    return std::memcmp(a, b, sizeof a) == 0 ? TRUE : FALSE;
}

} // extern "C"
