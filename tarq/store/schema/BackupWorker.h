#pragma once
// The thread that writes the "_bak" copy while the store commits.

#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <thread>

namespace tarq {

// The thread that writes the "_bak" copy while the store commits: one thread for the life of
// the store instead of one started and joined by every write. It starts with the first task;
// the tasks it holds are finished before it goes.
class BackupWorker {
public:
    BackupWorker() = default;
    ~BackupWorker();
    BackupWorker(const BackupWorker&) = delete;
    BackupWorker& operator=(const BackupWorker&) = delete;

    // Runs the task on the worker's thread; the future holds its answer.
    std::future<bool> run(std::packaged_task<bool()> task);

    // Runs on the calling thread, in order, the tasks that the worker's thread has not taken up
    // yet; a task it has taken is left to it, and may still run beside them. For a caller about
    // to wait for its task, whose store has one copy on its way at a time: where the worker's
    // thread has not run meanwhile (the caller's work kept their one processor busy, or other
    // work kept the worker waiting for a turn), the caller does the task itself instead of
    // handing its processor over and waiting to be woken, twice a turn that others may take.
    void runWaitingHere();

private:
    void serve();

    // Guards mTasks and mStopping, with mWake: the store's callers queue a backup task, the
    // worker's own thread takes them and waits.
    std::mutex mMutex;
    std::condition_variable mWake;
    std::deque<std::packaged_task<bool()>> mTasks;
    bool mStopping = false;
    std::thread mThread;
};

} // namespace tarq
