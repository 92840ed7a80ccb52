// The Bluetooth application's answers to the actions the daemon asked of it: which pending
// request an answer belongs to, disconnect, remove, abort, factory-reset and emergency-call
// answers, and the continuation of a replace after a Bluetooth disconnect.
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

// The controller's pending clear-device-list step.
constexpr uint32_t kControlClearDeviceList = 2;
// Client type before the core-request lookup fills it: no client.
constexpr CLIENT_TYPE_e kNoClient = static_cast<CLIENT_TYPE_e>(901);

// Matches each answer of the Bluetooth application to the request that waits for it, updates the
// known list and replies to the requester. onRequestDone looks among the application requests
// first and the core requests second, ends the wait, takes over a trusted list if one came along
// and then branches by request kind. Disconnect and remove answers may start profile follow-ups
// and then take either the replace path or the plain path. A follow-up still under way holds the
// reply back. Abort answers leave this path at the very start.
bool isOneOf(APPREQ_TYPE type, std::initializer_list<APPREQ_TYPE> kinds)
{
    for (APPREQ_TYPE kind : kinds) {
        if (kind == type) {
            return true;
        }
    }
    return false;
}

} // namespace

// Two sentinels steer the whole method: APPREQ_MAX means that no application request matched,
// COREREQTYPE_MAX that no core request did. The core lookup runs only after the first one failed,
// so at most one of the two types is set. Example: a remove answer that matches no application
// request but is found in the remove-requested list returns true before the core lookup is
// reached.
bool QlmHandlerBluetooth::onRequestDone(VOSK_REQUEST_e const& _request, VOSK_RESULT_e _result,
                                        std::list<DEVICE_BT> const& _btDevList, std::string _macAddress,
                                        TECHNOLOGY_e _technology)
{
    TARQ_LOG(TARQ_HANDLER_BT, DLT_LOG_DEBUG, "_request:", number(_request), ", _result:", number(_result),
             ", size:", _btDevList.size(), ", _macAddress:", _macAddress, ", _technology:", text(_technology));
    // Handled before the general lookup, because handleAbortDone_l takes the abort entry and the
    // connect entry by itself.
    if (_request == VOSK_REQ_CONNECT_ABORT) {
        return handleAbortDone_l(_macAddress);
    }
    std::string deviceId;
    TECHNOLOGY_e technology = TECH_MAX;
    TECHNOLOGY_e technologyForReplace = TECH_MAX;
    std::string deviceIdForReplace;
    TECHNOLOGY_e technologyAppRequest = TECH_MAX;
    bool isReconnect = false;
    // The lookup goes by address and fills the device id, the technology and the replace target
    // that the steps below pass on.
    const APPREQ_TYPE appReqType = mHdlrList.checkAppReqListBT(deviceId, technology, _macAddress, technologyForReplace,
                                                               deviceIdForReplace, technologyAppRequest, isReconnect,
                                                               true);
    // The answer ends the wait of the request it answers, found by its address; an answer that
    // belongs to no request of ours (an enable, the removal of an unknown phone) ends none.
    if (appReqType != APPREQ_MAX) {
        handleTimer_l(deviceId, technology);
    } else if (_request == VOSK_REQ_EMERGENCY_CALL) {
        // Sent for no phone: its wait carries no device id.
        handleTimer_l("", TECH_BT);
    } else if (_request == VOSK_REQ_CHECK_CAPABILITY) {
        // A capability check keeps no request entry: its wait is the one of the phone at the
        // answer's address.
        std::string checkedDeviceId;
        // The known list is asked first and the discovered list is the fallback. An address in
        // neither list ends no wait.
        if (mKnownDeviceList->findDeviceWithMacBT(_macAddress, checkedDeviceId) ||
            mDiscoveredDeviceList->findDeviceWithMacBT(_macAddress, checkedDeviceId)) {
            handleTimer_l(checkedDeviceId, TECH_CARPLAY_WIRELESS);
        }
    }
    COREREQ_TYPE coreReqType = COREREQTYPE_MAX;
    CLIENT_TYPE_e clientType = kNoClient;
    if (appReqType == APPREQ_MAX) {
        if (_request == VOSK_REQ_DEVICE_REMOVE && mHdlrList.checkRemoveRequestedBtList(_macAddress, false)) {
            TARQ_LOG(TARQ_HANDLER_BT, DLT_LOG_INFO, "Remove Done from mRemoveRequestedBtList");
            return true;
        }
        std::string coreDeviceId;
        coreReqType = mHdlrList.checkCoreReqListWithMacAddr(coreDeviceId, clientType, _macAddress);
        if (coreReqType == COREREQTYPE_DISABLE_BT) {
            TARQ_LOG(TARQ_HANDLER_BT, DLT_LOG_DEBUG, "Response for disableBT");
            // The key is reset together with the timer, so the field does not go on naming a timer
            // that was erased.
            TimerErase(mDisableBtGuardKey);
            mDisableBtGuardKey = kNoHandlerTimer;
        } else if (coreReqType == COREREQTYPE_MAX) {
            // No core asked either: the phone connected or left by itself.
            TARQ_LOG(TARQ_HANDLER_BT, DLT_LOG_DEBUG, "Unexpected coreReqType:", number(coreReqType));
        } else {
            TARQ_LOG(TARQ_HANDLER_BT, DLT_LOG_WARN, kWarn, "Unexpected coreReqType:", number(coreReqType));
        }
    }
    // An iAP2-wireless answer keeps the technology of the request entry.
    if (_technology != TECH_IAP2_WIRELESS) {
        // This must come after handleTimer_l, which needs the technology of the request entry.
        // Example: the entry says HFP and the answer says A2DP; the HFP wait is ended and the rest
        // works with A2DP.
        technology = _technology;
    }
    // Runs before the switch, so the handlers below read the known list after the trusted report
    // was processed. A false result is logged and does not stop the answer from being handled.
    if (!_btDevList.empty() && !onTrusted(_btDevList, false)) {
        TARQ_LOG(TARQ_HANDLER_BT, DLT_LOG_DEBUG, "onTrusted() false. FALL_THROUGH to handle RequestDone");
    }

    switch (_request) {
    case VOSK_REQ_SESSION_CONNECT:
    case VOSK_REQ_SESSION_DISCONNECT:
    case VOSK_REQ_DEVICE_REMOVE:
        TARQ_LOG(TARQ_HANDLER_BT, DLT_LOG_DEBUG, "BT MAC ADDRESS :", _macAddress);
        // Both sentinels together mean that no recorded entry matched; the method returns false
        // even if failUnmatchedRequest_l could still answer a request of that device.
        if (appReqType == APPREQ_MAX && coreReqType == COREREQTYPE_MAX) {
            // A result of the phone's own doing, which no request waits for.
            TARQ_LOG(TARQ_HANDLER_BT, DLT_LOG_DEBUG, "Both of appReqType and coreReqType is MAX! Return false!");
            failUnmatchedRequest_l(_macAddress);
            return false;
        }
        // Only a successful core answer ends here. A failed one goes on with appReqType still
        // APPREQ_MAX; for a disconnect, the plain path below then clears a DISCONNECTING state and
        // normally replies with a failure.
        if (_result == VOSKRES_SUCCESS && coreReqType != COREREQTYPE_MAX) {
            checkCoreDisconnectRequestedDeviceOnBT_l(coreReqType, _macAddress, clientType);
            return true;
        }
        if (!handleConnectionDisconnectionDone_l(deviceId, _macAddress, technology, appReqType, _request, _result,
                                                 isReconnect, deviceIdForReplace, technologyForReplace)) {
            TARQ_LOG(TARQ_HANDLER_BT, DLT_LOG_ERROR, kErr, "handleConnectionDisconnectionDone_l() failed!");
            return false;
        }
        return true;
    // Nothing is left to do for a capability check, since its wait was already ended above.
    case VOSK_REQ_CHECK_CAPABILITY:
        TARQ_LOG(TARQ_HANDLER_BT, DLT_LOG_INFO, "VOSK_REQ_CHECK_CAPABILITY");
        return true;
    case VOSK_REQ_FACTORY_RESET:
        if (!handleRequestDoneOnFactoryReset_l(_result)) {
            TARQ_LOG(TARQ_HANDLER_BT, DLT_LOG_ERROR, kErr, "handleRequestDoneOnFactoryReset_l() failed!");
            return false;
        }
        return true;
    case VOSK_REQ_EMERGENCY_CALL:
        // The answer reports the result once; the emergency step is not started again here.
        if (!handleBTInEmeregencyCall()) {
            TARQ_LOG(TARQ_HANDLER_BT, DLT_LOG_ERROR, kErr, "handleBTInEmeregencyCall() failed!");
        }
        // The requester gets the reported result even when the call before it failed, because that
        // failure is only logged.
        if (!sendEventRequestDone(_result)) {
            TARQ_LOG(TARQ_HANDLER_BT, DLT_LOG_ERROR, kErr, "sendEventRequestDone() failed!");
            return false;
        }
        return true;
    default:
        TARQ_LOG(TARQ_HANDLER_BT, DLT_LOG_ERROR, kErr, "Unexpected _request!");
        return true;
    }
}

// A wait is found by device id and technology together, so both must be the values it was started
// with. A missing wait is logged and does not stop the caller.
void QlmHandlerBluetooth::handleTimer_l(const std::string& _deviceId, TECHNOLOGY_e _technology)
{
    if (!stopBTTimerOf(_deviceId, _technology)) {
        TARQ_LOG(TARQ_HANDLER_BT, DLT_LOG_WARN, kWarn, "No Bluetooth wait of this device! Return!");
    }
}

// Bluetooth gave up a connect that the user aborted: the aborted connect ends as failed, once.
// An abort answer without a recorded abort (nothing was connecting, or the connect's own answer
// came first) ends nothing.
bool QlmHandlerBluetooth::handleAbortDone_l(const std::string& _macAddress)
{
    std::string deviceId;
    TECHNOLOGY_e technology = TECH_MAX;
    // The abort entry is looked for first. Without one the connect entry is not touched, so a
    // connect that was not aborted keeps its request and its wait.
    if (!mHdlrList.takeAppReqListBT(_macAddress, APPREQ_ABORT, deviceId, technology)) {
        TARQ_LOG(TARQ_HANDLER_BT, DLT_LOG_WARN, kWarn, "No abort waits for this answer.");
        return true;
    }
    std::string connectDeviceId;
    TECHNOLOGY_e connectTechnology = TECH_MAX;
    // Separate variables receive the connect entry, so the abort's device id and technology stay
    // intact for the state change and the reply below. A missing connect entry is no error; the
    // abort is still completed.
    if (mHdlrList.takeAppReqListBT(_macAddress, APPREQ_BT_CONN, connectDeviceId, connectTechnology)) {
        // The connect's wait ends with the connect.
        handleTimer_l(connectDeviceId, connectTechnology);
    }
    // CONNECTING is cleared and the list stored before the reply goes out, so the requester hears
    // of the failure when the list already shows it.
    mKnownDeviceList->updateSessionState(deviceId, technology, SESSION_STATE_CONNECTING, false);
    storeList(__func__, DLIST_KNOWN, true);
    if (!sendEventRequestDone(VOSKRES_FAIL, deviceId, technology)) {
        TARQ_LOG(TARQ_HANDLER_BT, DLT_LOG_ERROR, kErr, "sendEventRequestDone() failed!");
        return false;
    }
    return true;
}

// An answer that matches no entry of ours may still answer a request that the procedure
// recorded for the device at that address: that request would otherwise never be answered, so
// it fails. Another device's request and wait are left alone.
void QlmHandlerBluetooth::failUnmatchedRequest_l(const std::string& _macAddress)
{
    std::string deviceId;
    // The discovered list is searched only if the known list has no such address. With a hit in
    // either one, the reply below is tied to that device id; with none, no reply is sent.
    if (!mKnownDeviceList->findDeviceWithMacBT(_macAddress, deviceId) &&
        !mDiscoveredDeviceList->findDeviceWithMacBT(_macAddress, deviceId)) {
        TARQ_LOG(TARQ_HANDLER_BT, DLT_LOG_DEBUG, "No request waits for this answer.");
        return;
    }
    // Most often none is recorded either: the phone connected or left by itself.
    if (!sendEventRequestDone(VOSKRES_FAIL, deviceId, TECH_MAX)) {
        TARQ_LOG(TARQ_HANDLER_BT, DLT_LOG_DEBUG, "sendEventRequestDone failed!");
    }
}

// Runs the profile follow-up first and the handler of the request kind second, because the handler
// needs to know whether a follow-up is under way. The flag starts as true, meaning that nothing is
// outstanding, and checkProfilesAndHandle_l clears it when it has started something.
bool QlmHandlerBluetooth::handleConnectionDisconnectionDone_l(std::string _deviceId, std::string _macAddress,
                                                              TECHNOLOGY_e _technology, APPREQ_TYPE _appReqType,
                                                              VOSK_REQUEST_e _request, VOSK_RESULT_e _result,
                                                              bool _isReconnect, std::string _deviceIdForReplace,
                                                              TECHNOLOGY_e _technologyForReplace)
{
    TARQ_LOG(TARQ_HANDLER_BT, DLT_LOG_DEBUG, "_deviceId:", _deviceId, ", _macAddress:", _macAddress,
             ", _technology:", text(_technology), ", _appReqType:", text(_appReqType), ", _request:", number(_request),
             ", _result:", number(_result), ", _isReconnect:", _isReconnect,
             ", _deviceIdForReplace:", _deviceIdForReplace, ", _technologyForReplace:", text(_technologyForReplace));
    bool isProfileHandleDone = true;
    // Starts as the marker for no stored result. The HFP lookup below may replace it, and the
    // disconnect handler compares against the same marker.
    VOSK_RESULT_e storedResult = kNoStoredResult;
    // Counts only for an HFP answer. While Android Auto wireless is connecting, an HFP answer
    // starts no profile follow-up, but an A2DP answer still may.
    const bool aaWirelessConnecting =
        mKnownDeviceList->isTechInDevIDStatusOn(_deviceId, TECH_ANDROIDAUTO_WIRELESS, SESSION_STATE_CONNECTING) &&
        _technology == TECH_HFP;
    if (_technology == TECH_HFP || _technology == TECH_A2DP_AVRCP) {
        // Called in a statement of its own rather than inside the condition, so it runs for a
        // reconnect too and storedResult is filled whenever there is something to fill it with.
        const bool hfpDisconnectPending = mHdlrList.checkDeviceNeedToDisconnectHFP(_deviceId, storedResult, false);
        if (!aaWirelessConnecting && !_isReconnect && !hfpDisconnectPending) {
            checkProfilesAndHandle_l(_request, _macAddress, _technology, _appReqType, isProfileHandleDone);
        } else {
            TARQ_LOG(TARQ_HANDLER_BT, DLT_LOG_DEBUG, "isReconnect true");
        }
    }
    switch (_request) {
    case VOSK_REQ_SESSION_DISCONNECT:
        // Done for a disconnect only; a remove goes straight to the shared handler.
        mHdlrList.checkConnectedBeforeDisconnectReqList(_deviceId, _technology, false);
        return checkAppDisconnectRequestedDeviceOnBT_l(_appReqType, _result, storedResult, _technology, _deviceId,
                                                       isProfileHandleDone, _deviceIdForReplace,
                                                       _technologyForReplace);
    case VOSK_REQ_DEVICE_REMOVE:
        return checkAppDisconnectRequestedDeviceOnBT_l(_appReqType, _result, storedResult, _technology, _deviceId,
                                                       isProfileHandleDone, _deviceIdForReplace,
                                                       _technologyForReplace);
    case VOSK_REQ_SESSION_CONNECT:
        return checkConnectRequestedDeviceOnBT_l(_appReqType, _result, _technology, _macAddress, isProfileHandleDone);
    default:
        TARQ_LOG(TARQ_HANDLER_BT, DLT_LOG_ERROR, kErr, "Unexpected _request!");
        return false;
    }
}

// Settles a disconnect or remove in three stages: a running replace may take the answer over,
// otherwise the known list is updated by result and request type, and finally the reply is chosen.
// Several paths return true without a reply, namely when the replace goes on, when the request
// type wants no response, when a recovery connect was sent and when a profile follow-up is still
// running.
bool QlmHandlerBluetooth::checkAppDisconnectRequestedDeviceOnBT_l(APPREQ_TYPE _appReqType, VOSK_RESULT_e _result,
                                                                  VOSK_RESULT_e _storedResult,
                                                                  TECHNOLOGY_e _srcTechnology, std::string _deviceId,
                                                                  bool _isProfileHandleDone,
                                                                  std::string _deviceIdForReplace,
                                                                  TECHNOLOGY_e _technologyForReplace)
{
    TARQ_LOG(TARQ_HANDLER_BT, DLT_LOG_DEBUG, "_appReqType:", text(_appReqType), ", _result:", number(_result),
             ", _storedResult:", number(_storedResult), ", _srcTechnology:", text(_srcTechnology),
             ", _deviceId:", _deviceId, ", _isProfileHandleDone:", _isProfileHandleDone,
             ", _deviceIdForReplace:", _deviceIdForReplace, ", _technologyForReplace:", text(_technologyForReplace));
    // Both parts are needed: the request type alone, without a stored result, is treated as an
    // ordinary disconnect and gets the ordinary reply.
    const bool aawlFail = _appReqType == APPREQ_BT_DISCONN_BY_AAWL_FAIL && _storedResult != kNoStoredResult;
    if (aawlFail) {
        mHdlrSwitch->clearParams();
    }
    // When the replace handler returns true it has taken care of the next step, so no reply is
    // sent from here. When it returns false the chain is broken, and the requester is told at
    // once.
    if (mHdlrSwitch->isInReplace() && checkNeedToRunSwitchOnDisconnectDone_l(_appReqType, _srcTechnology)) {
        if (handleReplaceOnBtDisconnectDone_l(_appReqType, _result, _deviceId, _srcTechnology,
                                              _isProfileHandleDone)) {
            return true;
        }
        TARQ_LOG(TARQ_HANDLER_BT, DLT_LOG_ERROR, kErr, "handleReplaceOnBtDisconnectDone_l() failed!");
        answer(__func__, VOSKRES_FAIL);
        return false;
    }

    // Becomes true in one branch only, where a known device's state was changed and stored. Any
    // other path that reaches the end with it unset replies with a failure, unless a special case
    // below overrides that.
    bool tookEffect = false;
    if (_result != VOSKRES_SUCCESS) {
        // The state is rolled back only if this profile was marked as disconnecting, so a failed
        // answer does not turn an idle profile into a connected one.
        if (mKnownDeviceList->isTechnologyDisconnecting(_deviceId, _srcTechnology)) {
            // The profile stays connected.
            mKnownDeviceList->updateSessionState(_deviceId, _srcTechnology, SESSION_STATE_DISCONNECTING, false);
            mKnownDeviceList->updateSessionState(_deviceId, _srcTechnology, SESSION_STATE_CONNECTED, true);
            storeList(__func__, DLIST_KNOWN, false);
        }
    } else if (_appReqType == APPREQ_DISCONN_RECOVERY) {
        TARQ_LOG(TARQ_HANDLER_BT, DLT_LOG_INFO, "connect BT for recovery");
        // The connect goes to the replace target, not to the device that was just disconnected.
        // The reply is left to the answer to this connect.
        if (!sendEventActionToBT(APPREQ_BT_CONN, VOSK_REQ_SESSION_CONNECT, _deviceIdForReplace,
                                 _technologyForReplace, "", false)) {
            TARQ_LOG(TARQ_HANDLER_BT, DLT_LOG_ERROR, kErr, "sendEventActionToBT() failed!");
            // No connect will answer the requester now.
            answer(__func__, VOSKRES_FAIL);
            return false;
        }
        return true;
    } else if (isOneOf(_appReqType, {APPREQ_DISCONN_WITHOUT_RESPONSE, APPREQ_BT_DISCONN_LASTCONNECTED_OFF,
                                     APPREQ_BT_DISCONN_LASTCONNECTED_ON, APPREQ_BT_DISCONN_LASTCONNECTED_ON_FRX,
                                     APPREQ_BT_DISCONN_LASTCONNECTED_ON_WITHOUT_RESPONSE,
                                     APPREQ_BT_DISCONN_BY_AAWL_FAIL, APPREQ_BT_DISCONN_ALONE_SPP})) {
        // A device that is no longer in the known list has no state to change; tookEffect stays
        // false and the reply becomes a failure.
        if (!mKnownDeviceList->findDevice(_deviceId)) {
            TARQ_LOG(TARQ_HANDLER_BT, DLT_LOG_ERROR, kErr, "mKnownDeviceList->findDevice failed!");
        } else {
            // Sets the state back to SUPPORTED alone. LAST_CONNECTED has to be added after this
            // line, since the overwrite would drop it. Example: a connected HFP ends as SUPPORTED
            // plus LAST_CONNECTED for the three request types below, and as SUPPORTED for the
            // other four.
            mKnownDeviceList->overwriteSessionState(_deviceId, _srcTechnology, SESSION_STATE_SUPPORTED);
            if (isOneOf(_appReqType, {APPREQ_BT_DISCONN_LASTCONNECTED_ON, APPREQ_BT_DISCONN_LASTCONNECTED_ON_FRX,
                                      APPREQ_BT_DISCONN_LASTCONNECTED_ON_WITHOUT_RESPONSE})) {
                mKnownDeviceList->updateSessionState(_deviceId, _srcTechnology, SESSION_STATE_LAST_CONNECTED, true);
            }
            if (!storeList(__func__, DLIST_KNOWN, true)) {
                return false;
            }
            tookEffect = true;
        }
    } else if (_appReqType == APPREQ_DEL) {
        // A removed phone leaves the known list for the discovered one. This branch sends its own
        // success reply, so it does not reach the result selection at the end.
        if (!moveKnownDeviceToDiscoveredOnRemove(_deviceId)) {
            TARQ_LOG(TARQ_HANDLER_BT, DLT_LOG_ERROR, kErr, "moveKnownDeviceToDiscoveredOnRemove failed!");
            return false;
        }
        if (!_isProfileHandleDone) {
            TARQ_LOG(TARQ_HANDLER_BT, DLT_LOG_DEBUG, "isProfileHandleDone == false");
            return true;
        }
        return answer(__func__, VOSKRES_SUCCESS);
    } else {
        TARQ_LOG(TARQ_HANDLER_BT, DLT_LOG_ERROR, kErr, "Unexpected _appReqType : ", text(_appReqType));
    }

    // Checked after the state was updated, so these requests still change the known list. It holds
    // for a failed disconnect as well: no reply is sent in either case.
    if (_appReqType == APPREQ_DISCONN_WITHOUT_RESPONSE ||
        _appReqType == APPREQ_BT_DISCONN_LASTCONNECTED_ON_WITHOUT_RESPONSE) {
        TARQ_LOG(TARQ_HANDLER_BT, DLT_LOG_INFO, "Disconnect only done. Not Request Done.");
        return true;
    }
    // A follow-up is still running, and replying now would report the procedure as finished too
    // early.
    if (!_isProfileHandleDone) {
        TARQ_LOG(TARQ_HANDLER_BT, DLT_LOG_DEBUG, "isProfileHandleDone == false");
        return true;
    }
    // Two request types override the plain outcome. Example: APPREQ_BT_DISCONN_BY_AAWL_FAIL with a
    // stored failure replies with that failure although the disconnect itself took effect; the
    // same type without a stored result replies VOSKRES_SUCCESS.
    VOSK_RESULT_e result = tookEffect ? VOSKRES_SUCCESS : VOSKRES_FAIL;
    if (_appReqType == APPREQ_BT_DISCONN_LASTCONNECTED_ON_FRX) {
        result = static_cast<VOSK_RESULT_e>(2);
    } else if (aawlFail) {
        result = _storedResult;
    }
    return answer(__func__, result);
}

// Decides whether a disconnect answer belongs to the running replace. HFP and A2DP qualify with
// three request types, iAP2 wireless with APPREQ_REPLACE only. Example:
// APPREQ_BT_DISCONN_LASTCONNECTED_OFF gives true for HFP but false for iAP2 wireless.
bool QlmHandlerBluetooth::checkNeedToRunSwitchOnDisconnectDone_l(APPREQ_TYPE _appReqType,
                                                                 TECHNOLOGY_e _srcTechnology)
{
    TARQ_LOG(TARQ_HANDLER_BT, DLT_LOG_INFO, "_appReqType:", text(_appReqType),
             ", _srcTechnology:", text(_srcTechnology));
    if (_srcTechnology == TECH_HFP || _srcTechnology == TECH_A2DP_AVRCP) {
        if (isOneOf(_appReqType,
                    {APPREQ_BT_DISCONN_LASTCONNECTED_OFF, APPREQ_BT_DISCONN_LASTCONNECTED_ON, APPREQ_REPLACE})) {
            TARQ_LOG(TARQ_HANDLER_BT, DLT_LOG_INFO, "OK. It needs!");
            return true;
        }
        // This list only keeps the warning away from types that are expected here; the result is
        // false whether or not the type is in it.
        if (!isOneOf(_appReqType, {APPREQ_DISCONN_WITHOUT_RESPONSE, APPREQ_BT_DISCONN_LASTCONNECTED_ON_WITHOUT_RESPONSE,
                                   APPREQ_BT_DISCONN_BY_AAWL_FAIL, APPREQ_BT_DISCONN_ALONE_SPP, APPREQ_DEL})) {
            TARQ_LOG(TARQ_HANDLER_BT, DLT_LOG_WARN, kWarn, "Unexpected _appReqType");
        }
        TARQ_LOG(TARQ_HANDLER_BT, DLT_LOG_INFO, "No need! _appReqType is not match!");
        return false;
    }
    if (_srcTechnology == TECH_IAP2_WIRELESS && _appReqType == APPREQ_REPLACE) {
        TARQ_LOG(TARQ_HANDLER_BT, DLT_LOG_INFO, "OK. It needs!");
        return true;
    }
    TARQ_LOG(TARQ_HANDLER_BT, DLT_LOG_INFO, "No need! _srcTechnology is not match!");
    return false;
}

// Carries a replace on after its Bluetooth disconnect. True means that the next step was started
// or is waiting for a follow-up; false makes the caller reply with a failure. The caller has to
// check beforehand that a replace is running.
bool QlmHandlerBluetooth::handleReplaceOnBtDisconnectDone_l(APPREQ_TYPE _appReqType, VOSK_RESULT_e _result,
                                                            std::string _deviceId, TECHNOLOGY_e _srcTechnology,
                                                            bool _isProfileHandleDone)
{
    TARQ_LOG(TARQ_HANDLER_BT, DLT_LOG_INFO, "_appReqType:", text(_appReqType), ", _result:", number(_result),
             ", _deviceId:", _deviceId, ", _srcTechnology:", text(_srcTechnology),
             ", _isProfileHandleDone:", _isProfileHandleDone);
    CONN_TYPE_e typeForNext = static_cast<CONN_TYPE_e>(2);
    std::string devIdForNext;
    TECHNOLOGY_e techForNext = TECH_MAX;
    // The next step and the source device are both checked before any session state is changed, so
    // an early return leaves the known list untouched.
    if (!mHdlrSwitch->getParams(typeForNext, devIdForNext, techForNext, true)) {
        TARQ_LOG(TARQ_HANDLER_BT, DLT_LOG_ERROR, kErr, "mHdlrSwitch->getParams() failed! Return!");
        return false;
    }
    if (!mKnownDeviceList->findDevice(_deviceId)) {
        TARQ_LOG(TARQ_HANDLER_BT, DLT_LOG_ERROR, kErr, "findDevice(_deviceId) failed!");
        return false;
    }
    // A failed disconnect undoes both sides: the source profile goes back to CONNECTED and the
    // target loses its CONNECTING mark, each only if it was in the state being undone.
    if (_result != VOSKRES_SUCCESS) {
        if (mKnownDeviceList->isTechnologyDisconnecting(_deviceId, _srcTechnology)) {
            mKnownDeviceList->updateSessionState(_deviceId, _srcTechnology, SESSION_STATE_DISCONNECTING, false);
            mKnownDeviceList->updateSessionState(_deviceId, _srcTechnology, SESSION_STATE_CONNECTED, true);
        }
        if (mKnownDeviceList->isTechnologyConnecting(devIdForNext, techForNext)) {
            mKnownDeviceList->updateSessionState(devIdForNext, techForNext, SESSION_STATE_CONNECTING, false);
            // A target of iAP2 wireless has CarPlay wireless cleared with it, so neither of the
            // two is left in CONNECTING after the failure.
            if (techForNext == TECH_IAP2_WIRELESS) {
                mKnownDeviceList->updateSessionState(devIdForNext, TECH_CARPLAY_WIRELESS, SESSION_STATE_CONNECTING,
                                                     false);
            }
        }
        // Another switch may still be needed after the failure; without one the result is false
        // and the caller replies.
        return checkNeedToHandleSwitchBeforeFinish() ? handleSwitchDevice() : false;
    }
    // As in the plain path, the overwrite has to come before LAST_CONNECTED is added.
    // APPREQ_REPLACE and the LASTCONNECTED_OFF type leave SUPPORTED alone.
    mKnownDeviceList->overwriteSessionState(_deviceId, _srcTechnology, SESSION_STATE_SUPPORTED);
    if (_appReqType == APPREQ_BT_DISCONN_LASTCONNECTED_ON) {
        mKnownDeviceList->updateSessionState(_deviceId, _srcTechnology, SESSION_STATE_LAST_CONNECTED, true);
    }
    storeList(__func__, DLIST_KNOWN, true);
    // The source state is already stored at this point, but the next step is not started while a
    // profile follow-up is running.
    if (!_isProfileHandleDone) {
        TARQ_LOG(TARQ_HANDLER_BT, DLT_LOG_INFO, "isProfileHandleDone false. return ~");
        return true;
    }
    TECHNOLOGY_e coreTechnology = TECH_MAX;
    // Applies only when the next step is A2DP and its target still has a connected core
    // technology, which the lookup writes into coreTechnology. Any other case goes straight to
    // handleSwitchDevice.
    if (techForNext == TECH_A2DP_AVRCP &&
        mKnownDeviceList->getCoreTechnologyOnState(devIdForNext, coreTechnology, SESSION_STATE_CONNECTED)) {
        // The projection session goes first; the audio connect follows as the next step.
        if (!disconnectTechnology(devIdForNext, coreTechnology, static_cast<CONNECT_CONDITION_e>(0),
                                  static_cast<VOSK_DISCONN_REASON_e>(0))) {
            TARQ_LOG(TARQ_HANDLER_BT, DLT_LOG_ERROR, kErr, "disconnectTechnology failed!");
            return false;
        }
        // The A2DP connect is recorded again as the next step, and the request entry names the
        // same device, so the audio connect is not lost while the projection session goes down.
        mHdlrSwitch->setParams(static_cast<CONN_TYPE_e>(0), devIdForNext, TECH_A2DP_AVRCP, true);
        mHdlrList.addAppReqList(APPREQ_REPLACE, devIdForNext, devIdForNext, TECH_A2DP_AVRCP, TECH_MAX, false);
        // A failure here is only logged, because the disconnect is already under way and the
        // replace goes on.
        if (!updateConnectionStateForReplace(devIdForNext, coreTechnology, false)) {
            TARQ_LOG(TARQ_HANDLER_BT, DLT_LOG_ERROR, kErr, "updateConnectionStateForReplace() failed!");
        }
        return true;
    }
    return handleSwitchDevice();
}

// Reached only for a successful answer, which is why the reply can use a fixed success. Of the
// core request types, only COREREQTYPE_DISABLE_BT gets a reply, addressed to the client that the
// lookup found; one further type is accepted silently and the rest give false.
bool QlmHandlerBluetooth::checkCoreDisconnectRequestedDeviceOnBT_l(COREREQ_TYPE _coreReqType,
                                                                   std::string _macAddress,
                                                                   CLIENT_TYPE_e _clientType)
{
    TARQ_LOG(TARQ_HANDLER_BT, DLT_LOG_DEBUG, "_coreReqType:", number(_coreReqType), ", _macAddress:", _macAddress,
             ", _clientType:", number(_clientType));
    if (_coreReqType == COREREQTYPE_DISABLE_BT) {
        return sendEventRequestDoneToCore(COREREQ_DISABLE_BT, VOSKRES_SUCCESS, _macAddress, _clientType);
    }
    if (_coreReqType == static_cast<COREREQ_TYPE>(1)) {
        return true;
    }
    TARQ_LOG(TARQ_HANDLER_BT, DLT_LOG_ERROR, kErr, "Unexpected _coreReqType!");
    return false;
}

// Finishes a factory reset for both outcomes. The order counts: suspended events are dropped and,
// after a failure, the pending clear step is withdrawn before processControlMode runs; the
// application is told last.
bool QlmHandlerBluetooth::handleRequestDoneOnFactoryReset_l(VOSK_RESULT_e _result)
{
    TARQ_LOG(TARQ_HANDLER_BT, DLT_LOG_DEBUG, "_result:", number(_result));
    mUtil.setReconnectEnableSignal(true);
    if (mEventHandler != nullptr && !mEventHandler->mSuspendedEventQueue.empty()) {
        TARQ_LOG(TARQ_HANDLER_BT, DLT_LOG_INFO,
                 "mSuspendedEventQueue.size():", mEventHandler->mSuspendedEventQueue.size(), " Clear this!");
        // Events that were held back are discarded, not replayed, so none of them is left to act
        // on the state after the reset.
        mEventHandler->mSuspendedEventQueue.clear();
    }
    // The result is tested first, so removeControl is not called after a success and the
    // clear-device-list step stays pending for processControlMode. After a failure the step is
    // taken out beforehand, and the warning appears only if that removal returns false.
    if (_result != VOSKRES_SUCCESS && !QlmController::getInstance()->removeControl(kControlClearDeviceList)) {
        TARQ_LOG(TARQ_HANDLER_BT, DLT_LOG_WARN, kWarn, "removeControl(CLEAR_DEVICE_LIST) false!");
    }
    QlmController::getInstance()->processControlMode();
    // The result is passed on as received, so a failed reset is reported as failed although the
    // cleanup above ran.
    if (!sendEventCheckFuncOpModeDoneToApp(FUNC_FACTORY_RESET, _result)) {
        TARQ_LOG(TARQ_HANDLER_BT, DLT_LOG_ERROR, kErr, "sendEventCheckFuncOpModeDoneToApp() failed!");
        return false;
    }
    return true;
}
