// The serial port's SDP side: the record its server part publishes (the standard Serial Port
// record, or the application's own with the server channel set), whether a shared record is
// published, and the request its client part sends to find the phone's channel.

#include <quenta/qjutils.h>
#include <quenta/quenta.h>

#include "quenta/spp/qjspp_internal.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace quenta::spp {
namespace {

constexpr uint8_t kSequence8 = 0x35;
constexpr uint8_t kUint16 = 0x09;
constexpr uint8_t kText8 = 0x25;
constexpr int kMaxNesting = 5;
constexpr uint16_t kProtocolDescriptorList = 0x0004;
constexpr uint16_t kLanguageBase = 0x0006;
constexpr uint16_t kServiceName = 0x0100;
constexpr const char* kDefaultName = "SerPort";

using Bytes = std::vector<uint8_t>;

struct Attribute {
    uint16_t id;
    Bytes value;
};

const Bytes kLanguageBaseValue = {0x35, 0x09, 0x09, 0x65, 0x6E, 0x09, 0x00, 0x6A, 0x09, 0x01, 0x00};

// The size of the data element at `at` (header and data), 0 when it does not fit in `available`
// bytes or nests deeper than the record may.
size_t elementSize(const uint8_t* at, size_t available, int depth)
{
    if (available == 0 || depth > kMaxNesting) {
        return 0;
    }
    const uint8_t type = at[0] >> 3;
    const uint8_t sizeIndex = at[0] & 0x07;
    size_t header = 1;
    size_t data = 0;
    if (sizeIndex <= 4) {
        data = type == 0 ? 0 : (size_t{1} << sizeIndex);
    } else {
        const size_t lengthBytes = size_t{1} << (sizeIndex - 5);
        uint64_t length = 0;
        if (!QJUTILS_ReadBE(at, available, 1, static_cast<uint32_t>(lengthBytes), &length)) {
            return 0;
        }
        data = static_cast<size_t>(length);
        header += lengthBytes;
    }
    if (header + data > available) {
        return 0;
    }
    // Sequences and alternatives hold whole elements.
    if (type == 6 || type == 7) {
        for (size_t inner = 0; inner < data;) {
            const size_t n = elementSize(at + header + inner, data - inner, depth + 1);
            if (n == 0) {
                return 0;
            }
            inner += n;
        }
    }
    return header + data;
}

// The attribute id / value pairs of an attribute list; FALSE when it is malformed.
bool parseAttributes(const Bytes& list, std::vector<Attribute>& out)
{
    if (list.size() < 2 || list[0] != kSequence8 || elementSize(list.data(), list.size(), 1) != list.size()) {
        return false;
    }
    for (size_t at = 2; at < list.size();) {
        if (list[at] != kUint16 || at + 3 > list.size()) {
            return false;
        }
        const uint16_t id = QJUTILS_LoadBE16(list.data() + at + 1);
        at += 3;
        const size_t n = elementSize(list.data() + at, list.size() - at, 2);
        if (n == 0) {
            return false;
        }
        out.push_back(Attribute{id, Bytes(list.begin() + static_cast<long>(at), list.begin() + static_cast<long>(at + n))});
        at += n;
    }
    return true;
}

Bytes listOf(std::vector<Attribute> attributes)
{
    std::stable_sort(attributes.begin(), attributes.end(),
                     [](const Attribute& a, const Attribute& b) { return a.id < b.id; });
    Bytes body;
    for (const Attribute& a : attributes) {
        uint8_t id[3] = {kUint16};
        QJUTILS_StoreBE16(id + 1, a.id);
        body.insert(body.end(), id, id + sizeof id);
        body.insert(body.end(), a.value.begin(), a.value.end());
    }
    if (body.size() > 0xFF) {
        return {};
    }
    Bytes list = {kSequence8, static_cast<uint8_t>(body.size())};
    list.insert(list.end(), body.begin(), body.end());
    return list;
}

Bytes nameValue(const std::string& name)
{
    // Made whole in one go: gcc's bounds check takes an insert behind a two-byte list for a write
    // past it.
    Bytes value(name.size() + 2);
    value[0] = kText8;
    value[1] = static_cast<uint8_t>(name.size());
    std::copy(name.begin(), name.end(), value.begin() + 2);
    return value;
}

std::string nameOf(const QJSPP_ServiceSettings& settings)
{
    // A name longer than one text element of 8-bit length holds is cut.
    return settings.serviceName == nullptr ? std::string() : std::string(settings.serviceName).substr(0, 200);
}

} // namespace

size_t customRecordLength(const uint8_t* record)
{
    return record != nullptr && record[0] == kSequence8 ? size_t{record[1]} + 2 : 0;
}

Bytes buildRecord(const QJSPP_ServiceSettings& settings, const Bytes& custom, uint8_t serverChannel)
{
    const std::string name = nameOf(settings);
    std::vector<Attribute> attributes;
    if (custom.empty()) {
        attributes = {
            {0x0001, {0x35, 0x03, 0x19, 0x11, 0x01}},
            {kProtocolDescriptorList,
             {0x35, 0x0C, 0x35, 0x03, 0x19, 0x01, 0x00, 0x35, 0x05, 0x19, 0x00, 0x03, 0x08, serverChannel}},
            {0x0005, {0x35, 0x03, 0x19, 0x10, 0x02}},
            {kLanguageBase, kLanguageBaseValue},
            {0x0009, {0x35, 0x08, 0x35, 0x06, 0x19, 0x11, 0x01, 0x09, 0x01, 0x02}},
            {kServiceName, nameValue(name.empty() ? kDefaultName : name)},
        };
        return listOf(attributes);
    }
    if (!parseAttributes(custom, attributes) || attributes.size() < 2) {
        return {};
    }
    for (Attribute& a : attributes) {
        if (a.id == kProtocolDescriptorList) {
            a.value.back() = serverChannel;
        }
    }
    if (!name.empty()) {
        attributes.erase(std::remove_if(attributes.begin(), attributes.end(),
                                        [](const Attribute& a) { return a.id == kLanguageBase || a.id == kServiceName; }),
                         attributes.end());
        attributes.push_back({kLanguageBase, kLanguageBaseValue});
        attributes.push_back({kServiceName, nameValue(name)});
    }
    return listOf(attributes);
}

Bytes buildQuery(const Bytes& pattern)
{
    if (pattern.empty()) {
        // L2CAP, RFCOMM and Serial Port; 0x0064 bytes; the protocol descriptor list.
        return {0x35, 0x09, 0x19, 0x01, 0x00, 0x19, 0x00, 0x03, 0x19, 0x11, 0x01, 0x00, 0x64, 0x35, 0x03, 0x09, 0x00, 0x04};
    }
    // The pattern's length counts one byte past the contents of the search sequence.
    const size_t contents = pattern.size() - 1;
    Bytes query = {kSequence8, static_cast<uint8_t>(contents)};
    query.insert(query.end(), pattern.begin(), pattern.begin() + static_cast<long>(contents));
    const uint8_t tail[] = {0x00, 0x64, 0x35, 0x03, 0x09, 0x00, 0x04};
    query.insert(query.end(), std::begin(tail), std::end(tail));
    return query;
}

void setRecordBytes(SharedRecord& record, Bytes bytes)
{
    record.bytes = std::move(bytes);
    record.attributes.clear();
    // The kit reads each value where it lies in the record's bytes.
    const Bytes& list = record.bytes;
    for (size_t at = 2; at + 3 <= list.size();) {
        const uint16_t id = QJUTILS_LoadBE16(list.data() + at + 1);
        at += 3;
        const size_t n = elementSize(list.data() + at, list.size() - at, 2);
        record.attributes.push_back(SdpAttribute{id, static_cast<U16>(n), list.data() + at, 0});
        at += n;
    }
    record.kitRecord.num = static_cast<U8>(record.attributes.size());
    record.kitRecord.attribs = record.attributes.data();
}

void checkRecordState(SharedRecord& record)
{
    if (record.busy < record.users && !record.registered) {
        if (SDP_AddRecord(&record.kitRecord) == BT_STATUS_SUCCESS) {
            record.registered = true;
        } else {
            SPP_LOG(QJLOG_LEVEL_ERROR, "Failed to add SDP record");
        }
    } else if (record.busy >= record.users && record.registered) {
        if (SDP_RemoveRecord(&record.kitRecord) == BT_STATUS_SUCCESS) {
            record.registered = false;
        } else {
            SPP_LOG(QJLOG_LEVEL_ERROR, "Failed to remove SDP record");
        }
    }
}

namespace {

constexpr uint16_t kRfcommUuid = 0x0003;
constexpr uint8_t kUint8 = 0x08;

bool queryFailed(Port& port)
{
    SPP_LOG(QJLOG_LEVEL_WARNING, "SDP Query failed, disconnecting...");
    port.state = QJSPP_PORT_IDLE;
    flush(port);
    disconnected(port, QJSTATUS_NOT_SUPPORTED, kFidConnect);
    schedule(port);
    return false;
}

// The RFCOMM channel in the answers so far: TRUE when found (or the query goes on for more).
bool takeChannel(Port& port, SdpQueryToken& token)
{
    token.attribId = kProtocolDescriptorList;
    token.uuid = kRfcommUuid;
    const BtStatus status = unlocked([&] { return SDP_ParseAttributes(&token); });
    if (status == BT_STATUS_SUCCESS && token.availValueLen >= 2 && token.valueBuff != nullptr &&
        token.valueBuff[0] == kUint8) {
        port.remoteChannel = token.valueBuff[1];
        port.state = QJSPP_PORT_SDP_DONE;
        schedule(port);
        return true;
    }
    if (status == BT_STATUS_SDP_CONT_STATE && token.contState) {
        // The next answer continues the one parsed so far.
        token.mode = BSPM_CONT_STATE;
        const BtStatus more = unlocked([&] { return SDP_Query(&token, BSQM_CONTINUE); });
        return more == BT_STATUS_PENDING;
    }
    return false;
}

// The end of a step of the client part's query, in a stack pass.
void stackHandler(const SdpQueryEvent* event)
{
    std::lock_guard<std::recursive_mutex> held(module().lock);
    if (event == nullptr || event->token == nullptr) {
        return;
    }
    Port* port = nullptr;
    for (auto& p : module().ports) {
        if (&p->token == event->token && p->state == QJSPP_PORT_SDP_QUERY) {
            port = p.get();
        }
    }
    if (port == nullptr) {
        return;
    }
    if (port->disconnectRequested) {
        SPP_LOG(QJLOG_LEVEL_INFO, "Disconnect request during SDP query, disconnect now.");
        port->state = QJSPP_PORT_IDLE;
        flush(*port);
        disconnected(*port, QJSTATUS_OK, kFidConnect);
        schedule(*port);
        return;
    }
    if (event->eType != SDEVENT_QUERY_RSP || !takeChannel(*port, port->token)) {
        queryFailed(*port);
    }
}

} // namespace

bool startQuery(Port& port)
{
    port.token = SdpQueryToken{};
    port.token.rm = port.remDev;
    port.token.type = BSQT_SERVICE_SEARCH_ATTRIB_REQ;
    port.token.parms = port.query.data();
    port.token.plen = static_cast<U16>(port.query.size());
    port.token.callback = stackHandler;
    port.token.context = &port;
    port.state = QJSPP_PORT_SDP_QUERY;
    const BtStatus status = unlocked([&] { return SDP_Query(&port.token, BSQM_FIRST); });
    if (status == BT_STATUS_PENDING) {
        return true;
    }
    const QJSTATUS_t converted =
        status == BT_STATUS_INVALID_PARM ? QJSTATUS_INVALID_PARAMETER : QJUTILS_ConvertBlueSdkStatus(status);
    SPP_LOG(QJLOG_LEVEL_ERROR, "Failed to execute SDP query for service id %d: %s", port.id.id,
            QUENTAUTILS_QuentaStatus2String(converted));
    if (port.state == QJSPP_PORT_SDP_QUERY) {
        port.state = QJSPP_PORT_IDLE;
        disconnected(port, converted, kFidConnect);
    }
    return false;
}

} // namespace quenta::spp
