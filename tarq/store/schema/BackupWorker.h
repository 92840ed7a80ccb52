#pragma once
// The thread that makes the store's writes durable behind them: the "_bak" copy and the syncs.

#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <thread>

namespace tarq {

// The thread that makes the store's writes durable behind them (the "_bak" copy written, synced
// and renamed, the database file synced), so that no writer waits for the disk: one thread for
// the life of the store instead of one started and joined by every write. It starts with the
// first task; the tasks it holds are finished before it goes.
class BackupWorker {
public:
    BackupWorker() = default;
    ~BackupWorker();
    BackupWorker(const BackupWorker&) = delete;
    BackupWorker& operator=(const BackupWorker&) = delete;

    // Runs the task on the worker's thread; the future holds its answer.
    std::future<bool> run(std::packaged_task<bool()> task);

    // Runs the task on the worker's thread in place of every task it has not taken up yet (those
    // never run; their futures hold a broken promise): each task makes the whole latest state durable, so a newer one makes
    // the queued ones moot, and a disk slower than the writes never piles them up.
    std::future<bool> runInstead(std::packaged_task<bool()> task);

    // Returns once no task is queued or running: for whatever removes or replaces the files the
    // tasks write.
    void drain();

    // Runs on the calling thread, in order, the tasks that the worker's thread has not taken up
    // yet; a task it has taken is left to it, and may still run beside them. For a caller about
    // to wait for its task, whose store has one copy on its way at a time: where the worker's
    // thread has not run meanwhile (the caller's work kept their one processor busy, or other
    // work kept the worker waiting for a turn), the caller does the task itself instead of
    // handing its processor over and waiting to be woken, twice a turn that others may take.
    void runWaitingHere();

private:
    void serve();

    // Guards mTasks, mRunning and mStopping, with mWake and mIdle: the store's callers queue a backup task, the
    // worker's own thread takes them and waits.
    std::mutex mMutex;
    std::condition_variable mWake;
    std::deque<std::packaged_task<bool()>> mTasks;
    // Tasks taken up and still running, and the wake of drain() once they ended.
    int mRunning = 0;
    std::condition_variable mIdle;
    bool mStopping = false;
    std::thread mThread;
};

} // namespace tarq
