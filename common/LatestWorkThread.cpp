// A thread that does work behind the callers that ask for it, the newest work of each kind only.
#include "common/LatestWorkThread.h"

#include "common/NamedThread.h"

#include <utility>

namespace zorv {

LatestWorkThread::LatestWorkThread(std::string threadName) : mThreadName(std::move(threadName)) {}

LatestWorkThread::~LatestWorkThread()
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

void LatestWorkThread::runInstead(const std::string& key, Work work)
{
    Work replaced;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        bool queued = false;
        for (Queued& waiting : mQueued) {
            if (waiting.key == key) {
                replaced = std::move(waiting.work);
                waiting.work = std::move(work);
                queued = true;
                break;
            }
        }
        if (!queued) {
            mQueued.push_back(Queued{key, std::move(work)});
        }
        if (!mThread.joinable()) {
            mThread = startNamedThread(mThreadName.c_str(), [this] { serve(); });
        }
    }
    mWake.notify_one();
    // `replaced` is destroyed here, outside the lock: what it holds (a descriptor, a promise)
    // goes with it.
}

void LatestWorkThread::drain()
{
    std::unique_lock<std::mutex> lock(mMutex);
    mIdle.wait(lock, [this] { return mQueued.empty() && mRunning == 0; });
}

void LatestWorkThread::serve()
{
    std::unique_lock<std::mutex> lock(mMutex);
    for (;;) {
        mWake.wait(lock, [this] { return mStopping || !mQueued.empty(); });
        if (mQueued.empty()) {
            return;
        }
        Work work = std::move(mQueued.front().work);
        mQueued.pop_front();
        ++mRunning;
        lock.unlock();
        work();
        // Destroyed before the work counts as ended, so that drain() finds what it held gone.
        work = Work();
        lock.lock();
        --mRunning;
        if (mQueued.empty() && mRunning == 0) {
            mIdle.notify_all();
        }
    }
}

} // namespace zorv
