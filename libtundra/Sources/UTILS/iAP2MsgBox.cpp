// The message box's locked lists and its asynchronous and synchronous queues.

#include "libtundra/Sources/UTILS/iAP2MsgBox.h"

#include "libtundra/Sources/LOG/iAP2Log.h"
#include "libtundra/Sources/UTILS/iAP2MsgData.h"

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

void iAP2LockWithinDeadline(pthread_mutex_t* mutex, const char* operation, int seconds)
{
    timespec deadline{};
    clock_gettime(CLOCK_REALTIME, &deadline);
    deadline.tv_sec += seconds;
    const int error = pthread_mutex_timedlock(mutex, &deadline);
    if (error == ETIMEDOUT) {
        IAP2_LOGE("pthread_mutex_timedlock timeout");
        std::abort();
    }
    if (error != 0) {
        IAP2_LOGE("%s: pthread_mutex_lock fail, %s", operation, strerror(error));
    }
}

template <typename Record>
int iAP2List<Record>::enqueue(const Record* record)
{
    iAP2LockGuard guard(mMutex);
    mRecords.push_back(*record);
    ++mCount;
    return 0;
}

template <typename Record>
int iAP2List<Record>::dequeue(Record* out)
{
    {
        iAP2LockGuard guard(mMutex);
        if (!mRecords.empty()) {
            *out = mRecords.front();
            mRecords.pop_front();
            --mCount;
            return 0;
        }
    }
    IAP2_LOGE("%s: reject, list empty", "dequeue");
    return 1;
}

template <typename Record>
bool iAP2List<Record>::isEmpty()
{
    iAP2LockGuard guard(mMutex);
    return mRecords.empty();
}

template <typename Record>
uint32_t iAP2List<Record>::size()
{
    iAP2LockGuard guard(mMutex);
    return mCount;
}

namespace {

void initOrAbort(int error, const char* what)
{
    if (error != 0) {
        IAP2_LOGE("%s: %s fail, %s", "iAP2MsgBoxImpl", what, strerror(error));
        // A half-made box is never used.
        std::abort();
    }
}

void logDestroyFailure(int error, const char* what)
{
    if (error != 0) {
        IAP2_LOGE("%s: %s fail, %s", "~iAP2MsgBoxImpl", what, strerror(error));
    }
}

} // namespace

template <typename Record>
iAP2MsgBox<Record>::iAP2MsgBoxImpl::iAP2MsgBoxImpl(uint32_t capacity)
    : mAsyncQueue(new iAP2List<Record>()), mSyncQueue(new iAP2List<SyncEntry>()), mCapacity(capacity)
{
    initOrAbort(pthread_mutex_init(&mAsyncMutex, nullptr), "pthread_mutex_init");
    initOrAbort(pthread_mutex_init(&mSyncMutex, nullptr), "pthread_mutex_init");
    initOrAbort(pthread_cond_init(&m_cond, nullptr), "pthread_cond_init");
    initOrAbort(pthread_cond_init(&m_condSync, nullptr), "pthread_cond_init");
}

template <typename Record>
iAP2MsgBox<Record>::iAP2MsgBoxImpl::~iAP2MsgBoxImpl()
{
    delete mAsyncQueue;
    delete mSyncQueue;
    logDestroyFailure(pthread_mutex_destroy(&mAsyncMutex), "pthread_mutex_destroy");
    logDestroyFailure(pthread_mutex_destroy(&mSyncMutex), "pthread_mutex_destroy");
    logDestroyFailure(pthread_cond_destroy(&m_cond), "pthread_cond_destroy");
    logDestroyFailure(pthread_cond_destroy(&m_condSync), "pthread_cond_destroy");
}

template <typename Record>
int iAP2MsgBox<Record>::iAP2MsgBoxImpl::sendMessage(const Record* record)
{
    iAP2DeadlineLock guard(&mAsyncMutex, "sendMessage", kIAP2MsgBoxLockSeconds);
    if (mAsyncQueue->size() >= mCapacity) {
        IAP2_LOGE("%s: queue full, max_size_%d, delete oldest", "sendMessage", static_cast<int>(mCapacity));
        Record dropped{};
        mAsyncQueue->dequeue(&dropped);
    }
    if (mAsyncQueue->enqueue(record) != 0) {
        IAP2_LOGE("%s: enqueue fail", "sendMessage");
        return -1;
    }
    IAP2_LOGD("%s: m_cond[%p] signal send new message!!", "sendMessage", static_cast<void*>(&m_cond));
    pthread_cond_signal(&m_cond);
    return static_cast<int>(sizeof(Record));
}

template <typename Record>
void iAP2MsgBox<Record>::iAP2MsgBoxImpl::finish(uint64_t ticket, bool handled)
{
    mFinished.emplace_back(ticket, handled);
    // Every waiting sender looks whether its own ticket is done.
    pthread_cond_broadcast(&m_condSync);
}

template <typename Record>
int iAP2MsgBox<Record>::iAP2MsgBoxImpl::sendMessageSync(const Record* record)
{
    iAP2DeadlineLock guard(&mSyncMutex, "sendMessageSync", kIAP2MsgBoxLockSeconds);
    if (mSyncQueue->size() >= mCapacity) {
        IAP2_LOGE("%s: queue full, max_size_%d, delete oldest", "sendMessageSync", static_cast<int>(mCapacity));
        SyncEntry dropped{};
        mSyncQueue->dequeue(&dropped);
        finish(dropped.ticket, false);
    }
    const SyncEntry entry{*record, mNextTicket++};
    if (mSyncQueue->enqueue(&entry) != 0) {
        IAP2_LOGE("%s: enqueue fail", "sendMessageSync");
        return -1;
    }
    IAP2_LOGD("%s: m_condSync[%p] Waiting...", "sendMessageSync", static_cast<void*>(&m_condSync));
    auto mine = mFinished.end();
    while ((mine = std::find_if(mFinished.begin(), mFinished.end(),
                                [&](const auto& done) { return done.first == entry.ticket; })) == mFinished.end()) {
        pthread_cond_wait(&m_condSync, &mSyncMutex);
    }
    const bool handled = mine->second;
    mFinished.erase(mine);
    return handled ? static_cast<int>(sizeof(Record)) : -1;
}

template <typename Record>
int iAP2MsgBox<Record>::iAP2MsgBoxImpl::receiveMessage(Record* out)
{
    iAP2DeadlineLock guard(&mAsyncMutex, "receiveMessage", kIAP2MsgBoxLockSeconds);
    while (mAsyncQueue->isEmpty()) {
        IAP2_LOGD("%s: m_cond[%p] Waiting ... next Message ", "receiveMessage", static_cast<void*>(&m_cond));
        pthread_cond_wait(&m_cond, &mAsyncMutex);
    }
    mAsyncQueue->dequeue(out);
    return static_cast<int>(sizeof(Record));
}

template <typename Record>
int iAP2MsgBox<Record>::iAP2MsgBoxImpl::receiveMessageSync(Record* out, uint64_t* ticket)
{
    iAP2DeadlineLock guard(&mSyncMutex, "receiveMessageSync", kIAP2MsgBoxLockSeconds);
    int result = 0;
    if (!mSyncQueue->isEmpty()) {
        SyncEntry entry{};
        mSyncQueue->dequeue(&entry);
        *out = entry.record;
        *ticket = entry.ticket;
        result = static_cast<int>(sizeof(Record));
    }
    return result;
}

template <typename Record>
int iAP2MsgBox<Record>::iAP2MsgBoxImpl::sendSyncFinishMessage(uint64_t ticket, bool handled)
{
    iAP2DeadlineLock guard(&mSyncMutex, "sendSyncFinishMessage", kIAP2MsgBoxLockSeconds);
    IAP2_LOGD("%s: m_condSync[%p] signal send!!", "sendSyncFinishMessage", static_cast<void*>(&m_condSync));
    finish(ticket, handled);
    const int error = guard.unlock();
    if (error != 0) {
        IAP2_LOGE("%s: pthread_mutex_unlock fail, %s", "sendSyncFinishMessage", strerror(error));
    }
    return error;
}

template class iAP2List<iAP2MsgData>;
template class iAP2MsgBox<iAP2MsgData>;
