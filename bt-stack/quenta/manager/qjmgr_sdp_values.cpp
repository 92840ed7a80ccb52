// The service check's readers of a remote SDP record's attribute values: data elements, UUIDs,
// protocol lists and profile versions, each read within the bytes it is given.

#include "quenta/manager/qjmgr_sdp_values.h"

#include <stackkit/sdp.h>

#include <quenta/qjutils.h>

#include <cstring>

namespace quenta::manager {
namespace {

constexpr uint16_t kUuidL2cap = 0x0100;
constexpr uint16_t kUuidRfcomm = 0x0003;
constexpr uint16_t kUuidObex = 0x0008;

} // namespace

// Reads the element at `at`, which must lie within `available` bytes whole.
bool readElement(const uint8_t* at, uint32_t available, ElementView& element)
{
    U8 header = 0;
    U32 size = 0;
    if (at == nullptr || !SdpParseElement(at, available, &header, &size) || size > available - header) {
        return false;
    }
    element.type = static_cast<uint8_t>(at[0] >> 3);
    element.data = at + header;
    element.size = size;
    element.total = header + size;
    return true;
}

// The 16-bit value of a UUID element (0 for a 128-bit one) and whether it is the SyncML client.
bool uuidValue(const ElementView& uuid, uint16_t& value, bool& syncMl)
{
    syncMl = false;
    switch (uuid.size) {
    case 2:
        value = QJUTILS_LoadBE16(uuid.data);
        return true;
    case 4:
        value = QJUTILS_LoadBE16(uuid.data + 2);
        return true;
    case 16:
        syncMl = std::memcmp(uuid.data, kSyncMlClientUuid, sizeof kSyncMlClientUuid) == 0;
        value = syncMl ? kProfileSyncMlClient : 0;
        return true;
    default:
        return false;
    }
}

// The first UUID of a ServiceClassIDList value: false unless it is a sequence starting with one.
bool firstClassUuid(const uint8_t* value, uint32_t length, ElementView& uuid)
{
    ElementView list;
    return readElement(value, length, list) && list.type == kTypeSeq && list.total == length &&
           readElement(list.data, list.size, uuid) && uuid.type == kTypeUuid;
}

// The protocol value of a ProtocolDescriptorList: the L2CAP PSM, else the RFCOMM channel; and
// whether OBEX is among the protocols.
bool readProtocols(const uint8_t* value, uint32_t length, uint16_t& protocolValue, bool& obex)
{
    ElementView list;
    if (!readElement(value, length, list) || list.type != kTypeSeq || list.total != length) {
        return false;
    }
    uint16_t psm = 0;
    uint16_t channel = 0;
    for (uint32_t at = 0; at < list.size;) {
        ElementView protocol;
        if (!readElement(list.data + at, list.size - at, protocol) || protocol.type != kTypeSeq) {
            return false;
        }
        ElementView uuid;
        uint16_t id = 0;
        bool syncMl = false;
        if (!readElement(protocol.data, protocol.size, uuid) || uuid.type != kTypeUuid || !uuidValue(uuid, id, syncMl)) {
            return false;
        }
        ElementView parameter;
        const bool hasParameter = uuid.total < protocol.size &&
                                  readElement(protocol.data + uuid.total, protocol.size - uuid.total, parameter) &&
                                  parameter.type == kTypeUint;
        if (id == kUuidL2cap && hasParameter && parameter.size == 2) {
            psm = QJUTILS_LoadBE16(parameter.data);
        } else if (id == kUuidRfcomm && hasParameter && parameter.size == 1) {
            channel = parameter.data[0];
        } else if (id == kUuidObex) {
            obex = true;
        }
        at += protocol.total;
    }
    protocolValue = psm != 0 ? psm : channel;
    return true;
}

bool readProfileVersion(const uint8_t* value, uint32_t length, uint8_t version[2])
{
    ElementView list;
    ElementView entry;
    ElementView uuid;
    ElementView number;
    if (!readElement(value, length, list) || list.type != kTypeSeq || !readElement(list.data, list.size, entry) ||
        entry.type != kTypeSeq || !readElement(entry.data, entry.size, uuid) || uuid.type != kTypeUuid ||
        !readElement(entry.data + uuid.total, entry.size - uuid.total, number) || number.type != kTypeUint ||
        number.size != 2) {
        return false;
    }
    version[0] = number.data[0];
    version[1] = number.data[1];
    return true;
}

} // namespace quenta::manager
