// The thread that writes the "_bak" copy while the store commits.
#include "tarq/store/schema/BackupWorker.h"

#include <pthread.h>

namespace tarq {

BackupWorker::~BackupWorker()
{
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mStopping = true;
    }
    mWake.notify_one();
    if (mThread.joinable()) {
        mThread.join();
    }
}

std::future<bool> BackupWorker::run(std::packaged_task<bool()> task)
{
    std::future<bool> answer = task.get_future();
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mTasks.push_back(std::move(task));
        if (!mThread.joinable()) {
            mThread = std::thread(&BackupWorker::serve, this);
        }
    }
    mWake.notify_one();
    return answer;
}

void BackupWorker::runWaitingHere()
{
    std::deque<std::packaged_task<bool()>> waiting;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        waiting.swap(mTasks);
    }
    for (std::packaged_task<bool()>& task : waiting) {
        task();
    }
}

void BackupWorker::serve()
{
    // Named for itself: it would otherwise carry the name of the thread that first asked for a
    // backup (a "ReconnectMgr" that outlives the reconnect manager, say).
    pthread_setname_np(pthread_self(), "StoreBackup");
    std::unique_lock<std::mutex> lock(mMutex);
    for (;;) {
        mWake.wait(lock, [this] { return mStopping || !mTasks.empty(); });
        if (mTasks.empty()) {
            return;
        }
        std::packaged_task<bool()> task = std::move(mTasks.front());
        mTasks.pop_front();
        lock.unlock();
        task();
        lock.lock();
    }
}

} // namespace tarq
