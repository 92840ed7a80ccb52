// Connecting a projection technology: over USB the phone is first switched into the
// technology's USB mode, over the air the wireless path of the technology starts; the
// connecting mark is stored and noticed.
#include "tarq/devices/lists/QlmDiscoverdDeviceList.h"
#include "tarq/devices/lists/QlmKnownDeviceList.h"
#include "tarq/devices/lists/QlmMediaDeviceList.h"
#include "tarq/handlers/base/HandlerLog.h"
#include "tarq/handlers/base/QlmHandler.h"

using namespace handler_log;
using vosk::kErr;
using vosk::kWarn;

// Starts the session either here or through the reconnect manager. needToUseReconnector works both
// ways: true on entry forces the handover, and a client that is not ready turns it to true so that
// the caller learns which way was taken. A true result means that the connect was started or
// handed over, not that the session is up. The callees expect the known-device-list mutex to be
// held by the caller.
bool QlmHandler::connectCoreTechnology(std::string deviceId, TECHNOLOGY_e technology, bool& needToUseReconnector)
{
    TARQ_LOG(TARQ_HANDLER, DLT_LOG_DEBUG, "_deviceId:", deviceId, ", _technology:", text(technology),
             ", _needToUseReconnector:", needToUseReconnector);
    // Both clean-ups run before the way is chosen, so they have taken effect even when the request
    // is handed over or fails below. The first takes no device id and is therefore not limited to
    // this phone.
    mHdlrList.clearDeviceNeedToCheckMerge();
    mHdlrList.clearCoreReqList(deviceId, COREREQTYPE_MAX);
    // Wired iAP2 uses the USB path of wired CarPlay, so the path is chosen with pathTechnology,
    // while the client check, the handover and the final mark keep the requested technology.
    // Example: for TECH_IAP2_WIRED the phone is switched as for TECH_CARPLAY_WIRED, but the mark
    // goes to TECH_IAP2_WIRED.
    const TECHNOLOGY_e pathTechnology = technology == TECH_IAP2_WIRED ? TECH_CARPLAY_WIRED : technology;
    // Read before anything is started, so the choice of the mark at the end rests on the state in
    // which the request found the phone.
    const bool overWirelessCarPlay = pathTechnology == TECH_CARPLAY_WIRED &&
                                     mKnownDeviceList->isTechnologyConnected(deviceId, TECH_CARPLAY_WIRELESS);
    UUID_TYPE_e uuidType = UUID_MAX;
    const bool isWireless = checkWirelessUuidType_l(pathTechnology, uuidType);
    // Asked with the requested technology: TECH_IAP2_WIRED reaches the default branch of the check
    // and passes, so it does not wait for the CarPlay clients. A client that is not ready is no
    // failure here, it just diverts the request.
    if (!needToUseReconnector && !checkPreConditionOnClients_l(technology, CLIENT_CATEGORY_BOTH)) {
        TARQ_LOG(TARQ_HANDLER, DLT_LOG_WARN, kWarn, "checkPreConditionOnClients_l() failed!",
                 " Set _needToUseReconnector as true!");
        needToUseReconnector = true;
    }
    // Leaves before the wireless condition is checked and before a connecting mark is set; neither
    // has happened here for a request that was handed over.
    if (needToUseReconnector) {
        return sendEventReconnectOneToReconnectManager(deviceId, technology, RECACT_START_ONE_FROM_APP);
    }
    if (isWireless) {
        if (!checkWirelessCondition_l(deviceId, pathTechnology)) {
            TARQ_LOG(TARQ_HANDLER, DLT_LOG_WARN, kWarn, "checkWirelessCondition_l() failed!");
            return false;
        }
        if (!connectOnWirelessCore_l(deviceId, pathTechnology, uuidType)) {
            TARQ_LOG(TARQ_HANDLER, DLT_LOG_ERROR, kErr, "connectOnWirelessCore_l() failed!");
            return false;
        }
    } else if (!connectOnWiredCore(deviceId, pathTechnology)) {
        TARQ_LOG(TARQ_HANDLER, DLT_LOG_ERROR, kErr, "connectOnWiredCore() failed!");
        return false;
    }
    // With wireless CarPlay up, the cable adds just the iAP2 link. Wired CarPlay gets no
    // connecting mark, even when it was the technology asked for, and this path does not go
    // through updateConnectionStateForConnect with its list notice.
    if (overWirelessCarPlay) {
        TARQ_LOG(TARQ_HANDLER, DLT_LOG_DEBUG, "iAP2 Wired connecting on CPWL connected");
        return mKnownDeviceList->updateSessionState(deviceId, TECH_IAP2_WIRED, SESSION_STATE_CONNECTING, true);
    }
    // Set after the path was started, so a failed start above leaves no connecting mark from this
    // method.
    return updateConnectionStateForConnect(deviceId, technology, false);
}

// The result tells whether the wireless path is to be taken; uuidType is a by-product. On false it
// is left untouched, which is why the caller presets it to UUID_MAX. The BCL technologies are
// wireless but carry UUID_MAX too, so that value must not be read as "wired".
bool QlmHandler::checkWirelessUuidType_l(TECHNOLOGY_e technology, UUID_TYPE_e& uuidType)
{
    switch (technology) {
    case TECH_CARPLAY_WIRELESS: uuidType = UUID_CP; break;
    case TECH_ANDROIDAUTO_WIRELESS: uuidType = UUID_AA; break;
    case TECH_MIRRORLINK_WIRELESS: uuidType = UUID_ML; break;
    case TECH_BCL_ANDROID_WIRELESS:
    case TECH_BCL_IOS_WIRELESS:
    case TECH_BCL_UNKNOWN_WIRELESS: uuidType = UUID_MAX; break;
    default:
        TARQ_LOG(TARQ_HANDLER, DLT_LOG_DEBUG, "wired Technology.");
        return false;
    }
    TARQ_LOG(TARQ_HANDLER, DLT_LOG_DEBUG, "wireless Technology.");
    return true;
}

bool QlmHandler::connectOnWiredCore(std::string deviceId, TECHNOLOGY_e technology)
{
    TARQ_LOG(TARQ_HANDLER, DLT_LOG_DEBUG, "_deviceId:", deviceId, ", _technology:", text(technology));
    // The discovered list is asked first here, whereas the CarPlay wireless path and the
    // connecting mark look in the known list first. The USB data is then read from the list that
    // was found.
    _DeviceList_* list = findListOfDevice(deviceId, true);
    if (list == nullptr) {
        TARQ_LOG(TARQ_HANDLER, DLT_LOG_ERROR, kErr, "Device NOT Found.");
        return false;
    }
    USB_INFO_s usbInfo;
    if (!list->getUsbInfo(deviceId, usbInfo)) {
        TARQ_LOG(TARQ_HANDLER, DLT_LOG_ERROR, kErr, "getUsbInfo() failed!");
        return false;
    }
    // A HiCar phone that is attached as an MTP device and in use by the media side must be
    // released there before its USB mode is changed. This call therefore ends with the release
    // request, and the mode change is not sent from here.
    if (technology == TECH_HICAR_WIRED && usbInfo.devType == kUsbDeviceTypeMtp &&
        mMediaDeviceList->isAttachedWithDevice(usbInfo.serial)) {
        if (!sendEventActionToMedia(MEDIAREQ_RELEASE, TECH_HICAR_WIRED, usbInfo, deviceId)) {
            TARQ_LOG(TARQ_HANDLER, DLT_LOG_ERROR, kErr, "sendEventActionToMedia() failed! Return!");
            return false;
        }
        // Recorded after the request was sent, so a failed send leaves no pending entry behind.
        // The entry keeps the USB data and the technology for which the release was asked.
        mHdlrList.addAppReqListMedia(deviceId, APPREQTYPE_MEDIA_RELEASE_FOR_PONTILO, TECH_HICAR_WIRED, usbInfo);
        return true;
    }
    if (!sendEventModeChangeToVorsk(technology, deviceId, usbInfo)) {
        TARQ_LOG(TARQ_HANDLER, DLT_LOG_ERROR, kErr, "sendEventModeChangeToVorsk() failed!");
        return false;
    }
    return true;
}

// Picks the start operation by technology; uuidType is merely logged. A technology without a case,
// such as a wired one, answers false with nothing started.
bool QlmHandler::connectOnWirelessCore_l(std::string deviceId, TECHNOLOGY_e technology, UUID_TYPE_e uuidType)
{
    TARQ_LOG(TARQ_HANDLER, DLT_LOG_DEBUG, "_deviceId:", deviceId, ", _technology:", text(technology),
             ", _uuidType:", number(uuidType));
    bool started = false;
    switch (technology) {
    case TECH_MIRRORLINK_WIRELESS:
        started = connectOnMLWireless(deviceId);
        if (!started) {
            TARQ_LOG(TARQ_HANDLER, DLT_LOG_ERROR, kErr, "connectOnMLWireless() failed!");
        }
        break;
    case TECH_BCL_ANDROID_WIRELESS:
    case TECH_BCL_IOS_WIRELESS:
    case TECH_BCL_UNKNOWN_WIRELESS:
        started = connectOnCLWireless(deviceId, technology);
        if (!started) {
            TARQ_LOG(TARQ_HANDLER, DLT_LOG_ERROR, kErr, "connectOnCLWireless() failed!");
        }
        break;
    case TECH_CARPLAY_WIRELESS:
        started = connectOnCPWireless(deviceId);
        if (!started) {
            TARQ_LOG(TARQ_HANDLER, DLT_LOG_ERROR, kErr, "connectOnCPWireless() failed!");
        }
        break;
    case TECH_ANDROIDAUTO_WIRELESS:
        started = connectOnAAWireless(deviceId, AaWirelessConnect().WithHfp());
        if (!started) {
            TARQ_LOG(TARQ_HANDLER, DLT_LOG_ERROR, kErr, "connectOnAAWireless() failed!");
        }
        break;
    default:
        TARQ_LOG(TARQ_HANDLER, DLT_LOG_ERROR, kErr, "Unexpected technology! Return!");
        break;
    }
    return started;
}

// A failure here is answered by the caller (the operation answers false and the request is
// completed once, with VOSKRES_FAIL, by whoever started it).
bool QlmHandler::connectOnCPWireless(std::string deviceId)
{
    TARQ_LOG(TARQ_HANDLER, DLT_LOG_INFO, "_deviceId:", deviceId);
    std::string btMac;
    _DeviceList_* list = nullptr;
    // The list that knows the Bluetooth address is also the one asked for the iAP2 state below. A
    // phone without an address in either list cannot be connected this way.
    if (mKnownDeviceList->findMacBTWithDeviceId(deviceId, btMac)) {
        list = mKnownDeviceList;
    } else if (mDiscoveredDeviceList->findMacBTWithDeviceId(deviceId, btMac)) {
        list = mDiscoveredDeviceList;
    } else {
        TARQ_LOG(TARQ_HANDLER, DLT_LOG_ERROR, kErr, "findMacBTWithDeviceId() failed! Return!");
        return false;
    }
    // An existing iAP2 wireless link makes the Bluetooth connect unnecessary, so the capability
    // check follows at once. The interface name stays empty because the CarPlay branch of that
    // check does not use it.
    if (list->isTechInDevIDStatusOn(deviceId, TECH_IAP2_WIRELESS, SESSION_STATE_CONNECTED)) {
        TARQ_LOG(TARQ_HANDLER, DLT_LOG_INFO, "iAP2 Wireless is connected already. check CPWL Capability");
        if (sendCheckWirelessCapabilityToCore(deviceId, "", btMac, TECH_CARPLAY_WIRELESS, true)) {
            return true;
        }
        TARQ_LOG(TARQ_HANDLER, DLT_LOG_ERROR, kErr, "sendCheckWirelessCapabilityToCore() returns false");
        // Takes back a connecting mark set before this call; connectCoreTechnology itself sets its
        // mark after this method has succeeded.
        list->updateSessionState(deviceId, TECH_CARPLAY_WIRELESS, SESSION_STATE_CONNECTING, false);
        updateListAndNoticeToApp(DLIST_KNOWN, true);
        // The slot may be empty, and calling an empty std::function throws, hence the test first.
        // A false answer from the callback is logged and does not change the result.
        if (mFuncToSetResultOnRequest &&
            !mFuncToSetResultOnRequest(deviceId, VOSK_REQ_SESSION_CONNECT, TECH_CARPLAY_WIRELESS, VOSKRES_FAIL)) {
            TARQ_LOG(TARQ_HANDLER, DLT_LOG_DEBUG, "mFuncToSetResultOnRequest() is false.");
        }
        return false;
    }
    if (!sendEventActionToBT(APPREQ_BT_CONN, VOSK_REQ_SESSION_CONNECT, deviceId, TECH_CARPLAY_WIRELESS, btMac, false)) {
        TARQ_LOG(TARQ_HANDLER, DLT_LOG_ERROR, kErr, "sendEventActionToBT() failed! Return!");
        return false;
    }
    return true;
}

// Sets the connecting mark, or with restore takes it back: restore false gives target true,
// restore true gives target false. The known list wins when both lists hold the phone.
bool QlmHandler::updateConnectionStateForConnect(std::string deviceId, TECHNOLOGY_e technology, bool restore)
{
    const bool target = !restore;
    TARQ_LOG(TARQ_HANDLER, DLT_LOG_DEBUG, "_deviceId:", deviceId, ", _technology:", text(technology),
             ", _restore:", restore);
    const bool known = mKnownDeviceList->findDevice(deviceId);
    if (!known && !mDiscoveredDeviceList->findDevice(deviceId)) {
        TARQ_LOG(TARQ_HANDLER, DLT_LOG_ERROR, kErr, "_deviceId was not found on both known and discovred!");
        return false;
    }
    _DeviceList_* list = known ? static_cast<_DeviceList_*>(mKnownDeviceList) : mDiscoveredDeviceList;
    // Repeating a call is harmless: if the mark already has the target value, it answers true
    // without touching the list or sending a notice.
    if (list->isTechnologyConnecting(deviceId, technology) == target) {
        TARQ_LOG(TARQ_HANDLER, DLT_LOG_WARN, kWarn, "state is same with target state", target ? "ON" : "OFF");
        return true;
    }
    list->updateSessionState(deviceId, technology, SESSION_STATE_CONNECTING, target);
    // The iAP2 state follows its CarPlay session. For wireless CarPlay it is left alone when a
    // known phone already has iAP2 wireless connected, since that link is up and must not be shown
    // as connecting. A phone found just in the discovered list is not asked about this.
    if (technology == TECH_CARPLAY_WIRED) {
        list->updateIAP2SessionState(deviceId, TECH_CARPLAY_WIRED, SESSION_STATE_CONNECTING, target);
    } else if (technology == TECH_CARPLAY_WIRELESS &&
               (!known || !mKnownDeviceList->isTechnologyConnected(deviceId, TECH_IAP2_WIRELESS))) {
        list->updateIAP2SessionState(deviceId, TECH_CARPLAY_WIRELESS, SESSION_STATE_CONNECTING, target);
    }
    const bool stored = known ? updateListAndNoticeToApp(DLIST_KNOWN, false)
                              : updateListAndNoticeToApp(DLIST_DISCOVERED, true);
    if (!stored) {
        TARQ_LOG(TARQ_HANDLER, DLT_LOG_ERROR, kErr, "updateListAndNoticeToApp() failed!");
    }
    // The list in memory has already changed by now, so false reports a failed update or notice,
    // not a missing mark.
    return stored;
}

// ---- Clients and wireless capability ----

bool QlmHandler::checkPreConditionOnClients_l(TECHNOLOGY_e technology, CLIENT_CATEGORY_e category)
{
    TARQ_LOG(TARQ_HANDLER, DLT_LOG_DEBUG, "_technology:", text(technology), ", _category:", number(category));
    switch (technology) {
    case TECH_CARPLAY_WIRELESS:
    case TECH_CARPLAY_WIRED:
        return mUtil.isCarplayClientReady(category);
    case TECH_ANDROIDAUTO_WIRELESS:
    case TECH_ANDROIDAUTO_WIRED:
        return mUtil.isAndroidAutoClientReady(category);
    case TECH_MIRRORLINK_WIRELESS:
    case TECH_MIRRORLINK_WIRED:
        return mUtil.isMirrorLinkClientReady(category);
    case TECH_BCL_ANDROID_WIRELESS:
    case TECH_BCL_ANDROID_WIRED:
    case TECH_BCL_IOS_WIRELESS:
    case TECH_BCL_IOS_WIRED:
    case TECH_BCL_UNKNOWN_WIRELESS:
        return mUtil.isCarLifeClientReady(category);
    case TECH_HICAR_WIRELESS:
    case TECH_HICAR_WIRED:
        return mUtil.isHiCarClientReady(category);
    default:
        TARQ_LOG(TARQ_HANDLER, DLT_LOG_DEBUG, "Nothings to do on this request");
        return true;
    }
}

bool QlmHandler::sendCheckWirelessCapabilityToCore(std::string deviceId, std::string interfaceName, std::string btMac,
                                                   TECHNOLOGY_e technology, bool responseRequired)
{
    // Held until the method returns, including the sends below. std::mutex is not recursive, so
    // neither a caller nor an operation called from here may lock mMutex on the same thread; a
    // capability wake-up callback, which runs under it, must not call this method.
    std::lock_guard<std::mutex> lock(mMutex);
    TARQ_LOG(TARQ_HANDLER, DLT_LOG_INFO, "_deviceId:", deviceId, ", _technology:", text(technology),
             ", _responseRequired:", responseRequired);
    const std::list<WIFI_CREDENTIALS_s> credentials = mUtil.getWifiCredentials();
    if (credentials.empty()) {
        TARQ_LOG(TARQ_HANDLER, DLT_LOG_ERROR, kErr, "wifiCredentialsList is empty! Return!");
        return false;
    }
    // One incomplete entry rejects the whole list. Example: with two entries, the second lacking a
    // password, the result is false and nothing is sent, even though the first could be used.
    for (const WIFI_CREDENTIALS_s& entry : credentials) {
        if (entry.mSsid.empty() || entry.mPassword.empty()) {
            TARQ_LOG(TARQ_HANDLER, DLT_LOG_ERROR, kErr, "WifiCredentials not valid! Return!");
            return false;
        }
    }
    // For CarPlay the request goes out through Bluetooth and the credentials serve just as a
    // precondition; they are not passed on. The Android Auto branch hands them to the core, so it
    // first needs the core client to be ready.
    if (technology == TECH_CARPLAY_WIRELESS) {
        if (!sendEventActionToBT(APPREQ_CONN, VOSK_REQ_CHECK_CAPABILITY, deviceId, TECH_CARPLAY_WIRELESS, btMac,
                                 false)) {
            TARQ_LOG(TARQ_HANDLER, DLT_LOG_ERROR, kErr, "sendEventActionToBT() failed! Return!");
            return false;
        }
    } else if (technology == TECH_ANDROIDAUTO_WIRELESS) {
        if (!checkPreConditionOnClients_l(TECH_ANDROIDAUTO_WIRELESS, CLIENT_CATEGORY_CORE)) {
            TARQ_LOG(TARQ_HANDLER, DLT_LOG_WARN, kWarn, "checkPreConditionOnClients_l() failed! Return!");
            return false;
        }
        if (!sendEventCheckCapability(deviceId, TECH_ANDROIDAUTO_WIRELESS, interfaceName, btMac, credentials,
                                      responseRequired)) {
            TARQ_LOG(TARQ_HANDLER, DLT_LOG_ERROR, kErr, "sendEventCheckCapability() failed! Return!");
            return false;
        }
    } else {
        TARQ_LOG(TARQ_HANDLER, DLT_LOG_ERROR, kErr, "Unexpected _technology! Return!");
        return false;
    }
    // Noted after a successful send, so a request that failed leaves no wait for an answer.
    // Without responseRequired the caller gets true but no entry is added.
    if (responseRequired) {
        mHdlrList.addCapaReqList(deviceId, technology, true);
    }
    return true;
}
