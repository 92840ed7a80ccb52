// The phone manager's timers: slots served by one manager thread that runs each expiry.
#include "libfarrow/include/FarrowTimer.h"

#include "libmesquite/src/KLog.h"

#include <pthread.h>

namespace qlm {

// Runs keyed one-shot timers: a caller arms a slot with a duration, a plain function and a user
// pointer, and one background thread calls that function when the deadline passes. FarrowTimer is
// the entry point; startTimer creates the manager on first use and publishes it through this
// atomic, which erase reads without the creation lock. Slots are shared between callers and the
// thread under the manager's mutex, and a condition variable wakes the thread when a deadline is
// set or moved. Callbacks run one after another on that thread with the mutex released, so a slow
// one delays the rest.
std::atomic<FarrowTimerManager*> mTimerMgr{nullptr};

namespace {
// Makes the timer manager's creation happen once: taken by every thread that starts a timer
// before the manager exists.
std::mutex gTimerMgrCreate;
}

FarrowTimerManager::FarrowTimerManager()
{
    for (int key = 0; key < kSlotCount; ++key) {
        mSlots[key].key = key;
    }
    // The thread starts only after the keys are filled in, because run() passes slot.key on to
    // callback().
    mThread = std::thread(&FarrowTimerManager::run, this);
}

// The flag is set under the mutex so that run() cannot miss it between its test of mStop and its
// wait. The join also waits for a callback that is still running.
FarrowTimerManager::~FarrowTimerManager()
{
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mStop = true;
    }
    mChanged.notify_all();
    if (mThread.joinable()) {
        mThread.join();
    }
}

bool FarrowTimerManager::validKey(int key)
{
    // Keys index mSlots directly, so this check has to come before every slot access.
    return key >= 0 && key < kSlotCount;
}

bool FarrowTimerManager::setTimer(const int& key, const int& milliseconds, FarrowTimerCallback callback,
                                  void* userData)
{
    if (!validKey(key) || milliseconds <= 0 || callback == nullptr) {
        KLOG_ERROR("invalid key:%d or duration:%d ms or callback(%p)", key, milliseconds,
                   reinterpret_cast<void*>(callback));
        return false;
    }
    {
        std::lock_guard<std::mutex> lock(mMutex);
        Slot& slot = mSlots[key];
        if (slot.inUse) {
            KLOG_INFO("timer Key : %d in use, replaced", key);
        }
        slot.milliseconds = milliseconds;
        slot.deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        slot.callback = callback;
        slot.userData = userData;
        slot.inUse = true;
    }
    // Wakes the thread to compute its sleep again. If it slept towards a deadline 60 s away and a
    // 5 s timer was armed, it would otherwise serve the new one 55 s late.
    mChanged.notify_all();
    return true;
}

// Succeeds only while the timer is still waiting. Once its expiry has begun, inUse is false and
// this returns false, which tells the caller that the callback has the user pointer. The thread
// needs no wake-up: at the old deadline it finds nothing due and sleeps again.
bool FarrowTimerManager::delTimer(const int& key)
{
    if (!validKey(key)) {
        KLOG_ERROR("timer Key : %d not used", key);
        return false;
    }
    std::lock_guard<std::mutex> lock(mMutex);
    Slot& slot = mSlots[key];
    if (!slot.inUse) {
        KLOG_ERROR("timer Key : %d not used", key);
        return false;
    }
    slot.inUse = false;
    slot.callback = nullptr;
    slot.userData = nullptr;
    return true;
}

void FarrowTimerManager::callback(const int& key)
{
    if (!validKey(key)) {
        return;
    }
    FarrowTimerCallback callback = nullptr;
    void* userData = nullptr;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        Slot& slot = mSlots[key];
        if (!slot.inUse) {
            return;  // erased or replaced meanwhile
        }
        callback = slot.callback;
        userData = slot.userData;
        slot.inUse = false;
        // Keeps isInUse() true while the callback runs, although the slot can already be armed
        // again.
        slot.firing = true;
        slot.callback = nullptr;
        slot.userData = nullptr;
    }
    KLOG_INFO("timer_handler key : %d", key);
    // Called without the mutex, so the callback may itself start or erase timers. If it arms its
    // own key again, that survives, since only firing is cleared afterwards.
    callback(key, userData);
    std::lock_guard<std::mutex> lock(mMutex);
    mSlots[key].firing = false;
}

bool FarrowTimerManager::isInUse(int key) const
{
    if (!validKey(key)) {
        return false;
    }
    std::lock_guard<std::mutex> lock(mMutex);
    return mSlots[key].inUse || mSlots[key].firing;
}

std::chrono::milliseconds FarrowTimerManager::remaining(int key) const
{
    if (!validKey(key)) {
        return std::chrono::milliseconds(0);
    }
    std::lock_guard<std::mutex> lock(mMutex);
    const Slot& slot = mSlots[key];
    if (!slot.inUse) {
        return std::chrono::milliseconds(0);
    }
    const auto left = slot.deadline - std::chrono::steady_clock::now();
    // Rounds down to whole milliseconds, so 0 can also mean that less than 1 ms is left.
    return left.count() > 0 ? std::chrono::duration_cast<std::chrono::milliseconds>(left) : std::chrono::milliseconds(0);
}

bool FarrowTimerManager::expireNow(int key)
{
    if (!validKey(key)) {
        return false;
    }
    {
        std::lock_guard<std::mutex> lock(mMutex);
        Slot& slot = mSlots[key];
        if (!slot.inUse) {
            return false;
        }
        // Only moves the deadline; the callback still runs on the timer thread, not on the
        // caller's.
        slot.deadline = std::chrono::steady_clock::now();
    }
    mChanged.notify_all();
    return true;
}

// The expiry thread: sleeps until the earliest armed deadline (or a change), then runs the
// callbacks whose time has come, outside the lock.
void FarrowTimerManager::run()
{
    pthread_setname_np(pthread_self(), "farrow_timer");
    std::unique_lock<std::mutex> lock(mMutex);
    while (!mStop) {
        const auto now = std::chrono::steady_clock::now();
        int due = -1;
        bool armed = false;
        std::chrono::steady_clock::time_point next;
        // Takes the first due slot in key order, not the one with the oldest deadline. With none
        // due, next ends up as the earliest armed deadline.
        for (const Slot& slot : mSlots) {
            if (!slot.inUse) {
                continue;
            }
            if (slot.deadline <= now) {
                due = slot.key;
                break;
            }
            if (!armed || slot.deadline < next) {
                next = slot.deadline;
                armed = true;
            }
        }
        if (due >= 0) {
            // callback() locks the mutex itself, so it must be free here. The next pass scans
            // again with a fresh time and finds slots that came due meanwhile.
            lock.unlock();
            callback(due);
            lock.lock();
        } else if (armed) {
            mChanged.wait_until(lock, next);
        } else {
            mChanged.wait(lock);
        }
    }
}

bool FarrowTimer::setTimerMgr()
{
    std::lock_guard<std::mutex> lock(gTimerMgrCreate);
    if (mTimerMgr.load() != nullptr) {
        KLOG_DEBUG("mTimerMgr exist aleady.");
        return true;
    }
    mTimerMgr.store(new FarrowTimerManager());
    return true;
}

bool FarrowTimer::startTimer(const int& key, const int& milliseconds, FarrowTimerCallback callback, void* userData)
{
    KLOG_DEBUG("startTimer key : %d", key);
    if (!setTimerMgr()) {
        KLOG_ERROR("setTimerMgr fail");
        return false;
    }
    if (!mTimerMgr.load()->setTimer(key, milliseconds, callback, userData)) {
        KLOG_ERROR("set_timer fail");
        return false;
    }
    return true;
}

bool FarrowTimer::eraseTimer(const int& key)
{
    KLOG_DEBUG("eraseTimer key : %d", key);
    FarrowTimerManager* manager = mTimerMgr.load();
    if (manager == nullptr || !manager->delTimer(key)) {
        KLOG_ERROR("eraseTimer key : %d fail", key);
        return false;
    }
    return true;
}

} // namespace qlm
