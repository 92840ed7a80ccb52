// The SDP servers of the simulated phones: the records a test gives a phone (its Device ID record
// among them), answers to service search attribute and service attribute requests cut to the
// client's maximum byte count with a continuation state, error responses to requests that break
// the protocol's rules, and answers a test scripts instead (raw, error, wrong byte count, none).

#include "kit_record.h"
#include "phone_model.h"
#include "sdp_wire.h"

#include <stackkit/sdp_control.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <mutex>

namespace stackkit::sdp {
namespace {

constexpr U32 kFirstPhoneHandle = 0x00010000;
constexpr U32 kDefaultDelayMs = 10;
constexpr U8 kMaxPatternUuids = 12;
constexpr U16 kMinByteCount = 7;
constexpr U8 kContinuationInfo = 2;

struct ScriptedAnswer {
    U8 kind = 0;
    Bytes bytes;
    U16 errorCode = 0;
};

struct PhoneServer {
    std::vector<Record> records;
    U32 nextHandle = kFirstPhoneHandle;
    U32 delayMs = kDefaultDelayMs;
    ScriptedAnswer next;
    std::vector<Bytes> requests;
    bool keepAlive = false;
};

std::recursive_mutex serverMutex;
std::map<std::array<U8, 6>, PhoneServer>& servers()
{
    static std::map<std::array<U8, 6>, PhoneServer> all;
    return all;
}

std::array<U8, 6> key(const U8* addr)
{
    std::array<U8, 6> out{};
    std::memcpy(out.data(), addr, 6);
    return out;
}

Bytes errorResponse(U16 transaction, U16 code)
{
    Bytes out{kErrorRsp};
    putUint16(out, transaction);
    putUint16(out, 2);
    putUint16(out, code);
    return out;
}

// The UUIDs of a service search pattern in their 128-bit form; false unless it is a sequence of
// 1 to 12 UUIDs.
bool readPattern(const U8* data, size_t length, std::vector<std::array<U8, 16>>& uuids, size_t& used)
{
    Element pattern;
    if (!readHeader(data, length, pattern) || pattern.type != kSeq || pattern.total() > length ||
        !wellFormed(data, pattern.total())) {
        return false;
    }
    for (size_t offset = pattern.header; offset < pattern.total();) {
        Element uuid;
        readHeader(data + offset, pattern.total() - offset, uuid);
        std::array<U8, 16> value{};
        if (!uuid128(data + offset, uuid.total(), value.data())) {
            return false;
        }
        uuids.push_back(value);
        offset += uuid.total();
    }
    used = pattern.total();
    return !uuids.empty() && uuids.size() <= kMaxPatternUuids;
}

// An attribute id list: ids (16-bit) and ranges (32-bit, low id in the high half).
bool readAttributeIds(const U8* data, size_t length, std::vector<std::pair<U16, U16>>& ranges, size_t& used)
{
    Element list;
    if (!readHeader(data, length, list) || list.type != kSeq || list.total() > length ||
        !wellFormed(data, list.total())) {
        return false;
    }
    for (size_t offset = list.header; offset < list.total();) {
        if (data[offset] == 0x09) {
            const U16 id = read16(data + offset + 1);
            ranges.emplace_back(id, id);
            offset += 3;
        } else if (data[offset] == 0x0A) {
            ranges.emplace_back(read16(data + offset + 1), read16(data + offset + 3));
            offset += 5;
        } else {
            return false;
        }
    }
    used = list.total();
    return !ranges.empty();
}

bool matches(const Record& record, const std::vector<std::array<U8, 16>>& uuids)
{
    return std::all_of(uuids.begin(), uuids.end(), [&](const std::array<U8, 16>& uuid) {
        return std::any_of(record.begin(), record.end(), [&](const Attribute& attribute) {
            return containsUuid(attribute.value.data(), attribute.value.size(), uuid.data());
        });
    });
}

} // namespace

Bytes serve(const std::vector<Record>& records, const U8* pdu, size_t length)
{
    if (length < 5) {
        return errorResponse(0, kErrInvalidPduSize);
    }
    const U8 id = pdu[0];
    const U16 transaction = read16(pdu + 1);
    if (read16(pdu + 3) != length - 5) {
        return errorResponse(transaction, kErrInvalidPduSize);
    }
    const U8* parms = pdu + 5;
    const size_t parmsLength = length - 5;
    size_t offset = 0;
    size_t used = 0;
    Bytes all;
    std::vector<std::pair<U16, U16>> ranges;
    if (id == kSearchAttribReq) {
        std::vector<std::array<U8, 16>> uuids;
        if (!readPattern(parms, parmsLength, uuids, used)) {
            return errorResponse(transaction, kErrInvalidSyntax);
        }
        offset = used;
    } else if (id == kAttribReq) {
        offset = 4;
    } else {
        return errorResponse(transaction, kErrInvalidSyntax);
    }
    if (parmsLength < offset + 2) {
        return errorResponse(transaction, kErrInvalidSyntax);
    }
    const U16 maxBytes = read16(parms + offset);
    offset += 2;
    if (maxBytes < kMinByteCount || !readAttributeIds(parms + offset, parmsLength - offset, ranges, used)) {
        return errorResponse(transaction, kErrInvalidSyntax);
    }
    offset += used;
    if (offset >= parmsLength || parms[offset] > 16 || offset + 1 + parms[offset] != parmsLength) {
        return errorResponse(transaction, kErrInvalidSyntax);
    }
    const U8 continuationLength = parms[offset];
    if (id == kSearchAttribReq) {
        std::vector<std::array<U8, 16>> uuids;
        readPattern(parms, parmsLength, uuids, used);
        Bytes lists;
        for (const Record& record : records) {
            if (matches(record, uuids)) {
                const Bytes list = attributeList(record, ranges);
                lists.insert(lists.end(), list.begin(), list.end());
            }
        }
        putHeader(all, kSeq, static_cast<U32>(lists.size()));
        all.insert(all.end(), lists.begin(), lists.end());
    } else {
        const U32 handle = static_cast<U32>(read16(parms)) << 16 | read16(parms + 2);
        const auto record = std::find_if(records.begin(), records.end(),
                                         [&](const Record& r) { return handleOf(r) == handle; });
        if (record == records.end()) {
            return errorResponse(transaction, kErrInvalidHandle);
        }
        all = attributeList(*record, ranges);
    }
    size_t from = 0;
    if (continuationLength == kContinuationInfo) {
        from = read16(parms + offset + 1);
    } else if (continuationLength != 0) {
        return errorResponse(transaction, kErrInvalidContinuation);
    }
    if (from >= all.size() && !(from == 0 && all.empty())) {
        return errorResponse(transaction, kErrInvalidContinuation);
    }
    const size_t count = std::min<size_t>(maxBytes, all.size() - from);
    const bool more = from + count < all.size();
    Bytes out{static_cast<U8>(id == kSearchAttribReq ? kSearchAttribRsp : kAttribRsp)};
    putUint16(out, transaction);
    putUint16(out, static_cast<U16>(2 + count + 1 + (more ? kContinuationInfo : 0)));
    putUint16(out, static_cast<U16>(count));
    out.insert(out.end(), all.begin() + static_cast<long>(from), all.begin() + static_cast<long>(from + count));
    if (more) {
        out.push_back(kContinuationInfo);
        putUint16(out, static_cast<U16>(from + count));
    } else {
        out.push_back(0);
    }
    return out;
}

bool phoneAnswer(const U8 addr[6], const Bytes& request, Bytes& response)
{
    std::lock_guard<std::recursive_mutex> lock(serverMutex);
    PhoneServer& server = servers()[key(addr)];
    server.requests.push_back(request);
    const ScriptedAnswer next = server.next;
    server.next = ScriptedAnswer{};
    const U16 transaction = request.size() >= 3 ? read16(request.data() + 1) : 0;
    switch (next.kind) {
    case STACKKIT_SDP_ANSWER_SILENT:
        return false;
    case STACKKIT_SDP_ANSWER_ERROR:
        response = errorResponse(transaction, next.errorCode);
        return true;
    case STACKKIT_SDP_ANSWER_RAW:
        response = Bytes{static_cast<U8>(request.empty() || request[0] != kAttribReq ? kSearchAttribRsp : kAttribRsp)};
        putUint16(response, transaction);
        putUint16(response, static_cast<U16>(2 + next.bytes.size() + 1));
        putUint16(response, static_cast<U16>(next.bytes.size()));
        response.insert(response.end(), next.bytes.begin(), next.bytes.end());
        response.push_back(0);
        return true;
    default:
        break;
    }
    response = serve(server.records, request.data(), request.size());
    if (next.kind == STACKKIT_SDP_ANSWER_BAD_COUNT && response.size() >= 7 && response[0] != kErrorRsp) {
        const U16 count = static_cast<U16>(read16(response.data() + 5) + 0x40);
        response[5] = static_cast<U8>(count >> 8);
        response[6] = static_cast<U8>(count);
    }
    return true;
}

U32 phoneAnswerDelay(const U8 addr[6])
{
    std::lock_guard<std::recursive_mutex> lock(serverMutex);
    return servers()[key(addr)].delayMs;
}

void setPhoneKeepAlive(const U8 addr[6], bool keepAlive)
{
    std::lock_guard<std::recursive_mutex> lock(serverMutex);
    servers()[key(addr)].keepAlive = keepAlive;
}

void resetPhoneServers()
{
    std::lock_guard<std::recursive_mutex> lock(serverMutex);
    servers().clear();
}

namespace {

bool knownPhone(const U8 addr[6])
{
    std::lock_guard<std::recursive_mutex> lock(phonesMutex());
    return findPhone(addr) != nullptr;
}

void addRecord(const U8 addr[6], Record record)
{
    PhoneServer& server = servers()[key(addr)];
    if (findAttribute(record, 0x0000) == nullptr) {
        Attribute handle{0x0000, {}};
        putUint32Element(handle.value, server.nextHandle++);
        record.insert(record.begin(), handle);
    }
    server.records.push_back(std::move(record));
}

void putUint16Attribute(Record& record, U16 id, U16 value)
{
    Attribute attribute{id, {0x09}};
    putUint16(attribute.value, value);
    record.push_back(attribute);
}

void putTextAttribute(Record& record, U16 id, U8 type, const U8* text, U8 length)
{
    if (length == 0) {
        return;
    }
    Attribute attribute{id, {}};
    putHeader(attribute.value, type, length);
    attribute.value.insert(attribute.value.end(), text, text + length);
    record.push_back(attribute);
}

} // namespace

U32 addPhoneRecord(const U8 addr[6], Record record)
{
    std::lock_guard<std::recursive_mutex> lock(serverMutex);
    addRecord(addr, std::move(record));
    return handleOf(servers()[key(addr)].records.back());
}

void removePhoneRecord(const U8 addr[6], U32 handle)
{
    std::lock_guard<std::recursive_mutex> lock(serverMutex);
    auto& records = servers()[key(addr)].records;
    records.erase(std::remove_if(records.begin(), records.end(), [&](const Record& r) { return handleOf(r) == handle; }),
                  records.end());
}

} // namespace stackkit::sdp

using namespace stackkit;
using namespace stackkit::sdp;

extern "C" {

BOOL STACKKIT_PhoneAddSdpRecord(const U8 addr[6], const U8* attributeList, U16 length)
{
    Record record;
    if (addr == nullptr || !knownPhone(addr) || !parseAttributeList(attributeList, length, record)) {
        return FALSE;
    }
    std::lock_guard<std::recursive_mutex> lock(serverMutex);
    addRecord(addr, std::move(record));
    return TRUE;
}

void STACKKIT_PhoneClearSdpRecords(const U8 addr[6])
{
    std::lock_guard<std::recursive_mutex> lock(serverMutex);
    servers()[key(addr)].records.clear();
}

void STACKKIT_PhoneSetDeviceId(const U8 addr[6], const DidRecord* did)
{
    if (did == nullptr) {
        return;
    }
    Record record;
    record.push_back(Attribute{0x0001, {0x35, 0x03, 0x19, 0x12, 0x00}});
    putTextAttribute(record, 0x000A, 8, did->documentationUrl,
                     std::min<U8>(did->documentationUrlLen, DEVID_MAX_SERV_DESC_LEN));
    putTextAttribute(record, 0x000B, 8, did->clientExecutableUrl,
                     std::min<U8>(did->clientExecutableUrlLen, DEVID_MAX_SERV_DESC_LEN));
    putTextAttribute(record, 0x0100, kText, did->serviceDescription,
                     std::min<U8>(did->serviceDescriptionLen, DEVID_MAX_SERV_DESC_LEN));
    putUint16Attribute(record, 0x0200, did->specificationId);
    putUint16Attribute(record, 0x0201, did->vendorId);
    putUint16Attribute(record, 0x0202, did->productId);
    putUint16Attribute(record, 0x0203, did->version);
    record.push_back(Attribute{0x0204, {0x28, static_cast<U8>(did->primaryRecord ? 1 : 0)}});
    putUint16Attribute(record, 0x0205, did->vendorIdSource);
    std::lock_guard<std::recursive_mutex> lock(serverMutex);
    addRecord(addr, std::move(record));
}

void STACKKIT_PhoneSetSdpDelay(const U8 addr[6], U32 delayMs)
{
    std::lock_guard<std::recursive_mutex> lock(serverMutex);
    servers()[key(addr)].delayMs = delayMs;
}

void STACKKIT_PhoneSdpNextAnswer(const U8 addr[6], U8 kind, const U8* bytes, U16 length, U16 errorCode)
{
    std::lock_guard<std::recursive_mutex> lock(serverMutex);
    ScriptedAnswer& next = servers()[key(addr)].next;
    next.kind = kind;
    next.bytes = bytes != nullptr ? Bytes(bytes, bytes + length) : Bytes{};
    next.errorCode = errorCode;
}

U16 STACKKIT_PhoneSdpRequest(const U8 addr[6], U32 index, U8* out, U16 capacity)
{
    std::lock_guard<std::recursive_mutex> lock(serverMutex);
    const PhoneServer& server = servers()[key(addr)];
    if (index >= server.requests.size() || server.requests[index].size() > capacity) {
        return 0;
    }
    const Bytes& request = server.requests[index];
    std::memcpy(out, request.data(), request.size());
    return static_cast<U16>(request.size());
}

U32 STACKKIT_PhoneSdpRequestCount(const U8 addr[6])
{
    std::lock_guard<std::recursive_mutex> lock(serverMutex);
    return static_cast<U32>(servers()[key(addr)].requests.size());
}

BOOL STACKKIT_PhoneSdpKeepAlive(const U8 addr[6])
{
    std::lock_guard<std::recursive_mutex> lock(serverMutex);
    return servers()[key(addr)].keepAlive ? TRUE : FALSE;
}

} // extern "C"
