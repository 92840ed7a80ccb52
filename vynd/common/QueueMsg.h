#pragma once

// One record of the event queue: its handler selector, operation, technology and payload.

#include "common/VynTechnologyPackets.h"
#include "common/WireRecord.h"

#include <cstddef>
#include <cstdint>

namespace vyn {

// Handler selector of a queued record; the subtype selects the operation inside the handler.
enum QueueType : int32_t {
    kQueueHmi = 0,
    kQueueProjectionServer = 1,
    kQueuePhoneConnectionServer = 2,
    kQueueNavigation = 3,
    kQueueClientTask = 4,
};
constexpr int kQueueTypeCount = 5;

constexpr std::size_t kQueuePayloadSize = 4096;

// One piece of work on its way to the manager thread. The payload is a copy, so the producer
// may reuse its buffer at once.
struct QueueMsg {
    int32_t type = -1;
    int32_t subtype = -1;
    eTechnology technology = technologyNone;
    char data[kQueuePayloadSize] = {};
    int32_t len = 0;
    // Set while queued when a later upsert of the same type and subtype superseded the record.
    bool flag = false;

    QueueMsg() = default;
    // A payload longer than kQueuePayloadSize (or a negative length) is logged and left out:
    // the record carries no payload.
    QueueMsg(int32_t type, int32_t subtype, const void* payload, int32_t length, eTechnology technology);

    // Copies the payload; false, with a log line, when it does not fit.
    bool setBuf(const void* payload, int32_t length);
};

// The record at the start of a queued payload. The payload is not aligned for it, and the
// producer queued the whole record of a packet whose length it checked.
template <typename T>
T queuedRecord(const char* payload)
{
    static_assert(sizeof(T) <= kQueuePayloadSize, "a queued record fits in the payload");
    return wire::recordAt<T>(payload);
}

} // namespace vyn
