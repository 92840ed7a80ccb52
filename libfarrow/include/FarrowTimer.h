#pragma once
// Starts and erases the process-wide one-shot timers; keeps no state of its own.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace qlm {

// Callback of a one-shot timer: the key and the user data it was started with.
using FarrowTimerCallback = void (*)(int key, void* userData);

// Ten one-shot timers keyed 0 to 9. Expiries are served by one thread of the manager
// ("farrow_timer"): each callback runs there, once, after its slot has been freed, so a
// callback may start its key again. Starting a key that is in use replaces its timer.
class FarrowTimerManager {
public:
    static constexpr int kSlotCount = 10;

    FarrowTimerManager();
    // Never destroyed in the daemon (see mTimerMgr); stops the expiry thread.
    virtual ~FarrowTimerManager();
    FarrowTimerManager(const FarrowTimerManager&) = delete;
    FarrowTimerManager& operator=(const FarrowTimerManager&) = delete;

    // Arms the slot of `key` for `milliseconds` (more than 0). False, with a log line, for a
    // key outside 0 to 9, a duration of 0 or less, or a null callback.
    bool setTimer(const int& key, const int& milliseconds, FarrowTimerCallback callback, void* userData);
    // Stops the timer of `key` and frees its slot; false when the slot is free.
    bool delTimer(const int& key);
    // Runs the callback of an expired timer whose slot is still armed and frees the slot.
    void callback(const int& key);

    // True while the slot of `key` is armed or its callback runs.
    bool isInUse(int key) const;
    // Time left until the timer of `key` expires; zero when the slot is free.
    std::chrono::milliseconds remaining(int key) const;
    // Lets the armed timer of `key` expire now, through the same expiry path as when its time
    // has come. The seam through which tests fire timers without waiting for them.
    bool expireNow(int key);

private:
    struct Slot {
        int key = 0;
        int milliseconds = 0;
        bool inUse = false;
        bool firing = false;  // the callback of the last expiry runs
        std::chrono::steady_clock::time_point deadline;
        FarrowTimerCallback callback = nullptr;
        void* userData = nullptr;
    };

    static bool validKey(int key);
    void run();

    // Guards mSlots and mStop, with mChanged: the threads that start and stop timers change the
    // slots, the manager's own thread waits for the next expiry and runs it outside the lock.
    mutable std::mutex mMutex;
    std::condition_variable mChanged;
    Slot mSlots[kSlotCount];
    bool mStop = false;
    std::thread mThread;
};

// The process-wide timer manager: null until the first timer is started, never freed.
extern std::atomic<FarrowTimerManager*> mTimerMgr;

class FarrowTimer {
public:
    static bool startTimer(const int& key, const int& milliseconds, FarrowTimerCallback callback, void* userData);
    static bool eraseTimer(const int& key);
    // Creates mTimerMgr when it does not exist yet.
    static bool setTimerMgr();
};

} // namespace qlm
