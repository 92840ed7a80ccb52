// The process's one bounded event queue: add, upsert, take and the room-making drops.

#include "vynd/common/Queue.h"

#include "vynd/common/VynLog.h"

#include <algorithm>
#include <exception>
#include <new>
#include <system_error>

namespace vyn {

namespace {

bool isTheQueue(int queue)
{
    if (queue == 0) {
        return true;
    }
    VYN_LOG(kLogError, "[VYN][Queue] ERROR: no queue %d", queue);
    return false;
}

// Called from the catch blocks of the queue operations, which turn an exception into a log line
// and a plain return value. Null stands for an exception that is not a std::exception and so has
// no text.
void logQueueFailure(const std::exception* error)
{
    if (error != nullptr) {
        VYN_LOG(kLogError, "[VYN][Common] %s", error->what());
    } else {
        VYN_LOG(kLogError, "[VYN][Common] Unknown exception occur!");
    }
}

} // namespace

CQueue::CQueue()
{
    QueueCheck();
}

// Drops at most one record per call, and none below the bound. The oldest superseded record goes
// first, silently; only when none is marked does the front record go, with the busy line.
void CQueue::makeRoom_l()
{
    if (mRecords.size() < kQueueBound) {
        return;
    }
    auto superseded = std::find_if(mRecords.begin(), mRecords.end(), [](const QueueMsg& m) { return m.flag; });
    if (superseded != mRecords.end()) {
        mRecords.erase(superseded);
        return;
    }
    VYN_LOG(kLogError, "[VYN][Common] Queue was busy");
    mRecords.pop_front();
}

// The shared path of the add and upsert calls. True means the record is queued, even if an older
// one was dropped or an oversized payload was left out of it.
bool CQueue::append(int queue, const QueueMsg& msg, bool supersede)
{
    if (!isTheQueue(queue)) {
        return false;
    }
    try {
        std::lock_guard<std::mutex> lock(mMutex);
        if (supersede) {
            // Marks every match, not just the newest, and does so before room is made. On a full
            // queue holding one record 2/7, an upsert of 2/7 marks that record, makeRoom_l erases
            // it, and the count ends at 100 again.
            for (auto it = mRecords.rbegin(); it != mRecords.rend(); ++it) {
                if (it->type == msg.type && it->subtype == msg.subtype) {
                    it->flag = true;
                }
            }
        }
        while (mRecords.size() >= kQueueBound) {
            makeRoom_l();
        }
        mRecords.push_back(msg);
        mQueued.notify_one();
        return true;
    } catch (const std::exception& error) {
        logQueueFailure(&error);
    } catch (...) {
        logQueueFailure(nullptr);
    }
    return false;
}

bool CQueue::QueueAdd(int queue, const QueueMsg& msg)
{
    return append(queue, msg, false);
}

bool CQueue::QueueAdd(int queue, int32_t type, int32_t subtype, const void* payload, const int32_t& length)
{
    return append(queue, QueueMsg(type, subtype, payload, length, technologyNone), false);
}

bool CQueue::QueueAdd(int queue, int32_t type, int32_t subtype, const void* payload, const int32_t& length,
                      const eTechnology& technology)
{
    return append(queue, QueueMsg(type, subtype, payload, length, technology), false);
}

bool CQueue::QueueUpsert(int queue, int32_t type, int32_t subtype, const void* payload, const int32_t& length)
{
    return append(queue, QueueMsg(type, subtype, payload, length, technologyNone), true);
}

// Superseded records are handed out too, with flag set, so the caller must look at msg.flag to
// skip them.
bool CQueue::QueueGet(int queue, QueueMsg& msg)
{
    if (!isTheQueue(queue)) {
        return false;
    }
    try {
        std::unique_lock<std::mutex> lock(mMutex);
        // The predicate covers a record queued before the wait began as well as a wake-up without
        // a record, so front() is not called on an empty deque. The wait releases mMutex, which
        // lets producers in.
        mQueued.wait(lock, [this] { return !mRecords.empty(); });
        msg = mRecords.front();
        mRecords.pop_front();
        return true;
    } catch (const std::exception& error) {
        logQueueFailure(&error);
    } catch (...) {
        logQueueFailure(nullptr);
    }
    return false;
}

// A snapshot: other threads may add or take records as soon as the lock is released. A refused
// queue number also gives 0, just like an empty queue.
int32_t CQueue::QueueCount(int queue)
{
    if (!isTheQueue(queue)) {
        return 0;
    }
    try {
        std::lock_guard<std::mutex> lock(mMutex);
        return static_cast<int32_t>(mRecords.size());
    } catch (const std::exception& error) {
        logQueueFailure(&error);
    }
    return 0;
}

// Needs no wake-up, since a waiting QueueGet has nothing to take from an emptied queue.
void CQueue::QueueCheck()
{
    try {
        std::lock_guard<std::mutex> lock(mMutex);
        mRecords.clear();
    } catch (const std::exception& error) {
        logQueueFailure(&error);
    }
}

CQueue* QUEUE()
{
    // A function-local static gives the same once-only, thread-safe creation as a guarded
    // pointer; the queue lives until the process ends.
    static CQueue* const queue = new CQueue();
    return queue;
}

} // namespace vyn
