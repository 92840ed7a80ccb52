#pragma once

// A producer/consumer queue whose own thread hands each item to a handler.

#include "libtundra/Sources/UTILS/iAP2List.h"

#include <condition_variable>
#include <mutex>
#include <thread>

namespace IAP2 {

// A producer/consumer queue whose own thread ("iAP2DataQueue") hands each item, in the order
// added, to the handler given at construction. Items come from iAP2_malloc: the queue releases
// those still queued when it goes; the handler decides about the ones it is given.
class DataQueueList {
public:
    using Handler = void (*)(void* item);

    explicit DataQueueList(Handler handler);
    ~DataQueueList();
    DataQueueList(const DataQueueList&) = delete;
    DataQueueList& operator=(const DataQueueList&) = delete;

    // 1 when queued, 0 when refused.
    int addDataQueue(void* item);
    void QueueTreadRunLoop();

private:
    // Called with the lock held: waits for an item or the end.
    void waitDataQueue(std::unique_lock<std::mutex>& lock);
    // Called with the lock held: the oldest item, or null.
    void getDataQueue(void** item);
    void dataHandler(void* item, Handler handler);

    std::thread mThread;
    bool mTerminate = false;
    iAP2ListNode* mHead = nullptr;
    iAP2ListNode* mTail = nullptr;
    // Guards the list and mTerminate: producers on any thread add, the queue's run-loop thread
    // takes and waits on mCondition; a leaf (items are handled after it is let go).
    std::mutex mMutex;
    std::condition_variable mCondition;
    Handler mHandler;
};

} // namespace IAP2
