#include "platform/airplay/testing/ManualClock.h"

#include <algorithm>
#include <vector>

namespace airplay::testing {

ManualClock::ManualClock(uint64_t start) : mNow(start) {}

uint64_t ManualClock::upTicks()
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mNow;
}

std::cv_status ManualClock::waitUntil(std::condition_variable& cond, std::unique_lock<std::mutex>& lock,
                                      uint64_t deadline)
{
    std::list<Waiter>::iterator self;
    {
        std::lock_guard<std::mutex> guard(mMutex);
        if (mNow >= deadline) {
            return std::cv_status::timeout;
        }
        self = mWaiters.insert(mWaiters.end(), Waiter{&cond, lock.mutex()});
        ++mWaitsBegun;
    }
    cond.wait(lock);
    // An advance() may be about to notify this waiter: it needs the caller's mutex, so the
    // waiter lets it go while it waits for that notification to end, then leaves the list.
    lock.unlock();
    uint64_t now;
    {
        std::unique_lock<std::mutex> guard(mMutex);
        mNotified.wait(guard, [&] { return self->notifying == 0; });
        mWaiters.erase(self);
        now = mNow;
    }
    lock.lock();
    return now >= deadline ? std::cv_status::timeout : std::cv_status::no_timeout;
}

uint64_t ManualClock::schedule(uint64_t deadline, std::function<void()> action)
{
    std::lock_guard<std::mutex> lock(mMutex);
    const uint64_t id = ++mLastId;
    mTimers.emplace(std::make_pair(deadline, id), std::move(action));
    return id;
}

void ManualClock::cancel(uint64_t id)
{
    std::lock_guard<std::mutex> lock(mMutex);
    for (auto it = mTimers.begin(); it != mTimers.end(); ++it) {
        if (it->first.second == id) {
            mTimers.erase(it);
            return;
        }
    }
}

void ManualClock::advance(uint64_t ticks)
{
    uint64_t target;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        target = mNow + ticks;
    }
    // Due actions run one by one at their own deadline, so that an action that schedules a
    // further one within the step sees it run in the same step.
    for (;;) {
        std::function<void()> action;
        {
            std::lock_guard<std::mutex> lock(mMutex);
            if (mTimers.empty() || mTimers.begin()->first.first > target) {
                mNow = target;
                break;
            }
            const auto first = mTimers.begin();
            mNow = std::max(mNow, first->first.first);
            action = std::move(first->second);
            mTimers.erase(first);
        }
        action();
    }
    std::vector<Waiter*> waiters;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        for (Waiter& waiter : mWaiters) {
            ++waiter.notifying;
            waiters.push_back(&waiter);
        }
    }
    // The waiter's own mutex is held while notifying, so a waiter that has registered but not
    // yet begun to wait cannot miss the notification.
    for (Waiter* waiter : waiters) {
        {
            std::lock_guard<std::mutex> lock(*waiter->mutex);
            waiter->cond->notify_all();
        }
        {
            std::lock_guard<std::mutex> lock(mMutex);
            --waiter->notifying;
        }
        mNotified.notify_all();
    }
}

std::size_t ManualClock::waiters() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mWaiters.size();
}

std::size_t ManualClock::waitsBegun() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mWaitsBegun;
}

std::size_t ManualClock::pending() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mTimers.size();
}

ScopedManualClock::ScopedManualClock() : mClock(std::make_shared<ManualClock>())
{
    setClock(mClock);
}

ScopedManualClock::~ScopedManualClock()
{
    setClock(nullptr);
    // The seam keeps every clock once set for the life of the process; the actions still
    // scheduled on this one can no longer come due, so they go now, with what they hold, as
    // they went with the clock before.
    std::map<std::pair<uint64_t, uint64_t>, std::function<void()>> pending;
    {
        std::lock_guard<std::mutex> lock(mClock->mMutex);
        pending.swap(mClock->mTimers);
    }
}

} // namespace airplay::testing
