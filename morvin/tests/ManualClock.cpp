// The engine's clock in a test, moved by hand.

#include "morvin/tests/ManualClock.h"

#include <chrono>

namespace morvin::test {

void ManualClock::sleepMicros(unsigned microseconds)
{
    std::this_thread::sleep_for(std::chrono::microseconds(microseconds));
    std::lock_guard<std::mutex> lock(mMutex);
    ++mCycles[std::this_thread::get_id()];
}

void ManualClock::startTimer(unsigned delayMicros, std::function<void()> expire)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mPending.push_back({delayMicros, std::move(expire)});
    mDelays.push_back(delayMicros);
}

int ManualClock::cyclesOfThisThread()
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mCycles[std::this_thread::get_id()];
}

std::size_t ManualClock::pendingTimers()
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mPending.size();
}

std::vector<unsigned> ManualClock::timerDelays()
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mDelays;
}

void ManualClock::fireTimers()
{
    std::vector<Timer> due;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        due.swap(mPending);
    }
    for (Timer& timer : due) {
        timer.expire();
    }
}

void ManualClock::startLoop(std::function<unsigned()> round)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mLoops.push_back(std::move(round));
}

std::size_t ManualClock::loopCount()
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mLoops.size();
}

unsigned ManualClock::runLoopRound(std::size_t index)
{
    std::function<unsigned()> round;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        round = mLoops.at(index);
    }
    return round();
}

std::int64_t ManualClock::monotonicMillis()
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mNowMs;
}

void ManualClock::advanceMillis(std::int64_t milliseconds)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mNowMs += milliseconds;
}

ManualClockScope::ManualClockScope() : mClock(std::make_shared<ManualClock>())
{
    CEngineClock::set(mClock);
}

ManualClockScope::~ManualClockScope()
{
    CEngineClock::set(nullptr);
}

} // namespace morvin::test
