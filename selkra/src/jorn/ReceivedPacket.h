#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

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

// A copy of the record at `at`, which the caller has checked to lie inside the packet.
template <typename Record>
Record recordOf(const char* at)
{
    Record record{};
    memcpy(&record, at, sizeof(Record));
    return record;
}

} // namespace selkra
