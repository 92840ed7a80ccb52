// Base of the per-technology reconnectors.
#include "tarq/reconnect/QlmReconnector.h"

#include <time.h>

#include <cstdlib>
#include <mutex>

#include "tarq/devices/lists/QlmDiscoverdDeviceList.h"
#include "tarq/devices/lists/QlmKnownDeviceList.h"
#include "tarq/handlers/base/QlmHandler.h"
#include "tarq/handlers/bluetooth/QlmHandlerBluetooth.h"
#include "tarq/handlers/permission/QlmPermission.h"
#include "tarq/handlers/reconnect/ReconnectorWakeUps.h"
#include "tarq/reconnect/ReconnectWaitTime.h"
#include "tarq/reconnect/medium/QlmCMC_BT.h"
#include "tarq/reconnect/medium/QlmCMC_WLAN.h"
#include "tarq/runtime/event/EventReconnect.h"
#include "tarq/runtime/event/TarqThread.h"
#include "tarq/runtime/log/VoskLogWrapper.h"

// Carries a connect request from a reconnector to the policy manager's thread and blocks until the
// answer, a stop or a time-out arrives. prepare() has to run first, because it creates the medium
// controllers and registers the wake-ups through which other threads end the waits. Each wait
// pairs a condition with a delivered mark under mMutexForWait, and a sequence number ties an
// answer to its request. Device states are read from the known and discovered lists under
// QlmUtil::mMutexForKnownDeviceList, a separate lock that must not be held on entry to a method
// that takes it. On top of this, connectPontiloAndHFP runs a projection connect and then tries HFP
// beside it.
DltContext QlmReconnector::QLM_RECONNECTOR = {};
std::function<bool(std::string, std::string, std::string, TECHNOLOGY_e, bool)>
    QlmReconnector::mSendCheckWirelessCapaCallback;
std::atomic<uint32_t> QlmReconnector::smNextSequence{0};

namespace {

// Set on "PolicyMgr" once, read by the reconnectors on "ReconnectMgr".
std::mutex& capaCallbackMutex()
{
    // Guards the capability callback: set by the policy manager's thread, read by the
    // reconnectors' threads.
    static std::mutex mutex;
    // A function-local static is constructed on the first call, and the language makes that
    // thread-safe, so the mutex exists however early a caller arrives.
    return mutex;
}

} // namespace

std::string QlmReconnector::tag(const char* _method) const
{
    // With the base's tag and the method "connect" this yields "[RE_P][connect] ". mTag is read at
    // each call, so lines logged after useClassContext carry the subclass's tag.
    return std::string(mTag) + "[" + _method + "] ";
}

// Both device lists are fetched before the wait primitives are set up, so later methods use the
// list pointers without a null test.
QlmReconnector::QlmReconnector(QLM_MSG_REC_e _msg) : mMsg(_msg)
{
    vosk::VoskLogWrapper::instance(true)->registerContext(QLM_RECONNECTOR, "RE_P", "QlmReconnector");
    TARQ_LOG(QLM_RECONNECTOR, DLT_LOG_DEBUG, "constructor. _msg:", static_cast<int>(_msg));
    mKnownDeviceList = QlmKnownDeviceList::getInstance();
    if (mKnownDeviceList == nullptr) {
        // Without its lists the daemon cannot work; a status of 0 would hide the failure.
        TARQ_LOG(QLM_RECONNECTOR, DLT_LOG_ERROR, kErr, "mKnownDeviceList is nullptr. exit(1) !");
        std::exit(1);
    }
    mDiscoverdDeviceList = QlmDiscoverdDeviceList::getInstance();
    if (mDiscoverdDeviceList == nullptr) {
        TARQ_LOG(QLM_RECONNECTOR, DLT_LOG_ERROR, kErr, "mDiscoverdDeviceList is nullptr. exit(1) !");
        std::exit(1);
    }
    // The conditions are tied to the monotonic clock, so setting the wall clock neither shortens
    // nor stretches a wait. waitFor passes the same clock, and the two must stay in step. The
    // attribute has to be complete before the loop below uses it.
    pthread_condattr_init(&mCondAttr);
    pthread_condattr_setclock(&mCondAttr, CLOCK_MONOTONIC);
    for (Wait* wait : {&mResponseWait, &mIdleTimeWait, &mHFPWait, &mCheckCapaWait, &mSppWait}) {
        pthread_cond_init(&wait->cond, &mCondAttr);
    }
    pthread_mutex_init(&mMutexForWait, nullptr);
}

// Tears down in the reverse direction of prepare(): callbacks that captured this are cleared
// first, then the controllers go, and the conditions and mutex last, since a wake-up still running
// would touch them.
QlmReconnector::~QlmReconnector()
{
    TARQ_LOG(QLM_RECONNECTOR, DLT_LOG_DEBUG, "destructor");
    // The slots go first: once this returns no wake-up can reach the object any more.
    ReconnectorWakeUps::setCallbackClear();
    QlmHandlerBluetooth::setCallbackClear();
    QlmHandler::setCallbackClear();
    mMediumCtrlBT.reset();
    mMediumCtrlWLan.reset();
    for (Wait* wait : {&mResponseWait, &mIdleTimeWait, &mHFPWait, &mCheckCapaWait, &mSppWait}) {
        pthread_cond_destroy(&wait->cond);
    }
    pthread_condattr_destroy(&mCondAttr);
    pthread_mutex_destroy(&mMutexForWait);
}

// Fallback for a subclass that does not handle projection attempts. The type of the attempt
// argument picks the overload, so a caller passing the wrong kind ends here with false and an
// error line.
bool QlmReconnector::execute(std::string, TECHNOLOGY_e, const ProjectionAttempt&)
{
    TARQ_LOG(QLM_RECONNECTOR, DLT_LOG_ERROR, kErr, "Default execute(1) was called !");
    return false;
}

// Counterpart for Bluetooth attempts; the "(2)" in its log line tells the two overloads apart.
bool QlmReconnector::execute(std::string, TECHNOLOGY_e, const BluetoothAttempt&)
{
    TARQ_LOG(QLM_RECONNECTOR, DLT_LOG_ERROR, kErr, "Default execute(2) was called !");
    return false;
}

bool QlmReconnector::executeLinkLoss(std::string)
{
    TARQ_LOG(QLM_RECONNECTOR, DLT_LOG_ERROR, kErr, "Default executeLinkLoss was called !");
    return false;
}

// Returning false makes a reconnector without its own wireless condition count as not ready for a
// wireless connect.
bool QlmReconnector::checkWirelessCondition(std::string)
{
    TARQ_LOG(QLM_RECONNECTOR, DLT_LOG_ERROR, kErr, "This should not be called. Return false!");
    return false;
}

void QlmReconnector::prepare()
{
    TARQ_LOG(QLM_RECONNECTOR, DLT_LOG_DEBUG);
    // The controllers are created before the callbacks are registered, so they already exist when
    // the first wake-up can arrive.
    createMediumController();
    // The lambdas hold a bare this, so the object must stay at its address until the destructor
    // has cleared the slots.
    ReconnectorWakeUps::setCallbackOnReconnectorRequestDone(
        [this](VOSK_RESULT_e _result, uint32_t _sequence) { wakeUpOnResponse(_result, _sequence); });
    ReconnectorWakeUps::setCallbackOnWakeIdleTime([this]() { wakeUpIdleTime(); });
    ReconnectorWakeUps::setCallbackOnStopWaits([this]() { stopWaits(); });
    QlmHandlerBluetooth::setCallbackOnWakeHFPWait([this]() { wakeUpWaitHFP(); });
    QlmHandlerBluetooth::setCallbackOnWakeSPPWait([this]() { wakeupWaitSpp(); });
    // The strings arrive by value and are moved on, so no reference to the handler's data is kept.
    QlmHandlerBluetooth::setCallbackOnSetSppInfo(
        [this](std::string _deviceId, std::string _interfaceName, std::string _macAddress, TECHNOLOGY_e _technology,
               bool _responseRequired) {
            setSppInfo(std::move(_deviceId), std::move(_interfaceName), std::move(_macAddress), _technology,
                       _responseRequired);
        });
    QlmHandler::setCallbackOnWakeUpCheckCapaWait([this]() { wakeUpWaitCheckCapa(); });
}

void QlmReconnector::createMediumController()
{
    TARQ_LOG(QLM_RECONNECTOR, DLT_LOG_DEBUG);
    // Testing each pointer separately makes the method repeatable: a second call keeps existing
    // controllers and fills only a gap.
    if (!mMediumCtrlBT) {
        mMediumCtrlBT = std::make_unique<QlmCMC_BT>();
    }
    if (!mMediumCtrlWLan) {
        mMediumCtrlWLan = std::make_unique<QlmCMC_WLAN>();
    }
}

void QlmReconnector::setCheckReliabilityOnClientCallback(std::function<bool(TECHNOLOGY_e)> _callback)
{
    TARQ_LOG(QLM_RECONNECTOR, DLT_LOG_DEBUG);
    // An empty function is refused and the callback installed earlier stays in force, so this
    // setter cannot be used to remove it.
    if (!_callback) {
        TARQ_LOG(QLM_RECONNECTOR, DLT_LOG_ERROR, kErr, "_callback is null!");
        return;
    }
    mCheckReliabilityOnClientCallback = std::move(_callback);
}

void QlmReconnector::setSendCheckWirelessCapaToCoreCallback(
    std::function<bool(std::string, std::string, std::string, TECHNOLOGY_e, bool)> _callback)
{
    // A static member: no instance's tag() is at hand, so its lines carry the base's start.
    TARQ_LOG_START(QLM_RECONNECTOR, DLT_LOG_DEBUG, "[RE_P][setSendCheckWirelessCapaToCoreCallback] ");
    // Tested before the lock is taken; an empty function leaves the current callback untouched.
    if (!_callback) {
        TARQ_LOG_START(QLM_RECONNECTOR, DLT_LOG_ERROR, "[RE_P][setSendCheckWirelessCapaToCoreCallback] ", kErr,
                       "_callback is null!");
        return;
    }
    std::lock_guard<std::mutex> lock(capaCallbackMutex());
    mSendCheckWirelessCapaCallback = std::move(_callback);
}

std::function<bool(std::string, std::string, std::string, TECHNOLOGY_e, bool)>
QlmReconnector::getSendCheckWirelessCapaCallback()
{
    // Returns a copy made under the lock. The caller can then invoke it without holding the mutex,
    // so a slow callback does not block the setter.
    std::lock_guard<std::mutex> lock(capaCallbackMutex());
    return mSendCheckWirelessCapaCallback;
}

void QlmReconnector::recordDeviceId(const std::string& _deviceId)
{
    // Device ids are digit strings; an id that is no number is recorded as 0.
    char* end = nullptr;
    // strtoul leaves end at the first character it could not use. For "12" that is the terminator
    // and 12 is recorded; for "12a" it is the 'a', so 0 is recorded.
    const unsigned long value = std::strtoul(_deviceId.c_str(), &end, 10);
    // The empty string needs its own test: nothing is parsed, yet end points at the terminator,
    // just as after a complete number.
    if (_deviceId.empty() || end == nullptr || *end != '\0') {
        TARQ_LOG(QLM_RECONNECTOR, DLT_LOG_WARN, kWarn, "_deviceId is not a number:", _deviceId);
        mUtil.setReconnectInfo(RECINFO_DEVICE_ID, 0U);
        return;
    }
    mUtil.setReconnectInfo(RECINFO_DEVICE_ID, static_cast<unsigned int>(value));
}

void QlmReconnector::recordTechnology(TECHNOLOGY_e _technology)
{
    mUtil.setReconnectInfo(RECINFO_TECHNOLOGY, static_cast<unsigned int>(_technology));
}

// Gives the longest time, in milliseconds, that connect waits for an answer. connect divides it by
// 1000 as an integer, so a value that is not a whole number of seconds would lose its remainder.
unsigned int QlmReconnector::getTimerTime_l(TECHNOLOGY_e _technology)
{
    TARQ_LOG(QLM_RECONNECTOR, DLT_LOG_DEBUG, "_technology:", static_cast<int>(_technology),
             getTechnologyName(_technology));
    // This start value is what the default branch returns. TECH_HICAR_WIRELESS, for instance, has
    // no case of its own, so it logs the warning and waits 154 seconds.
    unsigned int msec = 154000;
    switch (_technology) {
    case TECH_HFP:
    case TECH_A2DP_AVRCP:
        msec = 45000;
        break;
    case TECH_CARPLAY_WIRELESS:
    case TECH_CARPLAY_WIRED:
        msec = 115000;
        break;
    case TECH_ANDROIDAUTO_WIRELESS:
    case TECH_BCL_ANDROID_WIRELESS:
    case TECH_BCL_ANDROID_WIRED:
    case TECH_BCL_IOS_WIRELESS:
    case TECH_BCL_IOS_WIRED:
    case TECH_BCL_UNKNOWN_WIRELESS:
        msec = 154000;
        break;
    case TECH_ANDROIDAUTO_WIRED:
    case TECH_MIRRORLINK_WIRED:
        msec = 60000;
        break;
    case TECH_HICAR_WIRED:
        msec = 65000;
        break;
    default:
        TARQ_LOG(QLM_RECONNECTOR, DLT_LOG_WARN, kWarn, "Unexpected _technology!");
        break;
    }
    TARQ_LOG(QLM_RECONNECTOR, DLT_LOG_DEBUG, "Extracted time(msec):", msec);
    return msec;
}

// Has to come before the action whose outcome is awaited. Armed afterwards, it could wipe out a
// wake-up that had already arrived, and the wait would run to its full time.
void QlmReconnector::arm(Wait& _wait)
{
    pthread_mutex_lock(&mMutexForWait);
    _wait.delivered = false;
    pthread_mutex_unlock(&mMutexForWait);
}

// The predicate looks at the mark and not at the mere return of the condition wait. A mark already
// set on entry therefore counts as woken, and false means the time ran out.
bool QlmReconnector::waitFor(Wait& _wait, int _seconds)
{
    return mUtil.waitFor(&_wait.cond, &mMutexForWait, ReconnectWaitTime::seconds(_seconds),
                         [&_wait]() { return _wait.delivered; }, CLOCK_MONOTONIC);
}

// Sets the mark as well as signalling, so it also works when nobody is waiting yet. The mark then
// stays set until the next arm.
void QlmReconnector::wake(Wait& _wait, const char* _method)
{
    TARQ_LOG_AS(QLM_RECONNECTOR, DLT_LOG_DEBUG, _method);
    mUtil.wakeup(&_wait.cond, &mMutexForWait, &_wait.delivered);
}

// Sends one request and waits for its answer. The request carries mDeviceId, which is no parameter
// here, so it must have been set beforehand, as beginPontiloAttempt does. The calling thread is
// blocked for up to the technology's time-out.
VOSK_RESULT_e QlmReconnector::connect(TECHNOLOGY_e _technology, bool _isAppReq, FirstRoundSkipCheck _skipCheck)
{
    const bool skipCheck = _skipCheck == FirstRoundSkipCheck::Yes;
    TARQ_LOG(QLM_RECONNECTOR, DLT_LOG_DEBUG, "_technology:", static_cast<int>(_technology),
             getTechnologyName(_technology), ", _isAppReq:", _isAppReq,
             ", _needToCheckSkipPontiloOn1stRound:", skipCheck);
    // Checked before anything is recorded or sent, so a halted reconnection leaves no request
    // behind.
    if (mUtil.checkReconnectStopConditionBase(false)) {
        TARQ_LOG(QLM_RECONNECTOR, DLT_LOG_DEBUG, "halt the Reconnection");
        return VOSKRES_FAIL;
    }
    mUtil.setReconnectInfo(RECINFO_TECHNOLOGY_MINOR, _technology);
    // For TECH_HFP 45000 ms becomes 45 seconds; for TECH_CARPLAY_WIRED 115000 ms becomes 115.
    const int seconds = static_cast<int>(getTimerTime_l(_technology) / 1000);
    const RECONNECTOR_REQUEST_e request = _isAppReq ? REC_REQ_START_FROM_APP : REC_REQ_START;
    // Applies only to HFP not requested by the app. No request is sent on either path below, so
    // the success returned here does not prove that HFP is connected; callers that need to know
    // must look at the known list.
    if (!_isAppReq && _technology == TECH_HFP && !QlmPermission::getInstance()->checkReconnectCondition(TECH_HFP)) {
        // In a pass the skip lets the attempt go on with A2DP and iAP2 wireless; a single-device
        // action must not report a connection that was never made.
        if (mMsg != REC_MSG_ACTION_TO_RECONNECTOR) {
            TARQ_LOG(QLM_RECONNECTOR, DLT_LOG_WARN, kWarn,
                     "BT.HFP is not permitted. A single-device reconnection fails!");
            return VOSKRES_FAIL;
        }
        TARQ_LOG(QLM_RECONNECTOR, DLT_LOG_DEBUG,
                 "Return success for skip BT.HFP connection and enable subsequent connect of A2DP, iAP2.WL");
        return VOSKRES_SUCCESS;
    }

    // The increment returns the new value, so the first request gets 1. After 4294967295 the
    // counter wraps to 0, and the second increment then yields 1. The counter is static and
    // atomic, so the numbers run on across reconnector objects.
    uint32_t sequence = ++smNextSequence;
    if (sequence == 0) {
        sequence = ++smNextSequence; // 0 stands for an answer without a sequence number
    }
    // The number and the cleared mark are set together, and before the event is pushed, because
    // the policy manager may answer before this thread reaches waitFor.
    pthread_mutex_lock(&mMutexForWait);
    mAwaitedSequence = sequence;
    mResponseWait.delivered = false;
    pthread_mutex_unlock(&mMutexForWait);

    auto* event = new EventActionFromReconnector(request, mDeviceId, _technology, skipCheck, sequence);
    // After a successful push the event is not touched again here. Only when the push fails does
    // it still belong to this method, which then deletes it.
    if (!mUtilEvent.pushAndNotify(THREAD_POLICY_MANAGER, event)) {
        delete event;
        TARQ_LOG(QLM_RECONNECTOR, DLT_LOG_ERROR, kErr,
                 "pushAndNotify(TARQTHREAD_POLICYMANAGER) failed!");
        return VOSKRES_FAIL;
    }

    const bool woken = waitFor(mResponseWait, seconds);
    // The result is copied under the same lock that closes the request, so a late answer cannot
    // change what the rest of the method evaluates. If request 7 timed out, an answer numbered 7
    // now meets 0, or a later number, and is dropped.
    pthread_mutex_lock(&mMutexForWait);
    // From here on an answer to this request is stale.
    mAwaitedSequence = 0;
    const VOSK_RESULT_e delivered = mResultOnRequestDone;
    pthread_mutex_unlock(&mMutexForWait);
    if (!woken) {
        TARQ_LOG(QLM_RECONNECTOR, DLT_LOG_ERROR, kErr, "mUtil.wait() failed! Clean request!");
        // The list lock is taken only now, after the wait, so other threads can use the device
        // list while the request is running. A caller already holding this mutex would deadlock
        // here.
        std::lock_guard<std::mutex> lock(QlmUtil::mMutexForKnownDeviceList);
        mUtil.cleanRequestOnReconnectTimeout();
        return VOSKRES_FAIL;
    }
    TARQ_LOG(QLM_RECONNECTOR, DLT_LOG_DEBUG, "Awaked now ~ (mResultOnRequestDone:",
             static_cast<unsigned>(delivered), ")");
    // An app request gets the delivered code unchanged; the folding of failures below applies only
    // to the other requests.
    if (_isAppReq) {
        return delivered;
    }
    if (mMsg == REC_MSG_ACTION_TO_RECONNECTOR && mUtil.checkReconnectStopConditionBase(false)) {
        TARQ_LOG(QLM_RECONNECTOR, DLT_LOG_WARN, kWarn,
                 "Reconnection was disabled while waiting. Return the result as it is.");
        return delivered;
    }
    // These three codes go back as they are because callers treat them differently. Any other
    // code, VOSKRES_FAIL for example, is turned into kResultConnectFailed (107).
    if (delivered == VOSKRES_SUCCESS || delivered == kResultWaitingForUser || delivered == kResultPassedThrough) {
        return delivered;
    }
    // The member is brought into line with the return value, under the lock because
    // wakeUpOnResponse and stopWaits write it from other threads.
    pthread_mutex_lock(&mMutexForWait);
    mResultOnRequestDone = kResultConnectFailed;
    pthread_mutex_unlock(&mMutexForWait);
    return kResultConnectFailed;
}

// Runs on the answering thread. The result is stored before the mark is set, so a woken connect
// finds the answer already in place.
void QlmReconnector::wakeUpOnResponse(VOSK_RESULT_e _result, uint32_t _sequence)
{
    TARQ_LOG(QLM_RECONNECTOR, DLT_LOG_DEBUG, "_result:", static_cast<unsigned>(_result),
             ", _sequence:", _sequence);
    pthread_mutex_lock(&mMutexForWait);
    // An answer without a number is taken for the request in hand.
    if (_sequence != 0 && _sequence != mAwaitedSequence) {
        pthread_mutex_unlock(&mMutexForWait);
        TARQ_LOG(QLM_RECONNECTOR, DLT_LOG_WARN, kWarn,
                 "Stale answer of a request that has timed out! Ignore. mAwaitedSequence:", mAwaitedSequence);
        return;
    }
    mResultOnRequestDone = _result;
    // The mutex is released first because the wake-up below takes it to set the mark, and this
    // mutex, made with default attributes, must not be locked twice by one thread.
    pthread_mutex_unlock(&mMutexForWait);
    mUtil.wakeup(&mResponseWait.cond, &mMutexForWait, &mResponseWait.delivered);
}

void QlmReconnector::wakeUpIdleTime()
{
    wake(mIdleTimeWait, __func__);
}

void QlmReconnector::wakeUpWaitHFP()
{
    wake(mHFPWait, __func__);
}

void QlmReconnector::wakeUpWaitCheckCapa()
{
    wake(mCheckCapaWait, __func__);
}

void QlmReconnector::wakeupWaitSpp()
{
    wake(mSppWait, __func__);
}

// With a request in hand the result becomes VOSKRES_FAIL before the waits are woken; otherwise the
// woken connect would read the result of an earlier request.
void QlmReconnector::stopWaits()
{
    pthread_mutex_lock(&mMutexForWait);
    // 0 means that no connect is waiting, and the last result is then left alone.
    if (mAwaitedSequence != 0) {
        mResultOnRequestDone = VOSKRES_FAIL;
    }
    pthread_mutex_unlock(&mMutexForWait);
    for (Wait* wait : {&mResponseWait, &mIdleTimeWait, &mHFPWait, &mCheckCapaWait, &mSppWait}) {
        wake(*wait, __func__);
    }
}

void QlmReconnector::setSppInfo(std::string _deviceId, std::string _interfaceName, std::string _macAddress,
                                TECHNOLOGY_e _technology, bool _responseRequired)
{
    TARQ_LOG(QLM_RECONNECTOR, DLT_LOG_INFO);
    // All five fields are replaced in one locked step, so takeSppInfo cannot see the address of
    // one device with the interface of another.
    pthread_mutex_lock(&mMutexForWait);
    mSppInfo = SppInfo{std::move(_deviceId), std::move(_interfaceName), std::move(_macAddress), _technology,
                       _responseRequired};
    pthread_mutex_unlock(&mMutexForWait);
}

SppInfo QlmReconnector::takeSppInfo()
{
    pthread_mutex_lock(&mMutexForWait);
    // Copying and emptying under one lock hands each delivery out once. A second call without a
    // new setSppInfo returns empty strings and TECH_MAX.
    SppInfo info = mSppInfo;
    mSppInfo = SppInfo();
    pthread_mutex_unlock(&mMutexForWait);
    return info;
}

// Gives the phone up to kHfpWaitSec (10 seconds) to connect HFP by itself. The wake-up only ends
// the wait early; the known list decides the result, so a connection recorded without a wake-up
// still counts.
bool QlmReconnector::waitHFPConnectAndCheckHFP_l(std::string _deviceId)
{
    TARQ_LOG(QLM_RECONNECTOR, DLT_LOG_INFO, "_deviceId:", _deviceId);
    arm(mHFPWait);
    if (!waitFor(mHFPWait, kHfpWaitSec)) {
        TARQ_LOG(QLM_RECONNECTOR, DLT_LOG_INFO, "HFP.incoming wait timer expired!");
    }
    std::lock_guard<std::mutex> lock(QlmUtil::mMutexForKnownDeviceList);
    return mKnownDeviceList->isTechInDevIDStatusOn(_deviceId, TECH_HFP, SESSION_STATE_CONNECTED);
}

// TECH_MAX serves as the "no technology" value, as in SppInfo's default and in
// checkWiredCondition.
bool QlmReconnector::checkParamValidation(std::string _deviceId, TECHNOLOGY_e _technology)
{
    TARQ_LOG(QLM_RECONNECTOR, DLT_LOG_DEBUG, "_deviceId:", _deviceId, " technology:",
             static_cast<int>(_technology), getTechnologyName(_technology));
    if (_deviceId.empty()) {
        TARQ_LOG(QLM_RECONNECTOR, DLT_LOG_ERROR, kErr, "_deviceId.empty() is true!");
        return false;
    }
    if (_technology == TECH_MAX) {
        TARQ_LOG(QLM_RECONNECTOR, DLT_LOG_ERROR, kErr,
                 "(_technology == TECHNOLOGY_e::TECH_MAX) is true!");
        return false;
    }
    return true;
}

// Maps a wireless technology to its wired counterpart, leaves a wired one as it is, and asks
// whether the device can use it. TECH_CARPLAY_WIRELESS, for example, leads to a check of
// TECH_CARPLAY_WIRED.
bool QlmReconnector::checkWiredCondition(std::string _deviceId, TECHNOLOGY_e _technology)
{
    TARQ_LOG(QLM_RECONNECTOR, DLT_LOG_DEBUG, "_deviceId:", _deviceId, " technology:",
             static_cast<int>(_technology), getTechnologyName(_technology));
    // Held to the end of the method, so both status tests below see the same state of the list.
    // The lookups in the discovered list run under it too.
    std::lock_guard<std::mutex> lock(QlmUtil::mMutexForKnownDeviceList);
    TECHNOLOGY_e wired = TECH_MAX;
    switch (_technology) {
    case TECH_CARPLAY_WIRELESS:
    case TECH_CARPLAY_WIRED:
        wired = TECH_CARPLAY_WIRED;
        break;
    case TECH_ANDROIDAUTO_WIRELESS:
    case TECH_ANDROIDAUTO_WIRED:
        wired = TECH_ANDROIDAUTO_WIRED;
        break;
    case TECH_MIRRORLINK_WIRELESS:
    case TECH_MIRRORLINK_WIRED:
        wired = TECH_MIRRORLINK_WIRED;
        break;
    case TECH_BCL_ANDROID_WIRELESS:
    case TECH_BCL_ANDROID_WIRED:
        wired = TECH_BCL_ANDROID_WIRED;
        break;
    case TECH_BCL_IOS_WIRELESS:
    case TECH_BCL_IOS_WIRED:
        wired = TECH_BCL_IOS_WIRED;
        break;
    case TECH_HICAR_WIRELESS:
    case TECH_HICAR_WIRED:
        wired = TECH_HICAR_WIRED;
        break;
    // The phone's platform is not known yet, so the discovered list decides which wired variant to
    // check. Android is tried first and wins if both are usable; if neither is, the answer is
    // false.
    case TECH_BCL_UNKNOWN_WIRELESS: {
        const auto usable = [this, &_deviceId](TECHNOLOGY_e _candidate) {
            return !mDiscoverdDeviceList->isTechInDevIDStatusOn(_deviceId, _candidate, SESSION_STATE_TEMP_NOT_AVAILABLE) &&
                   mDiscoverdDeviceList->isTechInDevIDStatusOn(_deviceId, _candidate, SESSION_STATE_SUPPORTED);
        };
        if (usable(TECH_BCL_ANDROID_WIRED)) {
            wired = TECH_BCL_ANDROID_WIRED;
        } else if (usable(TECH_BCL_IOS_WIRED)) {
            wired = TECH_BCL_IOS_WIRED;
        } else {
            return false;
        }
        break;
    }
    default:
        TARQ_LOG(QLM_RECONNECTOR, DLT_LOG_ERROR, kErr, "Unknown Tech :", static_cast<int>(_technology),
                 getTechnologyName(_technology));
        return false;
    }
    // The device must support the wired technology and it must not be temporarily unavailable. A
    // variant chosen from the discovered list has to pass this test on the known list as well.
    if (mKnownDeviceList->isTechInDevIDStatusOn(_deviceId, wired, SESSION_STATE_TEMP_NOT_AVAILABLE) ||
        !mKnownDeviceList->isTechInDevIDStatusOn(_deviceId, wired, SESSION_STATE_SUPPORTED)) {
        TARQ_LOG(QLM_RECONNECTOR, DLT_LOG_DEBUG, "Tech Wired does not satisfies reconnect condition :",
                 static_cast<int>(wired), getTechnologyName(wired));
        return false;
    }
    TARQ_LOG(QLM_RECONNECTOR, DLT_LOG_DEBUG, "Tech Wired satisfies reconnect condition :",
             static_cast<int>(wired), getTechnologyName(wired));
    return true;
}

bool QlmReconnector::beginPontiloAttempt(const char* _method, const std::string& _deviceId, TECHNOLOGY_e _technology,
                                         const ProjectionAttempt& _attempt, const char* _invalidParamLine)
{
    TARQ_LOG_AS(QLM_RECONNECTOR, DLT_LOG_DEBUG, _method, "_deviceId:", _deviceId,
                ", _technology:", static_cast<int>(_technology), getTechnologyName(_technology),
                ", _isAppReq:", _attempt.fromApp, ", _isDedicatedTechnology:", _attempt.dedicated);
    if (!checkParamValidation(_deviceId, _technology)) {
        TARQ_LOG_AS(QLM_RECONNECTOR, DLT_LOG_ERROR, _method, kErr, _invalidParamLine);
        return false;
    }
    // Stored only after validation, so a rejected call leaves the previous id in place. connect
    // reads this member for its request, which is why this step must precede it.
    mDeviceId = _deviceId;
    recordDeviceId(_deviceId);
    return true;
}

// The result speaks for the projection session and not for HFP: once the session stands, a missing
// or failed HFP does not by itself turn it into false. _deviceId should equal mDeviceId, since
// connect sends the member while the list lookups use the parameter.
bool QlmReconnector::connectPontiloAndHFP(std::string _deviceId, TECHNOLOGY_e _technology, bool _isAppReq)
{
    // The base's start, whichever subclass runs the step (tag() makes the subclass's).
    const char* method = __func__;
    const std::string prefix = std::string("[RE_P][") + method + "] ";
    TARQ_LOG_START(QLM_RECONNECTOR, DLT_LOG_DEBUG, prefix, "_deviceId:", _deviceId, ", _isAppReq:", _isAppReq,
                   ", _technology:", static_cast<int>(_technology), getTechnologyName(_technology));
    if (!mMediumCtrlBT) {
        TARQ_LOG_START(QLM_RECONNECTOR, DLT_LOG_ERROR, prefix, kErr, "mMediumCtrlBT is nullptr!");
        return false;
    }
    // Bluetooth that has not booted blocks only the technologies that need it switched on; the
    // others go ahead.
    if (!mMediumCtrlBT->checkFullyBootedUp() && mUtilDevice.isTechNeedBtOnPreCondition(_technology)) {
        TARQ_LOG_START(QLM_RECONNECTOR, DLT_LOG_ERROR, prefix, kErr,
                       "mMediumCtrlBT->checkFullyBootedUp() failed and isTechNeedBtOnPreCondition() is true! Return!");
        return false;
    }
    const VOSK_RESULT_e result = connect(_technology, _isAppReq);
    // The connection depends on the user's action on the phone, so the connected state cannot be
    // expected yet. This returns before the list check that would otherwise report a failure.
    if (result == kResultWaitingForUser) {
        TARQ_LOG_START(QLM_RECONNECTOR, DLT_LOG_DEBUG, prefix, "AA's FRX. Wait For User. Return!");
        return true;
    }
    // kResultPassedThrough also ends here as a failure, although connect hands it back unchanged.
    if (result != VOSKRES_SUCCESS) {
        TARQ_LOG_START(QLM_RECONNECTOR, DLT_LOG_ERROR, prefix, kErr, "connect() failed! Return!");
        return false;
    }

    TECHNOLOGY_e technology = _technology;
    bool hfpConnected = false;
    bool hasMacBT = false;
    {
        // The braces limit this lock to the lookups. The HFP wait further down locks the same
        // non-recursive mutex, so holding it beyond this block would deadlock.
        std::lock_guard<std::mutex> lock(QlmUtil::mMutexForKnownDeviceList);
        if (technology == TECH_BCL_UNKNOWN_WIRELESS) {
            TECHNOLOGY_e connected = TECH_MAX;
            // TECH_BCL_UNKNOWN_WIRELESS is replaced by the variant that actually connected, so the
            // status test and the switch below work with a concrete technology. If none is found,
            // the status test runs with the unknown one.
            if (mKnownDeviceList->findCarLifeOnstatus(_deviceId, SESSION_STATE_CONNECTED, connected)) {
                technology = connected;
                TARQ_LOG_START(QLM_RECONNECTOR, DLT_LOG_DEBUG, prefix, "_technology was changed to ",
                               static_cast<int>(technology), getTechnologyName(technology));
            }
        }
        // A successful answer alone is not enough; the known list must show the session as
        // connected too.
        if (!mKnownDeviceList->isTechInDevIDStatusOn(_deviceId, technology, SESSION_STATE_CONNECTED)) {
            TARQ_LOG_START(QLM_RECONNECTOR, DLT_LOG_ERROR, prefix, kErr, "_technology", getTechnologyName(technology),
                           " was not connected! Return!");
            return false;
        }
        hfpConnected = mKnownDeviceList->isTechInDevIDStatusOn(_deviceId, TECH_HFP, SESSION_STATE_CONNECTED);
        std::string macBT;
        hasMacBT = mKnownDeviceList->findMacBTWithDeviceId(_deviceId, macBT);
    }
    if (hfpConnected) {
        TARQ_LOG_START(QLM_RECONNECTOR, DLT_LOG_INFO, prefix, "HFP was connected already! Return!");
        return true;
    }
    if (!QlmCMC_BT::checkSwitchedOnUI()) {
        // The projection session stands; only HFP is not tried.
        TARQ_LOG_START(QLM_RECONNECTOR, DLT_LOG_WARN, prefix, kWarn,
                       "mMediumCtrlBT->checkSwitchedOnUI() is false! Return!");
        return true;
    }
    // A case that breaks goes on to the outgoing HFP attempt, and one that returns true leaves the
    // session without it. Technologies without a case, such as TECH_CARPLAY_WIRED, log a warning
    // and still try HFP.
    switch (technology) {
    case TECH_ANDROIDAUTO_WIRED:
        // The phone connects HFP by itself after a wired session; give it the time first.
        if (waitHFPConnectAndCheckHFP_l(_deviceId)) {
            TARQ_LOG_START(QLM_RECONNECTOR, DLT_LOG_INFO, prefix, "waitHFPConnectAndCheckHFP_l() is true. Return.");
            return true;
        }
        TARQ_LOG_START(QLM_RECONNECTOR, DLT_LOG_INFO, prefix, "waitHFPConnectAndCheckHFP_l() is false!");
        break;
    case TECH_BCL_ANDROID_WIRED:
    case TECH_BCL_ANDROID_WIRELESS:
        // A phone that never gave its Bluetooth address (one plugged in or on the access point
        // without pairing, as a CarLife phone usually is): its session stands, HFP is not tried.
        if (!hasMacBT) {
            TARQ_LOG_START(QLM_RECONNECTOR, DLT_LOG_DEBUG, prefix, getTechnologyName(technology),
                           " findMacBTWithDeviceId() failed! return!");
            return true;
        }
        break;
    case TECH_MIRRORLINK_WIRELESS:
        if (!hasMacBT) {
            TARQ_LOG_START(QLM_RECONNECTOR, DLT_LOG_WARN, prefix, kWarn, getTechnologyName(technology),
                           " findMacBTWithDeviceId() failed! return!");
            return true;
        }
        break;
    case TECH_BCL_IOS_WIRELESS:
    case TECH_BCL_IOS_WIRED:
        TARQ_LOG_START(QLM_RECONNECTOR, DLT_LOG_INFO, prefix, "HFP connection is not supported in CarLife.IOS");
        return true;
    default:
        TARQ_LOG_START(QLM_RECONNECTOR, DLT_LOG_WARN, prefix, kWarn, "Unexpected _technology!");
        break;
    }
    TARQ_LOG_START(QLM_RECONNECTOR, DLT_LOG_INFO, prefix, "Try HFP outgoing");
    // A second complete request with its own time-out of 45 seconds. Its failure is only logged,
    // because the projection session is what counts.
    if (connect(TECH_HFP, _isAppReq) != VOSKRES_SUCCESS) {
        TARQ_LOG_START(QLM_RECONNECTOR, DLT_LOG_ERROR, prefix, kErr, "HFP outgoing failed!");
    }
    // Looked up afresh, because the projection session may have dropped while HFP was being tried.
    // Locking after connect matters, since connect takes this mutex itself when it times out.
    std::lock_guard<std::mutex> lock(QlmUtil::mMutexForKnownDeviceList);
    return mKnownDeviceList->isTechInDevIDStatusOn(_deviceId, technology, SESSION_STATE_CONNECTED);
}

bool QlmReconnector::checkWirelessPrologue(const char* _method, const std::string& _deviceId, const char* _emptyIdLine)
{
    TARQ_LOG_AS(QLM_RECONNECTOR, DLT_LOG_DEBUG, _method, "_deviceId:", _deviceId);
    if (_deviceId.empty()) {
        TARQ_LOG_AS(QLM_RECONNECTOR, DLT_LOG_ERROR, _method, kErr, _emptyIdLine);
        return false;
    }
    // Refuses the attempt at once and does not wait for the change to finish; a later attempt has
    // to ask again.
    if (mUtil.getCountryCodeChangingState()) {
        TARQ_LOG_AS(QLM_RECONNECTOR, DLT_LOG_WARN, _method, kWarn, "getCountryCodeChangingState() is true! Return!");
        return false;
    }
    return true;
}

// Has to succeed before checkBTBootedAndSwitchedOn or checkWLanFullyBootedUp is called, because
// those dereference the controllers without a null test. prepare() creates both.
bool QlmReconnector::checkMediumControllers(const char* _method, const char* _missingBTLine,
                                            const char* _missingWLanLine)
{
    if (!mMediumCtrlBT) {
        TARQ_LOG_AS(QLM_RECONNECTOR, DLT_LOG_ERROR, _method, kErr, _missingBTLine);
        return false;
    }
    if (!mMediumCtrlWLan) {
        TARQ_LOG_AS(QLM_RECONNECTOR, DLT_LOG_ERROR, _method, kErr, _missingWLanLine);
        return false;
    }
    return true;
}

bool QlmReconnector::checkWLanFullyBootedUp(const char* _method)
{
    if (!mMediumCtrlWLan->checkFullyBootedUp()) {
        TARQ_LOG_AS(QLM_RECONNECTOR, DLT_LOG_ERROR, _method, kErr,
                    "mMediumCtrlWLan->checkFullyBootedUp() failed! Return!");
        return false;
    }
    return true;
}

void QlmReconnector::useClassContext(DltContext& _context, const char* _contextId, const char* _description,
                                     const char* _tag)
{
    // Only the pointer is kept, so the text must outlive this object; a string literal does. It is
    // set before the log call so that the constructor line can already use the new tag.
    mTag = _tag;
    vosk::VoskLogWrapper::instance(true)->registerContext(_context, _contextId, _description);
    TARQ_LOG_AS(QLM_RECONNECTOR, DLT_LOG_DEBUG, _description, "constructor");
}

// Counterpart of useClassContext, to be called with the same context. Its own line goes to the
// base's context, not to the one being unregistered.
void QlmReconnector::releaseClassContext(DltContext& _context)
{
    TARQ_LOG_AS(QLM_RECONNECTOR, DLT_LOG_DEBUG, "destructor", "destructor");
    vosk::VoskLogWrapper::instance(true)->unregisterContext(_context);
}

// The boot test comes first, so the switch in the user interface is consulted only once Bluetooth
// is up. Either failure gives false, but the switched-off case is logged as a warning only.
bool QlmReconnector::checkBTBootedAndSwitchedOn(const char* _method)
{
    if (!mMediumCtrlBT->checkFullyBootedUp()) {
        TARQ_LOG_AS(QLM_RECONNECTOR, DLT_LOG_ERROR, _method, kErr,
                    "mMediumCtrlBT->checkFullyBootedUp() failed! Return!");
        return false;
    }
    if (!QlmCMC_BT::checkSwitchedOnUI()) {
        TARQ_LOG_AS(QLM_RECONNECTOR, DLT_LOG_WARN, _method, kWarn,
                    "mMediumCtrlBT->checkSwitchedOnUI() is false! Return!");
        return false;
    }
    return true;
}

bool QlmReconnector::knownDeviceHas(const std::string& _deviceId, TECHNOLOGY_e _technology, uint8_t _bits)
{
    // Taken for this single lookup, so the answer may be outdated as soon as the method returns.
    // Code already holding the mutex must query the list directly, because a second lock on the
    // same thread would deadlock.
    std::lock_guard<std::mutex> lock(QlmUtil::mMutexForKnownDeviceList);
    return mKnownDeviceList->isTechInDevIDStatusOn(_deviceId, _technology, _bits);
}
