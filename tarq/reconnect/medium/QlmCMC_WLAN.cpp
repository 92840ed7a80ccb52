// The WLAN medium controller.
#include "tarq/reconnect/medium/QlmCMC_WLAN.h"

#include <chrono>
#include <memory>
#include <mutex>
#include <thread>

#include "tarq/devices/lists/QlmKnownDeviceList.h"
#include "tarq/handlers/wlan/QlmHandlerWLan.h"
#include "tarq/reconnect/ReconnectWaitTime.h"
#include "tarq/runtime/event/EventMedium.h"
#include "tarq/runtime/event/QlmUtilEvent.h"
#include "tarq/runtime/log/VoskLogWrapper.h"
#include "tarq/util/QlmUtil.h"

DltContext QlmCMC_WLAN::QLM_CMC_W = {};
QlmCMC_WLAN::WLAN_STATUS_s QlmCMC_WLAN::mWLANStatus;

namespace {

using vosk::kErr;

// Pause before the registration callback is handed to the Wi-Fi handler.
constexpr std::chrono::milliseconds kMLWLRegisterPause{10};

} // namespace

std::string QlmCMC_WLAN::tag(const char* _method)
{
    return std::string("[CMCW][") + _method + "] ";
}


QlmCMC_WLAN::QlmCMC_WLAN()
{
    vosk::VoskLogWrapper::instance(true)->registerContext(QLM_CMC_W, "CMCW", "QlmCMC_WLAN");
    TARQ_LOG(QLM_CMC_W, DLT_LOG_DEBUG, "constructor");
}

QlmCMC_WLAN::~QlmCMC_WLAN()
{
    TARQ_LOG(QLM_CMC_W, DLT_LOG_DEBUG, "destructor");
    vosk::VoskLogWrapper::instance(true)->unregisterContext(QLM_CMC_W);
    util().clearWakeUpCallbackOnMediumResponse(M_WLAN);
    withdrawMLWLRegistration();
}

void QlmCMC_WLAN::setStatus(VOSK_MEDIUM_FUNC_ITEM_e _item, VOSK_FUNC_MODE_e _mode, WIFI_MODE_TYPE_e _wifiType)
{
    std::lock_guard<std::mutex> lock(mSetMutex);
    TARQ_LOG(QLM_CMC_W, DLT_LOG_INFO, " _item:", static_cast<unsigned>(_item),
             getMediumFuncItemName(_item), ", _mode:", static_cast<unsigned>(_mode), getFuncModeName(_mode),
             ", _wifiType:", static_cast<unsigned>(_wifiType));
    VOSK_FUNC_MODE_e* recorded = nullptr;
    switch (_item) {
    case MF_BOOT:
        recorded = &mWLANStatus.fullyBootedUp;
        break;
    case MF_SWITCH:
        recorded = &mWLANStatus.switchedOnUI;
        break;
    case MF_AP_MODE:
        recorded = &mWLANStatus.accessPointActive;
        break;
    case MF_AP_BAND:
        // The band is taken from every band report; its mode means nothing.
        mWLANStatus.wiFiBandType = _wifiType;
        return;
    default:
        TARQ_LOG(QLM_CMC_W, DLT_LOG_ERROR, kErr, "unexpected _item!");
        return;
    }
    if (*recorded == _mode) {
        TARQ_LOG(QLM_CMC_W, DLT_LOG_DEBUG, "duplicated setting! return!");
        return;
    }
    *recorded = _mode;
}

bool QlmCMC_WLAN::isBootedUp()
{
    std::lock_guard<std::mutex> lock(mSetMutex);
    return answerBootedUp(&QLM_CMC_W, tag(__func__), mWLANStatus.fullyBootedUp);
}

bool QlmCMC_WLAN::checkSwitchedOnUI()
{
    std::lock_guard<std::mutex> lock(mSetMutex);
    TARQ_LOG(QLM_CMC_W, DLT_LOG_INFO, "mWLANStatus.switchedOnUI:",
             static_cast<unsigned>(mWLANStatus.switchedOnUI));
    return mWLANStatus.switchedOnUI != FM_OFF;
}

bool QlmCMC_WLAN::checkAccessPointActive()
{
    std::lock_guard<std::mutex> lock(mSetMutex);
    TARQ_LOG(QLM_CMC_W, DLT_LOG_INFO, "mWLANStatus.accessPointActive:",
             static_cast<unsigned>(mWLANStatus.accessPointActive), ", mWLANStatus.wiFiBandType:",
             static_cast<unsigned>(mWLANStatus.wiFiBandType));
    if (!isOn(mWLANStatus.accessPointActive)) {
        return false;
    }
    switch (mWLANStatus.wiFiBandType) {
    case WIFI_MODE_2_4GHZ:
    case WIFI_MODE_5GHZ:
    case WIFI_MODE_DUAL_BAND:
        return true;
    default:
        return false;
    }
}

bool QlmCMC_WLAN::checkOnly2Dot4Possible()
{
    std::lock_guard<std::mutex> lock(mSetMutex);
    TARQ_LOG(QLM_CMC_W, DLT_LOG_INFO);
    return mWLANStatus.wiFiBandType == WIFI_MODE_2_4GHZ;
}

bool QlmCMC_WLAN::sendRequestToConnectWiFiDisplay_l()
{
    return true;
}

bool QlmCMC_WLAN::checkWiFiDisplayConnected()
{
    return true;
}

bool QlmCMC_WLAN::checkWiFiDirectConnected()
{
    return true;
}

bool QlmCMC_WLAN::checkFullyBootedUp()
{
    std::unique_lock<std::mutex> lock(mSetMutex);
    TARQ_LOG(QLM_CMC_W, DLT_LOG_DEBUG);
    if (checkBootedOn(mWLANStatus.fullyBootedUp)) {
        TARQ_LOG(QLM_CMC_W, DLT_LOG_DEBUG, "already fully booted up ~");
        return true;
    }
    arm(&mMutexForWLAN, &mBootDelivered);
    if (!registerCallbackOnMediumResponse_l()) {
        TARQ_LOG(QLM_CMC_W, DLT_LOG_ERROR, kErr, "registerCallbackOnMediumResponse_l false!");
        return false;
    }
    // A lost post ends as a time-out.
    sendEventCheckToWLAN_l(MF_BOOT);
    lock.unlock();
    const int seconds = ReconnectWaitTime::seconds(kMediumResponseWaitSec);
    const bool woken = util().wait(&mCondForWLAN, &mMutexForWLAN, seconds, &mBootDelivered, CLOCK_MONOTONIC);
    lock.lock();
    if (woken) {
        TARQ_LOG(QLM_CMC_W, DLT_LOG_INFO, "Received! mWLANStatus.fullyBootedUp:",
                 static_cast<unsigned>(mWLANStatus.fullyBootedUp));
    } else {
        TARQ_LOG(QLM_CMC_W, DLT_LOG_ERROR, kErr, "mUtil.wait() failed!");
        util().clearWakeUpCallbackOnMediumResponse(M_WLAN);
    }
    return checkBootedOn(mWLANStatus.fullyBootedUp);
}

bool QlmCMC_WLAN::checkConnectedOn2D4GHz(std::string _deviceId)
{
    std::lock_guard<std::mutex> lock(QlmUtil::mMutexForKnownDeviceList);
    return checkConnectedOn2D4GHz_l(_deviceId);
}

bool QlmCMC_WLAN::checkConnectedOn2D4GHz_l(const std::string& _deviceId)
{
    TARQ_LOG_AS(QLM_CMC_W, DLT_LOG_DEBUG, "checkConnectedOn2D4GHz");
    return mKnownDeviceList->checkConnectedOn2D4GHz(_deviceId);
}

bool QlmCMC_WLAN::checkAnotherPontiloConnectedOn2D4()
{
    TARQ_LOG(QLM_CMC_W, DLT_LOG_INFO);
    std::lock_guard<std::mutex> lock(QlmUtil::mMutexForKnownDeviceList);
    TECHNOLOGY_e technology = TECH_MAX;
    std::string deviceId;
    if (!mKnownDeviceList->getInfoForPontiloOnConnected(technology, deviceId)) {
        TARQ_LOG(QLM_CMC_W, DLT_LOG_INFO, "Connected Pontilo Not Found.");
        return false;
    }
    if (checkConnectedOn2D4GHz_l(deviceId)) {
        return true;
    }
    TARQ_LOG(QLM_CMC_W, DLT_LOG_INFO, "Found Pontilo Device is not connected on 2.4GHz.");
    return false;
}

bool QlmCMC_WLAN::checkMLWLDeviceRegistred(std::string _deviceId)
{
    TARQ_LOG(QLM_CMC_W, DLT_LOG_INFO);
    bool supported = false;
    bool available = false;
    {
        std::lock_guard<std::mutex> lock(QlmUtil::mMutexForKnownDeviceList);
        supported = mKnownDeviceList->isTechInDevIDStatusOn(_deviceId, TECH_MIRRORLINK_WIRELESS,
                                                            SESSION_STATE_SUPPORTED);
        available = !mKnownDeviceList->isTechInDevIDStatusOn(_deviceId, TECH_MIRRORLINK_WIRELESS,
                                                             SESSION_STATE_TEMP_NOT_AVAILABLE);
    }
    if (!supported) {
        return false;
    }
    if (available) {
        TARQ_LOG(QLM_CMC_W, DLT_LOG_INFO, "Mirrorlink Wireless is already registred");
        return true;
    }
    // Supported but not yet available: the policy thread registers the device when it appears.
    arm(&mMutexForWLAN, &mMLWLDelivered);
    if (!registerCallbackOnMLWLResponse_l()) {
        TARQ_LOG(QLM_CMC_W, DLT_LOG_ERROR, kErr, "registerCallbackOnMLWLResponse_l false!");
        return false;
    }
    const int seconds = ReconnectWaitTime::seconds(kMLWLRegisterWaitSec);
    if (!util().wait(&mCondForWLAN, &mMutexForWLAN, seconds, &mMLWLDelivered, CLOCK_MONOTONIC)) {
        TARQ_LOG(QLM_CMC_W, DLT_LOG_ERROR, kErr, "mUtil.wait() failed!");
        withdrawMLWLRegistration();
        return false;
    }
    TARQ_LOG(QLM_CMC_W, DLT_LOG_WARN, "@@@ WARN. ", "Awaked now ~");
    pthread_mutex_lock(&mMutexForWLAN);
    const bool registered = mMLWLRegistered;
    pthread_mutex_unlock(&mMutexForWLAN);
    return registered;
}

bool QlmCMC_WLAN::registerCallbackOnMediumResponse_l()
{
    TARQ_LOG(QLM_CMC_W, DLT_LOG_INFO);
    if (!util().setWakeUpCallbackOnMediumResponse(M_WLAN, [this]() { wakeUpOnResponse(); })) {
        TARQ_LOG(QLM_CMC_W, DLT_LOG_ERROR, kErr, "registerCallback fail!");
        return false;
    }
    return true;
}

bool QlmCMC_WLAN::registerCallbackOnMLWLResponse_l()
{
    TARQ_LOG(QLM_CMC_W, DLT_LOG_DEBUG);
    std::this_thread::sleep_for(kMLWLRegisterPause);
    mMLWLCallbackLeft = true;
    if (!QlmHandlerWLan::setWakeupCallbackOnMLRegister([this](bool _result) { wakeupOnMLWLRegister(_result); })) {
        TARQ_LOG(QLM_CMC_W, DLT_LOG_ERROR, kErr, "registerCallback fail!");
        return false;
    }
    return true;
}

void QlmCMC_WLAN::withdrawMLWLRegistration()
{
    if (mMLWLCallbackLeft) {
        QlmHandlerWLan::clearWakeupCallbackOnMLRegister();
        mMLWLCallbackLeft = false;
    }
}

bool QlmCMC_WLAN::sendEventCheckToWLAN_l(VOSK_MEDIUM_FUNC_ITEM_e _item)
{
    TARQ_LOG(QLM_CMC_W, DLT_LOG_DEBUG);
    return utilEvent().pushAndNotify(THREAD_COMMUNICATOR, std::make_unique<EventCheckToWLan>(_item), false);
}

void QlmCMC_WLAN::wakeUpOnResponse()
{
    TARQ_LOG(QLM_CMC_W, DLT_LOG_INFO);
    util().wakeup(&mCondForWLAN, &mMutexForWLAN, &mBootDelivered);
}

void QlmCMC_WLAN::wakeupOnMLWLRegister(bool result)
{
    TARQ_LOG(QLM_CMC_W, DLT_LOG_INFO, "result:", static_cast<int>(result));
    pthread_mutex_lock(&mMutexForWLAN);
    mMLWLRegistered = result;
    pthread_mutex_unlock(&mMutexForWLAN);
    util().wakeup(&mCondForWLAN, &mMutexForWLAN, &mMLWLDelivered);
}
