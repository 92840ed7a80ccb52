#include "tarq/communicator/CommunicatorLog.h"
#include "tarq/communicator/QlmCommunicatorStubImpl.h"

#include <utility>
#include <vector>

#include "tarq/frame/QlmAdapterFromTarq.h"
#include "tarq/frame/ControlModes.h"
#include "tarq/frame/QlmAdapterToTarq.h"
#include "tarq/frame/QlmFrameBegin.h"

#include "tarq/handlers/diag/QlmDiagChecker.h"
#include "tarq/handlers/permission/QlmPermission.h"
#include "tarq/reconnect/medium/QlmCMC_BT.h"
#include "tarq/reconnect/medium/QlmCMC_WLAN.h"
#include "tarq/runtime/event/Events.h"
#include "tarq/util/QlmReconnectInfo.h"

DltContext QlmCommunicatorStubImpl::STUB;

namespace {

using vosk::kErr;
using vosk::kWarn;
// Shown in place of a Wi-Fi password: neither the password nor its length reaches the log.
constexpr const char* kPasswordMask = "****";
// The control modes of the vehicle bus going to sleep and waking up.
constexpr unsigned kBusSleepMode = 0x4A01;
constexpr unsigned kBusSleepTechnology = 0x103FF;
constexpr unsigned kBusWakeMode = 0x2500;
constexpr unsigned kBusWakeTechnology = 0x18001;

// A technology as the log shows it: its number and, when it has one, its display name.
std::string techText(unsigned _technology)
{
    std::string text = std::to_string(_technology);
    if (_technology < kTechnologyCount) {
        text += getTechnologyName(static_cast<TECHNOLOGY_e>(_technology));
    }
    return text;
}

std::string numberAnd(unsigned _value, const char* _name)
{
    return std::to_string(_value) + _name;
}

using communicator_log::address;

} // namespace

std::string QlmCommunicatorStubImpl::tag(const char* _method)
{
    return std::string("[STUB][") + _method + "] ";
}

QlmCommunicatorStubImpl::QlmCommunicatorStubImpl()
{
    vosk::VoskLogWrapper::instance(true)->registerContext(STUB, "STUB", "vosk_communicator_stub");
    vosk::log(&STUB, DLT_LOG_DEBUG, tag("QlmCommunicatorStubImpl"), "constructor");
}

QlmCommunicatorStubImpl::~QlmCommunicatorStubImpl()
{
    vosk::log(&STUB, DLT_LOG_INFO, tag("~QlmCommunicatorStubImpl"), "destructor");
    // No new call reaches this stub; a device-id query still running on a worker thread
    // calls into it.
    leaveBus();
    waitForWorkers();
    // The frames call into the inbound adapter and this stub: they stop before anything goes.
    mpFrameBegin.reset();
    mpAdapterToTarq.reset();
    mpAdapterFromTarq.reset();
    vosk::VoskLogWrapper::instance(true)->unregisterContext(STUB);
}

bool QlmCommunicatorStubImpl::post_l(TARQ_THREAD_t _thread, QlmEvent* _event)
{
    return mUtilEvent.pushAndNotify(_thread, std::unique_ptr<QlmEvent>(_event), false);
}

bool QlmCommunicatorStubImpl::isFrameClient(const std::shared_ptr<ClientId>& _clientId)
{
    return _clientId == nullptr || _clientId->mSenderId == kFrameSenderId;
}

// ---------------------------------------------------------------------------------------------
// Inbound: the client interface

void QlmCommunicatorStubImpl::registerMe(std::shared_ptr<ClientId> _clientId, CLIENT_TYPE_e _type, std::string _name)
{
    vosk::log(&STUB, DLT_LOG_INFO, tag(__func__), "_type:", static_cast<int>(_type), ", _name:", _name,
              ", _client.get():", address(_clientId));
    const CLIENT_TYPE_e type = _name == "CarPlayCore" ? CLIENT_CORE_CARPLAY : _type;
    if (!post_l(THREAD_COMMUNICATOR, new EventRegisterMe(_clientId, _name, type))) {
        completeRegistration(_clientId, false);
    }
}

void QlmCommunicatorStubImpl::registerMeSimple(CLIENT_TYPE_e _type, std::string _name)
{
    vosk::log(&STUB, DLT_LOG_DEBUG, tag(__func__), "type:", static_cast<int>(_type), ", name:", _name);
    auto client = std::make_shared<ClientId>();
    client->mSenderId = kFrameSenderId;
    post_l(THREAD_COMMUNICATOR, new EventRegisterMe(client, _name, _type));
}

bool QlmCommunicatorStubImpl::actionFromApp(std::shared_ptr<ClientId> _clientId, APP_REQUEST_e _action,
                                            std::string _deviceId, TECHNOLOGY_e _technology,
                                            std::string _deviceIdToReplace)
{
    vosk::log(&STUB, DLT_LOG_INFO, tag(__func__), "_action:", static_cast<unsigned>(_action), ", _deviceId:", _deviceId,
              ", _technology:", techText(_technology), ", _deviceIdToReplace:", _deviceIdToReplace);
    // The request carries its sender on to its result.
    return post_l(THREAD_POLICY_MANAGER,
                  new EventActionFromApp(static_cast<int>(_action), _deviceId, static_cast<int>(_technology),
                                         _deviceIdToReplace, std::move(_clientId)));
}

void QlmCommunicatorStubImpl::informFromApp(std::shared_ptr<ClientId> _clientId, APP_INFO_e _appInfo,
                                            std::string _param1, std::string _param2)
{
    // A client's confirmation of a list notice is part of the notice's hand-shake: detail.
    vosk::log(&STUB, _appInfo == APPINFO_DATA_CONFIRMATION ? DLT_LOG_DEBUG : DLT_LOG_INFO, tag(__func__),
              "_appInfo:", static_cast<unsigned>(_appInfo), ", _param1:", _param1, ", _param2:", _param2);
    switch (_appInfo) {
    case APPINFO_DATA_CONFIRMATION:
        post_l(THREAD_COMMUNICATOR, new EventInformFromApp(std::move(_clientId), _appInfo, _param1, _param2));
        break;
    case APPINFO_ERROR_MESSAGE:
    case APPINFO_LAST_USED_NAVI:
        post_l(THREAD_POLICY_MANAGER, new EventInformFromApp(std::move(_clientId), _appInfo, _param1, _param2));
        break;
    default:
        vosk::log(&STUB, DLT_LOG_WARN, tag(__func__), kWarn, "Unexpected AppInfo type");
        break;
    }
}

void QlmCommunicatorStubImpl::informFromCore(std::shared_ptr<ClientId>, CORE_INFO_e _coreInfo,
                                             VOSK_REQUEST_e _request, VOSK_RESULT_e _result, std::string _deviceId,
                                             TECHNOLOGY_e _technology, std::string _strInfo1, bool _boolInfo,
                                             std::string _strInfo2)
{
    vosk::log(&STUB, DLT_LOG_INFO, tag(__func__), "_coreInfo:", static_cast<unsigned>(_coreInfo),
              ", _request:", static_cast<unsigned>(_request), ", _result:", static_cast<unsigned>(_result),
              ", _deviceId:", _deviceId, ", _technology:", techText(_technology), ", _info:", _strInfo1,
              ", _boolInfo:", _boolInfo, ", _info2:", _strInfo2);
    post_l(THREAD_POLICY_MANAGER, new EventInformFromCore(_coreInfo, _request, _result, _deviceId, _technology,
                                                          _strInfo1, _strInfo2, _boolInfo));
}

void QlmCommunicatorStubImpl::simpleInformFromCore(CORE_INFO_e _coreInfo, VOSK_REQUEST_e _request,
                                                   VOSK_RESULT_e _result, std::string _deviceId,
                                                   TECHNOLOGY_e _technology, std::string _strInfo1,
                                                   std::string _strInfo2, bool _boolInfo)
{
    vosk::log(&STUB, DLT_LOG_INFO, tag(__func__), "_info:", static_cast<unsigned>(_coreInfo),
              ", _request:", static_cast<unsigned>(_request), ", _result:", static_cast<unsigned>(_result),
              ", _deviceId:", _deviceId, ", _technology:", techText(_technology), ", _info1:", _strInfo1,
              ", _info2:", _strInfo2, ", _boolInfo:", _boolInfo);
    post_l(THREAD_POLICY_MANAGER, new EventInformFromCore(_coreInfo, _request, _result, _deviceId, _technology,
                                                          _strInfo1, _strInfo2, _boolInfo));
}

void QlmCommunicatorStubImpl::actionFromCore(std::shared_ptr<ClientId>, CLIENT_TYPE_e _clientType,
                                             CORE_REQUEST_e _request, std::string _coreInfo, bool _boolInfo,
                                             std::string _strInfo, std::string& _strResult,
                                             std::list<WIFI_CREDENTIALS_s>& _wifiCredentialsList)
{
    vosk::log(&STUB, DLT_LOG_INFO, tag(__func__), "_client:", static_cast<int>(_clientType),
              ", _request:", static_cast<unsigned>(_request), ", _coreInfo:", _coreInfo, ", _boolInfo:", _boolInfo,
              ", _strInfo:", _strInfo);
    switch (_request) {
    case COREREQ_GET_WIFI_CREDENTIALS: {
        vosk::log(&STUB, DLT_LOG_INFO, tag(__func__), "case COREREQ_GET_WIFI_CREDENTIALS:");
        _wifiCredentialsList = mUtil.getWifiCredentials();
        vosk::log(&STUB, DLT_LOG_INFO, tag(__func__), "_credentialsList.size():",
                  static_cast<unsigned long>(_wifiCredentialsList.size()));
        unsigned index = 0;
        for (const WIFI_CREDENTIALS_s& credential : _wifiCredentialsList) {
            vosk::log(&STUB, DLT_LOG_INFO, tag(__func__), "wifiCredentialsList[", index++, "]", "'s Info.",
                      " ssid:", credential.mSsid, ", password:", kPasswordMask,
                      ", channel:", static_cast<unsigned>(credential.mChannel),
                      ", securityType:", credential.mSecurityType, ", port:", credential.mPort,
                      ", ip:", credential.mIpAddress, ", bssid:", credential.mBssid);
        }
        break;
    }
    case COREREQ_GET_DEVID: {
        vosk::log(&STUB, DLT_LOG_INFO, tag(__func__), "case COREREQ_GET_DEVID:");
        const TECHNOLOGY_e technology = _coreInfo == "support_wireless" ? TECH_CARPLAY_WIRELESS : TECH_CARPLAY_WIRED;
        std::string deviceId;
        // Runs on a worker thread while the policy manager may install the callback.
        std::function<bool(TECHNOLOGY_e, std::string, std::string&)> getDevId;
        {
            std::lock_guard<std::mutex> slot(mCallbackSlotMutex);
            getDevId = mGetDevIDCallback;
        }
        if (!getDevId) {
            vosk::log(&STUB, DLT_LOG_ERROR, tag(__func__), kErr, "(mGetDevIDCallback != nullptr) is false!");
        } else {
            bool found = false;
            {
                std::lock_guard<std::mutex> lock(QlmUtil::mMutexForKnownDeviceList);
                found = getDevId(technology, _strInfo, deviceId);
            }
            if (!found) {
                vosk::log(&STUB, DLT_LOG_ERROR, tag(__func__), kErr, "mGetDevIDCallback false!");
            }
        }
        _strResult = deviceId;
        break;
    }
    case COREREQ_GET_HU_BT_MAC:
        vosk::log(&STUB, DLT_LOG_INFO, tag(__func__), "case COREREQ_GET_HU_BT_MAC:");
        break;
    default:
        vosk::log(&STUB, DLT_LOG_INFO, tag(__func__), "Need to asynchronous handling.");
        post_l(THREAD_POLICY_MANAGER, new EventActionFromCore(_clientType, _request, _coreInfo, _boolInfo));
        break;
    }
}

void QlmCommunicatorStubImpl::simpleActionFromCore(CLIENT_TYPE_e _clientType, CORE_REQUEST_e _request,
                                                   std::string _coreInfo, bool _boolInfo)
{
    vosk::log(&STUB, DLT_LOG_INFO, tag(__func__), "_client:", static_cast<int>(_clientType),
              ", _request:", static_cast<unsigned>(_request), ", _coreInfo:", _coreInfo, ", _boolInfo:", _boolInfo);
    post_l(THREAD_POLICY_MANAGER, new EventActionFromCore(_clientType, _request, _coreInfo, _boolInfo));
}

void QlmCommunicatorStubImpl::informMediumOpMode(std::shared_ptr<ClientId>, VOSK_MEDIUM_e _medium,
                                                 VOSK_MEDIUM_FUNC_ITEM_e _item, VOSK_FUNC_MODE_e _mode,
                                                 WIFI_MODE_TYPE_e _wifiType)
{
    vosk::log(&STUB, DLT_LOG_INFO, tag(__func__), "_medium:", numberAnd(_medium, getMediumName(_medium)),
              ", _item:", numberAnd(_item, getMediumFuncItemName(_item)),
              ", _mode:", numberAnd(_mode, getFuncModeName(_mode)), ", _wifiType:", static_cast<unsigned>(_wifiType));
    if (_medium >= M_MAX) {
        vosk::log(&STUB, DLT_LOG_ERROR, tag(__func__), kErr, "Unknown Medium");
        return;
    }
    // The medium controllers learn every report first: the reconnectors read them directly.
    if (_medium == M_BT) {
        QlmCMC_BT::setStatus(_item, _mode);
    } else if (_medium == M_WLAN) {
        QlmCMC_WLAN::setStatus(_item, _mode, _wifiType);
    }
    if (_item != MF_BOOT) {
        if (_item > MF_AP_BAND) {
            vosk::log(&STUB, DLT_LOG_ERROR, tag(__func__), kErr, "Unexpected _item!");
            return;
        }
        vosk::log(&STUB, DLT_LOG_DEBUG, tag(__func__), "MEDIUM_SWITCH || WLAN_AP_BANDTYPE || WLAN_AP_MODE");
    } else if ((_mode == FM_ON || _mode == FM_ON_USER) && mUtil.wakeUpOnReconnectSuspend(_medium)) {
        // A reconnector waited for this medium to boot; it carries on by itself.
        vosk::log(&STUB, DLT_LOG_INFO, tag(__func__), "mUtil.wakeUpOnReconnectSuspend() is true");
        return;
    } else {
        vosk::log(&STUB, DLT_LOG_WARN, tag(__func__), kWarn, "Push this info. to PolicyManager's eventQueue");
    }
    post_l(THREAD_POLICY_MANAGER, new EventInformMediumOpMode(_medium, _item, _mode, _wifiType));
}

bool QlmCommunicatorStubImpl::sendControlMode(std::shared_ptr<ClientId>, unsigned _mode, unsigned _technology,
                                              VOSK_FUNC_ITEM_e _item)
{
    // A resume comes with the end of a reconnection suspend, whose request has its own line.
    vosk::log(&STUB, _mode == qlm::control::kResumeReconnect ? DLT_LOG_DEBUG : DLT_LOG_INFO, tag(__func__),
              "_mode:", _mode, ", _technology:", _technology, ", _item:", numberAnd(_item, getFuncItemName(_item)));
    if (_item != FUNC_DIAG) {
        return post_l(THREAD_POLICY_MANAGER, new EventControlMode(_mode, _technology, "", _item));
    }
    // A diagnostic control mode is carried out per technology group, and only for the groups
    // whose diagnostic state it changes.
    QlmDiagChecker& checker = QlmDiagChecker::getInstance();
    std::vector<uint32_t> groups;
    if (!checker.getCmTechList(_technology, groups)) {
        vosk::log(&STUB, DLT_LOG_ERROR, tag(__func__), kErr, "getCmTechList false.");
        return false;
    }
    bool queued = true;
    for (uint32_t group : groups) {
        if (!checker.checkProcessControlModeOnDiag(_mode, group, _item)) {
            vosk::log(&STUB, DLT_LOG_INFO, tag(__func__), "checkProcessControlModeOnDiag false. Skip group:", group);
            continue;
        }
        queued = post_l(THREAD_POLICY_MANAGER, new EventControlMode(_mode, group, "", _item)) && queued;
    }
    return queued;
}

void QlmCommunicatorStubImpl::sendDeviceStatus(std::shared_ptr<ClientId>, TECHNOLOGY_e _technology,
                                               MEDIUM_STATE_e _mediumStatus, CONNECTION_e _sessionStatus,
                                               const VOSK_USB_INFO_s& _usbInfo, VOSK_RESULT_e _result)
{
    vosk::log(&STUB, DLT_LOG_INFO, tag(__func__), "_technology:", techText(_technology),
              ", _mediumStatus:", static_cast<unsigned>(_mediumStatus),
              ", _sessionState:", static_cast<unsigned>(_sessionStatus), ", pnum:", _usbInfo.pnum,
              ", usbHub:", _usbInfo.usbHub, ", serial:", _usbInfo.serial, ", devpath:", _usbInfo.devpath,
              ", devName:", _usbInfo.devName, ", devType:", _usbInfo.devType);
    USB_INFO_s usbInfo;
    usbInfo.vid = _usbInfo.vid;
    usbInfo.pid = _usbInfo.pid;
    usbInfo.pnum = _usbInfo.pnum;
    usbInfo.usbHub = _usbInfo.usbHub;
    usbInfo.speed = _usbInfo.speed;
    usbInfo.usbClass = std::to_string(_usbInfo.usbClass);
    usbInfo.version = static_cast<uint16_t>(_usbInfo.version);
    usbInfo.serial = _usbInfo.serial;
    usbInfo.devpath = _usbInfo.devpath;
    usbInfo.devName = _usbInfo.devName;
    usbInfo.devType = _usbInfo.devType;
    post_l(THREAD_POLICY_MANAGER,
           new EventDeviceStatusStandalone(_technology, _mediumStatus, _sessionStatus, usbInfo, _result));
}

void QlmCommunicatorStubImpl::clientVanished(const std::string& _uniqueName)
{
    vosk::log(&STUB, DLT_LOG_DEBUG, tag(__func__), "_uniqueName:", _uniqueName);
    // From now on the client may not read the credentials, even before the registry forgets it.
    clearCoreClient(_uniqueName);
    post_l(THREAD_COMMUNICATOR, new EventClientVanished(_uniqueName));
}

// ---------------------------------------------------------------------------------------------
// Inbound: the peer services

void QlmCommunicatorStubImpl::informFromBT(BT_INFO_e _btInfo, std::list<DEVICE_BT>& _deviceList,
                                           VOSK_REQUEST_e _request, VOSK_RESULT_e _result, std::string _macAddress,
                                           TECHNOLOGY_e _technology)
{
    vosk::log(&STUB, DLT_LOG_INFO, tag(__func__), "_btInfo:", static_cast<unsigned>(_btInfo),
              ", _request:", static_cast<unsigned>(_request), ", _result:", static_cast<unsigned>(_result),
              ", _technology:", techText(_technology));
    if (_request != VOSK_REQ_FACTORY_RESET && !mUtil.prepareMacAddress(_macAddress)) {
        vosk::log(&STUB, DLT_LOG_DEBUG, tag(__func__), "prepareMacAddress() failed!");
    }
    post_l(THREAD_POLICY_MANAGER,
           new EventInformFromBT(_btInfo, _deviceList, _request, _result, _macAddress, _technology));
}

void QlmCommunicatorStubImpl::actionFromBT(BT_REQUEST_e _action, std::string _macAddress, TECHNOLOGY_e _technology)
{
    vosk::log(&STUB, DLT_LOG_INFO, tag(__func__), "_action:", static_cast<unsigned>(_action),
              ", _macAddress:", _macAddress, ", _technology:", techText(_technology));
    if (!mUtil.prepareMacAddress(_macAddress)) {
        return;
    }
    post_l(THREAD_POLICY_MANAGER, new EventActionFromBT(_action, _macAddress, _technology));
}

void QlmCommunicatorStubImpl::sppInformFromBT(std::string _macAddress, std::string _sppNodePath, UUID_TYPE_e _uuid,
                                              CONNECTION_e _status)
{
    vosk::log(&STUB, DLT_LOG_INFO, tag(__func__), "_macAddress:", _macAddress, ", _sppNodePath:", _sppNodePath,
              ", _uuid:", static_cast<unsigned>(_uuid), ", _status:", static_cast<unsigned>(_status));
    if (!mUtil.prepareMacAddress(_macAddress)) {
        return;
    }
    post_l(THREAD_POLICY_MANAGER, new EventSppInformFromBT(_macAddress, _sppNodePath, _uuid, _status));
}

void QlmCommunicatorStubImpl::noticeCredentialFromWIFI(const std::list<WIFI_CREDENTIALS_s>& _wifiCredentialsList)
{
    vosk::log(&STUB, DLT_LOG_INFO, tag(__func__), "_wifiCredentialsList.size()",
              static_cast<unsigned long>(_wifiCredentialsList.size()));
    std::list<WIFI_CREDENTIALS_s> credentials = _wifiCredentialsList;
    for (WIFI_CREDENTIALS_s& credential : credentials) {
        if (!mUtil.prepareMacAddress(credential.mBssid)) {
            vosk::log(&STUB, DLT_LOG_WARN, tag(__func__), kWarn, "prepareMacAddress() failed!");
        }
    }
    post_l(THREAD_POLICY_MANAGER, new EventWifiCredentialsFromWIFI(std::move(credentials)));
}

void QlmCommunicatorStubImpl::noticeFromWifi(DEVICE_WIFI& _deviceWifi, DEV_DETECT_e _type)
{
    vosk::log(&STUB, DLT_LOG_INFO, tag(__func__), "_type:", static_cast<unsigned>(_type));
    if (!mUtil.prepareMacAddress(_deviceWifi.wLanMacAddr)) {
        return;
    }
    post_l(THREAD_POLICY_MANAGER, new EventNoticeFromWIFI(_deviceWifi, _type));
}

void QlmCommunicatorStubImpl::noticeCountryCodeChangeFromWifi(bool _mode)
{
    vosk::log(&STUB, DLT_LOG_INFO, tag(__func__), "_mode:", _mode);
    post_l(THREAD_POLICY_MANAGER, new EventNoticeCountryCodeChangeFromWIFI(_mode));
}

void QlmCommunicatorStubImpl::informFromVorsk(const DEV_DETECT_e& _type, const USB_INFO_s& _usbInfo,
                                              const TECHNOLOGY_e& _technology)
{
    vosk::log(&STUB, DLT_LOG_INFO, tag(__func__), "_type:", static_cast<unsigned>(_type), ", _vid:", _usbInfo.vid,
              ", _pid:", _usbInfo.pid, ", _portNum:", _usbInfo.pnum, ", _serial:", _usbInfo.serial,
              ", _devpath:", _usbInfo.devpath, ", _technology:", techText(_technology));
    post_l(THREAD_POLICY_MANAGER, new EventNotifyFromVorsk(_type, _technology, _usbInfo));
}

void QlmCommunicatorStubImpl::informResultFromVorsk(const USB_SERVICE_REQUEST_e& _request,
                                                    const std::string& _deviceId, const VOSK_RESULT_e& _result,
                                                    const USB_INFO_s& _usbInfo)
{
    vosk::log(&STUB, DLT_LOG_INFO, tag(__func__), "_deviceId:", _deviceId,
              ", _request:", static_cast<unsigned>(_request), ", _result:", static_cast<unsigned>(_result),
              ", _vid:", _usbInfo.vid, ", _pid:", _usbInfo.pid, ", _devpath:", _usbInfo.devpath);
    post_l(THREAD_POLICY_MANAGER, new EventInformResultFromVorsk(_request, _deviceId, _result, _usbInfo));
}

void QlmCommunicatorStubImpl::informResultFromMedia(const MEDIA_REQUEST_e& _request, const std::string& _deviceId,
                                                    const VOSK_RESULT_e& _result)
{
    vosk::log(&STUB, DLT_LOG_INFO, tag(__func__), "_request:", static_cast<unsigned>(_request),
              ", _deviceId:", _deviceId, ", _result:", static_cast<unsigned>(_result));
    post_l(THREAD_POLICY_MANAGER, new EventInformResultFromMedia(_request, _deviceId, _result));
}

void QlmCommunicatorStubImpl::doReconnectSuspend(bool _suspend, bool _hmiRequest)
{
    vosk::log(&STUB, DLT_LOG_INFO, tag(__func__), "_suspend:", _suspend, ", _hmiRequest:", _hmiRequest);
    post_l(THREAD_POLICY_MANAGER, new EventReconnectSuspend(_suspend, _hmiRequest, false, false));
}

void QlmCommunicatorStubImpl::permissionInfo(const QlmPermInfoMasterSub& _permInfo)
{
    vosk::log(&STUB, DLT_LOG_INFO, tag(__func__), "");
    QlmPermission::getInstance()->updatePermissionInfo(_permInfo);
    std::lock_guard<std::mutex> lock(mPermissionInfoCallbackMutex);
    if (mPermissionInfoCallback) {
        // Ends a boot reconnection's wait for the permissions, if one waits.
        mPermissionInfoCallback(false);
    }
}

void QlmCommunicatorStubImpl::sendSystemBootOn()
{
    vosk::log(&STUB, DLT_LOG_DEBUG, tag(__func__), "");
    {
        std::lock_guard<std::mutex> lock(mPermissionInfoCallbackMutex);
        if (!QlmPermission::getInstance()->isReadyOnSystemBootOn() && mPermissionInfoCallback) {
            // A start-up before the projection service's permissions came: the boot waits for them.
            vosk::log(&STUB, DLT_LOG_INFO, tag(__func__),
                      "Permission info has not been updated, start waiting mechanism !!");
            mPermissionInfoCallback(true);
            return;
        }
    }
    QlmReconnectInfo record(RECACT_START_BOOT_ON);
    record.mType = RECTYPE_ALL;
    post_l(THREAD_POLICY_MANAGER, new EventActionToReconnector(record));
}

void QlmCommunicatorStubImpl::sendBusSleepState(bool _sleep)
{
    vosk::log(&STUB, DLT_LOG_INFO, tag(__func__), "");
    if (_sleep) {
        sendControlMode(nullptr, kBusSleepMode, kBusSleepTechnology, FUNC_KLS_OFF);
        return;
    }
    if (mInitTempNotAvailableOfAACallback) {
        std::lock_guard<std::mutex> lock(QlmUtil::mMutexForKnownDeviceList);
        mInitTempNotAvailableOfAACallback();
    } else {
        vosk::log(&STUB, DLT_LOG_ERROR, tag(__func__), kErr, "mInitTempNotAvailableOfAACallback == nullptr");
    }
    sendControlMode(nullptr, kBusWakeMode, kBusWakeTechnology, FUNC_ITEM_MAX);
}

bool QlmCommunicatorStubImpl::checkBTMax(TECHNOLOGY_e _technology)
{
    vosk::log(&STUB, DLT_LOG_INFO, tag(__func__), "_technology:", techText(_technology));
    if (!mCheckBTMaxCallback) {
        vosk::log(&STUB, DLT_LOG_ERROR, tag(__func__), kErr, "(mCheckBTMaxCallback != nullptr) is false!");
        return false;
    }
    std::lock_guard<std::mutex> lock(QlmUtil::mMutexForKnownDeviceList);
    return mCheckBTMaxCallback(_technology);
}

bool QlmCommunicatorStubImpl::setDataConfirmation(std::string _deviceId, TECHNOLOGY_e _technology, bool _state)
{
    vosk::log(&STUB, DLT_LOG_INFO, tag(__func__), "_deviceId:", _deviceId,
              " _technology:", std::string(getTechnologyName(_technology)), ", _state:", _state);
    if (!mSetDataConfirmationCallback) {
        vosk::log(&STUB, DLT_LOG_ERROR, tag(__func__), kErr, "mSetDataConfirmationCallback == nullptr");
        return false;
    }
    std::lock_guard<std::mutex> lock(QlmUtil::mMutexForKnownDeviceList);
    return mSetDataConfirmationCallback(_deviceId, _technology, _state);
}

// ---------------------------------------------------------------------------------------------
// Outbound

QlmAdapterFromTarq* QlmCommunicatorStubImpl::adapterFor_l(const char* _operation, const char* _text)
{
    if (mpAdapterFromTarq == nullptr) {
        vosk::log(&STUB, DLT_LOG_ERROR, tag(_operation), kErr, _text);
    }
    return mpAdapterFromTarq.get();
}

bool QlmCommunicatorStubImpl::checkNeedToUseAdapter_l(TECHNOLOGY_e _technology)
{
    vosk::log(&STUB, DLT_LOG_INFO, tag(__func__), "_technology:", techText(_technology));
    switch (_technology) {
    case TECH_MIRRORLINK_WIRELESS:
    case TECH_MIRRORLINK_WIRED:
    case TECH_BCL_ANDROID_WIRELESS:
    case TECH_BCL_ANDROID_WIRED:
    case TECH_BCL_IOS_WIRELESS:
    case TECH_BCL_IOS_WIRED:
    case TECH_HICAR_WIRELESS:
    case TECH_HICAR_WIRED:
    case TECH_BCL_UNKNOWN_WIRELESS:
        return true;
    default:
        return false;
    }
}

bool QlmCommunicatorStubImpl::checkNeedToUseAdapter_l(const CLIENT_TYPE_e& _type)
{
    vosk::log(&STUB, DLT_LOG_INFO, tag(__func__), "_type:", static_cast<int>(_type));
    return _type != CLIENT_CORE_CARPLAY && _type != CLIENT_CORE_ANDROIDAUTO;
}

bool QlmCommunicatorStubImpl::sendAppRequestDoneToApp(std::string& _clientName, std::shared_ptr<ClientId> _clientId,
                                                      APP_REQUEST_e _request, VOSK_RESULT_e _result,
                                                      std::string& _deviceId, TECHNOLOGY_e _technology,
                                                      std::string& _errorHint)
{
    vosk::log(&STUB, DLT_LOG_INFO, tag(__func__), "clientName:", _clientName,
              ", appRequest:", static_cast<unsigned>(_request), ", result:", static_cast<unsigned>(_result),
              ", deviceId:", _deviceId, ", technology:", techText(_technology), ", errorHint:", _errorHint);
    if (isFrameClient(_clientId)) {
        QlmAdapterFromTarq* adapter = adapterFor_l(__func__);
        if (adapter == nullptr) {
            return false;
        }
        adapter->sendAppRequestDoneToApp(_clientName, _request, _result, _deviceId, _technology, _errorHint);
        return true;
    }
    return appRequestDone(_request, _result, _deviceId, _technology, makeClientIdSet(_clientId));
}

bool QlmCommunicatorStubImpl::sendNoticeToApp(std::string& _clientName, std::shared_ptr<ClientId> _clientId,
                                              VOSK_NOTICE_e _notice, std::list<DEVICE>*, std::string& _info1,
                                              std::string& _info2, unsigned _info3)
{
    // A list notice follows the change it tells of; the change is logged where it is made.
    vosk::log(&STUB, DLT_LOG_DEBUG, std::string("[STUB][sendNoticeToApp] "), "clientName:", _clientName,
              ", notice:", static_cast<unsigned>(_notice), ", info1:", _info1, ", info2:", _info2, ", info3:", _info3);
    if (isFrameClient(_clientId)) {
        QlmAdapterFromTarq* adapter = adapterFor_l("sendNoticeToApp");
        if (adapter == nullptr) {
            return false;
        }
        adapter->sendNoticeToApp(_clientName, _notice, nullptr, _info1, _info2, _info3);
        if (isListNotice(_notice)) {
            // The frame side reads the lists at once; it is confirmed here so that the list
            // syncher never waits for it.
            auto frameClient = std::make_shared<ClientId>();
            frameClient->mSenderId = kFrameSenderId;
            informFromApp(std::move(frameClient), APPINFO_DATA_CONFIRMATION, kFrameAppClientName, "");
        }
        return true;
    }
    // A D-Bus client reads the lists from the shared device lists and confirms a list notice
    // itself (informFromApp); the second text of a notice is a number.
    return noticeToApp(_notice, _info1, _info3, makeClientIdSet(_clientId));
}

bool QlmCommunicatorStubImpl::sendCheckFuncOpModeDone(std::string& _clientName, std::shared_ptr<ClientId> _clientId,
                                                      VOSK_FUNC_ITEM_e _item, VOSK_RESULT_e _result)
{
    vosk::log(&STUB, DLT_LOG_INFO, tag(__func__), "clientName:", _clientName,
              ", function:", numberAnd(_item, getFuncItemName(_item)), ", result:", static_cast<unsigned>(_result));
    if (isFrameClient(_clientId)) {
        QlmAdapterFromTarq* adapter = adapterFor_l(__func__);
        if (adapter == nullptr) {
            return false;
        }
        adapter->sendCheckFuncOpModeDone(_item, _result);
        return true;
    }
    return checkFuncOpModeDone(_item, _result, makeClientIdSet(_clientId));
}

bool QlmCommunicatorStubImpl::sendNoticeToCore(const std::string& _coreName, std::shared_ptr<ClientId> _coreId,
                                               CLIENT_TYPE_e _coreType, VOSK_NOTICE_e _notice, std::string& _info1,
                                               std::string& _info2)
{
    vosk::log(&STUB, DLT_LOG_INFO, tag(__func__), "coreName:", _coreName, ", coreDbusId:", address(_coreId),
              ", coreType:", static_cast<int>(_coreType), ", notice:", static_cast<unsigned>(_notice),
              ", info1:", _info1, ", info2:", _info2);
    if (checkNeedToUseAdapter_l(_coreType)) {
        QlmAdapterFromTarq* adapter = adapterFor_l(__func__);
        if (adapter == nullptr) {
            return false;
        }
        adapter->sendNoticeToCore(_notice, _info1, _info2, _coreType);
        return true;
    }
    return noticeToCore(_notice, _info1, _info2, makeClientIdSet(_coreId));
}

bool QlmCommunicatorStubImpl::sendActionToCoreWireless(std::string& _clientName, std::shared_ptr<ClientId> _clientId,
                                                       VOSK_REQUEST_e _action, TECHNOLOGY_e _technology,
                                                       std::string& _deviceId, std::string& _sppNodePath,
                                                       std::string& _information, CONNECT_CONDITION_e _cond,
                                                       VOSK_DISCONN_REASON_e _reason)
{
    vosk::log(&STUB, DLT_LOG_INFO, tag(__func__), "clientName:", _clientName, ", clientDbusId:", address(_clientId),
              ", action:", static_cast<unsigned>(_action), ", technology:", techText(_technology),
              ", deviceId:", _deviceId, ", macAddress:", _information, ", cond:", static_cast<unsigned>(_cond),
              ", reason:", static_cast<unsigned>(_reason));
    // Every session request reaches the IPC side; CarPlay and Android Auto cores also hear it
    // over D-Bus.
    QlmAdapterFromTarq* adapter = adapterFor_l(__func__);
    if (adapter != nullptr) {
        adapter->sendActionToCoreWireless(_action, _technology, _deviceId, _sppNodePath, _information, _cond,
                                          _reason);
    }
    if (checkNeedToUseAdapter_l(_technology)) {
        return adapter != nullptr;
    }
    if (!mUtil.prepareMacAddress(_information)) {
        return false;
    }
    return actionToCoreWireless(_action, _technology, _deviceId, _sppNodePath, _information, _cond, _reason,
                                makeClientIdSet(_clientId));
}

bool QlmCommunicatorStubImpl::sendCoreRequestDoneToCore(std::string& _clientName, std::shared_ptr<ClientId> _clientId,
                                                        CORE_REQUEST_e _request, VOSK_RESULT_e _result,
                                                        std::string& _coreInfo)
{
    vosk::log(&STUB, DLT_LOG_INFO, tag(__func__), "clientName:", _clientName, ", clientDbusId:", address(_clientId),
              ", coreRequest:", static_cast<unsigned>(_request), ", result:", static_cast<unsigned>(_result),
              ", coreInfo:", _coreInfo);
    return coreRequestDone(_request, _result, _coreInfo, makeClientIdSet(_clientId));
}

bool QlmCommunicatorStubImpl::sendNoticeToCoreLinkLoss(std::string& _clientName, std::shared_ptr<ClientId> _clientId,
                                                       std::string& _information)
{
    vosk::log(&STUB, DLT_LOG_INFO, tag(__func__), "clientName:", _clientName, ", clientDbusId:", address(_clientId),
              ", informationp:", _information);
    return noticeToCoreLinkLoss(_information, makeClientIdSet(_clientId));
}

bool QlmCommunicatorStubImpl::sendNoticeMediaToClient(std::string& _clientName, std::shared_ptr<ClientId> _clientId,
                                                      const std::list<MEDIA_DEVICE_s>* _deviceList)
{
    vosk::log(&STUB, DLT_LOG_INFO, tag(__func__), "clientName:", _clientName, ", clientDbusId:", address(_clientId));
    if (_deviceList == nullptr || _deviceList->empty()) {
        vosk::log(&STUB, DLT_LOG_DEBUG, tag(__func__), "(pDevList->size() > 0) is false! Return!");
        return false;
    }
    const std::vector<MEDIA_DEVICE_s> devices(_deviceList->begin(), _deviceList->end());
    return noticeMediaToClient(devices, makeClientIdSet(_clientId));
}

bool QlmCommunicatorStubImpl::sendNoticeMediaToClient(std::string& _clientName, std::shared_ptr<ClientId> _clientId,
                                                      const MEDIA_DEVICE_s& _device)
{
    vosk::log(&STUB, DLT_LOG_INFO, tag(__func__), "clientName:", _clientName, ", clientDbusId:", address(_clientId));
    QlmAdapterFromTarq* adapter = adapterFor_l(__func__);
    if (adapter == nullptr) {
        return false;
    }
    adapter->noticeMediaOneToClient(_device.technology, _device.mediumState, _device.mediumData);
    return true;
}

bool QlmCommunicatorStubImpl::sendTechActiveInfoToClient(std::string& _clientName, std::shared_ptr<ClientId> _clientId,
                                                         const std::vector<TECH_ACTIVE_INFO_s>* _list)
{
    vosk::log(&STUB, DLT_LOG_INFO, tag(__func__), "clientName:", _clientName);
    if (_list == nullptr || _list->empty()) {
        vosk::log(&STUB, DLT_LOG_INFO, tag(__func__), "(pList->size() > 0) is false! Return!");
        return false;
    }
    for (const TECH_ACTIVE_INFO_s& info : *_list) {
        vosk::log(&STUB, DLT_LOG_INFO, tag(__func__), "technology:", static_cast<unsigned>(info.mTechnology),
                  ", status:", info.mActive);
    }
    return noticeTechActiveInfoSelective(*_list, makeClientIdSet(_clientId));
}

bool QlmCommunicatorStubImpl::sendActionToVorsk(USB_SERVICE_REQUEST_e _request, std::string& _deviceId,
                                                USB_INFO_s& _usbInfo, bool _roleSwitchDone, PORT_STATE_e _portState)
{
    vosk::log(&STUB, DLT_LOG_INFO, tag(__func__), "request:", static_cast<unsigned>(_request), ", deviceId:", _deviceId,
              ", vendorId:", _usbInfo.vid, ", productId:", _usbInfo.pid, ", portNum:", _usbInfo.pnum,
              ", serial:", _usbInfo.serial, ", devpath:", _usbInfo.devpath, ", roleSwitchDone:", _roleSwitchDone);
    QlmAdapterFromTarq* adapter = adapterFor_l(__func__);
    if (adapter == nullptr) {
        return false;
    }
    adapter->sendActionToVorsk(_request, _deviceId, _usbInfo, _roleSwitchDone, _portState);
    return true;
}

bool QlmCommunicatorStubImpl::sendCheckCapability(std::string& _clientName, std::shared_ptr<ClientId> _clientId,
                                                  std::string& _deviceId, TECHNOLOGY_e _technology,
                                                  std::string& _sppNodePathOrWifiMac, std::string& _macBT,
                                                  std::list<WIFI_CREDENTIALS_s>& _credentials)
{
    vosk::log(&STUB, DLT_LOG_INFO, tag(__func__), "clientName:", _clientName, ", clientDbusId:", address(_clientId),
              ", deviceId:", _deviceId, ", technology:", techText(_technology),
              ", sppNodePathOrWifiMac:", _sppNodePathOrWifiMac, ", macBT:", _macBT,
              ", _wifiCredentialsList.size():", static_cast<unsigned long>(_credentials.size()));
    if (checkNeedToUseAdapter_l(_technology)) {
        mUtil.removeColonInMac(_macBT);
        if (_credentials.empty()) {
            return false;
        }
        for (WIFI_CREDENTIALS_s& credential : _credentials) {
            mUtil.removeColonInMac(credential.mBssid);
        }
        QlmAdapterFromTarq* adapter = adapterFor_l(__func__);
        if (adapter == nullptr) {
            return false;
        }
        adapter->checkCapabilityWireless(_deviceId, _technology, _sppNodePathOrWifiMac, _macBT, _credentials);
        return true;
    }
    if (!mUtil.prepareMacAddress(_macBT) || _credentials.empty()) {
        return false;
    }
    for (WIFI_CREDENTIALS_s& credential : _credentials) {
        if (!mUtil.prepareMacAddress(credential.mBssid)) {
            return false;
        }
    }
    return checkWirelessCapability(_deviceId, _technology, _sppNodePathOrWifiMac, _macBT, _credentials,
                                   makeClientIdSet(_clientId));
}

bool QlmCommunicatorStubImpl::sendActionToCore(std::string& _clientName, std::shared_ptr<ClientId> _clientId,
                                               VOSK_REQUEST_e _action, TECHNOLOGY_e _technology,
                                               std::string& _deviceId, USB_INFO_s& _usbInfo,
                                               std::string& _btMacAddress, CONNECT_CONDITION_e _cond,
                                               VOSK_DISCONN_REASON_e _reason)
{
    vosk::log(&STUB, DLT_LOG_INFO, tag(__func__), "clientName:", _clientName, ", clientDbusId:", address(_clientId),
              ", action:", static_cast<unsigned>(_action), ", technology:", techText(_technology),
              ", deviceId:", _deviceId, ", vendorId:", _usbInfo.vid, ", productId:", _usbInfo.pid,
              ", portNum:", _usbInfo.pnum, ", serial:", _usbInfo.serial, ", devpath:", _usbInfo.devpath,
              ", btMacAddress:", _btMacAddress, ", cond:", static_cast<unsigned>(_cond),
              ", reason:", static_cast<unsigned>(_reason));
    if (!mUtil.prepareMacAddress(_btMacAddress)) {
        vosk::log(&STUB, DLT_LOG_WARN, tag(__func__), kWarn, "prepareMacAddress() failed!");
    }
    // Every session request reaches the IPC side; CarPlay and Android Auto cores also hear it
    // over D-Bus.
    QlmAdapterFromTarq* adapter = adapterFor_l(__func__);
    if (adapter != nullptr) {
        adapter->sendActionToCore(_clientName, _action, _technology, _deviceId, _usbInfo, _cond, _reason);
    }
    if (checkNeedToUseAdapter_l(_technology)) {
        return adapter != nullptr;
    }
    return actionToCore(_action, _technology, _deviceId, _usbInfo.vid, _usbInfo.pid, _usbInfo.pnum, _usbInfo.serial,
                        _usbInfo.devpath, _btMacAddress, _cond, _reason, makeClientIdSet(_clientId));
}

bool QlmCommunicatorStubImpl::sendCheckFuncOpModeToMedium(std::string& _clientName, std::shared_ptr<ClientId>,
                                                          VOSK_MEDIUM_e _medium, VOSK_MEDIUM_FUNC_ITEM_e _item)
{
    vosk::log(&STUB, DLT_LOG_INFO, tag(__func__), "clientName:", _clientName, ", medium:", static_cast<unsigned>(_medium),
              ", item:", static_cast<unsigned>(_item));
    QlmAdapterFromTarq* adapter = adapterFor_l(__func__);
    if (adapter == nullptr) {
        return false;
    }
    adapter->sendCheckFuncOpModeToMedium(_medium, _item);
    return true;
}

bool QlmCommunicatorStubImpl::sendActionToMedia(MEDIA_REQUEST_e _request, TECHNOLOGY_e _technology,
                                                const MEDIUM_DATA_s& _data, const std::string& _deviceId)
{
    vosk::log(&STUB, DLT_LOG_INFO, tag(__func__), "request:", static_cast<unsigned>(_request),
              ", technology:", techText(_technology), ", deviceId:", _deviceId);
    QlmAdapterFromTarq* adapter = adapterFor_l(__func__);
    if (adapter == nullptr) {
        return false;
    }
    adapter->sendActionToMedia(_request, _technology, _data, _deviceId);
    return true;
}

bool QlmCommunicatorStubImpl::sendSessionStateToMedia(std::string& _clientName, std::shared_ptr<ClientId>,
                                                      TECHNOLOGY_e _technology, unsigned _portNum,
                                                      CONNECTION_e _state, std::string& _deviceName)
{
    vosk::log(&STUB, DLT_LOG_INFO, tag(__func__), "clientName:", _clientName, ", technology:", techText(_technology),
              ", portNum:", _portNum, ", state:", static_cast<unsigned>(_state), ", deviceName:", _deviceName);
    QlmAdapterFromTarq* adapter = adapterFor_l(__func__, "mpAdapterFromTarq is nullptr!");
    if (adapter == nullptr) {
        return false;
    }
    return adapter->sendSessionStateToMedia(_technology, _portNum, _state, _deviceName);
}

bool QlmCommunicatorStubImpl::sendActionToBT(std::string& _clientName, std::shared_ptr<ClientId>,
                                             std::string& _macAddress, TECHNOLOGY_e _technology,
                                             VOSK_REQUEST_e _action, bool _isReconnect)
{
    vosk::log(&STUB, DLT_LOG_INFO, tag(__func__), "clientName:", _clientName, ", macAddress:", _macAddress,
              ", technology:", static_cast<unsigned>(_technology), ", action:", static_cast<unsigned>(_action),
              ", isReconnect:", _isReconnect);
    QlmAdapterFromTarq* adapter = adapterFor_l(__func__);
    if (adapter == nullptr) {
        return false;
    }
    // The Bluetooth service takes the address as 12 hexadecimal digits.
    mUtil.removeColonInMac(_macAddress);
    adapter->sendActionToBT(_clientName, _macAddress, _technology, _action, _isReconnect);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Preparation and callbacks

void QlmCommunicatorStubImpl::prepareStub()
{
    vosk::log(&STUB, DLT_LOG_DEBUG, tag(__func__), "");
    prepareToUseAdapterAndFrame_l();
}

void QlmCommunicatorStubImpl::prepareToUseAdapterAndFrame_l()
{
    vosk::log(&STUB, DLT_LOG_DEBUG, tag(__func__), "");
    prepareCallbackForAdapter_l();
    prepareFrame_l();
}

void QlmCommunicatorStubImpl::prepareCallbackForAdapter_l()
{
    vosk::log(&STUB, DLT_LOG_DEBUG, tag(__func__), "");
    AdapterCallbackType& cb = mAdapterCallback;
    cb.cbRegisterMe = [this](CLIENT_TYPE_e _type, std::string _name) { registerMeSimple(_type, std::move(_name)); };
    cb.cbActionFromApp = [this](std::shared_ptr<ClientId> _client, APP_REQUEST_e _action, std::string _deviceId,
                                TECHNOLOGY_e _technology, std::string _replace) {
        return actionFromApp(std::move(_client), _action, std::move(_deviceId), _technology, std::move(_replace));
    };
    cb.cbNotiFromUSB = [this](DEV_DETECT_e _type, USB_INFO_s _usbInfo, TECHNOLOGY_e _technology) {
        informFromVorsk(_type, _usbInfo, _technology);
    };
    cb.cbInformResultFromUSB = [this](USB_SERVICE_REQUEST_e _request, std::string _deviceId, VOSK_RESULT_e _result,
                                      USB_INFO_s _usbInfo) {
        informResultFromVorsk(_request, _deviceId, _result, _usbInfo);
    };
    cb.cbInformResultFromMedia = [this](MEDIA_REQUEST_e _request, std::string _deviceId, VOSK_RESULT_e _result) {
        informResultFromMedia(_request, _deviceId, _result);
    };
    cb.cbActionFromCore = [this](CLIENT_TYPE_e _type, CORE_REQUEST_e _request, std::string _coreInfo, bool _flag) {
        simpleActionFromCore(_type, _request, std::move(_coreInfo), _flag);
    };
    cb.cbInformFromCore = [this](CORE_INFO_e _info, VOSK_REQUEST_e _request, VOSK_RESULT_e _result,
                                 std::string _deviceId, TECHNOLOGY_e _technology, std::string _info1,
                                 std::string _info2, bool _flag) {
        simpleInformFromCore(_info, _request, _result, std::move(_deviceId), _technology, std::move(_info1),
                             std::move(_info2), _flag);
    };
    cb.cbInformFromApp = [this](std::shared_ptr<ClientId> _client, APP_INFO_e _info, std::string _param1,
                                std::string _param2) {
        informFromApp(std::move(_client), _info, std::move(_param1), std::move(_param2));
    };
    cb.cbInformFromBT = [this](BT_INFO_e _info, std::list<DEVICE_BT>& _devices, VOSK_REQUEST_e _request,
                               VOSK_RESULT_e _result, std::string _mac, TECHNOLOGY_e _technology) {
        informFromBT(_info, _devices, _request, _result, std::move(_mac), _technology);
    };
    cb.cbActionFromBT = [this](BT_REQUEST_e _action, std::string _mac, TECHNOLOGY_e _technology) {
        actionFromBT(_action, std::move(_mac), _technology);
    };
    cb.cbSppInformFromBT = [this](std::string _mac, std::string _path, UUID_TYPE_e _uuid, CONNECTION_e _status) {
        sppInformFromBT(std::move(_mac), std::move(_path), _uuid, _status);
    };
    cb.cbNoticeFromWifi = [this](DEVICE_WIFI& _wifi, DEV_DETECT_e _type) { noticeFromWifi(_wifi, _type); };
    cb.cbNoticeCredentialFromWifi = [this](std::list<WIFI_CREDENTIALS_s> _credentials) {
        noticeCredentialFromWIFI(_credentials);
    };
    cb.cbCountryCodeChangeFromWifi = [this](bool _mode) { noticeCountryCodeChangeFromWifi(_mode); };
    cb.cbSendControlMode = [this](std::shared_ptr<ClientId> _client, unsigned _mode, unsigned _technology,
                                  VOSK_FUNC_ITEM_e _item) {
        sendControlMode(std::move(_client), _mode, _technology, _item);
    };
    cb.cbInformMediumOpMode = [this](std::shared_ptr<ClientId> _client, VOSK_MEDIUM_e _medium,
                                     VOSK_MEDIUM_FUNC_ITEM_e _item, VOSK_FUNC_MODE_e _mode,
                                     WIFI_MODE_TYPE_e _wifiType) {
        informMediumOpMode(std::move(_client), _medium, _item, _mode, _wifiType);
    };
    cb.cbReconnectSuspend = [this](bool _suspend, bool _hmi) { doReconnectSuspend(_suspend, _hmi); };
    cb.cbCheckBTMax = [this](TECHNOLOGY_e _technology) { return checkBTMax(_technology); };
    cb.cbSetDataConfirmation = [this](std::string _deviceId, TECHNOLOGY_e _technology, bool _state) {
        return setDataConfirmation(std::move(_deviceId), _technology, _state);
    };
    cb.cbSendBusSleepState = [this](bool _sleep) { sendBusSleepState(_sleep); };
    cb.cbPermissionInfo = [this](const QlmPermInfoMasterSub& _info) { permissionInfo(_info); };
    cb.cbSendSystemBootOn = [this] { sendSystemBootOn(); };
}

void QlmCommunicatorStubImpl::prepareFrame_l()
{
    vosk::log(&STUB, DLT_LOG_DEBUG, tag(__func__), "");
    // The outbound adapter makes the process's hub; the frames then run on it.
    if (mpAdapterFromTarq == nullptr) {
        mpAdapterFromTarq = std::make_unique<QlmAdapterFromTarq>();
    }
    if (mpAdapterToTarq == nullptr) {
        mpAdapterToTarq = std::make_unique<QlmAdapterToTarq>(&mAdapterCallback);
    }
    if (mpFrameBegin == nullptr) {
        mpFrameBegin = std::make_unique<qlm::QlmFrameBegin>(mpAdapterToTarq.get());
    }
}

void QlmCommunicatorStubImpl::setGetDevIDCallback(std::function<bool(TECHNOLOGY_e, std::string, std::string&)> _callback)
{
    vosk::log(&STUB, DLT_LOG_DEBUG, tag(__func__), "[SET_CB]");
    std::lock_guard<std::mutex> slot(mCallbackSlotMutex);
    mGetDevIDCallback = std::move(_callback);
}

void QlmCommunicatorStubImpl::setCheckBTMaxCallback(std::function<bool(TECHNOLOGY_e)> _callback)
{
    vosk::log(&STUB, DLT_LOG_DEBUG, tag(__func__), "[SET_CB]");
    mCheckBTMaxCallback = std::move(_callback);
}

void QlmCommunicatorStubImpl::setDataConfirmationCallback(std::function<bool(std::string, TECHNOLOGY_e, bool)> _callback)
{
    vosk::log(&STUB, DLT_LOG_DEBUG, tag(__func__), "[SET_CB]");
    mSetDataConfirmationCallback = std::move(_callback);
}

void QlmCommunicatorStubImpl::setInitTempNotAvailableOfAACallback(std::function<void()> _callback)
{
    vosk::log(&STUB, DLT_LOG_DEBUG, tag(__func__), "[SET_CB]");
    mInitTempNotAvailableOfAACallback = std::move(_callback);
}

void QlmCommunicatorStubImpl::setPermissionInfoCallback(std::function<void(bool)> _callback)
{
    vosk::log(&STUB, DLT_LOG_DEBUG, tag(__func__), "[SET_CB]");
    std::lock_guard<std::mutex> lock(mPermissionInfoCallbackMutex);
    mPermissionInfoCallback = std::move(_callback);
}
