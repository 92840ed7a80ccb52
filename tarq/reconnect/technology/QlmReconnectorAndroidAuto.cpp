// Reconnects Android Auto.
#include "tarq/reconnect/technology/QlmReconnectorAndroidAuto.h"

#include <mutex>

#include "tarq/devices/lists/QlmKnownDeviceList.h"
#include "tarq/reconnect/medium/QlmCMC_BT.h"
#include "tarq/reconnect/medium/QlmCMC_WLAN.h"
#include "tarq/runtime/log/VoskLogWrapper.h"
#include "tarq/util/QlmReconnectInfo.h"

// Carries out one Android Auto reconnection attempt for one phone and answers whether it
// succeeded. execute() settles on the cable or the air, and a wireless attempt then passes a chain
// of gates: Bluetooth medium, telephony slot, HFP with serial port and capability, projection
// sessions, WLAN. The first refusal ends the attempt before the wireless connect is requested. The
// waits for the serial port and the capability answer block the calling thread while other threads
// may change the known-device list, so the list is locked for each short look here and released
// before a wait.
DltContext QlmReconnectorAndroidAuto::QLM_RECONNECTOR_AA = {};

QlmReconnectorAndroidAuto::QlmReconnectorAndroidAuto(QLM_MSG_REC_e _msg) : QlmReconnector(_msg)
{
    useClassContext(QLM_RECONNECTOR_AA, "RE_A", "QlmReconnectorAndroidAuto", "[RE_A]");
}

QlmReconnectorAndroidAuto::~QlmReconnectorAndroidAuto()
{
    // Pairs with useClassContext() in the constructor; the context is static, so instances share
    // it.
    releaseClassContext(QLM_RECONNECTOR_AA);
}

// The choice between cable and air is final. With dedicated false and the wired condition met, a
// failing connectPontiloAndHFP() returns false and wireless is not tried; wireless is reached when
// the wired condition is refused or a wireless technology was dedicated.
bool QlmReconnectorAndroidAuto::execute(std::string _deviceId, TECHNOLOGY_e _technology,
                                        const ProjectionAttempt& _attempt)
{
    const char* method = __func__;
    if (!beginPontiloAttempt(method, _deviceId, _technology, _attempt, "checkParamValidation() is false!")) {
        return false;
    }
    recordTechnology(_technology);
    if (_attempt.dedicated) {
        if (mUtilDevice.isTechnologyWired(_technology)) {
            if (checkWiredCondition(_deviceId, _technology)) {
                return connectPontiloAndHFP(_deviceId, _technology, _attempt.fromApp);
            }
            TARQ_LOG(QLM_RECONNECTOR, DLT_LOG_ERROR, kErr, "checkWiredCondition() is false! Return!");
            return false;
        }
        if (!mUtilDevice.isTechnologyWireless(_technology)) {
            TARQ_LOG(QLM_RECONNECTOR, DLT_LOG_ERROR, kErr, "Unexpected technology! Return!");
            return false;
        }
        TARQ_LOG(QLM_RECONNECTOR, DLT_LOG_ERROR, kErr, "Go on procedure for wireless connection");
    } else if (checkWiredCondition(_deviceId, _technology)) {
        // Replaces the requested technology recorded above with the variant really attempted.
        recordTechnology(TECH_ANDROIDAUTO_WIRED);
        return connectPontiloAndHFP(_deviceId, TECH_ANDROIDAUTO_WIRED, _attempt.fromApp);
    }

    recordTechnology(TECH_ANDROIDAUTO_WIRELESS);
    if (!checkWirelessCondition(_deviceId)) {
        TARQ_LOG(QLM_RECONNECTOR, DLT_LOG_WARN, kWarn, "checkWirelessCondition() failed! Return!");
        return false;
    }
    if (!checkBTConditionForWirelessConnection_l()) {
        TARQ_LOG(QLM_RECONNECTOR, DLT_LOG_WARN, kWarn, "checkBTConditionForWirelessConnection_l failed! Return!");
        return false;
    }
    // A request from the app skips the telephony slot check. The lock ends with this block,
    // because prepareBluetoothForWireless_l() takes the same non-recursive mutex itself.
    if (!_attempt.fromApp) {
        std::lock_guard<std::mutex> lock(QlmUtil::mMutexForKnownDeviceList);
        if (!mKnownDeviceList->checkAvailableWithMaxTelephonySlot(_deviceId, _technology, false)) {
            return false;
        }
    }
    if (!prepareBluetoothForWireless_l(_deviceId, _technology, _attempt.fromApp)) {
        return false;
    }
    // Comes after the Bluetooth preparation because that can wait for a long time: a projection
    // session that came up meanwhile is noticed here.
    if (!checkDeviceConditionForWirelessConnection_l(_deviceId)) {
        TARQ_LOG(QLM_RECONNECTOR, DLT_LOG_WARN, kWarn, "checkDeviceConditionForWirelessConnection_l failed! Return");
        return false;
    }
    // Needed even though waitSppConnectAndCheckCapa_l() makes the same check, since the
    // preparation can succeed without going through that wait.
    if (!checkWLanConditionForWirelessConnection_l()) {
        TARQ_LOG(QLM_RECONNECTOR, DLT_LOG_WARN, kWarn, "checkWLanConditionForWirelessConnection_l failed! Return!");
        return false;
    }
    return connect(TECH_ANDROIDAUTO_WIRELESS, _attempt.fromApp) == VOSKRES_SUCCESS;
}

// Returns true when the wireless connect may follow. Example: HFP is still connecting, so
// hfpConnected is false and hfpBusy true; the shortcut is not taken, no second HFP connect is
// sent, and the method goes straight on to the capability.
bool QlmReconnectorAndroidAuto::prepareBluetoothForWireless_l(const std::string& _deviceId, TECHNOLOGY_e _technology,
                                                              bool _isAppReq)
{
    // The log lines of this helper appear under the name of execute(), its caller.
    const char* method = "execute";
    bool hfpConnected = false;
    bool hfpBusy = false;
    bool sppConnected = false;
    bool capaDone = false;
    bool capaOngoing = false;
    {
        // One lock over all five reads makes them describe the same moment.
        std::lock_guard<std::mutex> lock(QlmUtil::mMutexForKnownDeviceList);
        hfpConnected = mKnownDeviceList->isTechnologyConnected(_deviceId, TECH_HFP);
        hfpBusy = mKnownDeviceList->isTechInDevIDStatusOn(_deviceId, TECH_HFP,
                                                          SESSION_STATE_CONNECTING | SESSION_STATE_CONNECTED);
        sppConnected = mKnownDeviceList->isTechnologyConnected(_deviceId, TECH_SPP);
        capaDone = mKnownDeviceList->isCheckCapabilityDoneOnWireless(_deviceId, TECH_ANDROIDAUTO_WIRELESS) != 0;
        capaOngoing = mKnownDeviceList->isCheckCapabilityOnWirelessOngoing(_deviceId, _technology) != 0;
    }
    // HFP and the serial port are up and no capability check is done or running: the phone
    // brings its wireless session up by itself, nothing to wait for.
    if (hfpConnected && sppConnected && !capaDone && !capaOngoing) {
        return true;
    }
    if (!hfpBusy && connect(TECH_HFP, _isAppReq) != VOSKRES_SUCCESS) {
        TARQ_LOG_AS(QLM_RECONNECTOR, DLT_LOG_WARN, method, kWarn, "Fail to connect HFP connection for AAWL");
        return false;
    }
    // Read afresh instead of using capaDone, because the check may have finished while connect()
    // was running.
    if (isCapabilityDone(_deviceId)) {
        return true;
    }
    if (!waitSppConnectAndCheckCapa_l(_deviceId)) {
        TARQ_LOG_AS(QLM_RECONNECTOR, DLT_LOG_WARN, method, kWarn, "Fail to connect SPP and Check Capability");
        return false;
    }
    return true;
}

// Takes the list mutex itself, so a caller must not hold it: std::mutex is not recursive.
bool QlmReconnectorAndroidAuto::isCapabilityDone(const std::string& _deviceId)
{
    std::lock_guard<std::mutex> lock(QlmUtil::mMutexForKnownDeviceList);
    return mKnownDeviceList->isCheckCapabilityDoneOnWireless(_deviceId, TECH_ANDROIDAUTO_WIRELESS) != 0;
}

// Tests the phone's support bit alone; the state of the media is left to the two medium checks in
// execute().
bool QlmReconnectorAndroidAuto::checkWirelessCondition(std::string _deviceId)
{
    const char* method = __func__;
    if (!checkWirelessPrologue(method, _deviceId, "[AA]_deviceId.empty() is true!")) {
        return false;
    }
    if (!knownDeviceHas(_deviceId, TECH_ANDROIDAUTO_WIRELESS, SESSION_STATE_SUPPORTED)) {
        TARQ_LOG(QLM_RECONNECTOR, DLT_LOG_WARN, kWarn, "Device Wireless Not Support.");
        return false;
    }
    return true;
}

bool QlmReconnectorAndroidAuto::checkBTConditionForWirelessConnection_l()
{
    const char* method = __func__;
    TARQ_LOG(QLM_RECONNECTOR, DLT_LOG_INFO);
    if (!mMediumCtrlBT) {
        TARQ_LOG(QLM_RECONNECTOR, DLT_LOG_ERROR, kErr, "mMediumCtrlBT is nullptr!");
        return false;
    }
    if (!checkBTBootedAndSwitchedOn(method)) {
        return false;
    }
    return true;
}

// Boot, access point and band are tested in that order and the first refusal ends the check. The
// band test refuses exactly WIFI_MODE_2_4GHZ, so WIFI_MODE_UNKNOWN, a band not reported yet,
// passes.
bool QlmReconnectorAndroidAuto::checkWLanConditionForWirelessConnection_l()
{
    const char* method = __func__;
    TARQ_LOG(QLM_RECONNECTOR, DLT_LOG_INFO);
    if (!mMediumCtrlWLan) {
        TARQ_LOG(QLM_RECONNECTOR, DLT_LOG_ERROR, kErr, "mMediumCtrlWLan is nullptr!");
        return false;
    }
    if (!checkWLanFullyBootedUp(method)) {
        return false;
    }
    if (!QlmCMC_WLAN::checkAccessPointActive()) {
        TARQ_LOG(QLM_RECONNECTOR, DLT_LOG_WARN, kWarn, "checkAccessPointActive() false! Return!");
        return false;
    }
    if (mUtil.getWifiAPBandType() == WIFI_MODE_2_4GHZ) {
        TARQ_LOG(QLM_RECONNECTOR, DLT_LOG_WARN, kWarn, "AP'band is 2.4GHz only! AAWL is unavailable! Return!");
        return false;
    }
    return true;
}

bool QlmReconnectorAndroidAuto::checkDeviceConditionForWirelessConnection_l(std::string _deviceId)
{
    TARQ_LOG(QLM_RECONNECTOR, DLT_LOG_INFO);
    {
        std::lock_guard<std::mutex> lock(QlmUtil::mMutexForKnownDeviceList);
        // The call names no phone: a connected projection session refuses the attempt whichever
        // phone it belongs to.
        if (mKnownDeviceList->checkPontiloSessionConnectedAlready()) {
            return false;
        }
    }
    QlmReconnectInfo info(RECACT_MAX);
    // A nonzero start value, so that a count of 0 tested below can come only from
    // getReconnectObject(). If that call returns false, the first-pass restrictions are skipped.
    info.mItCount = 4;
    info.mLastPosition = 0;
    // Before the first counted pass only the phone that last used wireless Android Auto, and
    // is not to be skipped, may go ahead.
    if (mUtil.getReconnectObject(info) && info.mItCount == 0) {
        std::lock_guard<std::mutex> lock(QlmUtil::mMutexForKnownDeviceList);
        if (!mKnownDeviceList->isTechInDevIDStatusOn(_deviceId, TECH_ANDROIDAUTO_WIRELESS,
                                                     SESSION_STATE_LAST_CONNECTED)) {
            return false;
        }
        if (mKnownDeviceList->checkSkipPontiloOnFirstRound(_deviceId)) {
            return false;
        }
    }
    TARQ_LOG(QLM_RECONNECTOR, DLT_LOG_INFO, "The device satisfies the reconnect condition. continue..");
    return true;
}

// Runs in the order serial port, WLAN, stored request, capability answer. The caller must not hold
// the list mutex, which is locked here and in isCapabilityDone().
bool QlmReconnectorAndroidAuto::waitSppConnectAndCheckCapa_l(std::string _deviceId)
{
    TARQ_LOG(QLM_RECONNECTOR, DLT_LOG_INFO, "_deviceId:", _deviceId);
    // Both waits are armed before their states are read. The capability slot fires once only:
    // a wake-up while the serial port comes up (the handler telling that no answer will come)
    // must still end the capability wait.
    arm(mSppWait);
    arm(mCheckCapaWait);
    bool sppConnected = false;
    {
        std::lock_guard<std::mutex> lock(QlmUtil::mMutexForKnownDeviceList);
        sppConnected = mKnownDeviceList->isTechnologyConnected(_deviceId, TECH_SPP);
    }
    // A serial port that is already connected skips the wait; otherwise waitFor() returning false
    // means that kSppWaitSec ran out.
    if (!sppConnected && !waitFor(mSppWait, kSppWaitSec)) {
        TARQ_LOG(QLM_RECONNECTOR, DLT_LOG_INFO, "SPP connection time out");
        return false;
    }
    if (!checkWLanConditionForWirelessConnection_l()) {
        TARQ_LOG(QLM_RECONNECTOR, DLT_LOG_WARN, kWarn, "checkWLanConditionForWirelessConnection_l failed! Return!");
        // The stored request is taken and dropped, so that a later attempt does not find the one
        // left for this attempt.
        takeSppInfo();
        return false;
    }
    const SppInfo sppInfo = takeSppInfo();
    // An empty device id means that no request was left to send; the method then just waits for
    // the answer. A request for another phone or technology ends the attempt, and having been
    // taken it is not sent later.
    if (!sppInfo.deviceId.empty()) {
        if (sppInfo.deviceId != _deviceId || sppInfo.technology != TECH_ANDROIDAUTO_WIRELESS) {
            TARQ_LOG(QLM_RECONNECTOR, DLT_LOG_WARN, kWarn, "mSppInfo is not match current reconnection! Return!");
            return false;
        }
        const auto send = getSendCheckWirelessCapaCallback();
        if (!send) {
            TARQ_LOG(QLM_RECONNECTOR, DLT_LOG_WARN, kWarn, "mSendCheckWirelessCapaCallback is nullptr! Return!");
            return false;
        }
        if (!send(sppInfo.deviceId, sppInfo.interfaceName, sppInfo.macAddress, sppInfo.technology,
                  sppInfo.responseRequired)) {
            return false;
        }
    }
    // The state is read first, so an answer that has already arrived costs no wait. A time-out is
    // logged but does not decide the result.
    if (!isCapabilityDone(_deviceId) && !waitFor(mCheckCapaWait, kCheckCapaWaitSec)) {
        TARQ_LOG(QLM_RECONNECTOR, DLT_LOG_INFO, "Check Capability time out");
    }
    // The list has the last word, not the way the wait ended: an answer recorded just as the time
    // ran out still counts, and a wake-up that brought no answer gives false.
    return isCapabilityDone(_deviceId);
}
