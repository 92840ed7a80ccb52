#include "platform/airplay/H264.h"

#include <cstring>

namespace {

constexpr uint8_t kStartCode[4] = {0, 0, 0, 1};

// Reads big-endian fields from a byte range and remembers whether it ran past the end.
class ByteReader {
public:
    ByteReader(const uint8_t* data, size_t length) : mData(data), mEnd(data + length) {}

    uint32_t read(size_t width)
    {
        if (static_cast<size_t>(mEnd - mData) < width) {
            mShort = true;
            mData = mEnd;
            return 0;
        }
        uint32_t value = 0;
        for (size_t i = 0; i < width; ++i) {
            value = (value << 8) | *mData++;
        }
        return value;
    }
    const uint8_t* take(size_t length)
    {
        if (static_cast<size_t>(mEnd - mData) < length) {
            mShort = true;
            mData = mEnd;
            return nullptr;
        }
        const uint8_t* start = mData;
        mData += length;
        return start;
    }
    bool isShort() const { return mShort; }

private:
    const uint8_t* mData;
    const uint8_t* mEnd;
    bool mShort = false;
};

// Where the start code at or after `from` begins (its 00 00 01), or `end`.
const uint8_t* findStartCode(const uint8_t* from, const uint8_t* end)
{
    for (const uint8_t* p = from; end - p >= 3; ++p) {
        if (p[0] == 0 && p[1] == 0 && p[2] == 1) {
            return p;
        }
    }
    return end;
}

} // namespace

OSStatus H264ConvertAVCCtoAnnexBHeader(const uint8_t* avcc, size_t avccLength, uint8_t* header, size_t headerCapacity,
                                       size_t* outHeaderLength, size_t* outNALLengthSize)
{
    if (avcc == nullptr && avccLength != 0) {
        return kParamErr;
    }
    ByteReader reader(avcc, avccLength);
    const uint32_t version = reader.read(1);
    reader.read(3); // profile, compatibility, level
    const size_t nalLengthSize = (reader.read(1) & 0x03) + 1;
    if (reader.isShort() || version != 1 || nalLengthSize == 3) {
        return kFormatErr;
    }
    size_t length = 0;
    uint8_t* out = header;
    // Sequence parameter sets (5-bit count), then picture parameter sets (8-bit count).
    for (const uint32_t countMask : {0x1Fu, 0xFFu}) {
        const uint32_t count = reader.read(1) & countMask;
        for (uint32_t i = 0; i < count; ++i) {
            const size_t setLength = reader.read(2);
            const uint8_t* set = reader.take(setLength);
            if (reader.isShort()) {
                return kFormatErr;
            }
            if (header != nullptr) {
                if (headerCapacity - length < sizeof(kStartCode) + setLength) {
                    return kSizeErr;
                }
                std::memcpy(out, kStartCode, sizeof(kStartCode));
                std::memcpy(out + sizeof(kStartCode), set, setLength);
                out += sizeof(kStartCode) + setLength;
            }
            length += sizeof(kStartCode) + setLength;
        }
    }
    if (reader.isShort()) {
        return kFormatErr;
    }
    if (outHeaderLength != nullptr) {
        *outHeaderLength = length;
    }
    if (outNALLengthSize != nullptr) {
        *outNALLengthSize = nalLengthSize;
    }
    return kNoErr;
}

OSStatus H264GetNextNALUnit(const uint8_t* src, const uint8_t* end, size_t nalLengthSize, const uint8_t** outNAL,
                            size_t* outNALLength, const uint8_t** outNext)
{
    if (src == end) {
        return kEndingErr;
    }
    if (src == nullptr || end < src) {
        return kParamErr;
    }
    const uint8_t* unit = src;
    const uint8_t* unitEnd = end;
    const uint8_t* next = end;
    if (nalLengthSize == 0) {
        if (findStartCode(src, end) == src) {
            unit = src + 3;
        } else if (end - src >= 4 && src[0] == 0 && findStartCode(src + 1, end) == src + 1) {
            unit = src + 4;
        }
        next = findStartCode(unit, end);
        unitEnd = next;
        while (unitEnd > unit && unitEnd[-1] == 0) {
            --unitEnd;
        }
    } else if (nalLengthSize == 1 || nalLengthSize == 2 || nalLengthSize == 4) {
        ByteReader reader(src, static_cast<size_t>(end - src));
        const size_t length = reader.read(nalLengthSize);
        unit = src + nalLengthSize;
        reader.take(length);
        if (reader.isShort()) {
            return kFormatErr;
        }
        unitEnd = unit + length;
        next = unitEnd;
    } else {
        return kParamErr;
    }
    *outNAL = unit;
    *outNALLength = static_cast<size_t>(unitEnd - unit);
    if (outNext != nullptr) {
        *outNext = next;
    }
    return kNoErr;
}
