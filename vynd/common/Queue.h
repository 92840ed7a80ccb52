#pragma once

// The process's one event queue, from any producer thread to the manager thread.

#include "vynd/common/QueueMsg.h"

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>

namespace vyn {

// The one event queue of the process: producers on any thread, one consumer (the manager
// thread). Bounded: when kQueueBound records are queued, a new record first makes room by
// dropping superseded records (they would be skipped anyway), then the oldest record.
//
// The queue number of every operation must be 0, the only queue; another number is refused
// with a log line. No operation throws.
class CQueue {
public:
    static constexpr std::size_t kQueueBound = 100;

    CQueue();
    CQueue(const CQueue&) = delete;
    CQueue& operator=(const CQueue&) = delete;

    bool QueueAdd(int queue, const QueueMsg& msg);
    bool QueueAdd(int queue, int32_t type, int32_t subtype, const void* payload, const int32_t& length);
    bool QueueAdd(int queue, int32_t type, int32_t subtype, const void* payload, const int32_t& length,
                  const eTechnology& technology);
    // Marks every queued record of the same type and subtype superseded, then appends the new
    // one (technology none).
    bool QueueUpsert(int queue, int32_t type, int32_t subtype, const void* payload, const int32_t& length);
    // Blocks until a record is queued and moves the oldest one into msg. False only when the
    // queue cannot be locked (or the queue number is wrong).
    bool QueueGet(int queue, QueueMsg& msg);
    int32_t QueueCount(int queue);
    // Removes every queued record.
    void QueueCheck();

private:
    bool append(int queue, const QueueMsg& msg, bool supersede);
    // Makes room for one record; the caller holds mMutex.
    void makeRoom_l();

    // Guards mRecords, with mQueued: the IPC receive thread and the clients' threads add records
    // and wake, the manager thread (vynManagerThread) waits and takes them.
    std::mutex mMutex;
    std::condition_variable mQueued;
    std::deque<QueueMsg> mRecords;
};

// The process's queue, made on first use.
CQueue* QUEUE();

} // namespace vyn
