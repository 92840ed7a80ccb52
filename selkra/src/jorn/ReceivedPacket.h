#pragma once

// Reading a peer's packets: the message id and a fixed record only when the packet holds it whole.

#include "common/WireRecord.h"
#include "selkra/src/utils/Log.h"

#include <cstddef>
#include <cstdint>

// Reading the packets a peer sent: each message is read as its fixed record only when the packet
// holds the whole record, so a short packet is never read past its end.
namespace selkra {

// The least length of one message's packet, its 4-byte id included.
struct PacketLength {
    int32_t id;
    unsigned int length;
};

// The least length of `id` in `table`; the id alone for a message that is not listed.
template <std::size_t Count>
unsigned int leastLength(const PacketLength (&table)[Count], int32_t id)
{
    for (const PacketLength& entry : table) {
        if (entry.id == id) {
            return entry.length;
        }
    }
    return sizeof(int32_t);
}

// The id of a peer's packet of the common layout, logged as "interfaceID" at `idLevel`; false,
// with a log line of `source`, for a packet without an id or shorter than its message's least
// length in `table`.
template <std::size_t Count>
bool readPacketId(const char* source, int idLevel, const char* packet, unsigned int length,
                  const PacketLength (&table)[Count], int32_t& id)
{
    if (!wire::readRecord(packet, length, id)) {
        CARLIFE_LOG(source, plumex::kTraceError, "[CARLIFE] packet of %u bytes without a message id dropped", length);
        return false;
    }
    CARLIFE_LOG(source, idLevel, "[CARLIFE] interfaceID = %d", id);
    const unsigned int least = leastLength(table, id);
    if (length < least) {
        CARLIFE_LOG(source, plumex::kTraceError, "[CARLIFE] message %d of %u bytes is shorter than its %u bytes; dropped",
                    id, length, least);
        return false;
    }
    return true;
}

// A copy of the record at `at`, which the caller has checked to lie inside the packet.
template <typename Record>
Record recordOf(const char* at)
{
    return wire::recordAt<Record>(at);
}

} // namespace selkra
