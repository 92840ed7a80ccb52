#include "dravo/tests/ManualClock.h"

#include <vector>

namespace dravo::test {

bool ManualClock::waitFor(std::condition_variable& cond, std::unique_lock<std::mutex>& lock,
                          std::chrono::milliseconds limit, const std::function<bool()>& done)
{
    std::list<Waiter>::iterator me;
    std::int64_t deadline = 0;
    {
        std::lock_guard<std::mutex> guard(mMutex);
        deadline = mNowMs + limit.count();
        me = mWaiters.insert(mWaiters.end(), Waiter{&cond, lock.mutex()});
        ++mBegun;
    }
    bool result = false;
    for (;;) {
        if (done()) {
            result = true;
            break;
        }
        {
            std::lock_guard<std::mutex> guard(mMutex);
            if (mNowMs >= deadline) {
                break;
            }
        }
        // The caller's mutex is held from the check to the wait, and advance() takes it before
        // it notifies: an advance after the check wakes this wait.
        cond.wait(lock);
    }
    // advance() may be about to take the caller's mutex: let it go while this waiter leaves.
    lock.unlock();
    {
        std::unique_lock<std::mutex> guard(mMutex);
        mNotified.wait(guard, [&] { return me->notifying == 0; });
        mWaiters.erase(me);
    }
    lock.lock();
    return result;
}

void ManualClock::advance(std::chrono::milliseconds duration)
{
    std::vector<Waiter*> waiters;
    {
        std::lock_guard<std::mutex> guard(mMutex);
        mNowMs += duration.count();
        for (Waiter& waiter : mWaiters) {
            ++waiter.notifying;
            waiters.push_back(&waiter);
        }
    }
    for (Waiter* waiter : waiters) {
        {
            std::lock_guard<std::mutex> lock(*waiter->mutex);
            waiter->cond->notify_all();
        }
        std::lock_guard<std::mutex> guard(mMutex);
        --waiter->notifying;
        mNotified.notify_all();
    }
}

std::size_t ManualClock::begun() const
{
    std::lock_guard<std::mutex> guard(mMutex);
    return mBegun;
}

std::size_t ManualClock::waiters() const
{
    std::lock_guard<std::mutex> guard(mMutex);
    return mWaiters.size();
}

} // namespace dravo::test
