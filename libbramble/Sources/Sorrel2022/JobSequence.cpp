/*
 * Callers queue jobs under mMutex, and one detached thread takes them from the front and runs
 * them. The same condition variable announces both new work and a finished job.
 */
#include "libbramble/Sources/Sorrel2022/JobSequence.h"

#include <thread>

void JobSequence::run(std::function<void()> job)
{
    {
        std::lock_guard<std::mutex> hold(mMutex);
        mJobs.push_back(std::move(job));
        if (!mStarted) {
            // The sequence lives as long as the process, and so does its thread.
            std::thread([this] { serve(); }).detach();
            mStarted = true;
        }
    }
    mChanged.notify_all();
}

// A job must not call this: mBusy stays true until that job returns, so the wait would never end.
void JobSequence::waitIdle()
{
    std::unique_lock<std::mutex> hold(mMutex);
    mChanged.wait(hold, [&] { return mJobs.empty() && !mBusy; });
}

void JobSequence::serve()
{
    std::unique_lock<std::mutex> hold(mMutex);
    for (;;) {
        mChanged.wait(hold, [&] { return !mJobs.empty(); });
        std::function<void()> job = std::move(mJobs.front());
        mJobs.pop_front();
        mBusy = true;
        // Released while the job runs, so that callers, and the job itself, can queue more work.
        hold.unlock();
        job();
        hold.lock();
        mBusy = false;
        mChanged.notify_all();
    }
}
