// Slot limits (telephony and Bluetooth) and the steps of a replace: the queued connect and
// disconnect steps of QlmHandlerSwitch run one after the other as each request ends.
#include "tarq/devices/lists/QlmKnownDeviceList.h"
#include "tarq/handlers/base/HandlerLog.h"
#include "tarq/handlers/base/QlmHandler.h"
#include "tarq/handlers/switch/QlmHandlerSwitch.h"

using namespace handler_log;
using vosk::kErr;
using vosk::kWarn;

namespace {

// Limits the number of hands-free links, and in checkNeedToHandleSwitchBeforeFinish() the number
// of connected telephony devices.
constexpr uint8_t kMaxHfpSlots = 2;

// States are cleared and set one at a time, so a change takes two calls; with the first one
// missing, a device would be marked as connected and disconnecting at once. The application is not
// told here: callers that want this call updateListAndNoticeToApp() afterwards.
void swapStates(QlmKnownDeviceList* known, const std::string& deviceId, TECHNOLOGY_e technology, uint8_t off,
                uint8_t on)
{
    known->updateSessionState(deviceId, technology, off, false);
    known->updateSessionState(deviceId, technology, on, true);
}

} // namespace

// CarPlay and HiCar sessions use up telephony slots as hands-free links do. True means over the
// limit, not merely full: one HFP link and one CarPlay session make 2 and give false, while two
// HFP links and one CarPlay session make 3 and give true.
bool QlmHandler::checkTelephonySlotMaxMore()
{
    const unsigned hfp = mKnownDeviceList->getCountOnTechOfStatus(TECH_HFP, SESSION_STATE_CONNECTED);
    const unsigned projection = mKnownDeviceList->getConnectedCarplayHicarCount();
    TARQ_LOG(TARQ_HANDLER, DLT_LOG_INFO, "hfp:", hfp, ", carplayHicar:", projection);
    return hfp + projection > kMaxHfpSlots;
}

// Asks whether a slot is left for one more connection, so here, unlike in
// checkTelephonySlotMaxMore(), a limit that is just reached already counts as full.
bool QlmHandler::checkBTMax(TECHNOLOGY_e technology)
{
    if (technology == TECH_HFP) {
        // With one active telephony device there is still room; with two there is none.
        if (mKnownDeviceList->getActiveTelephonyDeviceCount() > 1) {
            TARQ_LOG(TARQ_HANDLER, DLT_LOG_INFO, "Telephony slot is full");
            return true;
        }
    } else if (technology == TECH_A2DP_AVRCP) {
        // There is a single A2DP slot, and a connection still being set up occupies it as well, so
        // two phones cannot both be on their way to it.
        if (mKnownDeviceList->checkA2DPConnected() ||
            mKnownDeviceList->getCountOnTechOfStatus(TECH_A2DP_AVRCP, SESSION_STATE_CONNECTING) != 0) {
            TARQ_LOG(TARQ_HANDLER, DLT_LOG_INFO, "A2DP slot is full");
            return true;
        }
    } else {
        TARQ_LOG(TARQ_HANDLER, DLT_LOG_INFO, "Unexpected technology! Return!");
        return false;
    }
    TARQ_LOG(TARQ_HANDLER, DLT_LOG_DEBUG, "Technology(", number(technology), ") is not full");
    return false;
}

// Drops the HFP link of the device that was connected before the replace, if the links would
// otherwise be too many. False covers both "nothing to do" and a failure, so the caller cannot
// tell the two apart by the result.
bool QlmHandler::checkNeedToMeetMaxTelephonySlot(const std::string& deviceId, ReplaceAnswer answer)
{
    TARQ_LOG(TARQ_HANDLER, DLT_LOG_DEBUG, "_deviceId:", deviceId,
             ", _needToSendRequestDone:", answer != ReplaceAnswer::None,
             ", _needToSendFrxResponse:", answer == ReplaceAnswer::FrxResponse);
    // The kind of answer travels in the request type, which is stored with the request, so the
    // later reply can be matched to what the caller wanted.
    const APPREQ_TYPE type = answer == ReplaceAnswer::FrxResponse ? APPREQ_BT_DISCONN_LASTCONNECTED_ON_FRX
                             : answer == ReplaceAnswer::RequestDone
                                 ? APPREQ_BT_DISCONN_LASTCONNECTED_ON
                                 : APPREQ_BT_DISCONN_LASTCONNECTED_ON_WITHOUT_RESPONSE;
    std::string oldDeviceId;
    TECHNOLOGY_e oldTechnology = TECH_MAX;
    if (!mHdlrList.checkDeviceConnectedBeforeReplace(oldDeviceId, oldTechnology)) {
        TARQ_LOG(TARQ_HANDLER, DLT_LOG_DEBUG, "checkDeviceConnectedBeforeReplace() is false. Return.");
        return false;
    }
    if (!mKnownDeviceList->isTechnologyConnected(oldDeviceId, TECH_HFP)) {
        TARQ_LOG(TARQ_HANDLER, DLT_LOG_WARN, kWarn, "deviceIdConnectedBeforeReplace's hfp is not connected. Return.");
        return false;
    }
    unsigned hfp = mKnownDeviceList->getCountOnTechOfStatus(TECH_HFP, SESSION_STATE_CONNECTED);
    // The device in question does not count against itself. With three HFP links, its own among
    // them, 2 remain and the old device is disconnected; with two links, 1 remains and nothing
    // happens. The test for zero keeps the unsigned count from wrapping around.
    if (hfp > 0 && mKnownDeviceList->isTechnologyConnected(deviceId, TECH_HFP)) {
        --hfp;
    }
    if (hfp <= 1) {
        TARQ_LOG(TARQ_HANDLER, DLT_LOG_WARN, kWarn, "(numOfHfp < HFP_MAX_NUM) is true.",
                 " Need not to check more! Return!");
        return false;
    }
    if (!sendEventActionToBT(type, VOSK_REQ_SESSION_DISCONNECT, oldDeviceId, TECH_HFP, "", false)) {
        TARQ_LOG(TARQ_HANDLER, DLT_LOG_ERROR, kErr, "sendEventActionToBT() failed!");
        return false;
    }
    // Changed only after the request was posted, so a failed send leaves the old device shown as
    // connected.
    swapStates(mKnownDeviceList, oldDeviceId, TECH_HFP, SESSION_STATE_CONNECTED, SESSION_STATE_DISCONNECTING);
    if (!updateListAndNoticeToApp(DLIST_KNOWN, false)) {
        TARQ_LOG(TARQ_HANDLER, DLT_LOG_ERROR, kErr, "updateListAndNoticeToApp() failed!");
        return false;
    }
    return true;
}

// Looks at the next queued step and tells sendEventRequestDone() whether it has to run before the
// result may be reported. True requires a step that disconnects a telephony technology that is
// still connected, while too many telephony devices are connected.
bool QlmHandler::checkNeedToHandleSwitchBeforeFinish()
{
    if (!mFuncToCheckRequestNeedToMeetMaxSlot) {
        TARQ_LOG(TARQ_HANDLER, DLT_LOG_ERROR, kErr, "mFuncToCheckRequestNeedToMeetMaxSlot() is nullptr! Return!");
        return false;
    }
    if (!mFuncToCheckRequestNeedToMeetMaxSlot()) {
        TARQ_LOG(TARQ_HANDLER, DLT_LOG_INFO, "mFuncToCheckRequestNeedToMeetMaxSlot() is false. Return.");
        return false;
    }
    CONN_TYPE_e type = SW_MAX;
    std::string deviceId;
    TECHNOLOGY_e technology = TECH_MAX;
    // Passes true, since the step is only inspected: handleSwitchDevice() fetches the same step
    // afterwards with false.
    if (!mHdlrSwitch->getParams(type, deviceId, technology, true)) {
        return false;
    }
    // Two connected devices fit and need no further step; with a third one the queued disconnect
    // becomes necessary.
    if (mKnownDeviceList->getConnectedTelephonyDeviceCount() <= kMaxHfpSlots) {
        return false;
    }
    if (type != SW_DISCONNECT) {
        return false;
    }
    if (!mKnownDeviceList->isPontiloTechnology(technology) && technology != TECH_HFP) {
        return false;
    }
    // A link that has gone down by itself in the meantime needs no disconnect, and the result can
    // be reported.
    if (mKnownDeviceList->isTechnologyConnected(deviceId, technology)) {
        TARQ_LOG(TARQ_HANDLER, DLT_LOG_WARN, kWarn, "Need to disconnect replace technology!");
        return true;
    }
    return false;
}

// Marks the device to be replaced as disconnecting, or with restore set, takes that mark back to
// connected. The session itself is not touched: only the known list and the application's view of
// it change.
bool QlmHandler::updateConnectionStateForReplace(std::string deviceIdToReplace, TECHNOLOGY_e technologyToReplace,
                                                 bool restore)
{
    TARQ_LOG(TARQ_HANDLER, DLT_LOG_INFO, "_deviceIdToReplace:", deviceIdToReplace,
             ", _technologyToReplace:", text(technologyToReplace), ", _restore:", restore);
    const uint8_t off = restore ? SESSION_STATE_DISCONNECTING : SESSION_STATE_CONNECTED;
    const uint8_t on = restore ? SESSION_STATE_CONNECTED : SESSION_STATE_DISCONNECTING;
    if (!mKnownDeviceList->findDevice(deviceIdToReplace)) {
        TARQ_LOG(TARQ_HANDLER, DLT_LOG_ERROR, kErr, "findDevice() failed!");
        return false;
    }
    swapStates(mKnownDeviceList, deviceIdToReplace, technologyToReplace, off, on);
    // Wired iAP2 follows wired CarPlay. On the way out it is marked only if it is connected. On
    // restore that test would not work, because the session is then marked as disconnecting and no
    // longer as connected.
    if (technologyToReplace == TECH_CARPLAY_WIRED &&
        (restore || mKnownDeviceList->isTechnologyConnected(deviceIdToReplace, TECH_IAP2_WIRED))) {
        swapStates(mKnownDeviceList, deviceIdToReplace, TECH_IAP2_WIRED, off, on);
    }
    if (!updateListAndNoticeToApp(DLIST_KNOWN, false)) {
        TARQ_LOG(TARQ_HANDLER, DLT_LOG_ERROR, kErr, "updateListAndNoticeToApp() failed!");
        return false;
    }
    return true;
}

// When a step fails, the steps behind it will not run, so the states set for them in advance are
// taken back.
void QlmHandler::restoreReplaceStateOfNextOnCurrentFail_l()
{
    TARQ_LOG(TARQ_HANDLER, DLT_LOG_INFO);
    // A copy of the queue, used for its length only. The bound stays fixed while getParams() with
    // false moves on to the next step in each round.
    const auto steps = mHdlrSwitch->getOrderList();
    for (size_t i = 0; i < steps.size(); ++i) {
        CONN_TYPE_e type = SW_MAX;
        std::string deviceId;
        TECHNOLOGY_e technology = TECH_MAX;
        if (!mHdlrSwitch->getParams(type, deviceId, technology, false)) {
            TARQ_LOG(TARQ_HANDLER, DLT_LOG_WARN, kWarn, "mHdlrSwitch->getParams() failed! Return!");
            break;
        }
        // A planned disconnect goes back to connected, since the link was never cut. A planned
        // connect only loses its connecting mark, as there is no earlier connection to return to.
        if (mKnownDeviceList->isTechnologyDisconnecting(deviceId, technology)) {
            swapStates(mKnownDeviceList, deviceId, technology, SESSION_STATE_DISCONNECTING, SESSION_STATE_CONNECTED);
            // CarPlay has an iAP2 session beside it, wired or wireless to match; for any other
            // technology TECH_MAX means that there is no second session to restore.
            const TECHNOLOGY_e iap2 = technology == TECH_CARPLAY_WIRED    ? TECH_IAP2_WIRED
                                      : technology == TECH_CARPLAY_WIRELESS ? TECH_IAP2_WIRELESS
                                                                            : TECH_MAX;
            if (iap2 != TECH_MAX && mKnownDeviceList->isTechnologyDisconnecting(deviceId, iap2)) {
                swapStates(mKnownDeviceList, deviceId, iap2, SESSION_STATE_DISCONNECTING, SESSION_STATE_CONNECTED);
            }
        } else if (mKnownDeviceList->isTechnologyConnecting(deviceId, technology)) {
            mKnownDeviceList->updateSessionState(deviceId, technology, SESSION_STATE_CONNECTING, false);
        }
    }
    TARQ_LOG(TARQ_HANDLER, DLT_LOG_INFO, "Restore done");
}

// Carries out a disconnect step. HFP and A2DP go to Bluetooth, where sendEventActionToBT() also
// stores the request; everything else goes to the cores.
bool QlmHandler::disconnectOnReplaceConnectDone_l(std::string deviceIdToDisconnect,
                                                  TECHNOLOGY_e technologyToDisconnect)
{
    TARQ_LOG(TARQ_HANDLER, DLT_LOG_INFO, "_deviceId:", deviceIdToDisconnect,
             ", _technology:", text(technologyToDisconnect));
    if (technologyToDisconnect == TECH_HFP || technologyToDisconnect == TECH_A2DP_AVRCP) {
        return sendEventActionToBT(APPREQ_BT_DISCONN_LASTCONNECTED_ON, VOSK_REQ_SESSION_DISCONNECT,
                                   deviceIdToDisconnect, technologyToDisconnect, "", false);
    }
    if (!disconnectTechnology(deviceIdToDisconnect, technologyToDisconnect, CONNCOND_NONE, VOSK_DISCONN_REASON_NONE)) {
        return false;
    }
    // On this path the request entry has to be added here, and only once the disconnect was
    // accepted, so that no entry waits for a request that never went out.
    mHdlrList.addAppReqList(APPREQ_DISCONN_LASTCONNECTED_ON, deviceIdToDisconnect, "", TECH_MAX, TECH_MAX, false);
    return true;
}

// ---- Switch steps ----

bool QlmHandler::handleSwitchDevice()
{
    // Runs exactly one queued step. The next one follows when the request started here has ended
    // and control returns through sendEventRequestDone() or handleConnectDoneOnReplace().
    CONN_TYPE_e type = SW_MAX;
    std::string deviceId;
    TECHNOLOGY_e technology = TECH_MAX;
    if (!mHdlrSwitch->getParams(type, deviceId, technology, false)) {
        TARQ_LOG(TARQ_HANDLER, DLT_LOG_ERROR, kErr, "mHdlrSwitch->getParams() failed! Return!");
        return false;
    }
    TARQ_LOG(TARQ_HANDLER, DLT_LOG_INFO, "type:", number(type), ", deviceId:", deviceId,
             ", technology:", text(technology));
    if (type == SW_CONNECT) {
        if (!connectOnReplaceDisconnectDone_l(deviceId, technology, mHdlrSwitch->isInReplace())) {
            TARQ_LOG(TARQ_HANDLER, DLT_LOG_ERROR, kErr, "connectOnReplaceDisconnectDone() failed!");
            // The failed step is already off the queue, so the request is ended with a failure. If
            // the replace still has a disconnect that must run first, this call leads back into
            // handleSwitchDevice() for that next step.
            sendEventRequestDone(VOSKRES_FAIL);
            return false;
        }
        // The connect is already on its way, so a failed update of the state is logged and the
        // step still counts as started.
        if (!updateConnectionStateForConnect(deviceId, technology, false)) {
            TARQ_LOG(TARQ_HANDLER, DLT_LOG_ERROR, kErr, "updateConnectionStateForConnect() failed!");
        }
        return true;
    }
    if (type == SW_DISCONNECT) {
        if (!disconnectOnReplaceConnectDone_l(deviceId, technology)) {
            TARQ_LOG(TARQ_HANDLER, DLT_LOG_ERROR, kErr, "disconnectOnReplaceConnectDone() failed!");
            sendEventRequestDone(VOSKRES_FAIL);
            return false;
        }
        // Marked after the request for the same reason as in checkNeedToMeetMaxTelephonySlot(): a
        // disconnect that was not sent must not appear as disconnecting.
        if (!updateConnectionStateForReplace(deviceId, technology, false)) {
            TARQ_LOG(TARQ_HANDLER, DLT_LOG_ERROR, kErr, "updateConnectionStateForReplace() failed!");
        }
        return true;
    }
    TARQ_LOG(TARQ_HANDLER, DLT_LOG_ERROR, kErr, "Unexpected typeForNext!");
    return false;
}

// Carries out a connect step. isInReplace only selects the type under which the request is stored,
// APPREQ_REPLACE or the plain connect type; the connect itself is the same.
bool QlmHandler::connectOnReplaceDisconnectDone_l(std::string deviceIdToConnect, TECHNOLOGY_e technologyToConnect,
                                                  bool isInReplace)
{
    TARQ_LOG(TARQ_HANDLER, DLT_LOG_INFO, "_deviceId:", deviceIdToConnect, ", _technology:", text(technologyToConnect),
             ", _isInReplace:", isInReplace);
    if (technologyToConnect == TECH_HFP || technologyToConnect == TECH_A2DP_AVRCP) {
        return sendEventActionToBT(isInReplace ? APPREQ_REPLACE : APPREQ_BT_CONN, VOSK_REQ_SESSION_CONNECT,
                                   deviceIdToConnect, technologyToConnect, "", false);
    }
    bool needToUseReconnector = isTechConnectWithReconnector(technologyToConnect);
    if (!connectCoreTechnology(deviceIdToConnect, technologyToConnect, needToUseReconnector)) {
        TARQ_LOG(TARQ_HANDLER, DLT_LOG_INFO, "connectCoreTechnology() failed!");
        return false;
    }
    // A connect handed to the reconnector gets no application request entry here; the entry below
    // is for a connect made directly.
    if (needToUseReconnector) {
        return true;
    }
    mHdlrList.addAppReqList(isInReplace ? APPREQ_REPLACE : APPREQ_CONN, deviceIdToConnect, "", technologyToConnect,
                            TECH_MAX, false);
    return true;
}

// Continues a replace after its connect succeeded. If the A2DP check reports true, it has taken
// over and the queued step is left for later; otherwise the next step runs at once.
bool QlmHandler::handleConnectDoneOnReplace(std::string deviceId, TECHNOLOGY_e technology)
{
    bool needToSendRequestDone = true;
    if (checkA2DPConnectOnPPAndDisconnect(APPREQ_REPLACE, deviceId, technology, needToSendRequestDone)) {
        TARQ_LOG(TARQ_HANDLER, DLT_LOG_INFO, "checkA2DPConnectOnPPAndDisconnect() is true. Return!");
        return true;
    }
    return handleSwitchDevice();
}
