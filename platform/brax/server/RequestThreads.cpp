/*
 * Runs queued jobs on threads started on demand, up to a maximum, and reused afterwards. run()
 * queues a job and wakes a thread, serve() is the loop of each thread, and stop() ends them. The
 * queue, the idle count and the stop flag are shared under one mutex.
 */
#include "platform/brax/server/RequestThreads.h"

#include "platform/brax/core/Log.h"

#include <algorithm>
#include <exception>
#include <system_error>

namespace kelp::detail {

RequestThreads::RequestThreads(std::size_t maxThreads) : mMaxThreads(std::max<std::size_t>(1, maxThreads)) {}

RequestThreads::~RequestThreads()
{
    stop();
}

bool RequestThreads::run(std::function<void()> job)
{
    {
        std::lock_guard<std::mutex> guard(mMutex);
        if (mStopped) {
            return false;
        }
        mJobs.push_back(std::move(job));
        // A notified thread counts as idle until it wakes, hence the comparison with the queue's
        // length: one idle thread and two queued jobs (1 < 2) start another.
        if (mIdle < mJobs.size() && mThreads.size() < mMaxThreads) {
            try {
                mThreads.emplace_back([this] { serve(); });
            } catch (const std::system_error& e) {
                // The threads there take the job later.
                BRAX_LOG(plumex::kTraceWarning, "no further request thread: %s", e.what());
            }
        }
    }
    mWork.notify_one();
    return true;
}

// Queued jobs are dropped, running ones finish first. A job must not call this, as its thread
// would join itself.
void RequestThreads::stop()
{
    std::vector<std::thread> threads;
    {
        std::lock_guard<std::mutex> guard(mMutex);
        mStopped = true;
        mJobs.clear();
        // Joined outside the lock, which each thread needs to leave its wait.
        threads.swap(mThreads);
    }
    mWork.notify_all();
    for (std::thread& thread : threads) {
        thread.join();
    }
}

void RequestThreads::serve()
{
    std::unique_lock<std::mutex> lock(mMutex);
    for (;;) {
        ++mIdle;
        mWork.wait(lock, [this] { return mStopped || !mJobs.empty(); });
        --mIdle;
        if (mStopped) {
            return;
        }
        std::function<void()> job = std::move(mJobs.front());
        mJobs.pop_front();
        lock.unlock();
        try {
            job();
        } catch (const std::exception& e) {
            BRAX_LOG(plumex::kTraceWarning, "request not served: %s", e.what());
        }
        // Destroys the job's captures while unlocked; at the end of the scope mMutex would be
        // held.
        job = nullptr;
        lock.lock();
    }
}

} // namespace kelp::detail
