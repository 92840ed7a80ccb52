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

    // Runs the task on the worker's thread in place of every task it has not taken up yet (those
    // never run; their futures hold a broken promise): each task makes the whole latest state
    // durable, so a newer one makes the queued ones moot, and a disk slower than the writes never
    // piles them up.
    std::future<bool> runInstead(std::packaged_task<bool()> task);

    // Returns once no task is queued or running: for whatever removes or replaces the files the
    // tasks write.
    void drain();

private:
    void serve();

    // Guards mTasks, mRunning and mStopping, with mWake and mIdle: the store's callers queue a
    // task, the worker's own thread takes them and waits.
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
