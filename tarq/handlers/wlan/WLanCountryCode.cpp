// The Wi-Fi country-code change: the running wireless projection session is taken down when
// the change begins; when it ends, the band before and after decides what is reconnected and
// whether Bluetooth is restarted first.
#include <list>
#include <memory>
#include <string>

#include "tarq/devices/lists/QlmKnownDeviceList.h"
#include "tarq/handlers/wlan/QlmHandlerWLan.h"
#include "tarq/handlers/wlan/WLanLog.h"
#include "tarq/runtime/event/EventController.h"
#include "tarq/runtime/event/EventReconnect.h"
#include "tarq/runtime/event/TarqThread.h"

using namespace wlan_log;
using vosk::kErr;
using vosk::kWarn;

namespace {

// Weights of the four band flags. They must match the order of CCC_BAND_CHANGE_TYPE_e, because
// checkChangedBandType_l() casts their sum straight to that enumeration and
// checkNeedToReconnectOnCCC_l() masks the value with them again.
constexpr unsigned kBefore2D4GHz = 8;
constexpr unsigned kBefore5GHz = 4;
constexpr unsigned kAfter2D4GHz = 2;
constexpr unsigned kAfter5GHz = 1;

// Number and name together for the log: CCC_END gives "1(CCC_END)". An out-of-range value keeps
// its own number beside the fallback name, so 7 reads "7(CCC_MODE_MAX)".
std::string text(CCC_MODE_s mode)
{
    return std::to_string(static_cast<unsigned>(mode)) + getCccModeName(mode);
}

std::string text(CCC_BAND_CHANGE_TYPE_e type)
{
    return std::to_string(static_cast<unsigned>(type)) + getBandChangeTypeName(type);
}

// Out-of-range values fall back to the name of CCC_REC_NONE here, so only the number tells them
// apart: 7 reads "7(CCC_REC_NONE)".
std::string text(CCC_RECONNECT_TYPE_s type)
{
    return std::to_string(static_cast<unsigned>(type)) + getCccReconnectTypeName(type);
}

} // namespace

// True marks the start of the change, false its end. The two calls belong together: the start
// fills mWlanBandInfo and mDeviceSavedOnCCC, the end evaluates and empties both. Without a start,
// the "before" flags read as no band at all.
void QlmHandlerWLan::onWifiNoticeCountryCodeChange(bool _mode)
{
    TARQ_LOG(TARQ_HANDLER_WLAN, DLT_LOG_INFO, "_mode:", _mode);
    if (_mode) {
        mUtil.setCountryCodeChangingState(true);
        handleCountryCodeChangeTurnOn_l();
        setTimerOnCCC_l();
        return;
    }
    // The guard is stopped before the end is handled, so it is no longer armed while the reconnect
    // is decided.
    clearTimerOnCCC_l();
    mUtil.setCountryCodeChangingState(false);
    handleCountryCodeChangeTurnOff_l();
}

void QlmHandlerWLan::setTimerOnCCC_l()
{
    TARQ_LOG(TARQ_HANDLER_WLAN, DLT_LOG_INFO, "");
    // A second start re-arms the guard: the earlier timer is stopped so none is left behind.
    clearTimerOnCCC_l();
    // A failed start leaves kNoHandlerTimer in the key, which clearTimerOnCCC_l() takes as nothing
    // to erase. The change then goes on without a guard.
    mCCCTimerKey = startRequestTimer(QLM_COMM_MSG_TIMEOUT_CCC, kCCCTimeoutMs, "setTimerOnCCC_l");
    if (mCCCTimerKey == kNoHandlerTimer) {
        TARQ_LOG(TARQ_HANDLER_WLAN, DLT_LOG_ERROR, kErr, "startRequestTimer() failed!");
    }
}

void QlmHandlerWLan::clearTimerOnCCC_l()
{
    TARQ_LOG(TARQ_HANDLER_WLAN, DLT_LOG_INFO, "");
    if (mCCCTimerKey != kNoHandlerTimer) {
        TimerErase(mCCCTimerKey);
        // Resetting the key makes a second clear harmless; otherwise the same timer would be
        // erased twice.
        mCCCTimerKey = kNoHandlerTimer;
    }
}

// Records the band first, since that is needed at the end even when no session is running. A
// session is remembered only if it is ongoing and wireless; in the other cases mDeviceSavedOnCCC
// stays empty, which later means that there is no old session to bring back.
void QlmHandlerWLan::handleCountryCodeChangeTurnOn_l()
{
    TARQ_LOG(TARQ_HANDLER_WLAN, DLT_LOG_INFO, "");
    saveWlanBandInfo_l(CCC_START);
    mDeviceSavedOnCCC = DeviceSavedOnCCC{};
    TECHNOLOGY_e technology = TECH_MAX;
    std::string deviceId;
    if (!mKnownDeviceList->getInfoForPontiloOnGoing(technology, deviceId)) {
        TARQ_LOG(TARQ_HANDLER_WLAN, DLT_LOG_INFO, "getInfoForPontiloOnGoing() is false. Return");
        return;
    }
    if (!mUtilDevice.isTechnologyWireless(technology)) {
        TARQ_LOG(TARQ_HANDLER_WLAN, DLT_LOG_WARN, kWarn, "isTechnologyWireless() failed! Return!");
        return;
    }
    // Remembered before the disconnect is posted, because once the session is down the
    // known-device list can no longer name it as ongoing.
    mDeviceSavedOnCCC.mDeviceId = deviceId;
    mDeviceSavedOnCCC.mTechnology = technology;
    // The suspension is posted to the same thread ahead of the disconnect, so the reconnect in
    // progress is asked to pause before its session is taken down.
    if (getOpMode() == OPMODE_RECONNECT) {
        TARQ_LOG(TARQ_HANDLER_WLAN, DLT_LOG_WARN, kWarn, "Reconnect mode! Suspend this in previous!");
        if (!mUtilEvent.pushAndNotify(THREAD_POLICY_MANAGER,
                                      std::make_unique<EventReconnectSuspend>(ReconnectSuspension::Suspend()), false)) {
            TARQ_LOG(TARQ_HANDLER_WLAN, DLT_LOG_ERROR, kErr, "pushAndNotify() failed! Return!");
        }
    }
    if (!mUtilEvent.pushAndNotify(THREAD_POLICY_MANAGER,
                                  std::make_unique<EventActionFromController>(VOSK_ACT_DISCONNECT, deviceId,
                                                                              technology),
                                  false)) {
        TARQ_LOG(TARQ_HANDLER_WLAN, DLT_LOG_ERROR, kErr, "pushAndNotify() failed! Return!");
    }
}

// Runs in a fixed order: reset the capability marks, record the new band, derive the change type,
// decide, reconnect, and only then forget the saved data. The capability marks are reset whether
// or not a reconnect follows.
void QlmHandlerWLan::handleCountryCodeChangeTurnOff_l()
{
    TARQ_LOG(TARQ_HANDLER_WLAN, DLT_LOG_INFO, "");
    CCC_RECONNECT_TYPE_s reconnectType = CCC_REC_NONE;
    bool restartBT = false;
    // The wireless Android Auto capability is checked again on the new band.
    std::list<std::string> aaWireless;
    mKnownDeviceList->getDevicesOnTechnologyCondition(aaWireless, TECH_ANDROIDAUTO_WIRELESS, SESSION_STATE_SUPPORTED,
                                                      true);
    for (const auto& deviceId : aaWireless) {
        if (mKnownDeviceList->isCheckCapabilityDoneOnWireless(deviceId, TECH_ANDROIDAUTO_WIRELESS)) {
            mKnownDeviceList->setCheckCapabilityDoneOnWireless(deviceId, TECH_ANDROIDAUTO_WIRELESS, false);
        }
    }
    saveWlanBandInfo_l(CCC_END);
    const CCC_BAND_CHANGE_TYPE_e type = checkChangedBandType_l();
    if (checkNeedToReconnectOnCCC_l(type, reconnectType, restartBT)) {
        handleReconnectOnCCC_l(reconnectType, restartBT);
    } else {
        TARQ_LOG(TARQ_HANDLER_WLAN, DLT_LOG_INFO, "checkNeedToReconnectOnCCC_l() is false");
    }
    // Cleared last: the decision and handleReconnectOnCCC_l() both read the saved device. Emptying
    // it and the bands keeps this change from influencing the next one.
    mDeviceSavedOnCCC = DeviceSavedOnCCC{};
    clearWlanBandInfo_l();
}

void QlmHandlerWLan::saveWlanBandInfo_l(CCC_MODE_s _cccMode)
{
    TARQ_LOG(TARQ_HANDLER_WLAN, DLT_LOG_INFO, "_cccMode:", text(_cccMode));
    // The mode is used as an index into two-element arrays, so CCC_MODE_MAX (2) must be turned
    // away before the references below are bound.
    if (_cccMode != CCC_START && _cccMode != CCC_END) {
        TARQ_LOG(TARQ_HANDLER_WLAN, DLT_LOG_ERROR, kErr, "Unexpected _cccMode! Return!");
        return;
    }
    bool& band2D4GHz = mWlanBandInfo.m2D4GHz[_cccMode];
    bool& band5GHz = mWlanBandInfo.m5GHz[_cccMode];
    // Both flags start as false, so a switched-off Wi-Fi, WIFI_MODE_NONE, WIFI_MODE_UNKNOWN and an
    // unexpected band all end up as "no band". WIFI_MODE_5GHZ at the start, for instance, leaves
    // 2.4 GHz false and 5 GHz true in slot 0.
    band2D4GHz = false;
    band5GHz = false;
    if (!mUtil.getWifiSwitchStatus()) {
        TARQ_LOG(TARQ_HANDLER_WLAN, DLT_LOG_WARN, kWarn, "WiFi switch off!");
    } else {
        const WIFI_MODE_TYPE_e apBandType = mUtil.getWifiAPBandType();
        TARQ_LOG(TARQ_HANDLER_WLAN, DLT_LOG_INFO, "apBandType:", number(apBandType));
        switch (apBandType) {
        case WIFI_MODE_2_4GHZ: band2D4GHz = true; break;
        case WIFI_MODE_5GHZ: band5GHz = true; break;
        case WIFI_MODE_DUAL_BAND:
            band2D4GHz = true;
            band5GHz = true;
            break;
        case WIFI_MODE_NONE:
        case WIFI_MODE_UNKNOWN: break;
        default:
            TARQ_LOG(TARQ_HANDLER_WLAN, DLT_LOG_ERROR, kErr, "Unexpected apBandType!");
            break;
        }
    }
    logBandInfo_l(_cccMode);
}

// At the start only the first slot is logged, as the second is not recorded until the change ends;
// at the end both are shown side by side.
void QlmHandlerWLan::logBandInfo_l(CCC_MODE_s _cccMode)
{
    TARQ_LOG(TARQ_HANDLER_WLAN, DLT_LOG_INFO, "_cccMode:", text(_cccMode));
    switch (_cccMode) {
    case CCC_START:
        TARQ_LOG(TARQ_HANDLER_WLAN, DLT_LOG_INFO, "mWlanBandInfo's current info. =>",
                 " 2D4GHz:", mWlanBandInfo.m2D4GHz[CCC_START], ", 5GHz:", mWlanBandInfo.m5GHz[CCC_START]);
        break;
    case CCC_END:
        TARQ_LOG(TARQ_HANDLER_WLAN, DLT_LOG_INFO, "mWlanBandInfo's info. =>",
                 " old2D4GHz:", mWlanBandInfo.m2D4GHz[CCC_START], ", old5GHz:", mWlanBandInfo.m5GHz[CCC_START],
                 ", new2D4GHz:", mWlanBandInfo.m2D4GHz[CCC_END], ", new5GHz:", mWlanBandInfo.m5GHz[CCC_END]);
        break;
    default:
        TARQ_LOG(TARQ_HANDLER_WLAN, DLT_LOG_ERROR, kErr, "Unexpected _cccMode!");
        break;
    }
}

void QlmHandlerWLan::clearWlanBandInfo_l()
{
    TARQ_LOG(TARQ_HANDLER_WLAN, DLT_LOG_INFO, "");
    mWlanBandInfo = WlanBandInfo{};
}

// Needs both slots recorded. Example: 2.4 GHz before and 5 GHz after give 8 + 1 = 9, which is
// BD_CHG_1001, and the log digits "1001". The highest sum is 15, so the cast stays below
// BD_CHG_MAX.
CCC_BAND_CHANGE_TYPE_e QlmHandlerWLan::checkChangedBandType_l()
{
    TARQ_LOG(TARQ_HANDLER_WLAN, DLT_LOG_INFO, "");
    // Ordered from weight 8 down to 1, so that the digits logged below spell the same pattern as
    // the enumerator's name.
    const bool bits[] = {mWlanBandInfo.m2D4GHz[CCC_START], mWlanBandInfo.m5GHz[CCC_START],
                         mWlanBandInfo.m2D4GHz[CCC_END], mWlanBandInfo.m5GHz[CCC_END]};
    const unsigned value = (bits[0] ? kBefore2D4GHz : 0) + (bits[1] ? kBefore5GHz : 0) +
                           (bits[2] ? kAfter2D4GHz : 0) + (bits[3] ? kAfter5GHz : 0);
    std::string digits;
    for (bool bit : bits) {
        digits += bit ? '1' : '0';
    }
    TARQ_LOG(TARQ_HANDLER_WLAN, DLT_LOG_DEBUG, "Band : ", digits);
    const auto type = static_cast<CCC_BAND_CHANGE_TYPE_e>(value);
    TARQ_LOG(TARQ_HANDLER_WLAN, DLT_LOG_INFO, "Extracted type : ", text(type));
    return type;
}

// Sets the reconnect type on every path but writes _needToRestartBT only where a band exists after
// the change, so the caller must pass it in as false. The flag takes effect only when the result
// is true: 1001 without a remembered session sets it, yet gives CCC_REC_NONE and nothing is
// restarted.
bool QlmHandlerWLan::checkNeedToReconnectOnCCC_l(CCC_BAND_CHANGE_TYPE_e _bandChangeType,
                                                 CCC_RECONNECT_TYPE_s& _reconnectTypeOnCCC, bool& _needToRestartBT)
{
    TARQ_LOG(TARQ_HANDLER_WLAN, DLT_LOG_INFO, "_bandChangeType:", text(_bandChangeType));
    const bool remembered = !mDeviceSavedOnCCC.mDeviceId.empty();
    if (remembered) {
        TARQ_LOG(TARQ_HANDLER_WLAN, DLT_LOG_INFO, "mDeviceSavedOnCCC.mDeviceId:", mDeviceSavedOnCCC.mDeviceId,
                 ", mDeviceSavedOnCCC.mTechnology:", text(mDeviceSavedOnCCC.mTechnology));
    } else {
        TARQ_LOG(TARQ_HANDLER_WLAN, DLT_LOG_INFO, "mDeviceSavedOnCCC.mDeviceId is empty");
    }
    const unsigned type = _bandChangeType;
    const bool bandBefore = (type & (kBefore2D4GHz | kBefore5GHz)) != 0;
    const bool bandAfter = (type & (kAfter2D4GHz | kAfter5GHz)) != 0;
    // 2.4 GHz only before and 5 GHz after: Bluetooth is restarted for the new band.
    const bool gained5GHzFrom2D4GHz = (type & kBefore2D4GHz) && !(type & kBefore5GHz) && (type & kAfter5GHz);
    // Tested first, because a value of 16 or more has meaningless band bits: 16 itself has all
    // four clear and would otherwise pass for "no band before or after".
    if (type >= BD_CHG_MAX) {
        _reconnectTypeOnCCC = CCC_REC_NONE;
        TARQ_LOG(TARQ_HANDLER_WLAN, DLT_LOG_ERROR, kErr, "Unexpected _type!");
    } else if (!bandBefore && !bandAfter) {
        _reconnectTypeOnCCC = CCC_REC_NONE;
        TARQ_LOG(TARQ_HANDLER_WLAN, DLT_LOG_INFO, "Nothgint to do!");
    } else if (!bandBefore) {
        // The access point came up during the change: everything is reconnected.
        _reconnectTypeOnCCC = CCC_REC_ALL;
        _needToRestartBT = true;
        if (remembered) {
            TARQ_LOG(TARQ_HANDLER_WLAN, DLT_LOG_WARN, kWarn, "Unexpected! existsDeviceConnectedBeforeCCC is true!");
        }
    } else if (!bandAfter) {
        _reconnectTypeOnCCC = CCC_REC_ALL;
    } else {
        // A band on both sides. With a remembered session, 0101 gives CCC_REC_OLD without a
        // Bluetooth restart, while 1001 and 1011 give CCC_REC_OLD with one. 1101 gives no restart
        // because 5 GHz was there before.
        _reconnectTypeOnCCC = remembered ? CCC_REC_OLD : CCC_REC_NONE;
        _needToRestartBT = gained5GHzFrom2D4GHz;
    }
    TARQ_LOG(TARQ_HANDLER_WLAN, DLT_LOG_INFO, "_reconnectTypeOnCCC:", text(_reconnectTypeOnCCC),
             ", _needToRestartBT:", _needToRestartBT);
    // May still lower the type to CCC_REC_NONE, so it has to run before the return value is
    // formed.
    checkBandwidthRestriction_l(_bandChangeType, _reconnectTypeOnCCC);
    return _reconnectTypeOnCCC != CCC_REC_NONE;
}

// Can only withdraw the reconnect of a remembered wireless Android Auto session. Example: 1010
// with such a session arrives as CCC_REC_OLD and leaves as CCC_REC_NONE; with wireless CarPlay
// remembered it stays CCC_REC_OLD.
void QlmHandlerWLan::checkBandwidthRestriction_l(CCC_BAND_CHANGE_TYPE_e _bandChangeType,
                                                 CCC_RECONNECT_TYPE_s& _reconnectTypeOnCCC)
{
    TARQ_LOG(TARQ_HANDLER_WLAN, DLT_LOG_INFO, "_bandChangeType:", text(_bandChangeType),
             ", _reconnectTypeOnCCC:", text(_reconnectTypeOnCCC));
    if (!mDeviceSavedOnCCC.mDeviceId.empty()) {
        TARQ_LOG(TARQ_HANDLER_WLAN, DLT_LOG_DEBUG, "mDeviceSavedOnCCC.mDeviceId:", mDeviceSavedOnCCC.mDeviceId,
                 ", mDeviceSavedOnCCC.mTechnology:", text(mDeviceSavedOnCCC.mTechnology));
    } else {
        TARQ_LOG(TARQ_HANDLER_WLAN, DLT_LOG_DEBUG, "mDeviceSavedOnCCC.mDeviceId is empty");
    }
    // Wireless Android Auto cannot run on an access point with 2.4 GHz only.
    const bool ends2D4GHzOnly =
        _bandChangeType == BD_CHG_0110 || _bandChangeType == BD_CHG_1010 || _bandChangeType == BD_CHG_1110;
    if (!ends2D4GHzOnly) {
        TARQ_LOG(TARQ_HANDLER_WLAN, DLT_LOG_INFO, "Maintain _reconnectTypeOnCCC");
        return;
    }
    if (_reconnectTypeOnCCC == CCC_REC_OLD && mDeviceSavedOnCCC.mTechnology == TECH_ANDROIDAUTO_WIRELESS) {
        TARQ_LOG(TARQ_HANDLER_WLAN, DLT_LOG_INFO, "Change REC_OLD -> REC_NONE!");
        _reconnectTypeOnCCC = CCC_REC_NONE;
    }
}

// Expects CCC_REC_OLD or CCC_REC_ALL; the caller filters out CCC_REC_NONE, which would land in the
// error branch after a requested Bluetooth restart had already been sent.
void QlmHandlerWLan::handleReconnectOnCCC_l(CCC_RECONNECT_TYPE_s _type, bool _needToRestartBT)
{
    TARQ_LOG(TARQ_HANDLER_WLAN, DLT_LOG_INFO, "_type:", text(_type), ", _needToRestartBT:", _needToRestartBT);
    if (_needToRestartBT) {
        // The restart is requested before the reconnect is posted. The wait state is set only if
        // the request went out, since otherwise there would be no restart to wait for; the
        // reconnect is posted in both cases.
        if (sendEventRestartToBT()) {
            mUtil.setBtRestartWaitState(true);
        } else {
            TARQ_LOG(TARQ_HANDLER_WLAN, DLT_LOG_ERROR, kErr, "sendEventRestartToBT() failed!");
        }
    }
    bool posted = false;
    switch (_type) {
    case CCC_REC_OLD:
        // Reads the saved device, so this must run before handleCountryCodeChangeTurnOff_l()
        // empties it.
        posted = sendEventReconnectOneToReconnectManager(mDeviceSavedOnCCC.mDeviceId, mDeviceSavedOnCCC.mTechnology,
                                                         RECACT_START_ONE_ON_CCC);
        break;
    case CCC_REC_ALL: posted = sendEventReconnectToReconnectManager(RECACT_START, "", TECH_MAX); break;
    default:
        TARQ_LOG(TARQ_HANDLER_WLAN, DLT_LOG_ERROR, kErr, "Unexpected _type! return!");
        return;
    }
    if (!posted) {
        TARQ_LOG(TARQ_HANDLER_WLAN, DLT_LOG_ERROR, kErr, "pushAndNotify() failed!");
    }
}
