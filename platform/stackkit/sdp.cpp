// SDP data elements: the header's size index gives the data size directly (0 to 4) or in 1, 2 or
// 4 length bytes that follow (5 to 7). UUIDs compare on their 128-bit form. Attribute lists are
// sequences of id and value pairs; an answer's lists are walked as far as its bytes reach.

#include "kit_record.h"
#include "sdp_wire.h"

#include <stackkit/sdp.h>

#include <algorithm>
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

// Data sizes a fixed-size type may have, by size index 0 to 4.
bool fixedSizeAllowed(U8 type, U8 sizeIndex)
{
    switch (type) {
    case sdp::kNil:
        return sizeIndex == 0;
    case sdp::kUint:
    case 2: // signed integer
        return sizeIndex <= 4;
    case sdp::kUuid:
        return sizeIndex == 1 || sizeIndex == 2 || sizeIndex == 4;
    case sdp::kBool:
        return sizeIndex == 0;
    default:
        return false;
    }
}

bool variableSizeType(U8 type)
{
    return type == sdp::kText || type == sdp::kSeq || type == 7 || type == 8;
}

} // namespace

namespace sdp {

bool readHeader(const U8* data, size_t available, Element& element)
{
    if (data == nullptr || available < 1) {
        return false;
    }
    element.type = data[0] >> 3;
    const U8 sizeIndex = data[0] & 0x07;
    if (sizeIndex <= 4) {
        element.header = 1;
        element.size = (element.type == kNilType && sizeIndex == 0) ? 0 : (1u << sizeIndex);
        return true;
    }
    const U8 lengthBytes = static_cast<U8>(1u << (sizeIndex - 5));
    if (available < 1u + lengthBytes) {
        return false;
    }
    U32 size = 0;
    for (U8 i = 0; i < lengthBytes; ++i) {
        size = (size << 8) | data[1 + i];
    }
    element.header = static_cast<U8>(1 + lengthBytes);
    element.size = size;
    return true;
}

bool wellFormed(const U8* data, size_t length)
{
    Element element;
    if (!readHeader(data, length, element) || element.total() != length) {
        return false;
    }
    const U8 sizeIndex = data[0] & 0x07;
    if (sizeIndex <= 4) {
        return fixedSizeAllowed(element.type, sizeIndex);
    }
    if (!variableSizeType(element.type)) {
        return false;
    }
    if (element.type != kSeq && element.type != 7) {
        return true;
    }
    size_t offset = element.header;
    while (offset < length) {
        Element child;
        if (!readHeader(data + offset, length - offset, child) || child.total() > length - offset ||
            !wellFormed(data + offset, child.total())) {
            return false;
        }
        offset += child.total();
    }
    return true;
}

bool uuid128(const U8* element, size_t length, U8 out[16])
{
    Element header;
    if (!readHeader(element, length, header) || header.type != kUuid || header.total() > length) {
        return false;
    }
    return widen(element + header.header, static_cast<U16>(header.size), out);
}

bool containsUuid(const U8* element, size_t length, const U8 uuid[16])
{
    Element header;
    if (!readHeader(element, length, header) || header.total() > length) {
        return false;
    }
    U8 value[16];
    if (uuid128(element, length, value)) {
        return std::memcmp(value, uuid, sizeof value) == 0;
    }
    if (header.type != kSeq && header.type != 7) {
        return false;
    }
    for (size_t offset = header.header; offset < header.total();) {
        Element child;
        if (!readHeader(element + offset, header.total() - offset, child) ||
            child.total() > header.total() - offset) {
            return false;
        }
        if (containsUuid(element + offset, child.total(), uuid)) {
            return true;
        }
        offset += child.total();
    }
    return false;
}

void putHeader(Bytes& out, U8 type, U32 size)
{
    if (type == kSeq || type == kText || type == 7 || type == 8) {
        if (size <= 0xFF) {
            out.push_back(static_cast<U8>(type << 3 | 5));
            out.push_back(static_cast<U8>(size));
        } else if (size <= 0xFFFF) {
            out.push_back(static_cast<U8>(type << 3 | 6));
            putUint16(out, static_cast<U16>(size));
        } else {
            out.push_back(static_cast<U8>(type << 3 | 7));
            putUint16(out, static_cast<U16>(size >> 16));
            putUint16(out, static_cast<U16>(size));
        }
        return;
    }
    U8 sizeIndex = 0;
    while ((1u << sizeIndex) < size) {
        ++sizeIndex;
    }
    out.push_back(static_cast<U8>(type << 3 | sizeIndex));
}

void putUint16(Bytes& out, U16 value)
{
    out.push_back(static_cast<U8>(value >> 8));
    out.push_back(static_cast<U8>(value));
}

void putUint32Element(Bytes& out, U32 value)
{
    out.push_back(0x0A);
    putUint16(out, static_cast<U16>(value >> 16));
    putUint16(out, static_cast<U16>(value));
}

bool parseAttributeList(const U8* data, size_t length, Record& record)
{
    Element outer;
    if (!readHeader(data, length, outer) || outer.type != kSeq || outer.total() != length ||
        !wellFormed(data, length)) {
        return false;
    }
    record.clear();
    for (size_t offset = outer.header; offset < length;) {
        if (length - offset < 3 || data[offset] != 0x09) {
            return false;
        }
        const U16 id = static_cast<U16>(data[offset + 1] << 8 | data[offset + 2]);
        offset += 3;
        Element value;
        if (offset >= length || !readHeader(data + offset, length - offset, value)) {
            return false;
        }
        record.push_back(Attribute{id, Bytes(data + offset, data + offset + value.total())});
        offset += value.total();
    }
    std::sort(record.begin(), record.end(), [](const Attribute& a, const Attribute& b) { return a.id < b.id; });
    return true;
}

Bytes attributeList(const Record& record, const std::vector<std::pair<U16, U16>>& ranges)
{
    Bytes pairs;
    for (const Attribute& attribute : record) {
        const bool wanted = std::any_of(ranges.begin(), ranges.end(), [&](const std::pair<U16, U16>& range) {
            return attribute.id >= range.first && attribute.id <= range.second;
        });
        if (wanted) {
            pairs.push_back(0x09);
            putUint16(pairs, attribute.id);
            pairs.insert(pairs.end(), attribute.value.begin(), attribute.value.end());
        }
    }
    Bytes out;
    putHeader(out, kSeq, static_cast<U32>(pairs.size()));
    out.insert(out.end(), pairs.begin(), pairs.end());
    return out;
}

const Attribute* findAttribute(const Record& record, U16 id)
{
    for (const Attribute& attribute : record) {
        if (attribute.id == id) {
            return &attribute;
        }
    }
    return nullptr;
}

U32 handleOf(const Record& record)
{
    const Attribute* handle = findAttribute(record, 0x0000);
    if (handle == nullptr || handle->value.size() != 5) {
        return 0;
    }
    return static_cast<U32>(handle->value[1]) << 24 | static_cast<U32>(handle->value[2]) << 16 |
           static_cast<U32>(handle->value[3]) << 8 | handle->value[4];
}

namespace {

// One attribute list from `offset` (its sequence header there) up to `end`, as far as `length`
// bytes reach.
Walk walkList(const U8* data, size_t length, size_t& offset, size_t end, std::vector<FoundAttribute>& found)
{
    Element list;
    if (!readHeader(data + offset, length - offset, list)) {
        return Walk::Truncated;
    }
    if (list.type != kSeq || list.total() > end - offset) {
        return Walk::Malformed;
    }
    const size_t listEnd = offset + list.total();
    offset += list.header;
    while (offset < listEnd) {
        if (length - offset < 3) {
            return Walk::Truncated;
        }
        if (data[offset] != 0x09) {
            return Walk::Malformed;
        }
        const U16 id = static_cast<U16>(data[offset + 1] << 8 | data[offset + 2]);
        size_t valueOffset = offset + 3;
        if (valueOffset >= listEnd) {
            return Walk::Malformed;
        }
        if (valueOffset >= length) {
            return Walk::Truncated;
        }
        Element value;
        if (!readHeader(data + valueOffset, length - valueOffset, value)) {
            return Walk::Truncated;
        }
        if (value.total() > listEnd - valueOffset) {
            return Walk::Malformed;
        }
        if (value.total() > length - valueOffset) {
            return Walk::Truncated;
        }
        if (!wellFormed(data + valueOffset, value.total())) {
            return Walk::Malformed;
        }
        found.push_back(FoundAttribute{id, valueOffset, value.total()});
        offset = valueOffset + value.total();
    }
    return Walk::Complete;
}

} // namespace

Walk walkAnswer(const U8* data, size_t length, bool lists, std::vector<FoundAttribute>& found)
{
    if (length == 0) {
        return Walk::Truncated;
    }
    size_t offset = 0;
    if (!lists) {
        const Walk walk = walkList(data, length, offset, SIZE_MAX, found);
        return walk == Walk::Complete && offset != length ? Walk::Malformed : walk;
    }
    Element outer;
    if (!readHeader(data, length, outer)) {
        return Walk::Truncated;
    }
    if (outer.type != kSeq) {
        return Walk::Malformed;
    }
    const size_t outerEnd = outer.total();
    offset = outer.header;
    while (offset < outerEnd) {
        if (offset >= length) {
            return Walk::Truncated;
        }
        const Walk walk = walkList(data, length, offset, outerEnd, found);
        if (walk != Walk::Complete) {
            return walk;
        }
    }
    return offset == length ? Walk::Complete : Walk::Malformed;
}

} // namespace sdp
} // namespace stackkit

using namespace stackkit;

extern "C" {

BOOL SdpParseElement(const U8* element, U32 available, U8* headerSize, U32* dataSize)
{
    recordCall("SdpParseElement");
    sdp::Element parsed;
    if (!sdp::readHeader(element, available, parsed)) {
        return FALSE;
    }
    *headerSize = parsed.header;
    *dataSize = parsed.size;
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
