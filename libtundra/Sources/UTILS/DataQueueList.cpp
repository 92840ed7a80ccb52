// A producer/consumer queue with its own handler thread.

#include "libtundra/Sources/UTILS/DataQueueList.h"

#include "libtundra/Sources/LOG/iAP2Log.h"
#include "libtundra/Sources/UTILS/iAP2Utils.h"

#include <system_error>

namespace IAP2 {

DataQueueList::DataQueueList(Handler handler) : mHandler(handler)
{
    IAP2_LOGD("DataQueueList()");
    queueInit(&mHead, &mTail);
    try {
        mThread = std::thread([this] {
            setiAP2ThreadName("iAP2DataQueue");
            IAP2_LOGI("QueueTreadRunLoop() created!!! mTid[%d]", static_cast<int>(getTid()));
            QueueTreadRunLoop();
            IAP2_LOGI("QueueTreadRunLoop() ended !!! mTid[%d]", static_cast<int>(getTid()));
            IAP2_LOGI("Terminated QueueThreadRunLoop");
        });
    } catch (const std::system_error& error) {
        IAP2_LOGE("ERROR : fail to create pthread ret[%d]", error.code().value() & 0xFF);
    }
}

DataQueueList::~DataQueueList()
{
    IAP2_LOGD("~DataQueueList()");
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mTerminate = true;
    }
    mCondition.notify_all();
    if (mThread.joinable()) {
        mThread.join();
    }
    queueFinal(mHead, mTail, 1);
}

int DataQueueList::addDataQueue(void* item)
{
    IAP2_LOGD("addDataQueue()");
    if (item == nullptr) {
        IAP2_LOGW("addDataQueue data is null");
        return 0;
    }
    std::lock_guard<std::mutex> lock(mMutex);
    if (queuePut(mHead, mTail, item) != 1) {
        return 0;
    }
    mCondition.notify_one();
    return 1;
}

void DataQueueList::waitDataQueue(std::unique_lock<std::mutex>& lock)
{
    IAP2_LOGD("waitDataQueue()");
    mCondition.wait(lock, [this] { return mTerminate || queueGetCount(mHead, mTail) > 0; });
}

void DataQueueList::getDataQueue(void** item)
{
    IAP2_LOGD("getDataQueue()");
    *item = queueGet(mHead, mTail);
}

void DataQueueList::dataHandler(void* item, Handler handler)
{
    IAP2_LOGD("dataHandler()");
    if (handler == nullptr) {
        IAP2_LOGE("datahandleFunc is NULL");
        return;
    }
    handler(item);
}

void DataQueueList::QueueTreadRunLoop()
{
    IAP2_LOGI("QueueTreadRunLoop()");
    std::unique_lock<std::mutex> lock(mMutex);
    while (!mTerminate) {
        void* item = nullptr;
        getDataQueue(&item);
        if (item != nullptr) {
            lock.unlock();
            dataHandler(item, mHandler);
            lock.lock();
        }
        // Tested under the lock, so an item added just before the wait is not left waiting.
        if (!mTerminate && queueGetCount(mHead, mTail) == 0) {
            waitDataQueue(lock);
        }
    }
    IAP2_LOGI("QueueTreadRunLoop() terminate");
}

} // namespace IAP2
