// One one-shot signal timer per guarded request.
#include "tarq/runtime/timer/RequestTimers.h"

#include "tarq/runtime/log/VoskLogWrapper.h"

// Maps keys to running one-shot timers, so that a request can stop its own timer and an expiry can
// report which one ran out. A start registers the timer with mTimer and stores its entry under the
// same lock. Either erase or expire then removes that entry, and whichever takes mMutex first
// wins; the loser finds no key and does nothing but log. The callback gets the message and key
// after the lock is released.
DltContext RequestTimers::QLM_REQUEST_TIMERS;

namespace {

std::string tag(const char* method)
{
    return std::string("[QRQT][") + method + "] ";
}

} // namespace

RequestTimers& RequestTimers::getInstance()
{
    // Never destroyed: the signal thread may still deliver an expiry while the process exits.
    static RequestTimers* const instance = new RequestTimers();
    return *instance;
}

RequestTimers::RequestTimers()
{
    vosk::VoskLogWrapper::instance(true)->registerContext(QLM_REQUEST_TIMERS, "QRQT", "RequestTimers");
}

void RequestTimers::setExpiryCallback(ExpiryCallback callback)
{
    // The lock covers mCallback too; an expiry that has already copied the earlier function still
    // calls that one.
    std::lock_guard<std::mutex> lock(mMutex);
    mCallback = std::move(callback);
}

RequestTimers::Key RequestTimers::start(int message, int signo, int ms, const std::string& owner)
{
    std::lock_guard<std::mutex> lock(mMutex);
    const Key key = mNextKey++;
    // The handle lives on the heap because mTimer registers its address, which must not change
    // when the entry moves into the map.
    Entry entry{Armed{key, message, signo, ms, owner}, std::make_unique<timer_t>()};
    *entry.handle = nullptr;
    // With ms 0 the expiry may run before the entry is stored; expire() then waits for mMutex and
    // still finds the key.
    if (mStartsRefused || !mTimer.startWithExpiry([this, key] { expire(key); }, ms, entry.handle.get(), signo, owner)) {
        TARQ_LOG(QLM_REQUEST_TIMERS, DLT_LOG_ERROR, "@@@ ERR. ", "Timer not started! _owner:",
                 owner, ", _msec:", ms);
        // The key is used up: if key 2 is refused, the next start gets 3.
        return 0;
    }
    TARQ_LOG(QLM_REQUEST_TIMERS, DLT_LOG_DEBUG, "_key:", key, ", _message:", message, ", _msec:", ms,
             ", _owner:", owner);
    mTimers.emplace(key, std::move(entry));
    return key;
}

void RequestTimers::setStartsRefused(bool refused)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mStartsRefused = refused;
}

bool RequestTimers::erase(Key key)
{
    std::lock_guard<std::mutex> lock(mMutex);
    const auto found = mTimers.find(key);
    if (found == mTimers.end()) {
        TARQ_LOG(QLM_REQUEST_TIMERS, DLT_LOG_WARN, "@@@ WARN. ", "No running timer. _key:", key);
        return false;
    }
    TARQ_LOG(QLM_REQUEST_TIMERS, DLT_LOG_DEBUG, "_key:", key, ", _owner:", found->second.armed.owner);
    // Must precede the map erase, which frees the handle that mTimer uses as its registry key.
    mTimer.erase(*found->second.handle, false);
    mTimers.erase(found);
    return true;
}

bool RequestTimers::isArmed(Key key) const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mTimers.count(key) != 0;
}

std::vector<RequestTimers::Armed> RequestTimers::armed() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    std::vector<Armed> running;
    // Keys only grow, so map order is start order.
    for (const auto& timer : mTimers) {
        running.push_back(timer.second.armed);
    }
    return running;
}

bool RequestTimers::fire(Key key)
{
    if (!isArmed(key)) {
        return false;
    }
    // expire() locks mMutex itself, so it must not be held here.
    expire(key);
    return true;
}

void RequestTimers::eraseAll()
{
    std::lock_guard<std::mutex> lock(mMutex);
    for (auto& timer : mTimers) {
        mTimer.erase(*timer.second.handle, false);
    }
    // mNextKey is not reset, so a late expiry cannot match a newer timer.
    mTimers.clear();
}

void RequestTimers::expire(Key key)
{
    int message = 0;
    ExpiryCallback callback;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        const auto found = mTimers.find(key);
        if (found == mTimers.end()) {
            TARQ_LOG(QLM_REQUEST_TIMERS, DLT_LOG_WARN, "@@@ WARN. ",
                     "Expiry of a stopped timer. Drop it! _key:", key);
            return;
        }
        message = found->second.armed.message;
        // The handler of the expiry says what it means.
        TARQ_LOG(QLM_REQUEST_TIMERS, DLT_LOG_DEBUG, "_key:", key, ", _message:", message,
                 ", _owner:", found->second.armed.owner);
        mTimer.erase(*found->second.handle, true);
        mTimers.erase(found);
        // Calling a copy outside the lock lets the callback start or erase timers without
        // deadlock.
        callback = mCallback;
    }
    if (!callback) {
        TARQ_LOG(QLM_REQUEST_TIMERS, DLT_LOG_ERROR, "@@@ ERR. ", "mTimeoutCallback is nullptr!");
        return;
    }
    callback(message, key);
}
