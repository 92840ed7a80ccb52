// What MAP puts on the wire besides OBEX itself: the application parameters' numbers and texts,
// and the MAS records of the phones' SDP servers (service class 0x1132, the protocol descriptor
// list with the RFCOMM channel, the profile version of 0x1134, the service name, the GOEP L2CAP
// PSM, MASInstanceID, SupportedMessageTypes and MapSupportedFeatures), published by the scripted
// phone and read by the kit's MAP client through the phone's SDP server.

#include "map_wire.h"
#include "sdp_wire.h"

#include <cstring>

namespace stackkit::mapwire {
namespace {

// Encodes and decodes the big-endian bytes of SDP records and of application parameters.
// Publishing nests small byte strings into attributes and hands the finished record to the SDP
// layer; querying runs the other way, sending one search again and again until the answer is
// whole, then sorting its attributes into records. The put and find functions work in pairs on a
// caller's parameter buffer, numbers having a fixed width of 1, 2 or 4 bytes. Nothing is kept here
// between calls.
constexpr U16 kMasClass = 0x1132;
constexpr U16 kMapProfile = 0x1134;
constexpr U16 kAttrProtocols = 0x0004;
constexpr U16 kAttrProfiles = 0x0009;
constexpr U16 kAttrName = 0x0100;
constexpr U16 kAttrGoepPsm = 0x0200;
constexpr U16 kAttrMasInstanceId = 0x0315;
constexpr U16 kAttrMessageTypes = 0x0316;
constexpr U16 kAttrFeatures = 0x0317;
constexpr U16 kMaxAnswerBytes = 0x0200;
// A phone's answer comes in parts of at most kMaxAnswerBytes; more parts than this is a phone
// that never ends its answer.
constexpr int kMaxAnswerParts = 64;

using sdp::Bytes;

// Appends a 16-bit UUID element: the header byte 0x19, then the value, so 0x1132 becomes 19 11 32.
void uuid16(Bytes& out, U16 uuid)
{
    out.push_back(0x19);
    sdp::putUint16(out, uuid);
}

// The header carries the byte length of the content, so the inner bytes must be complete before
// they are wrapped; nested lists are therefore built from the inside out.
Bytes sequence(const Bytes& inner)
{
    Bytes out;
    sdp::putHeader(out, sdp::kSeq, static_cast<U32>(inner.size()));
    out.insert(out.end(), inner.begin(), inner.end());
    return out;
}

sdp::Attribute attribute(U16 id, Bytes value)
{
    return sdp::Attribute{id, std::move(value)};
}

// The unsigned value of an element of 1, 2 or 4 bytes; false for another element.
bool unsignedOf(const U8* element, size_t length, U32& value)
{
    sdp::Element e;
    // The header must parse before its fields are used, and the whole element must lie within the
    // given length. The limit of 4 bytes keeps the shifts below from pushing bits out of a U32.
    if (!sdp::readHeader(element, length, e) || e.type != sdp::kUint || e.total() > length || e.size > 4) {
        return false;
    }
    value = 0;
    for (U32 i = 0; i < e.size; ++i) {
        value = value << 8 | element[e.header + i];
    }
    return true;
}

// Reads the number that directly follows a UUID, such as the channel after 0x0003 or the version
// after the profile's UUID. The offset is used only when the UUID was found, and out stays
// unchanged on failure.
bool unsignedAfter(const U8* value, size_t length, U16 uuid, U32& out)
{
    size_t offset = 0;
    size_t size = 0;
    return sdp::elementAfterUuid(value, length, uuid, offset, size) && unsignedOf(value + offset, size, out);
}

// Most significant byte first: 0x1234 with 2 bytes shifts by 8, then by 0, and gives 12 34.
std::vector<U8> bigEndian(U32 value, int bytes)
{
    std::vector<U8> out;
    for (int i = bytes - 1; i >= 0; --i) {
        out.push_back(static_cast<U8>(value >> (8 * i)));
    }
    return out;
}

// A parameter whose length differs from the expected width counts as not found, and value is then
// left alone.
bool findNumber(const std::vector<U8>& params, U8 tag, int bytes, U32& value)
{
    std::vector<U8> raw;
    if (!obex::findParam(params, tag, raw) || raw.size() != static_cast<size_t>(bytes)) {
        return false;
    }
    value = 0;
    for (U8 b : raw) {
        value = value << 8 | b;
    }
    return true;
}

} // namespace

// Builds the attributes in ascending id order and returns the result of addPhoneRecord, the handle
// that withdrawRecord takes.
U32 publishMasRecord(const U8 address[6], const MapSdpRecord& record, U16 psm, U8 channel)
{
    sdp::Record r;
    Bytes classes;
    uuid16(classes, kMasClass);
    r.push_back(attribute(0x0001, sequence(classes)));
    Bytes l2cap;
    uuid16(l2cap, 0x0100);
    Bytes rfcomm;
    uuid16(rfcomm, 0x0003);
    rfcomm.push_back(0x08);
    rfcomm.push_back(channel);
    Bytes obexProtocol;
    uuid16(obexProtocol, 0x0008);
    // Each protocol is a sequence of its own, L2CAP, RFCOMM with its channel, then OBEX, and the
    // three are wrapped once more as the attribute's value.
    Bytes protocols = sequence(l2cap);
    const Bytes rfcommSeq = sequence(rfcomm);
    const Bytes obexSeq = sequence(obexProtocol);
    protocols.insert(protocols.end(), rfcommSeq.begin(), rfcommSeq.end());
    protocols.insert(protocols.end(), obexSeq.begin(), obexSeq.end());
    r.push_back(attribute(kAttrProtocols, sequence(protocols)));
    Bytes profile;
    uuid16(profile, kMapProfile);
    profile.push_back(0x09);
    sdp::putUint16(profile, record.profileVersion);
    // Two levels are needed: the inner sequence pairs the UUID with its version, the outer one is
    // the list of profiles.
    r.push_back(attribute(kAttrProfiles, sequence(sequence(profile))));
    // The bounded length keeps the read inside the array even when the name fills it without a
    // terminator.
    const size_t nameLength = strnlen(record.serviceName, sizeof record.serviceName);
    Bytes name;
    sdp::putHeader(name, sdp::kText, static_cast<U32>(nameLength));
    name.insert(name.end(), record.serviceName, record.serviceName + nameLength);
    r.push_back(attribute(kAttrName, name));
    // With a PSM of zero the attribute is left out altogether, so a client finds only the RFCOMM
    // channel.
    if (psm != 0) {
        Bytes value{0x09};
        sdp::putUint16(value, psm);
        r.push_back(attribute(kAttrGoepPsm, value));
    }
    r.push_back(attribute(kAttrMasInstanceId, {0x08, record.masInstanceId}));
    r.push_back(attribute(kAttrMessageTypes, {0x08, record.supportedMessageTypes}));
    // The 32-bit value goes out as two halves, high one first: 0x0001007F is written as 00 01,
    // then 00 7F.
    Bytes features{0x0A};
    sdp::putUint16(features, static_cast<U16>(record.supportedFeatures >> 16));
    sdp::putUint16(features, static_cast<U16>(record.supportedFeatures));
    r.push_back(attribute(kAttrFeatures, features));
    return sdp::addPhoneRecord(address, std::move(r));
}

void withdrawRecord(const U8 address[6], U32 handle)
{
    sdp::removePhoneRecord(address, handle);
}

// The continuation must include its own length byte; the first request passes a single zero.
std::vector<U8> masSearchRequest(U16 transaction, U16 maxBytes, const std::vector<U8>& continuation)
{
    Bytes pattern;
    uuid16(pattern, kMasClass);
    Bytes parms = sequence(pattern);
    sdp::putUint16(parms, maxBytes);
    // One 32-bit element holds an attribute range, first id in the high half and last in the low:
    // 0x0000 to 0xFFFF asks for every attribute.
    const Bytes ids = sequence({0x0A, 0x00, 0x00, 0xFF, 0xFF});
    parms.insert(parms.end(), ids.begin(), ids.end());
    parms.insert(parms.end(), continuation.begin(), continuation.end());
    Bytes pdu{sdp::kSearchAttribReq};
    sdp::putUint16(pdu, transaction);
    sdp::putUint16(pdu, static_cast<U16>(parms.size()));
    pdu.insert(pdu.end(), parms.begin(), parms.end());
    return pdu;
}

// Returns true with an empty list when no record matches. On false, records is either untouched or
// already cleared, depending on how far the answer got.
bool queryMasRecords(const U8 address[6], std::vector<MasRecord>& records)
{
    Bytes joined;
    Bytes continuation{0};
    U16 transaction = 1;
    for (int part = 0;; ++part) {
        Bytes response;
        if (part == kMaxAnswerParts ||
            !sdp::phoneAnswer(address, masSearchRequest(transaction, kMaxAnswerBytes, continuation), response)) {
            return false;
        }
        // Five header bytes (PDU id, transaction, length), a two-byte count and at least one
        // continuation byte make 8; the length field covers all but the first five, so it is 3 for
        // an empty answer.
        if (response.size() < 8 || response[0] != sdp::kSearchAttribRsp ||
            sdp::read16(response.data() + 3) != response.size() - 5) {
            return false;
        }
        const size_t count = sdp::read16(response.data() + 5);
        // The first test makes sure that the continuation's length byte exists before the second
        // reads it; together they require the response to end exactly where the continuation does.
        if (7 + count + 1 > response.size() || 7 + count + 1 + response[7 + count] != response.size()) {
            return false;
        }
        joined.insert(joined.end(), response.begin() + 7, response.begin() + 7 + static_cast<long>(count));
        // The length byte is kept with the state, so the next request can send it back as it came.
        continuation.assign(response.begin() + 7 + static_cast<long>(count), response.end());
        ++transaction;
        if (continuation[0] == 0) {
            break;
        }
    }
    std::vector<sdp::FoundAttribute> found;
    // Parsing waits for the joined bytes because a part may end in the middle of an element.
    if (sdp::walkAnswer(joined.data(), joined.size(), true, found) != sdp::Walk::Complete) {
        return false;
    }
    records.clear();
    U8 channel = 0;
    for (const sdp::FoundAttribute& a : found) {
        const U8* value = joined.data() + a.valueOffset;
        // The record handle, id 0x0000, marks where a new record begins; an attribute ahead of the
        // first handle belongs to no record and fails the query.
        if (a.id == 0x0000) {
            records.emplace_back();
            channel = 0;
            continue;
        }
        if (records.empty()) {
            return false;
        }
        MasRecord& r = records.back();
        U32 number = 0;
        switch (a.id) {
        case kAttrProtocols:
            // RFCOMM server channels run from 1 to 30; a number outside that range leaves the
            // service unset.
            if (unsignedAfter(value, a.valueLength, 0x0003, number) && number >= 1 && number <= 30) {
                channel = static_cast<U8>(number);
                // A PSM stored earlier is kept, so the preference for L2CAP holds in whichever
                // order the attributes arrive.
                if (r.service == 0 || (r.service & 0xF000) == 0xF000) {
                    r.service = rfcommService(channel);
                }
            }
            break;
        case kAttrProfiles:
            if (unsignedAfter(value, a.valueLength, kMapProfile, number)) {
                r.record.profileVersion = static_cast<U16>(number);
            }
            break;
        case kAttrName: {
            sdp::Element e;
            if (sdp::readHeader(value, a.valueLength, e) && e.type == sdp::kText) {
                // Longer names are cut to leave room for the terminator.
                const size_t n = std::min<size_t>(e.size, sizeof r.record.serviceName - 1);
                std::memcpy(r.record.serviceName, value + e.header, n);
                r.record.serviceName[n] = '\0';
            }
            break;
        }
        case kAttrGoepPsm:
            // GOEP over L2CAP is preferred to RFCOMM where the phone offers both.
            if (unsignedOf(value, a.valueLength, number)) {
                r.service = static_cast<U16>(number);
            }
            break;
        case kAttrMasInstanceId:
            if (unsignedOf(value, a.valueLength, number)) {
                r.record.masInstanceId = static_cast<U8>(number);
            }
            break;
        case kAttrMessageTypes:
            if (unsignedOf(value, a.valueLength, number)) {
                r.record.supportedMessageTypes = static_cast<U8>(number);
            }
            break;
        case kAttrFeatures:
            if (unsignedOf(value, a.valueLength, number)) {
                r.record.supportedFeatures = number;
                // Lets the caller tell a phone that sent a features value of zero from one that
                // sent none.
                r.hasFeatures = true;
            }
            break;
        default:
            break;
        }
    }
    return true;
}

void putU8(std::vector<U8>& params, U8 tag, U8 value)
{
    obex::putParam(params, tag, {value});
}

void putU16(std::vector<U8>& params, U8 tag, U16 value)
{
    obex::putParam(params, tag, bigEndian(value, 2));
}

void putU32(std::vector<U8>& params, U8 tag, U32 value)
{
    obex::putParam(params, tag, bigEndian(value, 4));
}

void putText(std::vector<U8>& params, U8 tag, const std::string& text)
{
    // A parameter's length is a single byte on the wire, so text beyond 255 bytes is cut off.
    obex::putParam(params, tag, std::vector<U8>(text.begin(), text.begin() + static_cast<long>(std::min<size_t>(text.size(), 255))));
}

// The width check in findNumber means the narrowing cast loses nothing; value changes only on
// success, as in the wider variants.
bool findU8(const std::vector<U8>& params, U8 tag, U8& value)
{
    U32 v = 0;
    if (!findNumber(params, tag, 1, v)) {
        return false;
    }
    value = static_cast<U8>(v);
    return true;
}

bool findU16(const std::vector<U8>& params, U8 tag, U16& value)
{
    U32 v = 0;
    if (!findNumber(params, tag, 2, v)) {
        return false;
    }
    value = static_cast<U16>(v);
    return true;
}

bool findU32(const std::vector<U8>& params, U8 tag, U32& value)
{
    return findNumber(params, tag, 4, value);
}

// Takes the bytes as they are, at whatever length, with no terminator removed.
bool findText(const std::vector<U8>& params, U8 tag, std::string& text)
{
    std::vector<U8> raw;
    if (!obex::findParam(params, tag, raw)) {
        return false;
    }
    text.assign(raw.begin(), raw.end());
    return true;
}

} // namespace stackkit::mapwire
