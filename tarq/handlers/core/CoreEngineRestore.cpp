// Checks the connect and disconnect results share: restoring a lost wireless session, the
// Android Auto wait for the user, "not supported" results and the CarPlay wireless/wired race.
#include "tarq/devices/lists/QlmKnownDeviceList.h"
#include "tarq/handlers/core/CoreEngineLog.h"
#include "tarq/handlers/core/CoreEngineValues.h"
#include "tarq/handlers/core/QlmHandlerCoreEngine.h"
#include "tarq/runtime/event/EventApp.h"
#include "tarq/runtime/event/EventController.h"

using namespace core_engine;
using namespace core_log;
using vosk::kErr;
using vosk::kWarn;
using namespace core_result;

namespace {

// The notice that tells the user interface a wireless session of the phone was lost.
constexpr int kNoticeWirelessLost = 7;
// Disconnect reasons recorded for results 200 and 201.
constexpr uint8_t kReasonNotSupported = 6;
constexpr uint8_t kReasonNotAvailable = 7;

// The wired partner through which a lost wireless session can be restored over USB.
TECHNOLOGY_e wiredPartnerOf(TECHNOLOGY_e technology)
{
    switch (technology) {
    case TECH_CARPLAY_WIRELESS:
        return TECH_CARPLAY_WIRED;
    case TECH_ANDROIDAUTO_WIRELESS:
        return TECH_ANDROIDAUTO_WIRED;
    case TECH_MIRRORLINK_WIRELESS:
        return TECH_MIRRORLINK_WIRED;
    case TECH_BCL_ANDROID_WIRELESS:
        return TECH_BCL_ANDROID_WIRED;
    case TECH_BCL_IOS_WIRELESS:
        return TECH_BCL_IOS_WIRED;
    // Wired technologies end up here too, and so does a wireless one with no case above, such as
    // TECH_HICAR_WIRELESS. TECH_MAX means "no partner", and isSameDeviceAvailableInUSB_l turns it
    // into false.
    default:
        return TECH_MAX;
    }
}

} // namespace

// Decides from the result code and the request type alone, and changes nothing. For example,
// VOSKRES_SUCCESS with APPREQ_MAX on TECH_CARPLAY_WIRELESS gives true, while the same result on
// TECH_CARPLAY_WIRED, or with APPREQ_CONN, gives false. A result that neither branch names leaves
// the answer false.
bool QlmHandlerCoreEngine::checkNeedToRestoreConnection_l(TECHNOLOGY_e technology, APPREQ_TYPE appReqType,
                                                          VOSK_RESULT_e result)
{
    TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_DEBUG, "_technology :", text(technology), "_appReqType:", text(appReqType),
             "_result:", number(result));
    bool restore = false;
    const unsigned code = static_cast<unsigned>(result);
    if (code == kDoneRestoreWireless || code == kLostRestoreWireless) {
        // These two codes ask for a restore by themselves, so the technology is not looked at. The
        // two replace request types are the exceptions that hold it back.
        restore = appReqType != APPREQ_REPLACE && appReqType != APPREQ_REPLACE_WITH_LASTCONNECTED_OFF;
    } else if (code == VOSKRES_SUCCESS) {
        restore = appReqType == APPREQ_MAX && isTechnologyWireless(technology);
    }
    TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_DEBUG, restore ? "" : "NO ", "need to restore connection");
    return restore;
}

// Tries the ways back in a fixed order: a retry already listed, wired CarPlay over a connected
// iAP2 link, the wired partner over USB, then the reconnect manager. The return value and
// reconnectStarted say different things: the first two ways can return true without touching the
// flag. The flag is set here but never cleared, so the caller must initialise it to false.
bool QlmHandlerCoreEngine::handleRestoreWirelessConnection_l(std::string deviceId, TECHNOLOGY_e technology,
                                                             bool& reconnectStarted, bool abnormalDisconnect)
{
    TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_DEBUG, "_deviceId:", deviceId, ", technology:", text(technology),
             ", _abnormalDisconnect:", abnormalDisconnect);
    std::string wlanMac;
    // Without a known WLAN address the retry list cannot be asked, and the restore simply goes on.
    // A hit returns before the notice below, so a retry under way does not announce the loss
    // again.
    if (mKnownDeviceList->getWLanMacAddress(deviceId, wlanMac) &&
        mHdlrList.checkLinklossRetryDeviceList(wlanMac, true)) {
        TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_DEBUG, "Retry reconnection is already started!");
        return true;
    }
    // The notice goes out before a way back is chosen, so it is sent even if the phone then
    // continues over USB. A failed post is logged and does not stop the restore.
    if (abnormalDisconnect &&
        !postToCommunicator(std::make_unique<EventNoticeToApp>(kNoticeWirelessLost, deviceId, "", nullptr,
                                                               static_cast<int>(technology), false))) {
        TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_ERROR, kErr, "pushAndNotify() failed!");
    }
    // This comes before the USB check, so a phone with wired iAP2 connected takes this route
    // whatever technology was lost. The connect is merely queued to the policy side here, and the
    // result tells whether the post worked, not whether CarPlay came up.
    if (mKnownDeviceList->isTechInDevIDStatusOn(deviceId, TECH_IAP2_WIRED, SESSION_STATE_CONNECTED)) {
        TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_DEBUG, "Replace IAP2 to CP wired");
        return postToPolicy(std::make_unique<EventControlMode>(kControlModeConnect, kControlTechCarplayWired, deviceId,
                                                               static_cast<int>(FUNC_ITEM_MAX)));
    }
    if (isSameDeviceAvailableInUSB_l(deviceId, technology)) {
        TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_DEBUG, "Wireless disconnected device is connected on USB");
        // Starting from TECH_MAX lets the test below recognise a lookup that found no wired
        // technology.
        TECHNOLOGY_e wiredTechnology = TECH_MAX;
        getPairWireTech(technology, wiredTechnology);
        if (wiredTechnology == TECH_MAX) {
            // A phone without a wired twin of the technology cannot take it over USB.
            TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_ERROR, kErr, "getPairWireTech() found no wired technology! Return!");
            return false;
        }
        bool needToUseReconnector = false;
        if (!connectCoreTechnology(deviceId, wiredTechnology, needToUseReconnector)) {
            TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_ERROR, kErr, "connectCoreTechnology() failed! Return!");
            return false;
        }
        if (!updateConnectionStateForConnect(deviceId, wiredTechnology, false)) {
            TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_ERROR, kErr, "updateConnectionStateForConnect() failed!");
            return false;
        }
        // The application request is recorded here only if connectCoreTechnology() left the flag
        // false. In both cases the reconnect counts as started.
        if (!needToUseReconnector) {
            mHdlrList.addAppReqList(APPREQ_CONN, deviceId, "", wiredTechnology, TECH_MAX, false);
        }
        reconnectStarted = true;
        return true;
    }
    // The last-connected mark is required just for a lost session. A connect attempt that failed
    // (abnormalDisconnect false) goes on to the reconnect manager without it.
    if (abnormalDisconnect && !mKnownDeviceList->isTechnologyLastConnected(deviceId, technology)) {
        TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_DEBUG,
                 "_technology's last_connected is off in abnormal disconnect case! Return!");
        return false;
    }
    // A lost CarPlay wireless session gives RECACT_START_WL_DISCON without the slot allowance. A
    // failed CarPlay wireless connect gives RECACT_START_WL_CONN_FAILED with it, and a failed
    // Android Auto connect gives the same action without it.
    const RECONNECT_ACTION_e action = abnormalDisconnect ? RECACT_START_WL_DISCON : RECACT_START_WL_CONN_FAILED;
    const bool allowCarplayOnMaxSlot = !abnormalDisconnect && technology == TECH_CARPLAY_WIRELESS;
    if (!sendEventReconnectOneToReconnectManager(
            deviceId, technology, action, ReconnectOneOptions().AllowingCarplayOnMaxSlot(allowCarplayOnMaxSlot))) {
        TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_WARN, kWarn, "sendEventReconnectOneToReconnectManager() is failed!");
        return false;
    }
    reconnectStarted = true;
    return true;
}

// The answer comes from the known list: the wired partner must be supported and not marked
// temporarily unavailable. For TECH_ANDROIDAUTO_WIRELESS, that means the entry of
// TECH_ANDROIDAUTO_WIRED is examined.
bool QlmHandlerCoreEngine::isSameDeviceAvailableInUSB_l(std::string deviceId, TECHNOLOGY_e technology)
{
    TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_DEBUG, "_deviceId:", deviceId, ", _technology:", text(technology));
    const TECHNOLOGY_e partner = wiredPartnerOf(technology);
    if (partner == TECH_MAX) {
        TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_DEBUG, "This is not wireless tech.");
        return false;
    }
    return mKnownDeviceList->isTechnologySupported(deviceId, partner) &&
           !mKnownDeviceList->isTechnologyTempNotAvailable(deviceId, partner);
}

bool QlmHandlerCoreEngine::checkWaitForUserStateForAA(const std::string& deviceId, const TECHNOLOGY_e& technology,
                                                      bool readOnly)
{
    TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_DEBUG, "_deviceId:", deviceId, ", _technology:", text(technology),
             ", _readOnly:", readOnly);
    bool waiting = false;
    if (technology == TECH_ANDROIDAUTO_WIRELESS || technology == TECH_ANDROIDAUTO_WIRED) {
        // Another pending request type for the phone, such as COREREQTYPE_DISABLE_BT, counts as
        // not waiting. Technologies other than Android Auto never reach the list.
        waiting = mHdlrList.checkCoreReqListWithDevID(deviceId, readOnly) == COREREQTYPE_WAIT_FOR_USER;
    } else {
        TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_DEBUG, "Unexpected _technology");
    }
    TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_DEBUG, "State on waitForUser : ", waiting ? "Yes" : "No");
    return waiting;
}

// Records why Android Auto was refused. For other technologies of a known phone it returns true
// and changes nothing, so true does not prove that a reason was stored.
bool QlmHandlerCoreEngine::handleNotSupported_l(VOSK_RESULT_e result, std::string deviceId, TECHNOLOGY_e technology)
{
    TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_INFO, "_deviceId:", deviceId, ", _technology:", text(technology));
    if (!mKnownDeviceList->findDevice(deviceId)) {
        TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_ERROR, kErr, "mKnownDeviceList->findDevice(_deviceId) failed!");
        return false;
    }
    if (technology != TECH_ANDROIDAUTO_WIRELESS && technology != TECH_ANDROIDAUTO_WIRED) {
        return true;
    }
    // This is the default for whatever result comes in. Only kNotSupported replaces it with 6 and
    // also clears the supported state; otherwise 7 is stored and that state stays as it was.
    uint8_t reason = kReasonNotAvailable;
    if (static_cast<unsigned>(result) == kNotSupported) {
        mKnownDeviceList->updateSessionState(deviceId, technology, SESSION_STATE_SUPPORTED, false);
        reason = kReasonNotSupported;
    }
    mKnownDeviceList->overwriteDisconnectReason(deviceId, technology, reason);
    // Called after both edits, so that one update covers the supported state and the reason
    // together.
    if (!updateListAndNoticeToApp(DLIST_KNOWN, true)) {
        TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_ERROR, kErr, "updateListAndNoticeToApp(DLIST_KNOWN) failed!");
        return false;
    }
    return true;
}

bool QlmHandlerCoreEngine::isPontiloTechnology_l(TECHNOLOGY_e technology)
{
    // Relies on the order of the TECHNOLOGY_e values, both ends included. A projection technology
    // added outside this range would not be recognised, and another kind placed inside it would
    // be.
    const bool projection = technology >= TECH_CARPLAY_WIRELESS && technology <= TECH_BCL_IOS_WIRED;
    TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_DEBUG, text(technology),
             projection ? " is a projection technology" : " is no projection technology");
    return projection;
}

bool QlmHandlerCoreEngine::isAppleKnownIssue(std::string connectedDeviceId, TECHNOLOGY_e connectedTechnology)
{
    TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_DEBUG, "_connectedDeviceId:", connectedDeviceId,
             ", _connectedTechnology:", text(connectedTechnology));
    // The direction matters: wireless has just connected while the same phone's wired session is
    // still connecting. Wired connected with wireless connecting gives false. The check reads the
    // known list and leaves any reaction to the caller.
    if (connectedTechnology == TECH_CARPLAY_WIRELESS &&
        mKnownDeviceList->isTechnologyConnecting(connectedDeviceId, TECH_CARPLAY_WIRED)) {
        TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_DEBUG,
                 "Yes. Apple known issue! CP.wireless has been connected but CP.wired is connecting!");
        return true;
    }
    TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_DEBUG, "This is not apple known issue.");
    return false;
}
