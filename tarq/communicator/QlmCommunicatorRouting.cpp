// Outgoing messages: each event of groups 1, 2, 3, 6, 9 and 10 is handed to the clients it is
// addressed to, through the stub. A missing addressee is logged and the message dropped.
#include "tarq/communicator/CommunicatorLog.h"
#include "tarq/communicator/QlmCommunicator.h"
#include "tarq/communicator/QlmCommunicatorStubImpl.h"
#include "tarq/communicator/QlmSyncher.h"
#include "tarq/runtime/event/Events.h"

namespace {

using vosk::kErr;
using vosk::kWarn;
using communicator_log::address;
using communicator_log::kNoClientType;
using communicator_log::tag;

void logEntry(const char* _method)
{
    TARQ_LOG_AS(QlmCommunicator::COMM, DLT_LOG_DEBUG, _method, "");
}

void logUnexpectedMessage(const char* _method, int _message)
{
    TARQ_LOG_AS(QlmCommunicator::COMM, DLT_LOG_ERROR, _method, kErr, "Unexpected message. message:", _message);
}

// Whether an application client is the one an addressed message concerns: every client when the
// message names none.
bool concerns(const QlmClientInfo& _client, const std::shared_ptr<ClientId>& _addressee)
{
    return _addressee == nullptr || _client.mSenderId == _addressee->mSenderId;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Group handlers

void QlmCommunicator::handleMsgGrpApp_l(QlmEvent* _pEvent)
{
    logEntry(__func__);
    switch (_pEvent->getMessage()) {
    case QLM_COMM_MSG_INFORM_FROM_APP:
        processMessageInformFromApp_l(_pEvent);
        break;
    case QLM_COMM_MSG_REQUEST_DONE_TO_APP:
        processMessageRequestDoneToApp_l(_pEvent);
        break;
    case QLM_COMM_MSG_NOTICE_TO_APP:
        processMessageNoticeToApp_l(_pEvent);
        break;
    case QLM_COMM_MSG_TECH_ACTIVE_INFO:
        processMessageTechActiveInfo_l(_pEvent);
        break;
    case QLM_COMM_MSG_TECH_ACTIVE_INFO_ONE:
        processMessageTechActiveInfoOne_l(_pEvent);
        break;
    case QLM_COMM_MSG_SYNC_TIMEOUT:
        mQlmSyncher->handleTimeout_l();
        sendHeldListNotices_l();
        break;
    default:
        logUnexpectedMessage(__func__, _pEvent->getMessage());
        break;
    }
}

void QlmCommunicator::handleMsgGrpCore_l(QlmEvent* _pEvent)
{
    logEntry(__func__);
    switch (_pEvent->getMessage()) {
    case QLM_COMM_MSG_ACTION_TO_CORE:
        processMessageActionToCore_l(_pEvent);
        break;
    case QLM_COMM_MSG_ACTION_TO_CORE_WIRELESS:
        processMessageActionToCoreWireless_l(_pEvent);
        break;
    case QLM_COMM_MSG_NOTICE_TO_CORE:
        processMessageNoticeToCore_l(_pEvent);
        break;
    case QLM_COMM_MSG_CHECK_CAPABILITY:
        processMessageCheckCapability_l(_pEvent);
        break;
    case QLM_COMM_MSG_REQUEST_DONE_TO_CORE:
        processMessageRequestDoneToCore_l(_pEvent);
        break;
    case QLM_COMM_MSG_NOTICE_LINK_LOSS_TO_CORE:
        processMessageNoticeLinkLossToCore_l(_pEvent);
        break;
    default:
        logUnexpectedMessage(__func__, _pEvent->getMessage());
        break;
    }
}

void QlmCommunicator::handleMsgGrpBT_l(QlmEvent* _pEvent)
{
    logEntry(__func__);
    switch (_pEvent->getMessage()) {
    case QLM_COMM_MSG_ACTION_TO_BT:
        processMessageActionToBT_l(_pEvent, false);
        break;
    case QLM_COMM_MSG_ACTION_TO_BT_FOR_CONTROLLER:
        processMessageActionToBT_l(_pEvent, true);
        break;
    case QLM_COMM_MSG_NOTICE_TO_BT:
        processMessageNoticeToBT_l(_pEvent);
        break;
    default:
        logUnexpectedMessage(__func__, _pEvent->getMessage());
        break;
    }
}

void QlmCommunicator::handleMsgGrpVorsk_l(QlmEvent* _pEvent)
{
    logEntry(__func__);
    if (_pEvent->getMessage() == QLM_COMM_MSG_ACTION_TO_VORSK) {
        processMessageActionToVorsk_l(_pEvent);
    } else {
        logUnexpectedMessage(__func__, _pEvent->getMessage());
    }
}

void QlmCommunicator::handleMsgGrpMedia_l(QlmEvent* _pEvent)
{
    logEntry(__func__);
    switch (_pEvent->getMessage()) {
    case QLM_COMM_MSG_NOTICE_MEDIA_TO_CLIENT:
    case QLM_COMM_MSG_NOTICE_MEDIA_ONE_TO_CLIENT:
        processMessageMediaToClient_l(_pEvent);
        break;
    case QLM_COMM_MSG_SESSION_STATE_TO_MEDIA:
        processMessageSessionStateNoticeToMedia_l(_pEvent);
        break;
    case QLM_COMM_MSG_ACTION_TO_MEDIA:
        processMessageActionToMedia_l(_pEvent);
        break;
    default:
        logUnexpectedMessage(__func__, _pEvent->getMessage());
        break;
    }
}

void QlmCommunicator::handleMsgGrpMedium_l(QlmEvent* _pEvent)
{
    logEntry(__func__);
    switch (_pEvent->getMessage()) {
    case QLM_COMM_MSG_CHECK_TO_BT:
        processMessageMediumCheck_l(_pEvent, mBTClient, M_BT);
        break;
    case QLM_COMM_MSG_CHECK_TO_USB:
        processMessageMediumCheck_l(_pEvent, mUSBClient, M_USB);
        break;
    case QLM_COMM_MSG_CHECK_TO_WLAN:
        processMessageMediumCheck_l(_pEvent, mWLANClient, M_WLAN);
        break;
    case QLM_COMM_MSG_CHECK_FUNC_OPMODE_DONE:
        processMessageCheckFuncOpModeDoneToApp_l(_pEvent);
        break;
    default:
        logUnexpectedMessage(__func__, _pEvent->getMessage());
        break;
    }
}

// ---------------------------------------------------------------------------------------------
// Application clients

bool QlmCommunicator::processMessageRequestDoneToApp_l(QlmEvent* _pEvent)
{
    logEntry(__func__);
    if (mAppList.empty() && mErasedAppList.empty()) {
        TARQ_LOG(COMM, DLT_LOG_ERROR, kErr, "(mAppList.size() == 0) is true. Return!");
        return false;
    }
    int request = 0;
    int result = 0;
    int technology = TECH_MAX;
    std::string deviceId;
    std::string errorHint;
    std::shared_ptr<ClientId> requester;
    _pEvent->getAppRequestDone(request, result, deviceId, technology, errorHint);
    _pEvent->getRequestClient(requester);
    // An erased client may have sent the request before it heard that it was erased: it is
    // answered as a registered one until it registers again.
    for (std::vector<QlmClientInfo>* list : {&mAppList, &mErasedAppList}) {
        for (QlmClientInfo& client : *list) {
            if (!concerns(client, requester)) {
                continue;
            }
            TARQ_LOG(COMM, DLT_LOG_DEBUG, "it->mName:", client.mName, ", it->mDBusId:",
                     address(client.mDBusId));
            mStub->sendAppRequestDoneToApp(client.mName, client.mDBusId, static_cast<APP_REQUEST_e>(request),
                                           static_cast<VOSK_RESULT_e>(result), deviceId,
                                           static_cast<TECHNOLOGY_e>(technology), errorHint);
        }
    }
    return true;
}

bool QlmCommunicator::processMessageTechActiveInfo_l(QlmEvent* _pEvent)
{
    logEntry(__func__);
    if (mAppList.empty()) {
        TARQ_LOG(COMM, DLT_LOG_ERROR, kErr, "(mAppList.size() == 0) is true. Return!");
        return false;
    }
    std::vector<TECH_ACTIVE_INFO_s> list;
    _pEvent->getTechActiveInfoList(list);
    for (QlmClientInfo& client : mAppList) {
        if (client.mTechActiveInfoNotified) {
            continue;
        }
        client.mTechActiveInfoNotified = true;
        TARQ_LOG(COMM, DLT_LOG_INFO, "it->mName:", client.mName, ", it->mDBusId:",
                 address(client.mDBusId));
        mStub->sendTechActiveInfoToClient(client.mName, client.mDBusId, &list);
    }
    return true;
}

bool QlmCommunicator::processMessageTechActiveInfoOne_l(QlmEvent* _pEvent)
{
    logEntry(__func__);
    if (mAppList.empty()) {
        TARQ_LOG(COMM, DLT_LOG_ERROR, kErr, "(mAppList.size() == 0) is true. Return!");
        return false;
    }
    int technology = TECH_MAX;
    bool active = false;
    _pEvent->getTechActiveInfoOne(technology, active);
    const std::vector<TECH_ACTIVE_INFO_s> list{{static_cast<TECHNOLOGY_e>(technology), active}};
    for (QlmClientInfo& client : mAppList) {
        TARQ_LOG(COMM, DLT_LOG_INFO, "it->mName:", client.mName, ", it->mDBusId:",
                 address(client.mDBusId));
        mStub->sendTechActiveInfoToClient(client.mName, client.mDBusId, &list);
    }
    return true;
}

bool QlmCommunicator::processMessageCheckFuncOpModeDoneToApp_l(QlmEvent* _pEvent)
{
    logEntry(__func__);
    if (mAppList.empty()) {
        TARQ_LOG(COMM, DLT_LOG_ERROR, kErr, "(mAppList.size() == 0) is true. Return!");
        return false;
    }
    int item = FUNC_ITEM_MAX;
    int result = 0;
    _pEvent->getCheckFuncOpModeDone(item, result);
    for (QlmClientInfo& client : mAppList) {
        TARQ_LOG(COMM, DLT_LOG_DEBUG, "it->mName:", client.mName, ", it->mDBusId:",
                 address(client.mDBusId));
        mStub->sendCheckFuncOpModeDone(client.mName, client.mDBusId, static_cast<VOSK_FUNC_ITEM_e>(item),
                                       static_cast<VOSK_RESULT_e>(result));
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Projection cores

void QlmCommunicator::requestReconnectOnce_l(const std::string& _deviceId, int _technology)
{
    QlmReconnectInfo info(RECACT_START_ONE);
    info.mType = RECTYPE_ONCE;
    info.mPresetDeviceId = _deviceId;
    info.mDeviceId = _deviceId;
    info.mPresetTechnology = static_cast<TECHNOLOGY_e>(_technology);
    info.mTechnology = static_cast<TECHNOLOGY_e>(_technology);
    info.mTechnologyMinor = TECH_MAX;
    mUtilEvent.pushAndNotify(THREAD_POLICY_MANAGER,
                             std::make_unique<EventActionToReconnector>(info, REC_MSG_ACTION_TO_RECONNECTOR_ONCE),
                             false);
}

bool QlmCommunicator::processMessageActionToCore_l(QlmEvent* _pEvent)
{
    logEntry(__func__);
    int technology = TECH_MAX;
    int request = 0;
    int condition = 0;
    int reason = 0;
    std::string deviceId;
    std::string btMacAddress;
    USB_INFO_s usbInfo;
    _pEvent->getActionToCore(technology, request, deviceId, usbInfo, btMacAddress, condition, reason);
    TARQ_LOG(COMM, DLT_LOG_DEBUG, "eTechnology:", technology, ", eVoskRequest:", request,
             ", deviceId:", deviceId, ", vendorId:", usbInfo.vid, ", productId:", usbInfo.pid,
             ", btMacAddress:", btMacAddress, ", CONNECT_CONDITION_e:", condition, ", reason:", reason);
    QlmClientInfo core;
    if (!checkCoreWithTechnology_l(core, static_cast<TECHNOLOGY_e>(technology), kNoClientType)) {
        TARQ_LOG(COMM, DLT_LOG_ERROR, kErr, "checkCoreWithTechnology_l() failed!");
        // Only a connect turns into a later attempt of its own; any other request fails.
        if (request == VOSK_REQ_SESSION_CONNECT) {
            requestReconnectOnce_l(deviceId, technology);
        }
        return false;
    }
    return mStub->sendActionToCore(core.mName, core.mDBusId, static_cast<VOSK_REQUEST_e>(request),
                                   static_cast<TECHNOLOGY_e>(technology), deviceId, usbInfo, btMacAddress,
                                   static_cast<CONNECT_CONDITION_e>(condition),
                                   static_cast<VOSK_DISCONN_REASON_e>(reason));
}

bool QlmCommunicator::processMessageActionToCoreWireless_l(QlmEvent* _pEvent)
{
    logEntry(__func__);
    int technology = TECH_MAX;
    int request = 0;
    int condition = 0;
    int reason = 0;
    int clientType = kNoClientType;
    std::string deviceId;
    std::string sppNodePath;
    std::string information;
    _pEvent->getActionToCoreWireless(technology, request, deviceId, sppNodePath, information, condition, reason,
                                     clientType);
    TARQ_LOG(COMM, DLT_LOG_DEBUG, "eTechnology:", technology, ", eVoskRequest:", request,
             ", deviceId:", deviceId, ", devicePath:", sppNodePath, ", CONNECT_CONDITION_e:", condition,
             ", reason:", reason);
    QlmClientInfo core;
    if (!checkCoreWithTechnology_l(core, static_cast<TECHNOLOGY_e>(technology),
                                   static_cast<CLIENT_TYPE_e>(clientType))) {
        TARQ_LOG(COMM, DLT_LOG_ERROR, kErr, "checkCoreWithTechnology_l() failed!");
        if (request == VOSK_REQ_SESSION_CONNECT) {
            requestReconnectOnce_l(deviceId, technology);
        }
        return false;
    }
    return mStub->sendActionToCoreWireless(core.mName, core.mDBusId, static_cast<VOSK_REQUEST_e>(request),
                                           static_cast<TECHNOLOGY_e>(technology), deviceId, sppNodePath, information,
                                           static_cast<CONNECT_CONDITION_e>(condition),
                                           static_cast<VOSK_DISCONN_REASON_e>(reason));
}

bool QlmCommunicator::processMessageNoticeToCore_l(QlmEvent* _pEvent)
{
    logEntry(__func__);
    int technology = TECH_MAX;
    int notice = 0;
    std::string info1;
    std::string info2;
    _pEvent->getNoticeToCore(technology, notice, info1, info2);
    if (technology == TECH_MAX) {
        bool result = true;
        for (QlmClientInfo* core : {&mCoreCarPlay, &mCoreAndroidAuto, &mCoreMirrorLink, &mCoreCarLife, &mCoreHiCar}) {
            if (core->mDBusId != nullptr) {
                result = mStub->sendNoticeToCore(core->mName, core->mDBusId, core->mClientType,
                                                 static_cast<VOSK_NOTICE_e>(notice), info1, info2) &&
                         result;
            }
        }
        return result;
    }
    QlmClientInfo core;
    if (!checkCoreWithTechnology_l(core, static_cast<TECHNOLOGY_e>(technology), kNoClientType)) {
        TARQ_LOG(COMM, DLT_LOG_ERROR, kErr, "checkCoreWithTechnology_l() failed!");
        return false;
    }
    return mStub->sendNoticeToCore(core.mName, core.mDBusId, core.mClientType, static_cast<VOSK_NOTICE_e>(notice),
                                   info1, info2);
}

bool QlmCommunicator::processMessageCheckCapability_l(QlmEvent* _pEvent)
{
    logEntry(__func__);
    std::string deviceId;
    std::string sppNodePathOrWifiMac;
    std::string macBT;
    std::list<WIFI_CREDENTIALS_s> credentials;
    int technology = TECH_MAX;
    _pEvent->getCheckCapability(deviceId, sppNodePathOrWifiMac, macBT, credentials, technology);
    TARQ_LOG(COMM, DLT_LOG_DEBUG, "deviceId:", deviceId,
             ", sppNodePathOrWifiMac:", sppNodePathOrWifiMac, ", macBT:", macBT, ", technology:", technology);
    QlmClientInfo core;
    if (!checkCoreWithTechnology_l(core, static_cast<TECHNOLOGY_e>(technology), kNoClientType)) {
        TARQ_LOG(COMM, DLT_LOG_ERROR, kErr, "checkCoreWithTechnology_l() failed!");
        return false;
    }
    return mStub->sendCheckCapability(core.mName, core.mDBusId, deviceId, static_cast<TECHNOLOGY_e>(technology),
                                      sppNodePathOrWifiMac, macBT, credentials);
}

bool QlmCommunicator::coreOfRequest_l(int _clientType, QlmClientInfo& _core)
{
    const QlmClientInfo* core = coreOfType_l(_clientType);
    if (core == nullptr) {
        TARQ_LOG(COMM, DLT_LOG_ERROR, kErr, "not expected technology. eTechnology:", _clientType);
        return false;
    }
    if (core->mDBusId == nullptr) {
        TARQ_LOG(COMM, DLT_LOG_ERROR, kErr,
                 "((int64)_core.mDBusId.get() == 0) is true. Not Registered yet! Return false!");
        return false;
    }
    _core = *core;
    return true;
}

bool QlmCommunicator::processMessageRequestDoneToCore_l(QlmEvent* _pEvent)
{
    logEntry(__func__);
    int request = 0;
    int result = 0;
    int clientType = kNoClientType;
    std::string info;
    _pEvent->getRequestDoneToCore(request, result, info, clientType);
    // The stub's sendCoreRequestDoneToCore line names the answer.
    TARQ_LOG(COMM, DLT_LOG_DEBUG, "eResult:", result, ", info:", info, ", eClientType:", clientType);
    QlmClientInfo core;
    if (!coreOfRequest_l(clientType, core)) {
        return false;
    }
    return mStub->sendCoreRequestDoneToCore(core.mName, core.mDBusId, static_cast<CORE_REQUEST_e>(request),
                                            static_cast<VOSK_RESULT_e>(result), info);
}

bool QlmCommunicator::processMessageNoticeLinkLossToCore_l(QlmEvent* _pEvent)
{
    logEntry(__func__);
    std::string info;
    int clientType = kNoClientType;
    _pEvent->getNoticeToCoreLinkLoss(info, clientType);
    TARQ_LOG(COMM, DLT_LOG_INFO, "Linkloss information:", info, ", eClientType:", clientType);
    QlmClientInfo core;
    if (!coreOfRequest_l(clientType, core)) {
        return false;
    }
    return mStub->sendNoticeToCoreLinkLoss(core.mName, core.mDBusId, info);
}

// ---------------------------------------------------------------------------------------------
// Bluetooth, USB device service, media and media checks

bool QlmCommunicator::processMessageActionToBT_l(QlmEvent* _pEvent, bool _forQVT)
{
    logEntry(__func__);
    TARQ_LOG(COMM, DLT_LOG_DEBUG, "_forQVT:", _forQVT);
    std::string macAddress;
    int technology = TECH_MAX;
    int request = 0;
    bool isReconnect = false;
    _pEvent->getActionToBT(macAddress, technology, request, isReconnect);
    TARQ_LOG(COMM, DLT_LOG_DEBUG, "eMacAddress:", macAddress, ", eTechnology:", technology,
             ", eRequest:", request, ", eIsReconnect:", isReconnect);
    return mStub->sendActionToBT(mBTClient.mName, mBTClient.mDBusId, macAddress, static_cast<TECHNOLOGY_e>(technology),
                                 static_cast<VOSK_REQUEST_e>(request), isReconnect);
}

bool QlmCommunicator::processMessageNoticeToBT_l(QlmEvent*)
{
    logEntry(__func__);
    return true;
}

bool QlmCommunicator::processMessageActionToVorsk_l(QlmEvent* _pEvent)
{
    logEntry(__func__);
    int request = 0;
    int portState = 0;
    bool roleSwitchDone = false;
    std::string deviceId;
    USB_INFO_s usbInfo;
    _pEvent->getActionToVorsk(request, deviceId, usbInfo, roleSwitchDone, portState);
    TARQ_LOG(COMM, DLT_LOG_DEBUG, "eRequest:", request, ", eDeviceId:", deviceId,
             ", vendorId:", usbInfo.vid, ",productId:", usbInfo.pid, ",roleSwitchDone:", roleSwitchDone,
             ", portState:", portState);
    return mStub->sendActionToVorsk(static_cast<USB_SERVICE_REQUEST_e>(request), deviceId, usbInfo, roleSwitchDone,
                                    static_cast<PORT_STATE_e>(portState));
}

bool QlmCommunicator::processMessageMediaToClient_l(QlmEvent* _pEvent)
{
    logEntry(__func__);
    const bool whole = _pEvent->getMessage() == QLM_COMM_MSG_NOTICE_MEDIA_TO_CLIENT;
    if (mMediaClientList.empty()) {
        TARQ_LOG(COMM, DLT_LOG_WARN, kWarn, "(mMediaClientList.size() == 0) is true. Return!");
        return true;
    }
    if (whole) {
        TARQ_LOG(COMM, DLT_LOG_INFO, "case QLM_COMM_MSG_NOTICE_MEDIA_TO_CLIENT:");
        std::shared_ptr<std::list<MEDIA_DEVICE_s>> devices;
        bool onlyNew = false;
        _pEvent->getMediaDeviceList(devices, onlyNew);
        for (QlmClientInfo& client : mMediaClientList) {
            if (onlyNew && client.mMediaListNotified) {
                continue;
            }
            client.mMediaListNotified = client.mMediaListNotified || onlyNew;
            mStub->sendNoticeMediaToClient(client.mName, client.mDBusId, devices.get());
        }
        return true;
    }
    TARQ_LOG(COMM, DLT_LOG_DEBUG, "case QLM_COMM_MSG_NOTICE_MEDIA_ONE_TO_CLIENT:");
    MEDIA_DEVICE_s device;
    _pEvent->getMediaDeviceOne(device);
    for (QlmClientInfo& client : mMediaClientList) {
        mStub->sendNoticeMediaToClient(client.mName, client.mDBusId, device);
    }
    return true;
}

bool QlmCommunicator::processMessageSessionStateNoticeToMedia_l(QlmEvent* _pEvent)
{
    logEntry(__func__);
    if (mMediaClientList.empty()) {
        TARQ_LOG(COMM, DLT_LOG_ERROR, kErr, "(mMediaClientList.size() == 0) is true. Return!");
        return false;
    }
    auto* notice = dynamic_cast<EventSessionStateNoticeToMedia*>(_pEvent);
    if (notice == nullptr) {
        TARQ_LOG(COMM, DLT_LOG_ERROR, kErr, "Casting failed! Return!");
        return false;
    }
    int technology = TECH_MAX;
    int portNum = 0;
    int state = 0;
    std::string deviceName;
    notice->getSessionStateNotice(technology, portNum, state, deviceName);
    TARQ_LOG(COMM, DLT_LOG_DEBUG, "technology:", technology, ", portNum:", portNum,
             ", state:", state, ", deviceName:", deviceName);
    for (QlmClientInfo& client : mMediaClientList) {
        if (!mStub->sendSessionStateToMedia(client.mName, client.mDBusId, static_cast<TECHNOLOGY_e>(technology),
                                            static_cast<unsigned>(portNum), static_cast<CONNECTION_e>(state),
                                            deviceName)) {
            TARQ_LOG(COMM, DLT_LOG_ERROR, kErr, "sendSessionStateToMedia() failed!");
        }
    }
    return true;
}

bool QlmCommunicator::processMessageActionToMedia_l(QlmEvent* _pEvent)
{
    logEntry(__func__);
    auto* action = dynamic_cast<EventActionToMedia*>(_pEvent);
    if (action == nullptr) {
        TARQ_LOG(COMM, DLT_LOG_ERROR, kErr, "Casting failed! Return!");
        return false;
    }
    int request = 0;
    int technology = TECH_MAX;
    MEDIUM_DATA_s data;
    std::string deviceId;
    action->getActionToMedia(request, technology, data, deviceId);
    TARQ_LOG(COMM, DLT_LOG_INFO, "request:", request, ", technology:", technology,
             ", deviceId:", deviceId);
    if (!mStub->sendActionToMedia(static_cast<MEDIA_REQUEST_e>(request), static_cast<TECHNOLOGY_e>(technology), data,
                                  deviceId)) {
        TARQ_LOG(COMM, DLT_LOG_ERROR, kErr, "sendActionToMedia() failed!");
        return false;
    }
    return true;
}

void QlmCommunicator::processMessageMediumCheck_l(QlmEvent* _pEvent, QlmClientInfo& _client, VOSK_MEDIUM_e _medium)
{
    int item = MF_MAX;
    _pEvent->getMediumCheck(item);
    mStub->sendCheckFuncOpModeToMedium(_client.mName, _client.mDBusId, _medium,
                                       static_cast<VOSK_MEDIUM_FUNC_ITEM_e>(item));
}
