#pragma once

// Jobs run one at a time, in the order they were asked for, on one thread kept for the process.

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

// The thread starts with the first job and lives as long as the process: a caller only queues its
// job and goes on, where a thread of its own for each job would cost it some 25 to 50 us. An
// instance is made once and never destroyed, so that its thread never outlives it.
class JobSequence {
public:
    void run(std::function<void()> job);

    // Returns once every job asked for so far has run.
    void waitIdle();

private:
    void serve();

    // Guards the jobs, mBusy and mStarted: the callers queue, the worker takes them in order; a
    // leaf.
    std::mutex mMutex;
    std::condition_variable mChanged;
    std::deque<std::function<void()>> mJobs;
    bool mBusy = false;
    bool mStarted = false;
};
