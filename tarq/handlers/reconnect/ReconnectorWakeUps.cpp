#include "tarq/handlers/reconnect/ReconnectorWakeUps.h"

#include <string>
#include <utility>

#include "tarq/handlers/reconnect/QlmHandlerReconnect.h"
#include "tarq/runtime/log/VoskLogWrapper.h"

namespace {

// The slots belong to the reconnect handler: their lines go to its context.
void logEntry(const char* _method)
{
    vosk::log(&QlmHandlerReconnect::TARQ_HANDLER_RECONNECT, DLT_LOG_INFO, std::string("[HD_R][") + _method + "] ");
}

} // namespace

ReconnectorWakeUps::RequestDoneCallback ReconnectorWakeUps::mCbOnReconnectorRequestDone;
std::function<void()> ReconnectorWakeUps::mCbOnWakeIdleTime;
std::function<void()> ReconnectorWakeUps::mCbOnWakeLinkLossTryRest;
std::function<void()> ReconnectorWakeUps::mCbOnWakeWaitClient;
std::mutex ReconnectorWakeUps::mMutexForReconnectorWakeUp;

void ReconnectorWakeUps::setCallbackOnReconnectorRequestDone(RequestDoneCallback _callback)
{
    logEntry("setCallbackOnReconnectorRequestDone");
    std::lock_guard<std::mutex> lock(mMutexForReconnectorWakeUp);
    mCbOnReconnectorRequestDone = std::move(_callback);
}

void ReconnectorWakeUps::setCallbackOnWakeIdleTime(std::function<void()> _callback)
{
    logEntry("setCallbackOnWakeIdleTime");
    std::lock_guard<std::mutex> lock(mMutexForReconnectorWakeUp);
    mCbOnWakeIdleTime = std::move(_callback);
}

void ReconnectorWakeUps::setCallbackOnWakeLinkLossTryRest(std::function<void()> _callback)
{
    logEntry("setCallbackOnWakeLinkLossTryRest");
    std::lock_guard<std::mutex> lock(mMutexForReconnectorWakeUp);
    mCbOnWakeLinkLossTryRest = std::move(_callback);
}

void ReconnectorWakeUps::setCallbackOnWakeWaitClient(std::function<void()> _callback)
{
    logEntry("setCallbackOnWakeWaitClient");
    std::lock_guard<std::mutex> lock(mMutexForReconnectorWakeUp);
    mCbOnWakeWaitClient = std::move(_callback);
}

void ReconnectorWakeUps::setCallbackClear()
{
    logEntry("setCallbackClear");
    std::lock_guard<std::mutex> lock(mMutexForReconnectorWakeUp);
    mCbOnWakeIdleTime = nullptr;
    mCbOnReconnectorRequestDone = nullptr;
}

void ReconnectorWakeUps::clearManagerCallbacks()
{
    std::lock_guard<std::mutex> lock(mMutexForReconnectorWakeUp);
    mCbOnWakeLinkLossTryRest = nullptr;
    mCbOnWakeWaitClient = nullptr;
}

bool ReconnectorWakeUps::callRequestDone(VOSK_RESULT_e _result, uint32_t _sequence)
{
    std::lock_guard<std::mutex> lock(mMutexForReconnectorWakeUp);
    if (!mCbOnReconnectorRequestDone) {
        return false;
    }
    mCbOnReconnectorRequestDone(_result, _sequence);
    return true;
}

bool ReconnectorWakeUps::callWakeIdleTime()
{
    std::lock_guard<std::mutex> lock(mMutexForReconnectorWakeUp);
    if (!mCbOnWakeIdleTime) {
        return false;
    }
    mCbOnWakeIdleTime();
    return true;
}

bool ReconnectorWakeUps::callWakeLinkLossTryRest()
{
    std::lock_guard<std::mutex> lock(mMutexForReconnectorWakeUp);
    if (!mCbOnWakeLinkLossTryRest) {
        return false;
    }
    mCbOnWakeLinkLossTryRest();
    return true;
}
