// Capability reports of the projection cores: recording the capability, the first wireless
// CarPlay report, continuing the connection that waited for the report, and wireless CarLife
// discovery.
#include <cstring>

#include "common/DeviceText.h"
#include "tarq/devices/lists/QlmDiscoverdDeviceList.h"
#include "tarq/devices/lists/QlmKnownDeviceList.h"
#include "tarq/handlers/core/CoreEngineLog.h"
#include "tarq/handlers/core/CoreEngineValues.h"
#include "tarq/handlers/core/QlmHandlerCoreEngine.h"
#include "tarq/handlers/switch/QlmHandlerSwitch.h"
#include "tarq/runtime/event/EventController.h"

using namespace core_engine;
using namespace core_log;
using vosk::kErr;
using vosk::kWarn;

namespace {

// Whether the wireless MirrorLink group is enabled by coding and diagnosis.
constexpr VOSK_CM_TECH_e kControlTechMirrorLinkWireless = static_cast<VOSK_CM_TECH_e>(0x10020);
constexpr const char* kDirectionOut = "out";

} // namespace

// Turns one capability report into a support state and, where a connect waited for it, into the
// next connect step. devIdOrMac changes meaning with the technology: a device id for wireless
// Android Auto, a Bluetooth MAC for wireless CarPlay, and for wireless CarLife a WLAN MAC that
// checkCapabilityCLWL_l replaces with the device id. The local deviceId is filled only in the
// Android Auto and CarPlay branches.
bool QlmHandlerCoreEngine::onRcvCapability(std::string devIdOrMac, TECHNOLOGY_e technology, std::string friendlyName,
                                           std::string ipAddr, VOSK_RESULT_e result, bool available)
{
    TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_INFO, "_devIdOrMac:", devIdOrMac, ", _technology:", text(technology),
             ", _result:", number(result), ", _available:", available, ", _friendlyName:", friendlyName,
             ", _ipAddr:", ipAddr);
    std::string deviceId;
    std::string name;
    bool onRequest = false;
    if (technology == TECH_ANDROIDAUTO_WIRELESS) {
        deviceId = devIdOrMac;
        // The ongoing mark goes whatever the result says, since the check has ended either way.
        // The done mark below is set only on success, so a failed check is not taken for a
        // completed one.
        if (!mKnownDeviceList->setCheckCapabilityOnWirelessOngoing(deviceId, technology, false)) {
            TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_ERROR, kErr, "setCheckCapabilityOnWirelessOngoing() failed!");
        }
        if (result == VOSKRES_SUCCESS) {
            mKnownDeviceList->setCheckCapabilityDoneOnWireless(deviceId, technology, true);
        }
        if (mHdlrList.checkCapaReqList(deviceId, technology, false)) {
            stopSessionTimer(deviceId, technology);
            // A report that was asked for does not by itself continue a connect here. If the
            // connect is already in the requested list, onRequest stays false and no second
            // connect is sent. CarPlay below needs only the awaited capability request.
            onRequest = !mHdlrList.checkConnectRequestedList(deviceId, technology);
        }
    } else if (technology == TECH_CARPLAY_WIRELESS) {
        if (!mUtil.prepareMacAddress(devIdOrMac)) {
            return false;
        }
        // CarPlay reports carry no device id, so the known list is searched first and then the
        // discovered list. Without a match there is no record to update, and the report ends with
        // false.
        if (!mKnownDeviceList->findDeviceWithMacBT(devIdOrMac, deviceId) &&
            !mDiscoveredDeviceList->findDeviceWithMacBT(devIdOrMac, deviceId)) {
            TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_ERROR, kErr, "findDeviceWithMacBT() failed! Return!");
            return false;
        }
        onRequest = mHdlrList.checkCapaReqList(deviceId, technology, false);
        if (onRequest) {
            stopBTTimerOf(deviceId, technology);
        }
        if (available) {
            // An available report cancels an off that was held back. Otherwise
            // runPostponedCapabilityOff_l would later switch off support that the phone has just
            // confirmed.
            mCapabilityOffPostponed = false;
        } else if (mKnownDeviceList->isTechnologyConnecting(deviceId, TECH_CARPLAY_WIRELESS) &&
                   mHdlrList.checkConnectRequestedList(deviceId, technology)) {
            TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_INFO,
                     "Postpone session(CONNECTING, SUPPORTED) state change (capa=off) until response is "
                     "received from CP engine");
            // While this flag is set the state update below is skipped, so SUPPORTED and
            // CONNECTING stay as they are during the running connect. runPostponedCapabilityOff_l
            // applies the off on the connect failure path.
            mCapabilityOffPostponed = true;
        }
    } else if (isTechnologyCLWL(technology)) {
        // devIdOrMac and technology go in by reference. After true, devIdOrMac holds the device
        // id, which the friendly name and state updates below rely on, and technology holds what
        // the lookup left in it.
        if (!checkCapabilityCLWL_l(devIdOrMac, technology, friendlyName, ipAddr, available)) {
            // The usual false is a phone seen for the first time, now recorded as discovered;
            // each fault behind a false has its own warning or error line in the check.
            TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_INFO, "checkCapabilityCLWL_l() is false!");
            return true;
        }
    }
    if (!friendlyName.empty()) {
        if (technology == TECH_CARPLAY_WIRELESS) {
            // The CarPlay name is not stored here. It travels to updateOnCapability_l as the inout
            // argument, while the other technologies hand theirs to onFriendlyNameReceive at once.
            name = friendlyName;
        } else if (!onFriendlyNameReceive(friendlyName, devIdOrMac, technology)) {
            TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_WARN, kWarn, "onFriendlyNameReceive false");
        }
    }
    if (result == VOSKRES_FAIL) {
        TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_WARN, kWarn, "_result is VOSKRES_FAIL! Do not update state(support)!");
        // A failed check says nothing about support, so the stored state is kept even if available
        // is true. A waiting connect still has to end: it is continued with available as false,
        // which leads to handleConnectFailOnCapability.
        return onRequest ? handleConnectionOnCapability_l(deviceId, technology, false) : true;
    }
    // The state is recorded before the waiting connect continues below. With a postponed off the
    // update is skipped but the method goes on.
    if (!mCapabilityOffPostponed && !updateOnCapability_l(technology, available, devIdOrMac, name, deviceId)) {
        TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_ERROR, kErr, "updateOnCapability_l() failed! Return!");
        return false;
    }
    if (onRequest) {
        return handleConnectionOnCapability_l(deviceId, technology, available);
    }
    // A report no connect waits for: a phone that came or left on its own (a wireless CarLife
    // phone leaving after its session reports its capability off).
    TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_DEBUG, "onRequest is false! Do not any more! Return!");
    // A reconnect may be waiting for just this report without a capability request of its own in
    // the list, so it is woken when device and technology match the running item.
    if (checkSameWithOngoingReconnectItem(deviceId, technology, RECTYPE_MAX)) {
        wakeUpCheckCapaWait();
    }
    return true;
}

// Stores the support state and keeps the update counter. info is the device id for all accepted
// technologies but wireless CarPlay, where it is the Bluetooth MAC and the deviceId argument is
// used as given. Each other case overwrites deviceId from info, so callers may pass it empty for
// those.
bool QlmHandlerCoreEngine::updateOnCapability_l(TECHNOLOGY_e technology, bool available, std::string info,
                                                std::string inout, std::string deviceId)
{
    TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_INFO, "_technology:", text(technology), ", _available:", available,
             ", _info:", info, ", _inout:", inout);
    switch (technology) {
    case TECH_MIRRORLINK_WIRELESS:
        if (!getSupportedPP(kControlTechMirrorLinkWireless)) {
            TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_ERROR, kErr, "Unexpected case. MirrorLink is not supported");
            return false;
        }
        deviceId = info;
        if (!updateOnMLWLCheckDone(deviceId, available)) {
            TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_ERROR, kErr, "updateOnMLWLCheckDone failed!");
            return false;
        }
        break;
    case TECH_BCL_ANDROID_WIRELESS:
    case TECH_BCL_IOS_WIRELESS:
    case TECH_BCL_UNKNOWN_WIRELESS:
        deviceId = info;
        if (!updateOnCLWLCheckDone(deviceId, technology, available)) {
            TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_ERROR, kErr, "updateOnCLWLCheckDone failed!");
            return false;
        }
        break;
    case TECH_CARPLAY_WIRELESS:
        break;
    case TECH_ANDROIDAUTO_WIRELESS:
        deviceId = info;
        if (!mKnownDeviceList->findDevice(deviceId) && !mDiscoveredDeviceList->findDevice(deviceId)) {
            TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_ERROR, kErr, "findDevice() failed! Return!");
            return false;
        }
        break;
    default:
        TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_ERROR, kErr, "Unexpected technology! Return!");
        return false;
    }
    TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_INFO, "Extracted deviceId:", deviceId);
    // CarLife is left out because its case above has already passed the report to
    // updateOnCLWLCheckDone. For the rest the SUPPORTED bit follows available, and an off also
    // ends a CarPlay wireless CONNECTING state, which could not complete without support.
    if (!isTechnologyCLWL(technology)) {
        mKnownDeviceList->updateSessionState(deviceId, technology, SESSION_STATE_SUPPORTED, available);
        if (!available && mKnownDeviceList->isTechnologyConnecting(deviceId, TECH_CARPLAY_WIRELESS)) {
            mKnownDeviceList->updateSessionState(deviceId, TECH_CARPLAY_WIRELESS, SESSION_STATE_CONNECTING, false);
        }
    }
    // The counter is raised in the first two branches. In the third, an off report,
    // checkIfFirstCapaAndConnectHFP_l decides about it, because it must still see the old value to
    // recognise a first report.
    if (inout == kDirectionOut) {
        mKnownDeviceList->increaseSupportUpdateCnt(deviceId, technology);
        if (increaseUpdateCntOnFirstCnt(deviceId, technology)) {
            return true;
        }
    } else if (available) {
        mKnownDeviceList->increaseSupportUpdateCnt(deviceId, technology);
    } else {
        checkIfFirstCapaAndConnectHFP_l(deviceId, technology, info);
    }
    if (!storeKnownList(__func__, true)) {
        return false;
    }
    if (!increaseUpdateCntOnFirstCnt(deviceId, technology)) {
        TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_DEBUG, "increaseUpdateCntOnFirstCnt() is false!");
    }
    return true;
}

// Gives a phone whose first wireless CarPlay report is off a plain Bluetooth connection instead.
// Only the first such report counts: with the counter at 0 the connect is tried and the counter
// raised, and the next off report finds it above 0 and returns. macAddr is used for the log only.
void QlmHandlerCoreEngine::checkIfFirstCapaAndConnectHFP_l(std::string deviceId, TECHNOLOGY_e technology,
                                                          std::string macAddr)
{
    TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_INFO, "_deviceId:", deviceId, ", _technology:", text(technology),
             ", _macAddr:", macAddr);
    const bool hfpFull = checkBTMax(TECH_HFP);
    const bool a2dpFull = checkBTMax(TECH_A2DP_AVRCP);
    // Leaving here does not touch the counter. A first report that meets two full Bluetooth limits
    // therefore still counts as first when the next off report arrives.
    if (hfpFull && a2dpFull) {
        TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_INFO, "checkBTMax(HFP and A2DP) true.",
                 " There is no available BT slot.");
        return;
    }
    if (technology != TECH_CARPLAY_WIRELESS || mKnownDeviceList->getSupportUpdateCnt(deviceId, technology) != 0) {
        return;
    }
    if (!checkAvailableToSendBtConnectionOnCapability_l(deviceId)) {
        TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_WARN, kWarn,
                 "checkAvailableToSendBtConnectionOnCapability_l() is false!");
    } else {
        unsigned int group = kControlTechNone;
        // HFP is preferred, and A2DP is the fallback when HFP is full or already ongoing on this
        // phone. With HFP full and A2DP free the group is A2DP; with HFP free but ongoing and A2DP
        // full it stays kControlTechNone and nothing is posted.
        if (!hfpFull && !mKnownDeviceList->isTechnologyOnGoing(deviceId, TECH_HFP)) {
            group = kControlTechHfp;
        } else {
            TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_INFO, "checkBTMax(HFP) is true or its hfp is ongoing already.");
            if (!a2dpFull) {
                group = kControlTechA2dp;
            } else {
                TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_INFO, "checkBTMax(A2DP) is true.",
                         "There is no available slot for its BT.");
            }
        }
        TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_INFO, "Extracted technology to try first:", group);
        if (group == kControlTechNone) {
            TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_WARN, kWarn, "Failed to extracted technology to try first!");
        } else if (!postToPolicy(std::make_unique<EventControlMode>(kControlModeConnect, group, deviceId,
                                                                    static_cast<int>(FUNC_ITEM_MAX)))) {
            TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_ERROR, kErr, "pushAndNotify() failed!");
        }
    }
    // The counter is raised even if the phone was not eligible, no group was found or the post
    // failed, so the Bluetooth connect is not tried again on later off reports.
    mKnownDeviceList->increaseSupportUpdateCnt(deviceId, TECH_CARPLAY_WIRELESS);
    if (!increaseUpdateCntOnFirstCnt(deviceId, TECH_CARPLAY_WIRELESS)) {
        TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_DEBUG, "increaseUpdateCntOnFirstCnt() is false!");
    }
}

// The phone must be in the known list and have no CarPlay session ongoing, wired or wireless. A
// phone that is only discovered is refused, as the connect is requested by its known device id.
bool QlmHandlerCoreEngine::checkAvailableToSendBtConnectionOnCapability_l(std::string deviceId)
{
    TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_INFO, "_deviceId:", deviceId);
    if (!mKnownDeviceList->findDevice(deviceId)) {
        TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_ERROR, kErr, "findDevice() failed!");
        return false;
    }
    if (mKnownDeviceList->isTechnologyOnGoing(deviceId, TECH_CARPLAY_WIRED)) {
        TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_WARN, kWarn, "CP.wired session is on going!");
        return false;
    }
    if (mKnownDeviceList->isTechnologyOnGoing(deviceId, TECH_CARPLAY_WIRELESS)) {
        TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_WARN, kWarn, "CP.wireless session is on going!");
        return false;
    }
    return true;
}

// Continues the connect that waited for the capability. Every failing step ends in
// handleConnectFailOnCapability, which answers the request or leaves that to the HFP disconnect,
// so the requester is not left without a result. True can also mean that there was nothing to do.
bool QlmHandlerCoreEngine::handleConnectionOnCapability_l(std::string deviceId, TECHNOLOGY_e technology,
                                                          bool available)
{
    TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_INFO, "_deviceId:", deviceId, ", _technology:", text(technology),
             ", _available:", available);
    // Wireless Android Auto needs a matching application request as well. Without one there is
    // nobody to answer, so the report is simply finished and no failure is sent.
    if (technology == TECH_ANDROIDAUTO_WIRELESS && !mHdlrList.checkAppReqListOnAAWL(deviceId, false)) {
        TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_WARN, kWarn, "checkAppReqListOnAAWL() failed! Return!");
        return true;
    }
    if (!available) {
        return handleConnectFailOnCapability(deviceId, technology);
    }
    // The function member is optional and is tested before the call. The device's own skip mark is
    // asked only if the function says that the check applies, and both must be true to turn an
    // available phone into a failed connect.
    if (mFuncToCheckNeedToCheckSkipPontiloOn1stRound &&
        mFuncToCheckNeedToCheckSkipPontiloOn1stRound(deviceId, technology, REQ_TYPE_RECONNECTOR, 0) &&
        mKnownDeviceList->checkSkipPontiloOnFirstRound(deviceId)) {
        TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_WARN, kWarn,
                 "mFuncToCheckNeedToCheckSkipPontiloOn1stRound() is true && checkSkipPontiloOnFirstRound() is "
                 "true! Stop going on!");
        return handleConnectFailOnCapability(deviceId, technology);
    }
    if (technology == TECH_ANDROIDAUTO_WIRELESS) {
        if (!connectOnAAWireless(deviceId, AaWirelessConnect().WithHfp())) {
            TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_ERROR, kErr, "connectOnAAWireless() failed!");
            return handleConnectFailOnCapability(deviceId, TECH_ANDROIDAUTO_WIRELESS);
        }
    } else if (technology == TECH_CARPLAY_WIRELESS || isTechnologyCLWL(technology)) {
        if (!sendActionOnWireless(deviceId, technology, VOSK_REQ_SESSION_CONNECT, CONNCOND_NONE,
                                  VOSK_DISCONN_REASON_NOT_SUPPORTED)) {
            TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_ERROR, kErr, "sendActionOnWireless() failed!");
            return handleConnectFailOnCapability(deviceId, technology);
        }
    }
    // The request is recorded only after the connect was sent, so a failed send leaves no entry
    // behind. During a replace it is marked APPREQ_REPLACE, which onConnectDone and
    // handleConnected_l treat differently from a plain connect.
    mHdlrList.addAppReqList(QlmHandlerSwitch::getInstance()->isInReplace() ? APPREQ_REPLACE : APPREQ_CONN, deviceId,
                            "", technology, TECH_MAX, false);
    return true;
}

bool QlmHandlerCoreEngine::handleConnectFailOnCapability(std::string deviceId, TECHNOLOGY_e technology)
{
    TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_INFO, "_deviceId:", deviceId, ", _technology:", text(technology));
    if (technology == TECH_CARPLAY_WIRELESS || isTechnologyCLWL(technology)) {
        mKnownDeviceList->updateSessionState(deviceId, technology, SESSION_STATE_CONNECTING, false);
        updateListAndNoticeToApp(DLIST_KNOWN, false);
    } else if (technology == TECH_ANDROIDAUTO_WIRELESS) {
        mKnownDeviceList->updateSessionState(deviceId, technology, SESSION_STATE_CONNECTING, false);
        // With the telephony slots over their limit, HFP is taken down before the failure is
        // reported. The early return skips the answer at the end, so the request is completed
        // once. If disconnectHFP fails, the normal answer below is used.
        if (checkTelephonySlotMaxMore() && disconnectHFP(deviceId)) {
            // The HFP result completes the request with this result.
            mHdlrList.addDeviceNeedToDisconnectHFP(deviceId, VOSKRES_FAIL);
            return true;
        }
        updateListAndNoticeToApp(DLIST_KNOWN, false);
    } else {
        TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_ERROR, kErr, "Unexpected _technology!");
    }
    // The failure is recorded on the request of the technology that failed.
    if (mFuncToSetResultOnRequest &&
        !mFuncToSetResultOnRequest(deviceId, VOSK_REQ_SESSION_CONNECT, technology, VOSKRES_FAIL)) {
        TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_INFO, "mFuncToSetResultOnRequest() is false.");
    }
    return sendEventRequestDone(VOSKRES_FAIL, deviceId, technology);
}

// Applies an off that was held back, with the arguments onRcvCapability would have used: the
// Bluetooth MAC as info and the iAP name as inout, both read back from the device record. If the
// phone is no longer known both stay empty, and the update still runs with deviceId.
void QlmHandlerCoreEngine::updateCapabilityPostponedBefore_l(std::string deviceId, TECHNOLOGY_e technology,
                                                             bool available)
{
    TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_INFO, "_deviceId:", deviceId, ", _technology:", text(technology),
             ", _available :", available);
    DEVICE device{};
    std::string btMac;
    std::string iapName;
    if (mKnownDeviceList->getDevice(device, deviceId)) {
        btMac = getAttributeText(device, ATTR_BT_MAC);
        iapName = getAttributeText(device, ATTR_IAP_DEVICE_NAME);
    }
    updateOnCapability_l(technology, available, btMac, iapName, deviceId);
}

// Finds the phone behind a wireless CarLife report. True means that devIdOrMac now holds its
// device id and the IP address is updated. False leaves devIdOrMac without a device id and tells
// the caller to stop.
bool QlmHandlerCoreEngine::checkCapabilityCLWL_l(std::string& devIdOrMac, TECHNOLOGY_e& technology,
                                                 const std::string& friendlyName, const std::string& ipAddr,
                                                 bool available)
{
    TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_INFO, "_devIdOrMac:", devIdOrMac, ", _technology:", text(technology),
             ", _ipAddr:", ipAddr, ", _available:", available);
    // One identity is enough: an unusable MAC is accepted as long as there is an IP address. Only
    // when both are missing can the phone not be recorded in a useful way.
    if (!mUtil.prepareMacAddress(devIdOrMac) && ipAddr.empty()) {
        TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_ERROR, kErr, "WifiMac and IPAddr are empty! Return!");
        return false;
    }
    std::string deviceId;
    _DeviceList_* list = nullptr;
    // The discovered list comes first here, the reverse of the CarPlay lookup. list then points at
    // the one holding the phone, so that the technology and address calls below work on the same
    // record.
    if (mDiscoveredDeviceList->findDeviceWithWLanMac(devIdOrMac, deviceId)) {
        list = mDiscoveredDeviceList;
    } else if (mKnownDeviceList->findDeviceWithWLanMac(devIdOrMac, deviceId)) {
        list = mKnownDeviceList;
    }
    if (list == nullptr) {
        // An off report for a phone in neither list has nothing to switch off, so no entry is made
        // for it.
        if (!available) {
            TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_WARN, kWarn, "not available state!");
            return false;
        }
        if (!addDiscoveredCLWL_l(deviceId, technology, devIdOrMac, friendlyName, ipAddr, true)) {
            TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_ERROR, kErr, "addDiscoveredCLWL_l() failed!");
        }
        return false;
    }
    list->extractTechnologyForCLWL(deviceId, technology);
    if (!list->updateIpAddress(deviceId, ipAddr)) {
        TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_ERROR, kErr, "updateIpAddress() failed! Return!");
        return false;
    }
    devIdOrMac = deviceId;
    return true;
}

// Creates the record of a phone seen for the first time, under a newly assigned id that is also
// returned through deviceId. False after the add means only that the notice failed; the phone
// stays in the discovered list.
bool QlmHandlerCoreEngine::addDiscoveredCLWL_l(std::string& deviceId, TECHNOLOGY_e technology,
                                               const std::string& wlanMac, const std::string& friendlyName,
                                               const std::string& ipAddr, bool available)
{
    TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_INFO, "");
    if (!getNewDeviceID(deviceId)) {
        TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_ERROR, kErr, "addDiscoveredCLWL_l->getNewDeviceId() failed!");
        return false;
    }
    auto device = std::make_unique<DEVICE>();
    // Attributes not set below and the session states of all other technologies start as zero.
    std::memset(device.get(), 0, sizeof(DEVICE));
    setAttributeText(*device, ATTR_UNIQUE_ID, deviceId);
    setAttributeText(*device, ATTR_WLAN_MAC, wlanMac);
    setAttributeText(*device, ATTR_UPNP_FRIENDLY_NAME, friendlyName);
    setAttributeText(*device, ATTR_WLAN_IP, ipAddr);
    if (available) {
        device->mSessionState[technology] = SESSION_STATE_SUPPORTED;
    }
    // Runs before the add, so that whatever it changes in the record is already part of what the
    // list receives.
    checkPossibilityAndUpdatedDeactivated(*device);
    mDiscoveredDeviceList->add(*device);
    if (!updateListAndNoticeToApp(DLIST_DISCOVERED, true)) {
        TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_ERROR, kErr, "updateListAndNoticeToApp() failed!");
        return false;
    }
    return true;
}
