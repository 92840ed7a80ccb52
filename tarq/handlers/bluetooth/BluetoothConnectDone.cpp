// The Bluetooth application's answer to a session connect: the device's session state, the
// move of a first-time device into the known list, the link-key rule after a failure, and
// who answers the request (the requester, a replace step, the CarPlay wireless capability
// check or the Android Auto wireless wait for the serial port).
#include "tarq/devices/lists/QlmDiscoverdDeviceList.h"
#include "tarq/devices/lists/QlmKnownDeviceList.h"
#include "tarq/handlers/bluetooth/BluetoothLog.h"
#include "tarq/handlers/bluetooth/QlmHandlerBluetooth.h"
#include "tarq/handlers/switch/QlmHandlerSwitch.h"
#include "tarq/policy/QlmController.h"

using namespace bt_log;
using vosk::kErr;
using vosk::kWarn;

namespace {

// The Android Auto user switch goes on over Wi-Fi: connect condition of its event.
constexpr int kConditionUserSwitchOnWireless = 9;

} // namespace

// Works in a fixed order: the session states change in the lists first, the known list is stored
// next, and only then is it decided who completes the request. The normal answer therefore goes
// out after the lists hold the new state.
bool QlmHandlerBluetooth::checkConnectRequestedDeviceOnBT_l(APPREQ_TYPE _appReqType, VOSK_RESULT_e _result,
                                                            TECHNOLOGY_e _srcTechnology, std::string _srcMacAddress,
                                                            bool _isProfileHandleDone)
{
    TARQ_LOG(TARQ_HANDLER_BT, DLT_LOG_DEBUG, "_appReqType:", text(_appReqType), ", _result:", number(_result),
             ", _srcTechnology:", text(_srcTechnology), ", _srcMacAddress:", _srcMacAddress,
             ", _isProfileHandleDone:", _isProfileHandleDone);
    if (_result != VOSKRES_SUCCESS) {
        // This is false only when the changed discovered list cannot be stored. A device that
        // neither list holds still counts as handled on a failure, so its original _result goes on
        // to the steps below.
        if (!handleRequestedDeviceOnFail_l(_srcMacAddress, _srcTechnology, _result)) {
            TARQ_LOG(TARQ_HANDLER_BT, DLT_LOG_ERROR, kErr, "handleRequestedDeviceOnFail_l failed!");
            answer(__func__, VOSKRES_FAIL);
            return false;
        }
    } else if (!handleRequestedDeviceOnSuccess_l(_srcMacAddress, _srcTechnology)) {
        TARQ_LOG(TARQ_HANDLER_BT, DLT_LOG_ERROR, kErr, "handleRequestedDeviceOnSuccess_l failed!");
        // A result for a device neither list holds: nothing else would complete the request.
        answer(__func__, VOSKRES_FAIL);
        return false;
    }
    // One store here covers the known-list changes of both branches above, most of which are made
    // in memory only. It stands before the early returns below, so a profile that is not done yet
    // has its state stored too.
    if (!storeList(__func__, DLIST_KNOWN, true)) {
        return false;
    }
    // The result is recorded by now. With the flag false, everything that would answer the request
    // or pass it on is skipped.
    if (!_isProfileHandleDone) {
        TARQ_LOG(TARQ_HANDLER_BT, DLT_LOG_WARN, kWarn, "_isProfileHandleDone is false! Return!");
        return true;
    }
    // handleIAP2Connected_l has already dealt with this request: either the capability check is on
    // its way or a failure was answered there. Going on would answer the same request a second
    // time, with success.
    if (_result == VOSKRES_SUCCESS && _srcTechnology == TECH_CARPLAY_WIRELESS) {
        TARQ_LOG(TARQ_HANDLER_BT, DLT_LOG_DEBUG, "technology == TECH_CARPLAY_WIRELESS && result == SUCCESS");
        return true;
    }
    // Tested before the Android Auto wait, so a request of type APPREQ_REPLACE always goes to the
    // replace step, even when its device is also connecting Android Auto wireless.
    if (_appReqType == APPREQ_REPLACE) {
        if (handleReplaceOnBtConnectDone_l(_result)) {
            return true;
        }
        TARQ_LOG(TARQ_HANDLER_BT, DLT_LOG_ERROR, kErr, "handleReplaceOnBtConnectDone_l() failed!");
        answer(__func__, VOSKRES_FAIL);
        return false;
    }
    // A true result means that requestDoneOnAASpp_l has answered, reported the end of a user
    // switch or left the request open for the next step, so no answer is sent from here.
    if (checkIsConnectingOnAAWL(_srcMacAddress, _srcTechnology)) {
        if (!requestDoneOnAASpp_l(_srcMacAddress, _result)) {
            TARQ_LOG(TARQ_HANDLER_BT, DLT_LOG_ERROR, kErr, "requestDoneOnAASpp_l failed!");
            return false;
        }
        return true;
    }
    if (!answer(__func__, _result)) {
        return false;
    }
    // Reached after a failed connect as well as a successful one, but only once the answer went
    // through.
    QlmController::getInstance()->processControlMode();
    return true;
}

// The known list is asked first, and the discovered list counts only for a device that is not
// known yet. Known-list changes are left for the caller to store; the discovered list is stored
// here when an entry leaves it.
bool QlmHandlerBluetooth::handleRequestedDeviceOnSuccess_l(std::string _srcMacAddress, TECHNOLOGY_e _srcTechnology)
{
    TARQ_LOG(TARQ_HANDLER_BT, DLT_LOG_DEBUG, "_srcMacAddress:", _srcMacAddress,
             ", _srcTechnology:", text(_srcTechnology));
    std::string deviceId;
    if (mKnownDeviceList->findDeviceWithMacBT(_srcMacAddress, deviceId)) {
        if (_srcTechnology == TECH_CARPLAY_WIRELESS) {
            return handleIAP2Connected_l(deviceId, _srcMacAddress);
        }
        if (!updateRequestedDeviceOnSuccess_l(deviceId, _srcTechnology)) {
            TARQ_LOG(TARQ_HANDLER_BT, DLT_LOG_ERROR, kErr, "updateRequestedDeviceOnSuccess_l failed!");
            return false;
        }
        // A device can stand in both lists. Once its known entry carries the new session, the
        // discovered duplicate is dropped, and the discovered list is stored only if something was
        // really removed.
        if (checkDiscoveredListOnTrusted_l(_srcMacAddress)) {
            return storeList(__func__, DLIST_DISCOVERED, true);
        }
        return true;
    }
    if (!mDiscoveredDeviceList->findDeviceWithMacBT(_srcMacAddress, deviceId)) {
        TARQ_LOG(TARQ_HANDLER_BT, DLT_LOG_ERROR, kErr, "findDeviceWithMacBT() failed! Return!");
        return false;
    }
    // No state is written here for CarPlay wireless: the call moves the device to the known list
    // itself and then marks its iAP2 link there.
    if (_srcTechnology == TECH_CARPLAY_WIRELESS) {
        return handleIAP2Connected_l(deviceId, _srcMacAddress);
    }
    if (_srcTechnology == TECH_IAP2_WIRELESS) {
        // An iAP2 link alone does not make the phone known.
        mDiscoveredDeviceList->overwriteSessionState(deviceId, TECH_IAP2_WIRELESS, kStateIap2ConnectedDiscovered);
        return true;
    }
    // Written before the move, while deviceId still names an entry of this list. HFP, for example,
    // takes this path on a first connect: state first, then the move to the known list.
    mDiscoveredDeviceList->overwriteSessionState(deviceId, _srcTechnology, kStateConnectedOnRequest);
    if (!moveDiscoveredToKnownWithCheckFullOnKnown(deviceId)) {
        TARQ_LOG(TARQ_HANDLER_BT, DLT_LOG_ERROR, kErr, "moveDiscoveredToKnownWithCheckFullOnKnown() failed!");
        return false;
    }
    return true;
}

bool QlmHandlerBluetooth::updateRequestedDeviceOnSuccess_l(std::string _deviceId, TECHNOLOGY_e _technology)
{
    TARQ_LOG(TARQ_HANDLER_BT, DLT_LOG_DEBUG, "_deviceId:", _deviceId, ", _technology:", text(_technology));
    if (!mKnownDeviceList->findDevice(_deviceId)) {
        TARQ_LOG(TARQ_HANDLER_BT, DLT_LOG_ERROR, kErr, "findDevice false");
        return false;
    }
    // Returns before the audio rule below, so an iAP2 link leaves the last-connected audio device
    // as it is.
    if (_technology == TECH_IAP2_WIRELESS) {
        mKnownDeviceList->overwriteSessionState(_deviceId, _technology, kStateIap2ConnectedKnown);
        return true;
    }
    if (_technology == TECH_A2DP_AVRCP) {
        // One phone at most is the last-connected audio device.
        std::string lastAudioId;
        // The old mark goes before the new state is written. If the phone that reconnects is
        // itself the last audio device, its mark is cleared here and the overwrite below then has
        // the final word on its state.
        if (mKnownDeviceList->getA2DPLastConnectedDeviceID(lastAudioId)) {
            mKnownDeviceList->updateSessionState(lastAudioId, TECH_A2DP_AVRCP, SESSION_STATE_LAST_CONNECTED, false);
        }
    }
    mKnownDeviceList->overwriteSessionState(_deviceId, _technology, kStateConnectedOnRequest);
    return true;
}

// Brings the device into the known list with its iAP2 link up, then asks for the wireless
// capability check. The caller may have found _deviceId in the discovered list, and it is used on
// the known list afterwards, so this relies on the id staying the same across the move.
bool QlmHandlerBluetooth::handleIAP2Connected_l(std::string _deviceId, std::string _btMac)
{
    TARQ_LOG(TARQ_HANDLER_BT, DLT_LOG_INFO, "_deviceId:", _deviceId, ", _btMac:", _btMac);
    if (!handleRequestedCPWLOnSuccess_l(_btMac)) {
        TARQ_LOG(TARQ_HANDLER_BT, DLT_LOG_ERROR, kErr, "handleRequestedCPWLOnSuccess_l() failed! Return!");
        return false;
    }
    // CarPlay wireless must still be marked connecting from the time of the request. If that mark
    // is gone, no check is sent and the request is answered as failed.
    if (!mKnownDeviceList->isTechnologyConnecting(_deviceId, TECH_CARPLAY_WIRELESS)) {
        TARQ_LOG(TARQ_HANDLER_BT, DLT_LOG_ERROR, kErr, "CP.WL is not connecting! Something wrong occurred before!");
        return answer(__func__, VOSKRES_FAIL);
    }
    // Once the check is sent the request stays open and nothing is answered here; CarPlay wireless
    // keeps its connecting mark meanwhile.
    if (sendCheckWirelessCapabilityToCore(_deviceId, "", _btMac, TECH_CARPLAY_WIRELESS, true)) {
        return true;
    }
    // The check could not be sent, so the connecting mark is taken back before the failure is
    // reported; otherwise the device would still count as connecting after its request has ended.
    mKnownDeviceList->updateSessionState(_deviceId, TECH_CARPLAY_WIRELESS, SESSION_STATE_CONNECTING, false);
    storeList(__func__, DLIST_KNOWN, true);
    // The callback is optional: an empty one is skipped by the short-circuit. Its false result is
    // only logged, and the failure is answered either way.
    if (mFuncToSetResultOnRequest &&
        !mFuncToSetResultOnRequest(_deviceId, VOSK_REQ_SESSION_CONNECT, TECH_CARPLAY_WIRELESS, VOSKRES_FAIL)) {
        TARQ_LOG(TARQ_HANDLER_BT, DLT_LOG_INFO, "mFuncToSetResultOnRequest() is false.");
    }
    return answer(__func__, VOSKRES_FAIL);
}

bool QlmHandlerBluetooth::handleRequestedCPWLOnSuccess_l(std::string _btMac)
{
    TARQ_LOG(TARQ_HANDLER_BT, DLT_LOG_INFO, "_btMac:", _btMac);
    std::string deviceId;
    // Here the discovered list is asked first, the reverse of handleRequestedDeviceOnSuccess_l. A
    // device held in both lists therefore goes through the move as well, and whichever branch is
    // taken, deviceId is then used on the known list.
    if (mDiscoveredDeviceList->findDeviceWithMacBT(_btMac, deviceId)) {
        if (!moveDiscoveredToKnown(deviceId)) {
            TARQ_LOG(TARQ_HANDLER_BT, DLT_LOG_ERROR, kErr, "moveDiscoveredToKnown() false!");
            return false;
        }
    } else if (!mKnownDeviceList->findDeviceWithMacBT(_btMac, deviceId)) {
        TARQ_LOG(TARQ_HANDLER_BT, DLT_LOG_WARN, kWarn, "_btMac was not found in known and discovered! Return!");
        return false;
    }
    // For CarPlay wireless these change the iAP2 link; CarPlay itself stays connecting.
    mKnownDeviceList->updateIAP2SessionState(deviceId, TECH_CARPLAY_WIRELESS, SESSION_STATE_CONNECTING, false);
    mKnownDeviceList->updateIAP2SessionState(deviceId, TECH_CARPLAY_WIRELESS, SESSION_STATE_CONNECTED, true);
    return true;
}

// True means exactly that an entry was removed and the discovered list now needs storing. Not
// found and not removed both give false, which the caller takes as nothing to store.
bool QlmHandlerBluetooth::checkDiscoveredListOnTrusted_l(std::string const& _btMac)
{
    std::string deviceId;
    if (!mDiscoveredDeviceList->findDeviceWithMacBT(_btMac, deviceId)) {
        TARQ_LOG(TARQ_HANDLER_BT, DLT_LOG_DEBUG, "Discovered list not found");
        return false;
    }
    if (!mDiscoveredDeviceList->remove(deviceId)) {
        TARQ_LOG(TARQ_HANDLER_BT, DLT_LOG_ERROR, kErr, "mDiscoveredDeviceList->remove() failed!");
        return false;
    }
    return true;
}

bool QlmHandlerBluetooth::handleRequestedDeviceOnFail_l(std::string _srcMacAddress, TECHNOLOGY_e _srcTechnology,
                                                        VOSK_RESULT_e _result)
{
    TARQ_LOG(TARQ_HANDLER_BT, DLT_LOG_INFO, "_srcMacAddress:", _srcMacAddress,
             ", _srcTechnology:", text(_srcTechnology), ", _result:", number(_result));
    // Comes before the changes below because a kResultDropLinkKey result clears the key of a known
    // device further down; the check has to see the key as it was when the failure came in.
    checkAndHandleOnLinkKeyValidation_l(_srcMacAddress);
    std::string knownId;
    const bool known = mKnownDeviceList->findDeviceWithMacBT(_srcMacAddress, knownId);
    std::string discoveredId;
    const bool discovered = mDiscoveredDeviceList->findDeviceWithMacBT(_srcMacAddress, discoveredId);
    if (_srcTechnology == TECH_IAP2_WIRELESS) {
        // For iAP2 only one list changes: the known entry if it supports iAP2 wireless, otherwise
        // the discovered entry if there is one.
        if (known && mKnownDeviceList->isTechInDevIDStatusOn(knownId, TECH_IAP2_WIRELESS, SESSION_STATE_SUPPORTED)) {
            mKnownDeviceList->updateSessionState(knownId, TECH_IAP2_WIRELESS, SESSION_STATE_CONNECTING, false);
        } else if (discovered) {
            mDiscoveredDeviceList->updateSessionState(discoveredId, TECH_IAP2_WIRELESS, SESSION_STATE_CONNECTING,
                                                      false);
        }
        return true;
    }
    if (known) {
        mKnownDeviceList->updateSessionState(knownId, _srcTechnology, SESSION_STATE_CONNECTING, false);
        // A CarPlay wireless connect runs over the iAP2 link, so its failure ends both attempts
        // and both connecting marks go.
        if (_srcTechnology == TECH_CARPLAY_WIRELESS) {
            mKnownDeviceList->updateSessionState(knownId, TECH_IAP2_WIRELESS, SESSION_STATE_CONNECTING, false);
        }
        // Dropping the key also drops the last-connected marks of HFP and A2DP, so the known entry
        // does not keep them without a key.
        if (_result == kResultDropLinkKey) {
            mKnownDeviceList->updateSessionState(knownId, TECH_HFP, SESSION_STATE_LAST_CONNECTED, false);
            mKnownDeviceList->updateSessionState(knownId, TECH_A2DP_AVRCP, SESSION_STATE_LAST_CONNECTED, false);
            mKnownDeviceList->clearBTLinkKey(knownId);
        }
    }
    // Not an else: a device held in both lists loses its connecting mark in both. The known list
    // is left for the caller to store, the discovered list is stored here.
    if (discovered) {
        mDiscoveredDeviceList->updateSessionState(discoveredId, _srcTechnology, SESSION_STATE_CONNECTING, false);
        if (_srcTechnology == TECH_CARPLAY_WIRELESS) {
            mDiscoveredDeviceList->updateSessionState(discoveredId, TECH_IAP2_WIRELESS, SESSION_STATE_CONNECTING,
                                                      false);
        }
        if (!storeList(__func__, DLIST_DISCOVERED, true)) {
            return false;
        }
    }
    return true;
}

void QlmHandlerBluetooth::checkAndHandleOnLinkKeyValidation_l(std::string _mac)
{
    TARQ_LOG(TARQ_HANDLER_BT, DLT_LOG_INFO, "_mac:", _mac);
    // A device held in both lists is judged and changed in the discovered list.
    _DeviceList_* list = mDiscoveredDeviceList;
    std::string deviceId;
    if (!list->findDeviceWithMacBT(_mac, deviceId)) {
        list = mKnownDeviceList;
        if (!list->findDeviceWithMacBT(_mac, deviceId)) {
            TARQ_LOG(TARQ_HANDLER_BT, DLT_LOG_WARN, kWarn, "findDeviceWithMacBT() failed! Return!");
            return;
        }
    }
    // An invalid key costs the device its HFP and A2DP last-connected marks. The key itself is not
    // touched here, and storing is left to the callers.
    if (!list->checkValidOnBtLinkKey(deviceId)) {
        list->updateSessionState(deviceId, TECH_HFP, SESSION_STATE_LAST_CONNECTED, false);
        list->updateSessionState(deviceId, TECH_A2DP_AVRCP, SESSION_STATE_LAST_CONNECTED, false);
    }
}

// Ends or continues a replace after its Bluetooth step. A false result makes the caller answer
// with a failure itself.
bool QlmHandlerBluetooth::handleReplaceOnBtConnectDone_l(VOSK_RESULT_e _result)
{
    TARQ_LOG(TARQ_HANDLER_BT, DLT_LOG_INFO, "_result:", number(_result));
    if (_result == VOSKRES_SUCCESS) {
        return handleSwitchDevice();
    }
    // After a failed connect the switch may go on only with more than two active telephony
    // devices. With a count of 2 the request fails here; with 3 the switch parameters are looked
    // at next.
    if (static_cast<uint8_t>(mKnownDeviceList->getActiveTelephonyDeviceCount()) <= 2) {
        TARQ_LOG(TARQ_HANDLER_BT, DLT_LOG_INFO, "Telephony slot is not over max number");
        return answer(__func__, VOSKRES_FAIL);
    }
    CONN_TYPE_e type = static_cast<CONN_TYPE_e>(2);
    std::string deviceId;
    TECHNOLOGY_e technology = TECH_MAX;
    if (!mHdlrSwitch->getParams(type, deviceId, technology, true)) {
        TARQ_LOG(TARQ_HANDLER_BT, DLT_LOG_ERROR, kErr, "mHdlrSwitch->getParams() failed! Return!");
        return answer(__func__, VOSKRES_FAIL);
    }
    // Type 1 with TECH_HFP goes on with the switch. Type 1 with a technology that is neither HFP
    // nor accepted by isPontiloTechnology fails, and so does type 2, the value set above, whatever
    // the technology.
    if (type == static_cast<CONN_TYPE_e>(1) &&
        (technology == TECH_HFP || mKnownDeviceList->isPontiloTechnology(technology))) {
        return handleSwitchDevice();
    }
    return answer(__func__, VOSKRES_FAIL);
}

bool QlmHandlerBluetooth::requestDoneOnAASpp_l(std::string _macAddr, VOSK_RESULT_e _result)
{
    TARQ_LOG(TARQ_HANDLER_BT, DLT_LOG_INFO, "_macAddr:", _macAddr, ", _result:", number(_result));
    std::string deviceId;
    if (!mKnownDeviceList->findDeviceWithMacBT(_macAddr, deviceId)) {
        TARQ_LOG(TARQ_HANDLER_BT, DLT_LOG_ERROR, kErr, "findDeviceWithMacBT error");
        return false;
    }
    const APPREQ_TYPE reopenKind = mHdlrSwitch->isInReplace() ? APPREQ_REPLACE : APPREQ_CONN;
    // Asked before _result is looked at: with the serial port already connected, Android Auto goes
    // on even if this Bluetooth connect reported a failure.
    if (mKnownDeviceList->isTechInDevIDStatusOn(deviceId, TECH_SPP, SESSION_STATE_CONNECTED)) {
        mHdlrList.addAppReqList(reopenKind, deviceId, "", TECH_ANDROIDAUTO_WIRELESS, TECH_MAX, false);
        TARQ_LOG(TARQ_HANDLER_BT, DLT_LOG_INFO, "SPP is connected state. Try to connect AAWL");
        // When this is true the connect is not started from here, and the request just added stays
        // in the list.
        if (mHdlrList.checkCapaReqList(deviceId, TECH_ANDROIDAUTO_WIRELESS, true)) {
            return true;
        }
        if (!connectOnAAWireless(deviceId, AaWirelessConnect())) {
            TARQ_LOG(TARQ_HANDLER_BT, DLT_LOG_ERROR, kErr, "connectOnAAWireless fail!!");
        }
        return true;
    }
    if (_result != VOSKRES_SUCCESS) {
        mKnownDeviceList->updateSessionState(deviceId, TECH_ANDROIDAUTO_WIRELESS, SESSION_STATE_CONNECTING, false);
        // During a user switch the pending switch is cleared and its end is reported as an event
        // with its own condition and reason, in place of the normal answer.
        if (mUtil.getUserSwitchStatus()) {
            mHdlrList.clearAAUserSwitchStatusAndList();
            sendEventActionToCoreWireless(TECH_ANDROIDAUTO_WIRELESS, VOSK_REQ_SESSION_CONNECT, deviceId, "",
                                          static_cast<CONNECT_CONDITION_e>(kConditionUserSwitchOnWireless),
                                          VOSK_DISCONN_REASON_NOT_SUPPORTED, "");
            return true;
        }
        return answer(__func__, _result);
    }
    TARQ_LOG(TARQ_HANDLER_BT, DLT_LOG_INFO, "HFP was connected for AAWL. Wait for SPP to arrive..");
    mHdlrList.addAppReqList(reopenKind, deviceId, "", TECH_ANDROIDAUTO_WIRELESS, TECH_MAX, false);
    const HandlerTimerKey key = startRequestTimer(QLM_COMM_MSG_TIMEOUT_BT, kBTSppWaitTimeoutMs, "requestDoneOnAASpp_l");
    if (key == kNoHandlerTimer) {
        // Without its guard the wait would never end: the request fails now.
        return answer(__func__, VOSKRES_FAIL);
    }
    // Files the timer under the device and TECH_SPP. Only a timer that really started gets here,
    // so kNoHandlerTimer never enters the list.
    mHdlrList.addBTTimeoutList(deviceId, TECH_SPP, key);
    return true;
}
