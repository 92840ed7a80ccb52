// The base of every handler of the daemon, also used plain by the procedure and the controller.
#include "tarq/handlers/base/QlmHandler.h"

#include "tarq/communicator/QlmSyncher.h"
#include "tarq/devices/lists/QlmDiscoverdDeviceList.h"
#include "tarq/devices/lists/QlmKnownDeviceList.h"
#include "tarq/devices/lists/QlmMediaDeviceList.h"
#include "tarq/handlers/base/HandlerLog.h"
#include "tarq/handlers/diag/QlmDiagChecker.h"
#include "tarq/handlers/order/QlmHandlerOrder.h"
#include "tarq/handlers/switch/QlmHandlerSwitch.h"

using namespace handler_log;
using vosk::kErr;
using vosk::kWarn;

DltContext QlmHandler::TARQ_HANDLER = {};

QlmKnownDeviceList* QlmHandler::mKnownDeviceList = nullptr;
QlmDiscoverdDeviceList* QlmHandler::mDiscoveredDeviceList = nullptr;
QlmMediaDeviceList* QlmHandler::mMediaDeviceList = nullptr;
QlmHandlerOrder* QlmHandler::mHdlrOrder = nullptr;
QlmHandlerSwitch* QlmHandler::mHdlrSwitch = nullptr;
QlmUtil QlmHandler::mUtil;
QlmTimer QlmHandler::mTimer;
timer_t QlmHandler::mTimerIDForReconnect = nullptr;

std::array<std::function<CB_DONE_TYPE(VOSK_RESULT_e, QlmReqInfo&)>, CB_TO_MAX> QlmHandler::mReqDoneCb;
std::function<bool()> QlmHandler::mFuncToCheckRequestNeedToMeetMaxSlot;
std::function<bool(const std::string&, TECHNOLOGY_e, TARQ_REQUEST_TYPE_e&)> QlmHandler::mFuncToCheckRequestType;
std::function<bool(std::string, TARQ_REQUEST_TYPE_e, unsigned&)> QlmHandler::mFuncToCheckDeviceInRequest;
std::function<bool(const std::string&, const VOSK_REQUEST_e&, TECHNOLOGY_e, VOSK_RESULT_e)>
    QlmHandler::mFuncToSetResultOnRequest;
std::function<bool(std::string, TECHNOLOGY_e, TARQ_REQUEST_TYPE_e, unsigned)>
    QlmHandler::mFuncToCheckNeedToCheckSkipPontiloOn1stRound;
std::function<void()> QlmHandler::mCbOnWakeUpCheckCapaWait;
std::function<void()> QlmHandler::mCbOnProcessControlMode;
std::function<bool(TECHNOLOGY_e)> QlmHandler::mFuncIsPossibleToConnectWithTechnology;
std::function<bool()> QlmHandler::mCbOnDisableBtGuardExpiry;
std::mutex QlmHandler::mMutexForDisableBtGuardExpiry;
OP_MODE_e QlmHandler::mOpMode = OPMODE_NORMAL;
std::mutex QlmHandler::mMutex;

HandlerTimerKey QlmHandler::mCCCTimerKey = kNoHandlerTimer;
HandlerTimerKey QlmHandler::mDisableBtGuardKey = kNoHandlerTimer;
HandlerTimerKey QlmHandler::mStoreRetryKey = kNoHandlerTimer;
HandlerTimerKey QlmHandler::mPermissionInfoTimerKey = kNoHandlerTimer;
std::mutex QlmHandler::mMutexForPermissionInfo;
int QlmHandler::mEmergencyCallResendCount = 0;

QlmHandler::QlmHandler() : mSyncher(nullptr)
{
    vosk::VoskLogWrapper::instance(true)->registerContext(TARQ_HANDLER, "HDLR", "QlmHandler");
    TARQ_LOG(TARQ_HANDLER, DLT_LOG_DEBUG, "QlmHandler() constructor");
    mKnownDeviceList = QlmKnownDeviceList::getInstance();
    mDiscoveredDeviceList = QlmDiscoverdDeviceList::getInstance();
    mMediaDeviceList = QlmMediaDeviceList::getInstance();
    mHdlrOrder = QlmHandlerOrder::getInstance(this);
    mHdlrSwitch = QlmHandlerSwitch::getInstance();
    mSyncher = QlmSyncher::getInstance();
    setCallbackOnTimeout_l();
}

QlmHandler::~QlmHandler()
{
    TARQ_LOG(TARQ_HANDLER, DLT_LOG_DEBUG, "destructor");
    // The order object calls back the handler that created it; it must not keep one that goes.
    mHdlrOrder->forgetHandler(this);
    vosk::VoskLogWrapper::instance(true)->unregisterContext(TARQ_HANDLER);
}

// ---- Callback slots ----

namespace {

// Moves a non-empty function into its slot; an empty one leaves the slot as it was.
template <typename Slot>
void setFunctionSlot(const char* operation, Slot& slot, Slot&& function)
{
    TARQ_LOG_AS(QlmHandler::TARQ_HANDLER, DLT_LOG_DEBUG, operation);
    if (!function) {
        TARQ_LOG_AS(QlmHandler::TARQ_HANDLER, DLT_LOG_ERROR, operation, kErr, "_function is nullptr!");
        return;
    }
    slot = std::move(function);
}

} // namespace

void QlmHandler::setCallbackOnRequestDone(REQ_DONE_CB_TO_TYPE type,
                                          std::function<CB_DONE_TYPE(VOSK_RESULT_e, QlmReqInfo&)> callback)
{
    TARQ_LOG(TARQ_HANDLER, DLT_LOG_DEBUG, "_type:", number(type));
    if (type >= CB_TO_MAX || !callback) {
        TARQ_LOG(TARQ_HANDLER, DLT_LOG_ERROR, kErr, "Unexpected _type or empty _callback! _type:", number(type));
        return;
    }
    mReqDoneCb[type] = std::move(callback);
}

void QlmHandler::setFuncCheckRequestNeedToMeetMaxSlot(std::function<bool()> _function)
{
    setFunctionSlot(__func__, mFuncToCheckRequestNeedToMeetMaxSlot, std::move(_function));
}

void QlmHandler::setFuncCheckRequestType(
    std::function<bool(const std::string&, TECHNOLOGY_e, TARQ_REQUEST_TYPE_e&)> _function)
{
    setFunctionSlot(__func__, mFuncToCheckRequestType, std::move(_function));
}

void QlmHandler::setFuncCheckDeviceInRequest(std::function<bool(std::string, TARQ_REQUEST_TYPE_e, unsigned&)> _function)
{
    setFunctionSlot(__func__, mFuncToCheckDeviceInRequest, std::move(_function));
}

void QlmHandler::setFuncSetResultOnRequest(
    std::function<bool(const std::string&, const VOSK_REQUEST_e&, TECHNOLOGY_e, VOSK_RESULT_e)> _function)
{
    setFunctionSlot(__func__, mFuncToSetResultOnRequest, std::move(_function));
}

void QlmHandler::setFuncCheckNeedToCheckSkipPontiloOn1stRoundInRequest(
    std::function<bool(std::string, TECHNOLOGY_e, TARQ_REQUEST_TYPE_e, unsigned)> _function)
{
    setFunctionSlot(__func__, mFuncToCheckNeedToCheckSkipPontiloOn1stRound, std::move(_function));
}

void QlmHandler::setCallbackOnWakeUpCheckCapaWait(std::function<void()> _callback)
{
    TARQ_LOG(TARQ_HANDLER, DLT_LOG_DEBUG);
    std::lock_guard<std::mutex> lock(mMutex);
    mCbOnWakeUpCheckCapaWait = std::move(_callback);
}

void QlmHandler::setCallbackClear()
{
    TARQ_LOG(TARQ_HANDLER, DLT_LOG_DEBUG);
    std::lock_guard<std::mutex> lock(mMutex);
    mCbOnWakeUpCheckCapaWait = nullptr;
}

bool QlmHandler::wakeUpCheckCapaWait()
{
    // Called under the slot's lock: the reconnector behind it empties the slot under the same
    // lock before it goes, so it cannot be destroyed while its wake-up runs.
    std::lock_guard<std::mutex> lock(mMutex);
    std::function<void()> wakeUp;
    wakeUp.swap(mCbOnWakeUpCheckCapaWait);
    if (!wakeUp) {
        TARQ_LOG(TARQ_HANDLER, DLT_LOG_WARN, kWarn, "mCbOnWakeUpCheckCapaWait is empty!");
        return false;
    }
    TARQ_LOG(TARQ_HANDLER, DLT_LOG_INFO, "Wake up the capability wait.");
    wakeUp();
    return true;
}

void QlmHandler::setCallbackOnUpdateDone()
{
    TARQ_LOG(TARQ_HANDLER, DLT_LOG_DEBUG);
    // The release only ends the wait of QlmUtil, which is class-wide: no handler is kept.
    mSyncher->setReleaseStateCallback([] { mUtil.callbackOnListUpdateDone(); });
}

void QlmHandler::setCallbackOnProcessControlMode(std::function<void()> _callback)
{
    setFunctionSlot(__func__, mCbOnProcessControlMode, std::move(_callback));
}

void QlmHandler::processControlMode()
{
    if (!mCbOnProcessControlMode) {
        TARQ_LOG(TARQ_HANDLER, DLT_LOG_ERROR, kErr, "mCbOnProcessControlMode is nullptr!");
        return;
    }
    mCbOnProcessControlMode();
}

void QlmHandler::setCallbackOnDisableBtGuardExpiry(std::function<bool()> _callback)
{
    TARQ_LOG(TARQ_HANDLER, DLT_LOG_DEBUG);
    std::lock_guard<std::mutex> lock(mMutexForDisableBtGuardExpiry);
    mCbOnDisableBtGuardExpiry = std::move(_callback);
}

void QlmHandler::setFuncIsPossibleToConnectWithTechnology(std::function<bool(TECHNOLOGY_e)> _function)
{
    setFunctionSlot(__func__, mFuncIsPossibleToConnectWithTechnology, std::move(_function));
}

bool QlmHandler::isPossibleToConnectWithTechnology(TECHNOLOGY_e technology)
{
    if (!mFuncIsPossibleToConnectWithTechnology) {
        TARQ_LOG(TARQ_HANDLER, DLT_LOG_ERROR, kErr, "mFuncIsPossibleToConnectWithTechnology is nullptr!");
        return true;
    }
    return mFuncIsPossibleToConnectWithTechnology(technology);
}

// ---- Accessors ----

OP_MODE_e QlmHandler::getOpMode()
{
    TARQ_LOG(TARQ_HANDLER, DLT_LOG_DEBUG, "mOpMode:", number(mOpMode));
    return mOpMode;
}

bool QlmHandler::getReorderMode()
{
    return mUtil.getReorderMode();
}

void QlmHandler::setReorderMode(const bool& mode)
{
    TARQ_LOG(TARQ_HANDLER, DLT_LOG_DEBUG, "mode:", mode);
    mUtil.setReorderMode(mode);
}

void QlmHandler::setLogicStatus(LOGIC_STATUS_TYPE status)
{
    mUtil.setLogicStatus(status);
}

void QlmHandler::callbackOnListUpdateDone()
{
    mUtil.callbackOnListUpdateDone();
}

void QlmHandler::getPairWireTech(TECHNOLOGY_e technology, TECHNOLOGY_e& pair)
{
    mUtilDevice.getPairWireTech(technology, pair);
}

bool QlmHandler::isTechnologyWired(TECHNOLOGY_e technology)
{
    return mUtilDevice.isTechnologyWired(technology);
}

bool QlmHandler::isTechnologyWireless(TECHNOLOGY_e technology)
{
    return mUtilDevice.isTechnologyWireless(technology);
}

bool QlmHandler::isTechnologyCLWL(TECHNOLOGY_e technology)
{
    return mUtilDevice.isTechnologyCLWL(technology);
}

bool QlmHandler::getSupportedPP(VOSK_CM_TECH_e technology)
{
    return QlmDiagChecker::getInstance().getSupportedPP(technology);
}
