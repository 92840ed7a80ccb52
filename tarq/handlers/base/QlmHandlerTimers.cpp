// The request timers: one timer per pending entry, started and stopped by the entry's key.
// An expiry runs on the signal thread and only posts EventRequestTimeout to "PolicyMgr";
// everything else happens there.
#include "tarq/handlers/base/EventRequestTimeout.h"
#include "tarq/handlers/base/HandlerLog.h"
#include "tarq/handlers/base/QlmHandler.h"
#include "tarq/runtime/timer/RequestTimers.h"

using namespace handler_log;
using vosk::kErr;

namespace {

int signalOf(QLM_MSG_TIMER_e message)
{
    switch (message) {
    case QLM_COMM_MSG_TIMEOUT_SESSION: return QlmHandler::kSignalSession;
    case QLM_COMM_MSG_TIMEOUT_USB: return QlmHandler::kSignalUSB;
    case QLM_COMM_MSG_TIMEOUT_BT: return QlmHandler::kSignalBT;
    case QLM_COMM_MSG_TIMEOUT_CCC: return QlmHandler::kSignalCCC;
    case QLM_COMM_MSG_TIMEOUT_ABNORMAL_DISCONNECT: return QlmHandler::kSignalAbnormalDisconnect;
    case QLM_COMM_MSG_TIMEOUT_PERMISSION: return QlmHandler::kSignalPermissionInfo;
    case QLM_COMM_MSG_TIMEOUT_MEDIA: return QlmHandler::kSignalMedia;
    }
    if (message == QlmHandler::kDisableBtGuardMessage) {
        return QlmHandler::kSignalDisableBT;
    }
    if (message == QlmHandler::kStoreRetryMessage) {
        return QlmHandler::kSignalStoreRetry;
    }
    return 0;
}

} // namespace

namespace {

// Posts the expiry of one request timer to "PolicyMgr" as an emergency event. It keeps no
// handler object, so an expiry that comes after the handler that installed it is gone is
// still delivered.
bool postRequestTimeout(QLM_MSG_TIMER_e message, HandlerTimerKey key)
{
    TARQ_LOG_AS(QlmHandler::TARQ_HANDLER, DLT_LOG_DEBUG, "handleTimeout_l", "_message:", static_cast<int>(message),
                ", _key:", key);
    QlmUtilEvent utilEvent;
    return utilEvent.pushAndNotify(THREAD_POLICY_MANAGER, std::make_unique<EventRequestTimeout>(message, key), true);
}

} // namespace

void QlmHandler::setCallbackOnTimeout_l()
{
    TARQ_LOG(TARQ_HANDLER, DLT_LOG_DEBUG);
    RequestTimers::getInstance().setExpiryCallback([](int message, RequestTimers::Key key) {
        postRequestTimeout(static_cast<QLM_MSG_TIMER_e>(message), key);
    });
}

bool QlmHandler::handleTimeout_l(QLM_MSG_TIMER_e message, HandlerTimerKey key)
{
    return postRequestTimeout(message, key);
}

HandlerTimerKey QlmHandler::startRequestTimer(QLM_MSG_TIMER_e message, int ms, const char* owner)
{
    const int signo = signalOf(message);
    if (signo == 0) {
        TARQ_LOG(TARQ_HANDLER, DLT_LOG_ERROR, kErr, "Unexpected _message! Return!");
        return kNoHandlerTimer;
    }
    return RequestTimers::getInstance().start(message, signo, ms, owner);
}

namespace {

void eraseRequestTimer(const char* operation, HandlerTimerKey key)
{
    TARQ_LOG_AS(QlmHandler::TARQ_HANDLER, DLT_LOG_DEBUG, operation, "_key:", key);
    if (key != kNoHandlerTimer) {
        RequestTimers::getInstance().erase(key);
    }
}

} // namespace

void QlmHandler::TimerErase(HandlerTimerKey key)
{
    eraseRequestTimer(__func__, key);
}

void QlmHandler::BTTimerErase(HandlerTimerKey key)
{
    eraseRequestTimer(__func__, key);
}

void QlmHandler::USBTimerErase(HandlerTimerKey key)
{
    eraseRequestTimer(__func__, key);
}

void QlmHandler::MediaTimerErase(HandlerTimerKey key)
{
    eraseRequestTimer(__func__, key);
}

bool QlmHandler::stopSessionTimer(const std::string& deviceId, TECHNOLOGY_e technology)
{
    HandlerTimerKey key = kNoHandlerTimer;
    if (!mHdlrList.checkSessionTimeoutList(deviceId, technology, &key)) {
        return false;
    }
    TimerErase(key);
    return true;
}

bool QlmHandler::stopBTTimerOf(const std::string& deviceId, TECHNOLOGY_e technology)
{
    HandlerTimerKey key = kNoHandlerTimer;
    if (!mHdlrList.takeBTTimeoutList(deviceId, technology, &key)) {
        return false;
    }
    BTTimerErase(key);
    return true;
}

bool QlmHandler::stopUSBTimer(const std::string& deviceId, USB_SERVICE_REQUEST_e request)
{
    HandlerTimerKey key = kNoHandlerTimer;
    if (!mHdlrList.checkUSBTimeoutList(deviceId, request, &key)) {
        return false;
    }
    USBTimerErase(key);
    return true;
}

bool QlmHandler::stopMediaTimer(const std::string& deviceId, MEDIA_REQUEST_e request)
{
    HandlerTimerKey key = kNoHandlerTimer;
    if (!mHdlrList.checkMediaTimeoutList(deviceId, request, &key)) {
        return false;
    }
    MediaTimerErase(key);
    return true;
}

void QlmHandler::stopAllSessionTimers()
{
    for (HandlerTimerKey key : mHdlrList.clearSessionTimeoutList()) {
        TimerErase(key);
    }
}
