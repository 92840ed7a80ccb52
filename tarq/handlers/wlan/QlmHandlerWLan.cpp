// The WLAN handler: the Wi-Fi service's credentials.
#include "tarq/handlers/wlan/QlmHandlerWLan.h"

#include <string>
#include <utility>

#include "common/DeviceEnums.h"
#include "tarq/devices/lists/QlmKnownDeviceList.h"
#include "tarq/handlers/wlan/WLanLog.h"
#include "tarq/runtime/log/VoskLogWrapper.h"
#include "tarq/util/QlmReconnectInfo.h"

// Stores the Wi-Fi credentials, switch state and access-point band in mUtil, and turns a switch-on
// by the user into a reconnect request unless a projection session is already connected or being
// set up. The switch state and band kept here are what saveWlanBandInfo_l() later reads for a
// country-code change. Apart from that, a static one-shot wake-up slot links two threads: one
// fills or withdraws it, the other fires it, and the three functions below that touch it hold
// mMutexForRegisterWakeup while they do.
DltContext QlmHandlerWLan::TARQ_HANDLER_WLAN = {};
std::function<void(bool)> QlmHandlerWLan::cbRegisterWakeupFuncArr;
std::mutex QlmHandlerWLan::mMutexForRegisterWakeup;

namespace {

constexpr uint8_t kSessionConnected = SESSION_STATE_CONNECTED;

} // namespace

using namespace wlan_log;
using vosk::kErr;

QlmHandlerWLan::QlmHandlerWLan()
{
    vosk::VoskLogWrapper::instance(true)->registerContext(TARQ_HANDLER_WLAN, "HD_W", "QlmHandlerWLan");
    TARQ_LOG(TARQ_HANDLER_WLAN, DLT_LOG_DEBUG, "constructor");
}

QlmHandlerWLan::~QlmHandlerWLan()
{
    TARQ_LOG(TARQ_HANDLER_WLAN, DLT_LOG_DEBUG, "destructor");
    vosk::VoskLogWrapper::instance(true)->unregisterContext(TARQ_HANDLER_WLAN);
}

bool QlmHandlerWLan::setWakeupCallbackOnMLRegister(std::function<void(bool)> _callback)
{
    TARQ_LOG(TARQ_HANDLER_WLAN, DLT_LOG_INFO, "[SET_CB] setWakeupCallbackOnMLRegister()");
    std::lock_guard<std::mutex> lock(mMutexForRegisterWakeup);
    // An empty callable also replaces the stored one, so a call that returns false leaves the slot
    // empty rather than keeping the earlier wake-up.
    cbRegisterWakeupFuncArr = std::move(_callback);
    if (cbRegisterWakeupFuncArr) {
        return true;
    }
    TARQ_LOG(TARQ_HANDLER_WLAN, DLT_LOG_ERROR, kErr, "callback register fail!");
    return false;
}

void QlmHandlerWLan::clearWakeupCallbackOnMLRegister()
{
    TARQ_LOG(TARQ_HANDLER_WLAN, DLT_LOG_INFO, "[CLEAR_CB] clearWakeupCallbackOnMLRegister()");
    std::lock_guard<std::mutex> lock(mMutexForRegisterWakeup);
    cbRegisterWakeupFuncArr = nullptr;
}

bool QlmHandlerWLan::wakeUpOnMLRegister()
{
    // The callable runs under the slot's lock, so a withdrawal on the reconnect thread waits
    // until it has finished and no callable runs twice.
    std::lock_guard<std::mutex> lock(mMutexForRegisterWakeup);
    if (!cbRegisterWakeupFuncArr) {
        return false;
    }
    TARQ_LOG(TARQ_HANDLER_WLAN, DLT_LOG_INFO, "wake up the MirrorLink wireless registration wait");
    // Swapping with an empty local clears the slot before the call, so the next
    // wakeUpOnMLRegister() returns false. The mutex is not recursive and is still held during the
    // call: the callable must not set or clear the wake-up itself.
    std::function<void(bool)> wakeUp;
    wakeUp.swap(cbRegisterWakeupFuncArr);
    wakeUp(true);
    return true;
}

void QlmHandlerWLan::onWIFIInfo(std::list<WIFI_CREDENTIALS_s>& _credentials)
{
    // Passphrases are in these records: only the count is logged.
    TARQ_LOG(TARQ_HANDLER_WLAN, DLT_LOG_DEBUG, "credentials:", _credentials.size());
    mUtil.setWifiCredentials(_credentials);
}

// Only MF_AP_MODE touches the switch state and only MF_AP_BAND the band; another item changes
// nothing and still returns true. False can come only from handleTurnOnInUI_l().
bool QlmHandlerWLan::onOpMode(VOSK_MEDIUM_FUNC_ITEM_e _item, VOSK_FUNC_MODE_e _mode, WIFI_MODE_TYPE_e _wifiType)
{
    TARQ_LOG(TARQ_HANDLER_WLAN, DLT_LOG_INFO, "_item:", static_cast<unsigned>(_item),
             ", _mode:", static_cast<unsigned>(_mode), ", _wifiType:", static_cast<unsigned>(_wifiType));
    if (_item == MF_AP_MODE) {
        if (_mode == FM_ON) {
            mUtil.setWifiSwitchStatus(true);
            return true;
        }
        if (_mode == FM_ON_USER) {
            mUtil.setWifiSwitchStatus(true);
            return handleTurnOnInUI_l();
        }
        // Any mode other than FM_ON and FM_ON_USER counts as switched off.
        mUtil.setWifiSwitchStatus(false);
        return true;
    }
    if (_item == MF_AP_BAND) {
        mUtil.setWifiAPBandType(_wifiType);
    }
    return true;
}

// Returns true when no reconnect is wanted as well as when one was posted; false means that the
// event could not be sent. The checks run in order, so the HFP check is reached only with no
// projection session connected or connecting.
bool QlmHandlerWLan::handleTurnOnInUI_l()
{
    TARQ_LOG(TARQ_HANDLER_WLAN, DLT_LOG_INFO, "");
    if (mKnownDeviceList->checkPontiloSessionConnectedAlready() || mKnownDeviceList->checkPontiloSessionConnecting("")) {
        TARQ_LOG(TARQ_HANDLER_WLAN, DLT_LOG_INFO,
                 "(mKnownDeviceList->checkPontiloSessionConnectedAlready()  || "
                 "mKnownDeviceList->checkPontiloSessionConnecting()) is true! Return!");
        return true;
    }
    if (check2HfpConnectedAndNoneOfThemIsLastConnectedOnAAWL() || leavesReconnectToBoot_l()) {
        return true;
    }
    return sendEventReconnectToReconnectManager(RECACT_START, "", TECH_MAX);
}

bool QlmHandlerWLan::check2HfpConnectedAndNoneOfThemIsLastConnectedOnAAWL()
{
    TARQ_LOG(TARQ_HANDLER_WLAN, DLT_LOG_INFO, "");
    std::list<std::string> hfpConnected;
    mKnownDeviceList->getDevicesOnTechnologyCondition(hfpConnected, TECH_HFP, kSessionConnected, true);
    // Exactly two connected phones are needed; with one or three the result is false and the loop
    // stops before its first query. With two, a single phone last connected on wireless Android
    // Auto turns the result to false, and the reconnect is then not held back by this check.
    bool result = hfpConnected.size() == 2;
    for (const auto& deviceId : hfpConnected) {
        if (!result) {
            break;
        }
        result = !mKnownDeviceList->isTechnologyLastConnected(deviceId, TECH_ANDROIDAUTO_WIRELESS);
    }
    TARQ_LOG(TARQ_HANDLER_WLAN, DLT_LOG_INFO, "Number of Hfp connected:", hfpConnected.size(), " result:", result);
    return result;
}
