#pragma once

// Test helpers that build packets and read the queue's records.

#include "vynd/common/Queue.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace vyn::test {

// A packet: the id, then `payloadBytes` bytes of 0x11.
inline std::string packetOf(int32_t id, std::size_t payloadBytes, char fill = 0x11)
{
    std::string bytes(4 + payloadBytes, fill);
    std::memcpy(bytes.data(), &id, 4);
    return bytes;
}

inline std::vector<QueueMsg> takeQueued()
{
    std::vector<QueueMsg> taken;
    while (QUEUE()->QueueCount(0) > 0) {
        QueueMsg msg;
        QUEUE()->QueueGet(0, msg);
        taken.push_back(msg);
    }
    return taken;
}

} // namespace vyn::test
