// An application's (or the reconnect manager's, or the controller's) request to connect one
// technology on one device: the support checks, the wired-to-wireless fallback, the slot
// limits and the first step towards Bluetooth or a projection core.
#include "tarq/devices/DeviceList.h"
#include "tarq/devices/lists/QlmDiscoverdDeviceList.h"
#include "tarq/devices/lists/QlmKnownDeviceList.h"
#include "tarq/handlers/app/AppLog.h"
#include "tarq/handlers/app/QlmHandlerApp.h"
#include "tarq/handlers/order/QlmHandlerOrder.h"
#include "tarq/runtime/event/EventBT.h"

using namespace app_log;
using vosk::kErr;
using vosk::kWarn;

namespace {

// The wireless technology that stands in for a wired one the phone does not offer now.
TECHNOLOGY_e wirelessFallbackOf(TECHNOLOGY_e wired, TECHNOLOGY_e unchanged)
{
    // Covers the wired technologies that have a wireless twin; whatever else comes in gives back
    // the second argument. The caller passes its current selection there, so a wired technology
    // without a twin leaves a selection of TECH_MAX at TECH_MAX, which the callers test as
    // "nothing to connect".
    switch (wired) {
    case TECH_CARPLAY_WIRED: return TECH_CARPLAY_WIRELESS;
    case TECH_ANDROIDAUTO_WIRED: return TECH_ANDROIDAUTO_WIRELESS;
    case TECH_MIRRORLINK_WIRED: return TECH_MIRRORLINK_WIRELESS;
    case TECH_BCL_ANDROID_WIRED: return TECH_BCL_ANDROID_WIRELESS;
    case TECH_BCL_IOS_WIRED: return TECH_BCL_IOS_WIRELESS;
    default: return unchanged;
    }
}

// Why the Android Auto session of a user switch is ended.
constexpr VOSK_DISCONN_REASON_e kDisconnReasonUserSwitch = static_cast<VOSK_DISCONN_REASON_e>(2);

bool isAndroidAuto(TECHNOLOGY_e technology)
{
    return technology == TECH_ANDROIDAUTO_WIRELESS || technology == TECH_ANDROIDAUTO_WIRED;
}

} // namespace

// Records the order, runs the checks that hold for every technology, then hands over to exactly
// one of three routes: user switch, Bluetooth or phone projection. The user switch is tested
// first, so while it is active even a Bluetooth technology takes that route. A true result means
// the request was started or already answered through sendEventRequestDone(); false means nothing
// was answered here.
bool QlmHandlerApp::onConnectTechnology(std::string _deviceId, TECHNOLOGY_e _technology, const ConnectOrigin& _origin,
                                        std::string _deviceIdToReplace)
{
    TARQ_LOG(TARQ_HDLR_APP, DLT_LOG_DEBUG, "_deviceId:", _deviceId, ", _technology:", text(_technology),
             ", _isReconnect:", _origin.reconnect, ", _hmiConnectWithReconnect:", _origin.hmiConnectWithReconnect,
             ", _deviceIdToReplace:", _deviceIdToReplace);
    mHdlrOrder->setOrderInfo(REQ_TYPE_CONNECT, _deviceId, _technology, _deviceIdToReplace);
    if (!isPossibleToConnectWithTechnology(_technology)) {
        TARQ_LOG(TARQ_HDLR_APP, DLT_LOG_INFO, "technology is blocked from controller setting.");
        return false;
    }
    // The check takes the technology by reference and may swap one CarLife variant for the other,
    // so the steps below work with the variant the phone offers. A reconnect skips the check and
    // keeps the technology as asked; for projection its wired capability is tested later, in
    // checkAvailableOnReconnectRequest_l().
    if (!_origin.reconnect && !isTechnologySupported_l(_deviceId, _technology)) {
        TARQ_LOG(TARQ_HDLR_APP, DLT_LOG_DEBUG, "In case of not reconnection and unsupported technology.");
        return false;
    }
    if (mUtil.getUserSwitchStatus()) {
        TARQ_LOG(TARQ_HDLR_APP, DLT_LOG_INFO, "AndroidAuto UserSwitch Connection Request");
        const bool started = isAndroidAuto(_technology) ? connectAAOnUserSwitch_l(_deviceId, _technology)
                                                        : connectNoneAAOnUserSwitch_l(_deviceId, _technology);
        // A switch that could not be started must not leave its status behind, or the next connect
        // request would be taken for part of the same switch. After a successful start the status
        // stays, as the switch is still running.
        if (!started) {
            mHdlrList.clearAAUserSwitchStatusAndList();
        }
        return started;
    }
    if (isBTTechnology(_technology)) {
        return connectBTTechnology_l(_deviceId, _technology, _deviceIdToReplace, _origin);
    }
    return connectPhoneProjectionTechnology_l(_deviceId, _technology, _deviceIdToReplace, _origin);
}

// Accepts a technology when the device's list supports either the technology itself or, outside
// Bluetooth, its wired or wireless counterpart. A phone that offers only wireless CarPlay thus
// passes for TECH_CARPLAY_WIRED, and checkSelectedDeviceWireless_l() later picks the variant to
// use. _technology is both input and output, but only the two wired CarLife values can change.
bool QlmHandlerApp::isTechnologySupported_l(std::string _deviceId, TECHNOLOGY_e& _technology)
{
    TARQ_LOG(TARQ_HDLR_APP, DLT_LOG_DEBUG, "_deviceId:", _deviceId, ", _technology:", text(_technology));
    if (_technology == TECH_BCL_ANDROID_WIRED || _technology == TECH_BCL_IOS_WIRED) {
        // The search works on a copy, so _technology changes only after a hit. The known list is
        // asked first and the discovered list only if that finds nothing.
        TECHNOLOGY_e offered = _technology;
        if (mKnownDeviceList->findAvailableCarLifeTech(_deviceId, offered, true)
            || mDiscoveredDeviceList->findAvailableCarLifeTech(_deviceId, offered, true)) {
            // The CarLife variant the phone offers; the same as asked is the usual case.
            TARQ_LOG(TARQ_HDLR_APP, offered == _technology ? DLT_LOG_DEBUG : DLT_LOG_INFO, "Change TechType:",
                     text(offered));
            _technology = offered;
        }
    }
    // Has to follow the CarLife swap, because the counterpart belongs to the variant that will be
    // connected. TECH_MAX stays in place when there is no counterpart, and the return below tests
    // for that.
    TECHNOLOGY_e pairTechnology = TECH_MAX;
    getPairWireTech(_technology, pairTechnology);
    _DeviceList_* list = findListOfDevice(_deviceId, true);
    if (list == nullptr) {
        TARQ_LOG(TARQ_HDLR_APP, DLT_LOG_ERROR, kErr, "deviceId not found!");
        return false;
    }
    if (list->isTechnologySupported(_deviceId, _technology)) {
        return true;
    }
    return !isBTTechnology(_technology) && pairTechnology != TECH_MAX
        && list->isTechnologySupported(_deviceId, pairTechnology);
}

// Used when a technology selection is rejected: a hit for wired CarPlay or wired Android Auto
// there moves the phone from the discovered to the known list. A device that is not in the
// discovered list counts as not supporting the technology, even if the known list has it.
bool QlmHandlerApp::isTechSupportedDeviceInDiscovered_l(std::string _deviceId, TECHNOLOGY_e _technology)
{
    TARQ_LOG(TARQ_HDLR_APP, DLT_LOG_DEBUG, "_deviceId:", _deviceId, ", _technology:", text(_technology));
    if (!mDiscoveredDeviceList->findDevice(_deviceId)
        || !mDiscoveredDeviceList->isTechnologySupported(_deviceId, _technology)) {
        return false;
    }
    TARQ_LOG(TARQ_HDLR_APP, DLT_LOG_INFO, "This is a ", text(_technology), " in the discovered device list");
    return true;
}

// Tells whether a wired technology can be used right now, from two bits of its session state:
// SESSION_STATE_SUPPORTED must be set and SESSION_STATE_TEMP_NOT_AVAILABLE must be clear. A
// technology with both bits set is therefore refused for the moment. Passing a technology that is
// not wired is a caller's error and gives false.
bool QlmHandlerApp::checkWiredCapability_l(std::string _deviceId, TECHNOLOGY_e _technology)
{
    TARQ_LOG(TARQ_HDLR_APP, DLT_LOG_DEBUG, "_deviceId:", _deviceId, ", _technology:", text(_technology));
    if (!mUtilDevice.isTechnologyWired(_technology)) {
        TARQ_LOG(TARQ_HDLR_APP, DLT_LOG_ERROR, kErr, "Not Wired Technology!");
        return false;
    }
    _DeviceList_* list = findListOfDevice(_deviceId, true);
    // A device found in no list gets state 0, so it takes the "not supported" exit below and the
    // null list is never used.
    const unsigned state = list == nullptr ? 0U : list->getSessionState(_deviceId, _technology);
    if (!(state & SESSION_STATE_SUPPORTED)) {
        // A phone seen over the air only: the callers fall back to its wireless variant or refuse.
        TARQ_LOG(TARQ_HDLR_APP, DLT_LOG_DEBUG, "Wired technology not supported. state: ", state);
        return false;
    }
    if (state & SESSION_STATE_TEMP_NOT_AVAILABLE) {
        TARQ_LOG(TARQ_HDLR_APP, DLT_LOG_WARN, kWarn, "Wired technology temporarily not available. state: ", state);
        return false;
    }
    TARQ_LOG(TARQ_HDLR_APP, DLT_LOG_DEBUG, "Wired technology supported.");
    return true;
}

// Only a wired technology can fail here. The caller refuses the reconnect on false before any
// fallback is chosen, so a reconnect asked for wired CarPlay is not turned into a wireless one
// when the cable is not usable.
bool QlmHandlerApp::checkAvailableOnReconnectRequest_l(std::string _deviceId, TECHNOLOGY_e _technology)
{
    TARQ_LOG(TARQ_HDLR_APP, DLT_LOG_DEBUG, "_deviceId:", _deviceId, ", _technology:", text(_technology));
    return !mUtilDevice.isTechnologyWired(_technology) || checkWiredCapability_l(_deviceId, _technology);
}

void QlmHandlerApp::checkSelectedDeviceWireless_l(
    std::string _deviceId, TECHNOLOGY_e _technology, TECHNOLOGY_e& _selectedTechnology, bool _isDisconnect)
{
    TARQ_LOG(TARQ_HDLR_APP, DLT_LOG_DEBUG, "_deviceId:", _deviceId, ", _technology:", text(_technology),
             ", _isDisconnect:", _isDisconnect);
    if (!mUtilDevice.isTechnologyWired(_technology)) {
        _selectedTechnology = _technology;
        return;
    }
    // A disconnect takes down the session that is connecting or connected on the technology
    // itself, whatever the capability says.
    if (_isDisconnect &&
        mKnownDeviceList->isTechInDevIDStatusOn(_deviceId, _technology,
                                                static_cast<uint8_t>(SESSION_STATE_CONNECTED | SESSION_STATE_CONNECTING))) {
        _selectedTechnology = _technology;
        return;
    }
    // For a disconnect this result only shows in the log. Getting here means no wired session is
    // up, so the wireless variant is chosen even if the phone could be used by wire.
    if (checkWiredCapability_l(_deviceId, _technology)) {
        TARQ_LOG(TARQ_HDLR_APP, DLT_LOG_DEBUG, "checkWiredCapability_l true. Wired Technology.");
        if (!_isDisconnect) {
            _selectedTechnology = _technology;
            return;
        }
    } else {
        TARQ_LOG(TARQ_HDLR_APP, DLT_LOG_DEBUG, "checkWiredCapability_l false. Wireless Technology.");
    }
    _selectedTechnology = wirelessFallbackOf(_technology, _selectedTechnology);
}

// Works in a fixed order: replacement, connection limit, address, timer, message, then
// bookkeeping. Every refusal comes before the message is queued, and the request and timeout
// entries are written only once it has been, so a failed attempt leaves neither entry behind.
bool QlmHandlerApp::connectBTTechnology_l(std::string _deviceId, TECHNOLOGY_e _technology,
                                          std::string _deviceIdToReplace, const ConnectOrigin& _origin)
{
    TARQ_LOG(TARQ_HDLR_APP, DLT_LOG_DEBUG, "_deviceId:", _deviceId, ", _technology:", text(_technology),
             ", _deviceIdToReplace:", _deviceIdToReplace, ", _isReconnect:", _origin.reconnect,
             ", _hmiConnectWithReconnect:", _origin.hmiConnectWithReconnect);
    TECHNOLOGY_e technologyToReplace = TECH_MAX;
    // The search for a device to replace runs only when the caller named none. With a named
    // device, technologyToReplace stays TECH_MAX and replaceTechnology_l() gets the device alone.
    const bool isReplace = !_deviceIdToReplace.empty()
        || setReplaceIdWhenMissingOnConnectBT_l(_deviceId, _technology, _deviceIdToReplace, technologyToReplace);
    TARQ_LOG(TARQ_HDLR_APP, DLT_LOG_DEBUG, "isReplace:", isReplace);
    // A replacement leaves the method here, so neither the limit check nor the timer and list
    // entries below apply to it.
    if (isReplace) {
        const bool started = replaceTechnology_l(_deviceId, _technology, _deviceIdToReplace, technologyToReplace);
        if (!started) {
            TARQ_LOG(TARQ_HDLR_APP, DLT_LOG_ERROR, kErr, "replaceTechnology_l() failed!");
        }
        return started;
    }
    // The limit stops the request only when all four conditions hold: the connect does not carry
    // hmiConnectWithReconnect, the technology is not A2DP/AVRCP, the maximum is reached, and the
    // known list has no HFP place for this phone without a replacement. The refusal is sent as an
    // answer of its own, hence the true result.
    if (!_origin.hmiConnectWithReconnect && _technology != TECH_A2DP_AVRCP && checkBTMax(_technology) &&
        !checkHfpAvailableOnKnownWithoutReplace_l(_deviceId)) {
        TARQ_LOG(TARQ_HDLR_APP, DLT_LOG_INFO, "checkBTMax() is true. return ~");
        sendEventRequestDone(VOSKRES_CONNECTION_LIMIT_EXCEEDED);
        return true;
    }
    std::string macAddress;
    if (mKnownDeviceList->findMacBTWithDeviceId(_deviceId, macAddress)) {
        TARQ_LOG(TARQ_HDLR_APP, DLT_LOG_DEBUG, "Found in Known");
    } else if (mDiscoveredDeviceList->findMacBTWithDeviceId(_deviceId, macAddress)) {
        TARQ_LOG(TARQ_HDLR_APP, DLT_LOG_DEBUG, "Found in Discovered");
    } else {
        TARQ_LOG(TARQ_HDLR_APP, DLT_LOG_ERROR, kErr, "BT Mac Address was not found in known nor discovered!");
        // With this flag a phone without a Bluetooth address in either list is no error: the
        // request is answered with success and no Bluetooth connect is sent.
        if (_origin.hmiConnectWithReconnect) {
            TARQ_LOG(TARQ_HDLR_APP, DLT_LOG_INFO, "AA first Connection has no mac address");
            sendEventRequestDone(VOSKRES_SUCCESS);
            return true;
        }
        return false;
    }
    // A device can be found and still have an empty address; a connect needs a real one.
    if (macAddress.empty()) {
        TARQ_LOG(TARQ_HDLR_APP, DLT_LOG_ERROR, kErr, "BT Mac Address size is 0!");
        return false;
    }
    // The timer comes first so that a connect that could not be guarded is never sent.
    const HandlerTimerKey key = startRequestTimer(QLM_COMM_MSG_TIMEOUT_BT, btWaitTimeoutMs(), "connectBTTechnology_l");
    if (key == kNoHandlerTimer) {
        TARQ_LOG(TARQ_HDLR_APP, DLT_LOG_ERROR, kErr, "startRequestTimer() failed! Nothing sent.");
        return false;
    }
    if (!mUtilEvent.pushAndNotify(
            THREAD_COMMUNICATOR,
            std::make_unique<EventActionToBT>(macAddress, _technology, VOSK_REQ_SESSION_CONNECT, _origin.reconnect),
            false)) {
        TARQ_LOG(TARQ_HDLR_APP, DLT_LOG_ERROR, kErr, "pushAndNotify() failed!");
        // Gives up the timer started above, which would otherwise go on guarding a connect that
        // was never sent.
        BTTimerErase(key);
        return false;
    }
    // A failure is only logged, because the connect is already queued and its answer still needs
    // the entries below. Wireless iAP2 gets no connecting state here.
    if (_technology != TECH_IAP2_WIRELESS && !updateConnectionStateForConnect(_deviceId, _technology, false)) {
        TARQ_LOG(TARQ_HDLR_APP, DLT_LOG_ERROR, kErr, "updateConnectionStateForConnect() failed!");
    }
    mHdlrList.addAppReqListBT(APPREQ_BT_CONN, macAddress, _deviceId, _technology, _origin.reconnect, _technology, "",
                              TECH_MAX);
    // Files the timer's key under device and technology. The key is a local value, so without this
    // entry it would be lost when the method returns.
    mHdlrList.addBTTimeoutList(_deviceId, _technology, key);
    return true;
}

// Settles three things before it touches a device list: which variant to use, which device has to
// give way, and whether the reconnector takes over. The known list is then tried before the
// discovered one. The limit and "already activating" cases answer the request themselves and
// return true without starting anything.
bool QlmHandlerApp::connectPhoneProjectionTechnology_l(std::string _deviceId, TECHNOLOGY_e _technology,
                                                       std::string _deviceIdToReplace, const ConnectOrigin& _origin)
{
    TARQ_LOG(TARQ_HDLR_APP, DLT_LOG_DEBUG, "_deviceId:", _deviceId, ", _technology:", text(_technology),
             ", _deviceIdToReplace:", _deviceIdToReplace, ", _isReconnect:", _origin.reconnect,
             ", _hmiConnectWithReconnect:", _origin.hmiConnectWithReconnect);
    TECHNOLOGY_e selected = TECH_MAX;
    bool isReplace = false;
    bool needToUseReconnector = false;
    if (_origin.reconnect && !checkAvailableOnReconnectRequest_l(_deviceId, _technology)) {
        TARQ_LOG(TARQ_HDLR_APP, DLT_LOG_ERROR, kErr, "checkAvailableOnReconnectRequest_l() is false! Return!");
        return false;
    }
    checkSelectedDeviceWireless_l(_deviceId, _technology, selected, false);
    // Wired HiCar has no wireless stand-in: without wired capability there is nothing to connect.
    if (selected == TECH_MAX) {
        TARQ_LOG(TARQ_HDLR_APP, DLT_LOG_ERROR, kErr, "No technology selected! Return!");
        return false;
    }
    // Marks the change from wireless to wired CarPlay on the same phone. The running wireless
    // session would otherwise be found as an active core and treated as one to replace, both here
    // and in connectTechInKnown_l().
    const bool cpwlConnectedOncpwd =
        selected == TECH_CARPLAY_WIRED && mKnownDeviceList->isTechnologyConnected(_deviceId, TECH_CARPLAY_WIRELESS);
    if (!cpwlConnectedOncpwd && !_origin.reconnect && _deviceIdToReplace.empty()) {
        TECHNOLOGY_e technologyInActivate = TECH_MAX;
        // Fills in the device that holds the active core. If phone A runs wireless Android Auto, a
        // request for phone B gets A as the device to replace. A request for wired Android Auto on
        // A also gets A, since the technology differs, while wireless Android Auto on A again is
        // answered with success at once.
        if (mKnownDeviceList->getInfoForPontiloOnGoing(technologyInActivate, _deviceIdToReplace)) {
            TARQ_LOG(TARQ_HDLR_APP, DLT_LOG_INFO, "deviceIdToReplace is NONE, but active core exists!");
            if (_deviceIdToReplace == _deviceId && technologyInActivate == selected) {
                TARQ_LOG(TARQ_HDLR_APP, DLT_LOG_DEBUG,
                         "(deviceIdToReplace == _deviceId) && (_technology == techInActivate) Already activating.");
                sendEventRequestDone(VOSKRES_SUCCESS);
                return true;
            }
        }
        // The order was recorded with an empty replace id, so it is brought up to date with what
        // the search found. If nothing is active, the id passed on is still empty.
        mHdlrOrder->setDeviceIdForReplace(_deviceIdToReplace);
    }
    // A connect carrying hmiConnectWithReconnect skips both the choice of the reconnector and the
    // slot check.
    if (!_origin.hmiConnectWithReconnect) {
        if (!_origin.reconnect && isTechConnectWithReconnector(selected)) {
            TARQ_LOG(TARQ_HDLR_APP, DLT_LOG_DEBUG, "This case is using reconnection for HFP wait case");
            needToUseReconnector = true;
        }
        // The slot check applies only when no device gives way.
        if (_deviceIdToReplace.empty()
            && !mKnownDeviceList->checkAvailableWithMaxTelephonySlot(_deviceId, _technology, true)) {
            TARQ_LOG(TARQ_HDLR_APP, DLT_LOG_WARN, kWarn, "max telephony condition. send CONNECTION_LIMIT_EXCEEDED.");
            sendEventRequestDone(VOSKRES_CONNECTION_LIMIT_EXCEEDED);
            return true;
        }
    }
    if (mKnownDeviceList->findDevice(_deviceId)) {
        if (!connectTechInKnown_l(
                _deviceId, selected, _deviceIdToReplace, cpwlConnectedOncpwd, needToUseReconnector, isReplace)) {
            TARQ_LOG(TARQ_HDLR_APP, DLT_LOG_ERROR, kErr, "connectTechInKnown_l() failed!");
            return false;
        }
    } else if (mDiscoveredDeviceList->findDevice(_deviceId)) {
        if (!connectTechInDiscovered_l(_deviceId, selected, _deviceIdToReplace, needToUseReconnector, isReplace)) {
            TARQ_LOG(TARQ_HDLR_APP, DLT_LOG_ERROR, kErr, "connectTechInDiscovered_l() failed!");
            return false;
        }
    } else {
        TARQ_LOG(TARQ_HDLR_APP, DLT_LOG_ERROR, kErr, "findDevice() failed on both known and discovered!");
        return false;
    }
    // Only a plain connect gets an APPREQ_CONN entry here. Both flags went to the methods above by
    // reference, so they must be read after those calls.
    if (isReplace || needToUseReconnector) {
        TARQ_LOG(TARQ_HDLR_APP, DLT_LOG_DEBUG, "Skip.. addAppReqList(APPREQTYPE_CONNECT)!",
                 " isReplace:", isReplace, ", needToUseReconnector:", needToUseReconnector);
    } else {
        mHdlrList.addAppReqList(APPREQ_CONN, _deviceId, "", selected, TECH_MAX, false);
    }
    return true;
}

// Connects directly if nothing has to give way, and otherwise goes through replaceTechnology_l().
// _isReplace is set only after the replacement has started, and it keeps the caller from adding a
// connect entry.
bool QlmHandlerApp::connectTechInKnown_l(std::string _deviceId, TECHNOLOGY_e _technology,
    std::string _deviceIdToReplace, bool _cpwlConnectedOncpwd, bool& _needToUseReconnector, bool& _isReplace)
{
    TARQ_LOG(TARQ_HDLR_APP, DLT_LOG_DEBUG, "_deviceId:", _deviceId, ", _technology:", text(_technology),
             ", _deviceIdToReplace:", _deviceIdToReplace, ", _cpwlConnectedOncpwd:", _cpwlConnectedOncpwd,
             ", _needToUseReconnector:", _needToUseReconnector);
    TECHNOLOGY_e technologyToReplace = TECH_MAX;
    // A phone may have to replace its own session. This matters above all for a reconnect, where
    // the caller skipped the search for an active core: if the phone already has a connected core
    // technology, that technology is looked up and the phone itself becomes the device to replace.
    if (_deviceIdToReplace.empty() && !_cpwlConnectedOncpwd
        && mKnownDeviceList->getCoreTechnologyOnState(_deviceId, technologyToReplace, SESSION_STATE_CONNECTED)) {
        TARQ_LOG(TARQ_HDLR_APP, DLT_LOG_DEBUG, "Replace Connection.", " technologyToConnect:", text(_technology),
                 ", technologyToReplace:", text(technologyToReplace));
        _deviceIdToReplace = _deviceId;
    }
    if (_deviceIdToReplace.empty()) {
        return connectCoreTechnology(_deviceId, _technology, _needToUseReconnector);
    }
    if (!replaceTechnology_l(_deviceId, _technology, _deviceIdToReplace, technologyToReplace)) {
        TARQ_LOG(TARQ_HDLR_APP, DLT_LOG_ERROR, kErr, "replaceTechnology_l() failed!");
        return false;
    }
    _isReplace = true;
    return true;
}

// Moves the phone to the known list first, where the technology calls for it, and then connects or
// replaces. If that move fails, no connect or replacement is started.
bool QlmHandlerApp::connectTechInDiscovered_l(std::string _deviceId, TECHNOLOGY_e _technology,
    std::string _deviceIdToReplace, bool& _needToUseReconnector, bool& _isReplace)
{
    TARQ_LOG(TARQ_HDLR_APP, DLT_LOG_DEBUG, "_deviceId:", _deviceId, ", _technology:", text(_technology),
             ", _deviceIdToReplace:", _deviceIdToReplace, ", _needToUseReconnector:", _needToUseReconnector);
    // Wireless CarPlay and CarLife of unknown kind join the known list only once connected.
    if (_technology != TECH_CARPLAY_WIRELESS && _technology != TECH_BCL_UNKNOWN_WIRELESS
        && !moveDiscoveredToKnownWithCheckFullOnKnown(_deviceId)) {
        TARQ_LOG(TARQ_HDLR_APP, DLT_LOG_ERROR, kErr, "moveDiscoveredToKnownWithCheckFullOnKnown() failed!");
        return false;
    }
    if (_deviceIdToReplace.empty()) {
        return connectCoreTechnology(_deviceId, _technology, _needToUseReconnector);
    }
    // The result serves as both flag and return value, so a replacement that failed is not
    // reported to the caller as one.
    _isReplace = replaceTechnology_l(_deviceId, _technology, _deviceIdToReplace, TECH_MAX);
    return _isReplace;
}

bool QlmHandlerApp::connectAAOnUserSwitch_l(std::string _deviceId, TECHNOLOGY_e _technology)
{
    TARQ_LOG(TARQ_HDLR_APP, DLT_LOG_INFO, "_deviceId:", _deviceId, ", _technology:", text(_technology));
    TECHNOLOGY_e selected = TECH_MAX;
    checkSelectedDeviceWireless_l(_deviceId, _technology, selected, false);
    // The connecting state is set and published before the core is asked. If publishing fails,
    // nothing is started and the false result makes onConnectTechnology() clear the user switch.
    mKnownDeviceList->updateSessionState(_deviceId, selected, SESSION_STATE_CONNECTING, true);
    if (!updateListAndNoticeToApp(DLIST_KNOWN, false)) {
        TARQ_LOG(TARQ_HDLR_APP, DLT_LOG_ERROR, kErr, "updateListAndNoticeToApp() failed!");
        return false;
    }
    if (mUtilDevice.isTechnologyWired(selected)) {
        if (!connectOnWiredCore(_deviceId, TECH_ANDROIDAUTO_WIRED)) {
            TARQ_LOG(TARQ_HDLR_APP, DLT_LOG_ERROR, kErr, "connectOnWiredCore() failed!");
            return false;
        }
        return true;
    }
    if (!connectOnAAWireless(_deviceId, AaWirelessConnect().WithHfp().ByUserSwitch())) {
        TARQ_LOG(TARQ_HDLR_APP, DLT_LOG_ERROR, kErr, "connectOnAAWireless() failed!");
        return false;
    }
    return true;
}

// Sends no connect for the new technology. It ends the Android Auto session of the switching phone
// and leaves an APPREQ_REPLACE entry that names the new device and its selected technology.
bool QlmHandlerApp::connectNoneAAOnUserSwitch_l(std::string _deviceId, TECHNOLOGY_e _technology)
{
    TARQ_LOG(TARQ_HDLR_APP, DLT_LOG_INFO, "_deviceId:", _deviceId, ", _technology:", text(_technology));
    // The phone that asked for the user switch holds the Android Auto session; without that
    // record, the known phone whose Android Auto session is connected.
    std::string deviceIdToReplace;
    if (!mHdlrList.getAAUserSwitchDevice(deviceIdToReplace)
        && !mKnownDeviceList->findDeviceWithTechnologyConnected(TECH_ANDROIDAUTO_WIRELESS, deviceIdToReplace)
        && !mKnownDeviceList->findDeviceWithTechnologyConnected(TECH_ANDROIDAUTO_WIRED, deviceIdToReplace)) {
        TARQ_LOG(TARQ_HDLR_APP, DLT_LOG_ERROR, kErr, "Device on UserSwitch is not found.");
        return false;
    }
    TECHNOLOGY_e selected = TECH_MAX;
    checkSelectedDeviceWireless_l(_deviceId, _technology, selected, false);
    // Tested before the disconnect below, so a request that cannot be served does not cost the
    // running Android Auto session.
    if (selected == TECH_MAX) {
        TARQ_LOG(TARQ_HDLR_APP, DLT_LOG_ERROR, kErr, "No technology selected! Return!");
        return false;
    }
    TECHNOLOGY_e technologyToReplace = TECH_MAX;
    if (!mKnownDeviceList->getCoreTechnologyOnState(deviceIdToReplace, technologyToReplace, SESSION_STATE_CONNECTED)) {
        TARQ_LOG(TARQ_HDLR_APP, DLT_LOG_ERROR, kErr, "getCoreTechnologyOnState false.");
        return false;
    }
    // The recorded phone was taken without a look at its session, so it may by now be connected
    // with another technology, which a user switch must not end.
    if (!isAndroidAuto(technologyToReplace)) {
        TARQ_LOG(TARQ_HDLR_APP, DLT_LOG_ERROR, kErr, "Device on UserSwitch is not AndroidAuto.");
        return false;
    }
    if (!disconnectTechnology(deviceIdToReplace, technologyToReplace, CONNCOND_AAWL_NORMAL, kDisconnReasonUserSwitch)) {
        TARQ_LOG(TARQ_HDLR_APP, DLT_LOG_ERROR, kErr, "disconnectTechnology failed!");
        return false;
    }
    // Only logged, since the disconnect is already under way and the replace entry is still
    // needed.
    if (!updateConnectionStateForReplace(deviceIdToReplace, technologyToReplace, false)) {
        TARQ_LOG(TARQ_HDLR_APP, DLT_LOG_ERROR, kErr, "updateConnectionStateForReplace() failed!");
    }
    // Comes last, so a disconnect that failed leaves no replacement waiting.
    mHdlrList.addAppReqList(APPREQ_REPLACE, _deviceId, "", selected, TECH_MAX, false);
    return true;
}
