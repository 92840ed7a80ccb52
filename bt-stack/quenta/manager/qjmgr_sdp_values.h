#pragma once

// The service check's readers of a remote SDP record's attribute values: data elements, UUIDs,
// protocol lists and profile versions, each read within the bytes it is given.

#include <cstdint>

namespace quenta::manager {

// SDP data element types the check reads.
constexpr uint8_t kTypeUint = 1;
constexpr uint8_t kTypeUuid = 3;
constexpr uint8_t kTypeText = 4;
constexpr uint8_t kTypeSeq = 6;

// The SyncML client has a 128-bit UUID of its own; the library counts it as the profile 0xFF00.
constexpr uint16_t kProfileSyncMlClient = 0xFF00;
// 00000002-0000-1000-8000-0002EE000002, the same in a record and in the kit's inquiry results.
constexpr uint8_t kSyncMlClientUuid[16] = {0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x10, 0x00,
                                           0x80, 0x00, 0x00, 0x02, 0xEE, 0x00, 0x00, 0x02};

struct ElementView {
    uint8_t type = 0;
    const uint8_t* data = nullptr; // the element's data
    uint32_t size = 0;             // its data bytes
    uint32_t total = 0;            // header and data
};

// Reads the element at `at`, which must lie within `available` bytes whole.
bool readElement(const uint8_t* at, uint32_t available, ElementView& element);
// The 16-bit value of a UUID element (0 for a 128-bit one) and whether it is the SyncML client.
bool uuidValue(const ElementView& uuid, uint16_t& value, bool& syncMl);
// The first UUID of a ServiceClassIDList value: false unless it is a sequence starting with one.
bool firstClassUuid(const uint8_t* value, uint32_t length, ElementView& uuid);
// The protocol value of a ProtocolDescriptorList: the L2CAP PSM, else the RFCOMM channel; and
// whether OBEX is among the protocols.
bool readProtocols(const uint8_t* value, uint32_t length, uint16_t& protocolValue, bool& obex);
// The version of the first profile of a BluetoothProfileDescriptorList.
bool readProfileVersion(const uint8_t* value, uint32_t length, uint8_t version[2]);

} // namespace quenta::manager
