// The thread that makes the store's writes durable behind them.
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

std::future<bool> BackupWorker::runInstead(std::packaged_task<bool()> task)
{
    std::deque<std::packaged_task<bool()>> moot;
    std::future<bool> answer = task.get_future();
    {
        std::lock_guard<std::mutex> lock(mMutex);
        moot.swap(mTasks);
        mTasks.push_back(std::move(task));
        if (!mThread.joinable()) {
            mThread = std::thread(&BackupWorker::serve, this);
        }
    }
    mWake.notify_one();
    // Dropped unrun, outside the lock.
    moot.clear();
    return answer;
}

void BackupWorker::drain()
{
    std::unique_lock<std::mutex> lock(mMutex);
    mIdle.wait(lock, [this] { return mTasks.empty() && mRunning == 0; });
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
        ++mRunning;
        lock.unlock();
        task();
        lock.lock();
        --mRunning;
        if (mTasks.empty() && mRunning == 0) {
            mIdle.notify_all();
        }
    }
}

} // namespace tarq
