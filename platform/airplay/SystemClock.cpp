#include "platform/airplay/SystemClock.h"

#include <chrono>
#include <map>
#include <thread>
#include <utility>

namespace airplay {
namespace {

class MonotonicClock final : public Clock {
public:
    uint64_t upTicks() override
    {
        return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                         std::chrono::steady_clock::now().time_since_epoch())
                                         .count());
    }

    std::cv_status waitUntil(std::condition_variable& cond, std::unique_lock<std::mutex>& lock,
                             uint64_t deadline) override
    {
        const auto until = std::chrono::steady_clock::time_point(std::chrono::nanoseconds(deadline));
        return cond.wait_until(lock, until);
    }

    uint64_t schedule(uint64_t deadline, std::function<void()> action) override
    {
        std::lock_guard<std::mutex> lock(mMutex);
        if (!mThreadStarted) {
            // The thread lives as long as the process, as the clock does.
            std::thread([this] { run(); }).detach();
            mThreadStarted = true;
        }
        const uint64_t id = ++mLastId;
        mTimers.emplace(std::make_pair(deadline, id), std::move(action));
        mWake.notify_all();
        return id;
    }

    void cancel(uint64_t id) override
    {
        std::lock_guard<std::mutex> lock(mMutex);
        for (auto it = mTimers.begin(); it != mTimers.end(); ++it) {
            if (it->first.second == id) {
                mTimers.erase(it);
                return;
            }
        }
    }

private:
    void run()
    {
        std::unique_lock<std::mutex> lock(mMutex);
        for (;;) {
            if (mTimers.empty()) {
                mWake.wait(lock);
                continue;
            }
            const auto first = mTimers.begin();
            if (first->first.first > upTicks()) {
                waitUntil(mWake, lock, first->first.first);
                continue;
            }
            std::function<void()> action = std::move(first->second);
            mTimers.erase(first);
            lock.unlock();
            action();
            lock.lock();
        }
    }

    std::mutex mMutex;
    std::condition_variable mWake;
    std::map<std::pair<uint64_t, uint64_t>, std::function<void()>> mTimers;
    uint64_t mLastId = 0;
    bool mThreadStarted = false;
};

} // namespace

std::shared_ptr<Clock> systemClock()
{
    static auto* clock = new std::shared_ptr<Clock>(std::make_shared<MonotonicClock>());
    return *clock;
}

} // namespace airplay
