#include "platform/airplay/testing/ManualClock.h"

#include <algorithm>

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
    {
        std::lock_guard<std::mutex> guard(mMutex);
        if (mNow >= deadline) {
            return std::cv_status::timeout;
        }
        mWaiters.push_back({&cond, lock.mutex()});
    }
    cond.wait(lock);
    std::lock_guard<std::mutex> guard(mMutex);
    const auto self = std::find_if(mWaiters.begin(), mWaiters.end(),
                                   [&](const Waiter& w) { return w.cond == &cond && w.mutex == lock.mutex(); });
    if (self != mWaiters.end()) {
        mWaiters.erase(self);
    }
    return mNow >= deadline ? std::cv_status::timeout : std::cv_status::no_timeout;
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
    std::vector<Waiter> waiters;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        waiters = mWaiters;
    }
    for (const Waiter& waiter : waiters) {
        std::lock_guard<std::mutex> lock(*waiter.mutex);
        waiter.cond->notify_all();
    }
}

std::size_t ManualClock::waiters() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mWaiters.size();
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
}

} // namespace airplay::testing
