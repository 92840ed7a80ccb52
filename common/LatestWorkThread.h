#pragma once
// A thread that does work behind the callers that ask for it, the newest work of each kind only.

#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <string>
#include <thread>

namespace zorv {

// Work that must not hold its caller (a disk's syncs and copies behind the writes that made
// them) runs here, on one thread for the life of the owner. Each piece of work is asked under a
// key and brings its key's whole latest state to its end, so work asked under a key that still
// has work queued, not yet taken up, takes that work's place: a disk slower than the writes never
// piles work up, and what was replaced is dropped unrun. The thread starts with the first work
// asked for; the work it holds is done before it goes.
class LatestWorkThread {
public:
    using Work = std::packaged_task<void()>;

    // `threadName`: the thread's own name (15 characters are kept), or it would carry the name of
    // whichever thread first asked for work.
    explicit LatestWorkThread(std::string threadName);
    ~LatestWorkThread();
    LatestWorkThread(const LatestWorkThread&) = delete;
    LatestWorkThread& operator=(const LatestWorkThread&) = delete;

    // Runs `work` on the thread, in place of the work of `key` queued and not yet taken up (that
    // work is destroyed unrun, outside the lock; a future of it holds a broken promise).
    void runInstead(const std::string& key, Work work);

    // Returns once no work is queued or running: for whatever removes or replaces what the work
    // touches.
    void drain();

private:
    struct Queued {
        std::string key;
        Work work;
    };
    void serve();

    const std::string mThreadName;
    // Guards mQueued, mRunning and mStopping, with mWake and mIdle: the callers queue work, the
    // thread takes it.
    std::mutex mMutex;
    std::condition_variable mWake;
    std::condition_variable mIdle;
    std::deque<Queued> mQueued;
    int mRunning = 0;
    bool mStopping = false;
    std::thread mThread;
};

} // namespace zorv
