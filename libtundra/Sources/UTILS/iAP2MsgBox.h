#pragma once

// The two queues of a message handler, over locked lists.

#include "libtundra/Sources/UTILS/iAP2Mutex.h"

#include <cstdint>
#include <list>
#include <pthread.h>

// Locks a message-box mutex. A lock that cannot be had before the deadline means a holder that
// will never let go: the process ends with abort(), so that its supervisor sees a failure.
void iAP2LockWithinDeadline(pthread_mutex_t* mutex, const char* operation, int seconds);
constexpr int kIAP2MsgBoxLockSeconds = 5;

// Holds a message-box mutex, locked within the deadline, to the end of its scope or to unlock().
class iAP2DeadlineLock {
public:
    iAP2DeadlineLock(pthread_mutex_t* mutex, const char* operation, int seconds) : mMutex(mutex)
    {
        iAP2LockWithinDeadline(mMutex, operation, seconds);
    }
    ~iAP2DeadlineLock()
    {
        if (mMutex != nullptr) {
            pthread_mutex_unlock(mMutex);
        }
    }
    iAP2DeadlineLock(const iAP2DeadlineLock&) = delete;
    iAP2DeadlineLock& operator=(const iAP2DeadlineLock&) = delete;

    // Lets the mutex go now; the result of pthread_mutex_unlock.
    int unlock()
    {
        pthread_mutex_t* mutex = mMutex;
        mMutex = nullptr;
        return pthread_mutex_unlock(mutex);
    }

private:
    pthread_mutex_t* mMutex;
};

// A locked first-in, first-out list of record copies.
template <typename Record>
class iAP2List {
public:
    virtual ~iAP2List()
    {
        iAP2LockGuard guard(mMutex);
        mRecords.clear();
        mCount = 0;
    }
    int enqueue(const Record* record);
    // 0 and the oldest record in *out, or 1 when the list is empty.
    int dequeue(Record* out);
    bool isEmpty();
    uint32_t size();

private:
    // Guards mRecords and mCount: taken by the box's senders and its handler thread, always
    // under the box's mAsyncMutex or mSyncMutex.
    iAP2Mutex mMutex;
    std::list<Record> mRecords;
    uint32_t mCount = 0;
};

// The two queues of a message handler: asynchronous records, and synchronous ones whose senders
// wait until their own record has been handled. Each synchronous record carries a ticket, so that
// each completion wakes exactly its own sender; a sender whose record is dropped from a full
// queue, or that no handler takes, is released with a failure.
template <typename Record>
class iAP2MsgBox {
public:
    class iAP2MsgBoxImpl {
    public:
        explicit iAP2MsgBoxImpl(uint32_t capacity);
        virtual ~iAP2MsgBoxImpl();
        iAP2MsgBoxImpl(const iAP2MsgBoxImpl&) = delete;
        iAP2MsgBoxImpl& operator=(const iAP2MsgBoxImpl&) = delete;

        // The record size, or -1.
        int sendMessage(const Record* record);
        // The record size once the record was handled; -1 when it was refused or dropped.
        int sendMessageSync(const Record* record);
        int receiveMessage(Record* out);
        // The record size and the record's ticket, or 0 when none waits.
        int receiveMessageSync(Record* out, uint64_t* ticket);
        // Releases the sender of the ticket; handled tells it whether a handler ran.
        int sendSyncFinishMessage(uint64_t ticket, bool handled);

    private:
        struct SyncEntry {
            Record record;
            uint64_t ticket;
        };
        void finish(uint64_t ticket, bool handled);

        iAP2List<Record>* mAsyncQueue;
        iAP2List<SyncEntry>* mSyncQueue;
        // Guards the asynchronous queue and m_cond: senders on any thread, the handler thread
        // that receives; never held with mSyncMutex.
        pthread_mutex_t mAsyncMutex;
        // Guards the synchronous queue, the tickets and m_condSync: senders on any thread wait
        // under it, the handler thread receives and finishes; never held with mAsyncMutex.
        pthread_mutex_t mSyncMutex;
        pthread_cond_t m_cond;
        pthread_cond_t m_condSync;
        uint32_t mCapacity;
        // Guarded by mSyncMutex: the next ticket, and the results of finished tickets whose
        // senders have not woken yet.
        uint64_t mNextTicket = 1;
        std::list<std::pair<uint64_t, bool>> mFinished;
    };

    explicit iAP2MsgBox(uint32_t capacity) : m_pimpl(new iAP2MsgBoxImpl(capacity)) {}
    virtual ~iAP2MsgBox() { delete m_pimpl; }
    iAP2MsgBox(const iAP2MsgBox&) = delete;
    iAP2MsgBox& operator=(const iAP2MsgBox&) = delete;

    iAP2MsgBoxImpl* m_pimpl;
};
