// The wake-up slots through which "PolicyMgr" reaches the reconnect side.
#include "tarq/handlers/reconnect/ReconnectorWakeUps.h"

#include <string>
#include <utility>

#include "tarq/handlers/reconnect/QlmHandlerReconnect.h"
#include "tarq/handlers/reconnect/ReconnectHandlerLog.h"
#include "tarq/runtime/log/VoskLogWrapper.h"

namespace {

using reconnect_handler_log::tag;

// The slots belong to the reconnect handler: their lines go to its context.
void logEntry(const char* _method)
{
    TARQ_LOG_AS(QlmHandlerReconnect::TARQ_HANDLER_RECONNECT, DLT_LOG_DEBUG, _method);
}

} // namespace

ReconnectorWakeUps::Slots& ReconnectorWakeUps::slots()
{
    // The first call creates the slots, and C++ initialises a function-local static once even when
    // several threads arrive together. All callers therefore share the same five slots and the
    // same mutex, without needing a lock to get at them.
    static Slots* instance = new Slots();
    return *instance;
}

void ReconnectorWakeUps::setCallbackOnReconnectorRequestDone(RequestDoneCallback _callback)
{
    logEntry("setCallbackOnReconnectorRequestDone");
    std::lock_guard<std::mutex> lock(slots().mMutexForReconnectorWakeUp);
    // The assignment drops the callable that was there before, still under the lock. A call in
    // progress on another thread is thus finished before its callable is replaced. Setting an
    // empty function empties the slot, and callRequestDone() then returns false.
    slots().mCbOnReconnectorRequestDone = std::move(_callback);
}

void ReconnectorWakeUps::setCallbackOnWakeIdleTime(std::function<void()> _callback)
{
    logEntry("setCallbackOnWakeIdleTime");
    std::lock_guard<std::mutex> lock(slots().mMutexForReconnectorWakeUp);
    slots().mCbOnWakeIdleTime = std::move(_callback);
}

void ReconnectorWakeUps::setCallbackOnStopWaits(std::function<void()> _callback)
{
    logEntry("setCallbackOnStopWaits");
    std::lock_guard<std::mutex> lock(slots().mMutexForReconnectorWakeUp);
    slots().mCbOnStopWaits = std::move(_callback);
}

void ReconnectorWakeUps::setCallbackOnWakeLinkLossTryRest(std::function<void()> _callback)
{
    logEntry("setCallbackOnWakeLinkLossTryRest");
    std::lock_guard<std::mutex> lock(slots().mMutexForReconnectorWakeUp);
    slots().mCbOnWakeLinkLossTryRest = std::move(_callback);
}

void ReconnectorWakeUps::setCallbackOnWakeWaitClient(std::function<void()> _callback)
{
    logEntry("setCallbackOnWakeWaitClient");
    std::lock_guard<std::mutex> lock(slots().mMutexForReconnectorWakeUp);
    slots().mCbOnWakeWaitClient = std::move(_callback);
}

// Waits for a callback that is just running, since the call methods hold the same mutex throughout
// the call. Once this has returned, none of the three callbacks can be entered until it is set
// again, so the reconnector may then release what they captured.
void ReconnectorWakeUps::setCallbackClear()
{
    logEntry("setCallbackClear");
    std::lock_guard<std::mutex> lock(slots().mMutexForReconnectorWakeUp);
    slots().mCbOnWakeIdleTime = nullptr;
    slots().mCbOnStopWaits = nullptr;
    slots().mCbOnReconnectorRequestDone = nullptr;
}

void ReconnectorWakeUps::clearManagerCallbacks()
{
    std::lock_guard<std::mutex> lock(slots().mMutexForReconnectorWakeUp);
    slots().mCbOnWakeLinkLossTryRest = nullptr;
    slots().mCbOnWakeWaitClient = nullptr;
}

// Runs the callback on the caller's thread with the mutex held, so a slow callback delays every
// other slot as well. The mutex is not recursive: a callback must not call another slot of this
// class either.
bool ReconnectorWakeUps::callRequestDone(VOSK_RESULT_e _result, uint32_t _sequence)
{
    std::lock_guard<std::mutex> lock(slots().mMutexForReconnectorWakeUp);
    // An empty std::function throws when called. Test and call share one lock, so the slot cannot
    // be emptied between them.
    if (!slots().mCbOnReconnectorRequestDone) {
        return false;
    }
    slots().mCbOnReconnectorRequestDone(_result, _sequence);
    return true;
}

bool ReconnectorWakeUps::callWakeIdleTime()
{
    std::lock_guard<std::mutex> lock(slots().mMutexForReconnectorWakeUp);
    if (!slots().mCbOnWakeIdleTime) {
        return false;
    }
    slots().mCbOnWakeIdleTime();
    return true;
}

bool ReconnectorWakeUps::callStopWaits()
{
    std::lock_guard<std::mutex> lock(slots().mMutexForReconnectorWakeUp);
    if (!slots().mCbOnStopWaits) {
        return false;
    }
    slots().mCbOnStopWaits();
    return true;
}

bool ReconnectorWakeUps::callWakeLinkLossTryRest()
{
    std::lock_guard<std::mutex> lock(slots().mMutexForReconnectorWakeUp);
    if (!slots().mCbOnWakeLinkLossTryRest) {
        return false;
    }
    slots().mCbOnWakeLinkLossTryRest();
    return true;
}
