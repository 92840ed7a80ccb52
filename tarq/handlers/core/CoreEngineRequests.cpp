// The projection cores' own requests: Bluetooth disable, Android Auto user switch, Wi-Fi start
// from the phone, and the capability checks started when a core client becomes ready.
#include "tarq/devices/lists/QlmKnownDeviceList.h"
#include "tarq/handlers/core/CoreEngineLog.h"
#include "tarq/handlers/core/QlmHandlerCoreEngine.h"
#include "tarq/runtime/event/EventBT.h"
#include "tarq/runtime/event/EventController.h"
#include "tarq/runtime/event/EventCore.h"

#include <vector>

using namespace core_log;
using vosk::kErr;
using vosk::kWarn;

namespace {

// The session technologies a projection core's process carries; none for any other client.
std::vector<TECHNOLOGY_e> technologiesOfCore(CLIENT_TYPE_e clientType)
{
    switch (clientType) {
    case CLIENT_CORE_CARPLAY: return {TECH_CARPLAY_WIRED, TECH_CARPLAY_WIRELESS};
    case CLIENT_CORE_ANDROIDAUTO: return {TECH_ANDROIDAUTO_WIRED, TECH_ANDROIDAUTO_WIRELESS};
    case CLIENT_CORE_MIRRORLINK: return {TECH_MIRRORLINK_WIRED, TECH_MIRRORLINK_WIRELESS};
    case CLIENT_CORE_HICAR: return {TECH_HICAR_WIRED, TECH_HICAR_WIRELESS};
    case CLIENT_CORE_CARLIFE:
        return {TECH_BCL_ANDROID_WIRED, TECH_BCL_IOS_WIRED, TECH_BCL_ANDROID_WIRELESS, TECH_BCL_IOS_WIRELESS,
                TECH_BCL_UNKNOWN_WIRELESS};
    default: return {};
    }
}

// Answers of a Wi-Fi start request to the Android Auto core.
constexpr CONNECT_CONDITION_e kConditionWifiOff = static_cast<CONNECT_CONDITION_e>(6);
constexpr CONNECT_CONDITION_e kConditionNotConfirmed = static_cast<CONNECT_CONDITION_e>(7);
constexpr CONNECT_CONDITION_e kConditionNotPossible = static_cast<CONNECT_CONDITION_e>(8);
// The notice that asks the user interface about a Wi-Fi start from the phone.
constexpr VOSK_NOTICE_e kNoticeWifiStartFromPhone = static_cast<VOSK_NOTICE_e>(5);
// The client value of an answer that no client asked for by type.
constexpr int kNoClientType = 901;
// The controller action that connects a session.
constexpr int kControllerActionConnect = 6;

} // namespace

bool QlmHandlerCoreEngine::onReqDisableBT(std::string macAddress, CLIENT_TYPE_e clientType)
{
    // A step: the stub's simpleActionFromCore line names the core's request.
    TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_DEBUG, "_macAddr:", macAddress,
             ", _clientType:", static_cast<int>(clientType));
    if (!mUtil.prepareMacAddress(macAddress)) {
        return false;
    }
    std::string deviceId;
    if (!mKnownDeviceList->findDeviceWithMacBT(macAddress, deviceId)) {
        TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_ERROR, kErr, "findDeviceWithMacBT() failed!");
        return false;
    }
    if (mHdlrList.checkCoreReqListWithDevID(deviceId, true) == COREREQTYPE_DISABLE_BT) {
        TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_WARN, kWarn, "Duplicated on same device!");
        return false;
    }
    if (!postToCommunicator(std::make_unique<EventActionToBT>(macAddress, TECH_BT, VOSK_REQ_SESSION_DISCONNECT, false))) {
        TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_ERROR, kErr, "pushAndNotify() failed!");
        return false;
    }
    mHdlrList.addCoreReqList(COREREQTYPE_DISABLE_BT, deviceId, macAddress, clientType);
    // One guard covers the disable requests under way; a new request restarts it.
    TimerErase(mDisableBtGuardKey);
    mDisableBtGuardKey = startRequestTimer(static_cast<QLM_MSG_TIMER_e>(kDisableBtGuardMessage), kDisableBTTimeoutMs,
                                           "onReqDisableBT");
    if (mDisableBtGuardKey == kNoHandlerTimer) {
        TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_ERROR, kErr, "startRequestTimer() failed!");
    }
    bool changed = false;
    for (TECHNOLOGY_e technology : {TECH_HFP, TECH_A2DP_AVRCP}) {
        if (mKnownDeviceList->isTechnologyConnected(deviceId, technology)) {
            mKnownDeviceList->updateSessionState(deviceId, technology, SESSION_STATE_CONNECTED, false);
            mKnownDeviceList->updateSessionState(deviceId, technology, SESSION_STATE_DISCONNECTING, true);
            changed = true;
        }
    }
    if (mKnownDeviceList->isTechnologyLastConnected(deviceId, TECH_A2DP_AVRCP)) {
        mKnownDeviceList->updateSessionState(deviceId, TECH_A2DP_AVRCP, SESSION_STATE_LAST_CONNECTED, false);
        changed = true;
    }
    if (mKnownDeviceList->isTechnologyConnected(deviceId, TECH_IAP2_WIRELESS)) {
        TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_INFO,
                 "set IAP2WL.Conneted=off, then skip sppAloneCheck. Will be reset after "
                 "responseDisconnectionDoneFromBT() and onTrust()");
        mKnownDeviceList->updateSessionState(deviceId, TECH_IAP2_WIRELESS, SESSION_STATE_CONNECTED, false);
        mKnownDeviceList->updateSessionState(deviceId, TECH_IAP2_WIRELESS, SESSION_STATE_DISCONNECTING, true);
        changed = true;
    }
    if (changed && !updateListAndNoticeToApp(DLIST_KNOWN, true)) {
        TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_ERROR, kErr, "updateListAndNoticeToApp() failed!");
        return false;
    }
    if (!postToCommunicator(std::make_unique<EventActionToBT>(macAddress, TECH_BT, VOSK_REQ_SESSION_DISABLE, false))) {
        // The disable never reaches Bluetooth: the core gets its failure now, not a late expiry.
        TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_ERROR, kErr, "pushAndNotify() failed!");
        std::string entryDeviceId;
        CLIENT_TYPE_e entryClient = clientType;
        mHdlrList.checkCoreReqListWithMacAddr(entryDeviceId, entryClient, macAddress);
        if (settleDisableBtRequest_l(deviceId, macAddress, clientType)) {
            updateListAndNoticeToApp(DLIST_KNOWN, false);
        }
        return false;
    }
    return true;
}

bool QlmHandlerCoreEngine::onReqUserSwitch(std::string deviceId, CLIENT_TYPE_e clientType, bool mode)
{
    TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_INFO, "_deviceId:", deviceId, ", _clientType:", static_cast<int>(clientType),
             ", _mode:", mode);
    TECHNOLOGY_e technology = TECH_MAX;
    std::string connectedDeviceId;
    if (!mKnownDeviceList->getInfoForPontiloOnConnected(technology, connectedDeviceId)) {
        TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_ERROR, kErr, "Active Core Not Found!");
        return false;
    }
    if (technology != TECH_ANDROIDAUTO_WIRELESS && technology != TECH_ANDROIDAUTO_WIRED) {
        TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_ERROR, kErr, "Not AndroidAuto Technology. Wrong Case.");
        return false;
    }
    TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_INFO,
             "Set User Switch Complete. deviceId of requesting device: ", connectedDeviceId,
             " requesting AA tech: ", text(technology));
    mUtil.setUserSwitchStatus(mode);
    mHdlrList.clearAAUserSwitchList();
    if (mode) {
        mHdlrList.addAAUserSwitchList(connectedDeviceId);
    }
    return true;
}

bool QlmHandlerCoreEngine::sendWifiStartAnswer_l(const std::string& deviceId, const std::string& sppNodePath,
                                                 const std::string& btMac, CONNECT_CONDITION_e condition)
{
    TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_DEBUG, "_deviceId:", deviceId, ", _condition:", number(condition));
    return postToCommunicator(std::make_unique<EventActionToCoreWireless>(
        TECH_ANDROIDAUTO_WIRELESS, VOSK_REQ_SESSION_CONNECT, deviceId, sppNodePath, btMac, condition,
        VOSK_DISCONN_REASON_NOT_SUPPORTED, kNoClientType));
}

bool QlmHandlerCoreEngine::onReqWifiStartFromMD(std::string deviceId, CLIENT_TYPE_e clientType)
{
    TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_DEBUG, "_deviceId:", deviceId,
             ", _clientType:", static_cast<int>(clientType));
    CONNECT_CONDITION_e condition = CONNCOND_NONE;
    bool announce = true;
    if (!mUtil.getWifiSwitchStatus()) {
        TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_INFO, "Wifi is not switched on");
        condition = kConditionWifiOff;
    } else if (mKnownDeviceList->checkPontiloSessionConnectedAlready() ||
               mKnownDeviceList->checkPontiloSessionConnecting("") ||
               mKnownDeviceList->checkPontiloSessionDisconnecting()) {
        TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_DEBUG, "Pontilo session is already running.");
        condition = kConditionNotPossible;
        if (mKnownDeviceList->isTechnologyOnGoing(deviceId, TECH_ANDROIDAUTO_WIRED) ||
            mKnownDeviceList->isTechnologyOnGoing(deviceId, TECH_ANDROIDAUTO_WIRELESS)) {
            TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_WARN, kWarn, "Its AA is ongoing! Skip notification to HMI!");
            announce = false;
        }
    } else if (!mKnownDeviceList->checkAvailableWithMaxTelephonySlot(deviceId, TECH_ANDROIDAUTO_WIRELESS, false)) {
        TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_INFO, "There is no available telephony slot");
        condition = kConditionNotPossible;
    } else if (!mKnownDeviceList->isDataConfirmation(deviceId, TECH_ANDROIDAUTO_WIRELESS)) {
        condition = kConditionNotConfirmed;
    } else {
        TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_INFO,
                 "already confirmed device. send connection response without HMI notification.");
        announce = false;
    }
    if (announce && !mHdlrList.checkWifiStartFromMdList(deviceId, true) &&
        sendEventNoticeToApp(kNoticeWifiStartFromPhone, deviceId)) {
        mHdlrList.addWifiStartFromMdList(deviceId);
    }
    std::string sppNodePath;
    std::string btMac;
    if (!mKnownDeviceList->getBTInterfaceName(deviceId, UUID_AA, sppNodePath)) {
        // The Bluetooth application reports the phone's serial port on its own, so a core's
        // request may come before that report or after the port went away: the phone hears
        // "not possible now" and asks again. The answer's line says so.
        TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_DEBUG, "getBTInterfaceName() failed! Return!");
        return sendWifiStartAnswer_l(deviceId, sppNodePath, btMac, kConditionNotPossible);
    }
    if (!mKnownDeviceList->findMacBTWithDeviceId(deviceId, btMac)) {
        TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_ERROR, kErr, "findMacBTWithDeviceId() failed! Return!");
        sendWifiStartAnswer_l(deviceId, sppNodePath, btMac, kConditionNotPossible);
        return false;
    }
    if (condition != CONNCOND_NONE || announce) {
        return sendWifiStartAnswer_l(deviceId, sppNodePath, btMac, condition);
    }
    QlmReconnectInfo reconnectInfo;
    if (getOpMode() == OPMODE_RECONNECT || mUtil.getReconnectObject(reconnectInfo)) {
        TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_WARN, kWarn, "In reconnect progress. Do immediate response (Reject)!!");
        return sendWifiStartAnswer_l(deviceId, sppNodePath, btMac, kConditionNotPossible);
    }
    TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_INFO, "In available state. Do trigger a connect via QlmController");
    if (!postToPolicy(std::make_unique<EventActionFromController>(kControllerActionConnect, deviceId,
                                                                  TECH_ANDROIDAUTO_WIRELESS))) {
        TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_ERROR, kErr, "pushAndNotify() failed!");
        sendWifiStartAnswer_l(deviceId, sppNodePath, btMac, kConditionNotPossible);
        return false;
    }
    return true;
}

bool QlmHandlerCoreEngine::knownDeviceIds(std::list<std::string>& deviceIds)
{
    // False only for an empty known list, as on a first start: nothing to look at.
    if (!mKnownDeviceList->getListOfDeviceId(deviceIds)) {
        TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_DEBUG,
                 "mKnownDeviceList->getListOfDeviceId(deviceIdList) == false. Return!");
        return false;
    }
    return true;
}

void QlmHandlerCoreEngine::handleCheckClientReadyState(CLIENT_TYPE_e clientType)
{
    TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_DEBUG, "_clientType:", static_cast<int>(clientType));
    std::list<std::string> deviceIds;
    if (!knownDeviceIds(deviceIds)) {
        return;
    }
    endSessionsOfAGoneCore(clientType, deviceIds, "The core registered again; its earlier session ends: ");
    TECHNOLOGY_e technology = TECH_MAX;
    UUID_TYPE_e uuid = UUID_MAX;
    switch (clientType) {
    case CLIENT_APP_CARPLAY:
    case CLIENT_CORE_CARPLAY:
        // Its application or its core has not registered yet: the check runs again when it does.
        if (!mUtil.isCarplayClientReady(CLIENT_CATEGORY_BOTH)) {
            TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_DEBUG, "CarPlay client is not ready. Return!");
            return;
        }
        technology = TECH_CARPLAY_WIRELESS;
        uuid = UUID_CP;
        break;
    case CLIENT_APP_ANDROIDAUTO:
    case CLIENT_CORE_ANDROIDAUTO:
        if (!mUtil.isAndroidAutoClientReady(CLIENT_CATEGORY_BOTH)) {
            TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_DEBUG, "AndroidAuto client is not ready. Return!");
            return;
        }
        technology = TECH_ANDROIDAUTO_WIRELESS;
        uuid = UUID_AA;
        break;
    case CLIENT_CORE_CARLIFE:
    case CLIENT_CORE_HICAR:
    case CLIENT_CORE_MIRRORLINK:
        // No capability check over Bluetooth: ending their earlier sessions was all.
        return;
    default:
        TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_WARN, kWarn, "Unexpected clientType. Return!");
        return;
    }
    for (const std::string& deviceId : deviceIds) {
        std::string btMac;
        std::string sppNodePath;
        if (!mKnownDeviceList->findMacBTWithDeviceId(deviceId, btMac) ||
            !mKnownDeviceList->isTechnologyConnected(deviceId, TECH_SPP) ||
            mKnownDeviceList->isCheckCapabilityDoneOnWireless(deviceId, technology) ||
            !mKnownDeviceList->getBTInterfaceName(deviceId, uuid, sppNodePath)) {
            continue;
        }
        sendEventCheckCapability(deviceId, technology, sppNodePath, btMac, mUtil.getWifiCredentials(), true);
    }
}

void QlmHandlerCoreEngine::handleCoreClientLeft(CLIENT_TYPE_e clientType)
{
    TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_DEBUG, "_clientType:", static_cast<int>(clientType));
    std::list<std::string> deviceIds;
    if (!knownDeviceIds(deviceIds)) {
        return;
    }
    endSessionsOfAGoneCore(clientType, deviceIds, "The core left the bus; its session ends: ");
}

// The sessions of a core's technologies are carried by the core's process. When that process
// has left the bus (it crashed, or was stopped), or when the core registers anew and so carries
// no session yet, a session that the known list still holds as connected is carried by nobody:
// it ends now, as if the core had reported its end, so that the lists and the user interface
// stop showing it.
void QlmHandlerCoreEngine::endSessionsOfAGoneCore(CLIENT_TYPE_e clientType, const std::list<std::string>& deviceIds,
                                                  const char* why)
{
    const std::vector<TECHNOLOGY_e> technologies = technologiesOfCore(clientType);
    for (const std::string& deviceId : deviceIds) {
        for (const TECHNOLOGY_e technology : technologies) {
            if (!mKnownDeviceList->isTechnologyConnected(deviceId, technology)) {
                continue;
            }
            TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_WARN, kWarn, why, deviceId, ", _technology:",
                     static_cast<int>(technology));
            if (!postToPolicy(std::make_unique<EventInformFromCore>(COREINFO_ACTION_COMPLETE,
                                                                    VOSK_REQ_SESSION_DISCONNECT, VOSKRES_SUCCESS,
                                                                    deviceId, technology, "", "", false))) {
                TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_ERROR, kErr, "pushAndNotify() failed!");
            }
        }
    }
}
