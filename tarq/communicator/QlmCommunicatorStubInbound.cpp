// The stub's inbound half: client and peer-service calls, each turned into one event.
#include "tarq/communicator/CommunicatorLog.h"
#include "tarq/communicator/QlmCommunicatorStubImpl.h"
#include "tarq/communicator/StubText.h"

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

namespace {

using stub_text::address;
using stub_text::kErr;
using stub_text::kWarn;
using stub_text::kPasswordMask;
using stub_text::kBusSleepMode;
using stub_text::kBusSleepTechnology;
using stub_text::kBusWakeMode;
using stub_text::kBusWakeTechnology;
using stub_text::numberAnd;
using stub_text::techText;

} // namespace

// ---------------------------------------------------------------------------------------------
// Inbound: the client interface

void QlmCommunicatorStubImpl::registerMe(std::shared_ptr<ClientId> _clientId, CLIENT_TYPE_e _type, std::string _name)
{
    TARQ_LOG(STUB, DLT_LOG_INFO, "_type:", static_cast<int>(_type), ", _name:", _name,
             ", _client.get():", address(_clientId));
    // The name wins over the type for this one client: "CarPlayCore" is registered as
    // CLIENT_CORE_CARPLAY whatever _type says, while every other name keeps the type it came with.
    // The comparison is exact, including case.
    const CLIENT_TYPE_e type = _name == "CarPlayCore" ? CLIENT_CORE_CARPLAY : _type;
    // A registration that could not be queued will reach no one who could answer it, so the
    // failure is reported here. That is also why _clientId is copied into the event and not moved:
    // it is still needed after the post.
    if (!post_l(THREAD_COMMUNICATOR, new EventRegisterMe(_clientId, _name, type))) {
        completeRegistration(_clientId, false);
    }
}

void QlmCommunicatorStubImpl::registerMeSimple(CLIENT_TYPE_e _type, std::string _name)
{
    TARQ_LOG(STUB, DLT_LOG_DEBUG, "type:", static_cast<int>(_type), ", name:", _name);
    // A frame caller brings no id of its own, so each registration gets a new ClientId object with
    // the same fixed sender. isFrameClient later recognises it by that sender, which means the
    // sender id alone cannot tell two frame clients apart.
    auto client = std::make_shared<ClientId>();
    client->mSenderId = kFrameSenderId;
    post_l(THREAD_COMMUNICATOR, new EventRegisterMe(client, _name, _type));
}

// Nothing is checked here: the action and the technology travel as plain integers, and an unknown
// value is queued like a known one. False means that the event was not queued.
bool QlmCommunicatorStubImpl::actionFromApp(std::shared_ptr<ClientId> _clientId, APP_REQUEST_e _action,
                                            std::string _deviceId, TECHNOLOGY_e _technology,
                                            std::string _deviceIdToReplace)
{
    TARQ_LOG(STUB, DLT_LOG_INFO, "_action:", static_cast<unsigned>(_action), ", _deviceId:", _deviceId,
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
    TARQ_LOG(STUB, _appInfo == APPINFO_DATA_CONFIRMATION ? DLT_LOG_DEBUG : DLT_LOG_INFO,
             "_appInfo:", static_cast<unsigned>(_appInfo), ", _param1:", _param1, ", _param2:", _param2);
    // The kind of information picks the thread. A confirmation goes to the communicator, whose
    // thread sent the notice being confirmed; the error message and the last used navigation are
    // matters for the policy manager. A kind not listed here is dropped with a warning, and the
    // caller is not told, as the method returns nothing.
    switch (_appInfo) {
    case APPINFO_DATA_CONFIRMATION:
        post_l(THREAD_COMMUNICATOR, new EventInformFromApp(std::move(_clientId), _appInfo, _param1, _param2));
        break;
    case APPINFO_ERROR_MESSAGE:
    case APPINFO_LAST_USED_NAVI:
        post_l(THREAD_POLICY_MANAGER, new EventInformFromApp(std::move(_clientId), _appInfo, _param1, _param2));
        break;
    default:
        TARQ_LOG(STUB, DLT_LOG_WARN, kWarn, "Unexpected AppInfo type");
        break;
    }
}

void QlmCommunicatorStubImpl::informFromCore(std::shared_ptr<ClientId>, CORE_INFO_e _coreInfo,
                                             VOSK_REQUEST_e _request, VOSK_RESULT_e _result, std::string _deviceId,
                                             TECHNOLOGY_e _technology, std::string _strInfo1, bool _boolInfo,
                                             std::string _strInfo2)
{
    TARQ_LOG(STUB, DLT_LOG_INFO, "_coreInfo:", static_cast<unsigned>(_coreInfo),
             ", _request:", static_cast<unsigned>(_request), ", _result:", static_cast<unsigned>(_result),
             ", _deviceId:", _deviceId, ", _technology:", techText(_technology), ", _info:", _strInfo1,
             ", _boolInfo:", _boolInfo, ", _info2:", _strInfo2);
    // The event takes _strInfo2 before _boolInfo, the reverse of this method's own parameters. The
    // sender is not passed on, so whoever handles the event knows the device and the technology
    // but not which client reported.
    post_l(THREAD_POLICY_MANAGER, new EventInformFromCore(_coreInfo, _request, _result, _deviceId, _technology,
                                                          _strInfo1, _strInfo2, _boolInfo));
}

// The frame's way to the same event as informFromCore. Here the flag comes last, after both
// strings, so the two methods' arguments cannot be swapped one for one.
void QlmCommunicatorStubImpl::simpleInformFromCore(CORE_INFO_e _coreInfo, VOSK_REQUEST_e _request,
                                                   VOSK_RESULT_e _result, std::string _deviceId,
                                                   TECHNOLOGY_e _technology, std::string _strInfo1,
                                                   std::string _strInfo2, bool _boolInfo)
{
    TARQ_LOG(STUB, DLT_LOG_INFO, "_info:", static_cast<unsigned>(_coreInfo),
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
    TARQ_LOG(STUB, DLT_LOG_INFO, "_client:", static_cast<int>(_clientType),
             ", _request:", static_cast<unsigned>(_request), ", _coreInfo:", _coreInfo, ", _boolInfo:", _boolInfo,
             ", _strInfo:", _strInfo);
    // The requests with a case of their own are dealt with on the caller's thread, and their
    // answers go out through _strResult or _wifiCredentialsList. Everything else is only queued,
    // and both output parameters then stay as the caller passed them.
    switch (_request) {
    case COREREQ_GET_WIFI_CREDENTIALS: {
        TARQ_LOG(STUB, DLT_LOG_INFO, "case COREREQ_GET_WIFI_CREDENTIALS:");
        // Replaces whatever the caller's list held. The loop below only logs the entries, with a
        // mask in place of the password, so that the credential itself does not get into the log.
        _wifiCredentialsList = mUtil.getWifiCredentials();
        TARQ_LOG(STUB, DLT_LOG_INFO, "_credentialsList.size():",
                 static_cast<unsigned long>(_wifiCredentialsList.size()));
        unsigned index = 0;
        for (const WIFI_CREDENTIALS_s& credential : _wifiCredentialsList) {
            TARQ_LOG(STUB, DLT_LOG_INFO, "wifiCredentialsList[", index, "]", "'s Info.",
                     " ssid:", credential.mSsid, ", password:", kPasswordMask,
                     ", channel:", static_cast<unsigned>(credential.mChannel),
                     ", securityType:", credential.mSecurityType, ", port:", credential.mPort,
                     ", ip:", credential.mIpAddress, ", bssid:", credential.mBssid);
            ++index;
        }
        break;
    }
    case COREREQ_GET_DEVID: {
        TARQ_LOG(STUB, DLT_LOG_DEBUG, "case COREREQ_GET_DEVID:");
        // Only the exact text "support_wireless" selects the wireless technology. Any other value,
        // an empty one included, asks for the wired device.
        const TECHNOLOGY_e technology = _coreInfo == "support_wireless" ? TECH_CARPLAY_WIRELESS : TECH_CARPLAY_WIRED;
        std::string deviceId;
        // Runs on a worker thread while the policy manager may install the callback.
        std::function<bool(TECHNOLOGY_e, std::string, std::string&)> getDevId;
        {
            std::lock_guard<std::mutex> slot(mCallbackSlotMutex);
            // The callback is copied so that the slot's mutex is free again before the query takes
            // the device-list mutex. The two are never held together here, which leaves no lock
            // order between them to respect.
            getDevId = mGetDevIDCallback;
        }
        if (!getDevId) {
            TARQ_LOG(STUB, DLT_LOG_ERROR, kErr, "(mGetDevIDCallback != nullptr) is false!");
        } else {
            bool found = false;
            {
                std::lock_guard<std::mutex> lock(QlmUtil::mMutexForKnownDeviceList);
                found = getDevId(technology, _strInfo, deviceId);
            }
            if (!found) {
                TARQ_LOG(STUB, DLT_LOG_DEBUG, "mGetDevIDCallback false!");
            }
        }
        // Set on every path of this case, so an earlier content of _strResult never survives. With
        // no callback installed the result is empty; after a false it is whatever the callback
        // left in deviceId.
        _strResult = deviceId;
        break;
    }
    case COREREQ_GET_HU_BT_MAC:
        TARQ_LOG(STUB, DLT_LOG_INFO, "case COREREQ_GET_HU_BT_MAC:");
        break;
    default:
        TARQ_LOG(STUB, DLT_LOG_DEBUG, "Need to asynchronous handling.");
        // _strInfo is not part of the event: besides the log, only the device-id query above uses
        // it.
        post_l(THREAD_POLICY_MANAGER, new EventActionFromCore(_clientType, _request, _coreInfo, _boolInfo));
        break;
    }
}

// Queues every request, even those that actionFromCore answers on the spot, because this form has
// no output parameters to carry an answer.
void QlmCommunicatorStubImpl::simpleActionFromCore(CLIENT_TYPE_e _clientType, CORE_REQUEST_e _request,
                                                   std::string _coreInfo, bool _boolInfo)
{
    TARQ_LOG(STUB, DLT_LOG_INFO, "_client:", static_cast<int>(_clientType),
             ", _request:", static_cast<unsigned>(_request), ", _coreInfo:", _coreInfo, ", _boolInfo:", _boolInfo);
    post_l(THREAD_POLICY_MANAGER, new EventActionFromCore(_clientType, _request, _coreInfo, _boolInfo));
}

void QlmCommunicatorStubImpl::informMediumOpMode(std::shared_ptr<ClientId>, VOSK_MEDIUM_e _medium,
                                                 VOSK_MEDIUM_FUNC_ITEM_e _item, VOSK_FUNC_MODE_e _mode,
                                                 WIFI_MODE_TYPE_e _wifiType)
{
    TARQ_LOG(STUB, DLT_LOG_INFO, "_medium:", numberAnd(_medium, getMediumName(_medium)),
             ", _item:", numberAnd(_item, getMediumFuncItemName(_item)),
             ", _mode:", numberAnd(_mode, getFuncModeName(_mode)), ", _wifiType:", static_cast<unsigned>(_wifiType));
    // Checked before anything else, so that a medium outside the range changes no controller and
    // queues nothing. M_MAX itself is already out of range.
    if (_medium >= M_MAX) {
        TARQ_LOG(STUB, DLT_LOG_ERROR, kErr, "Unknown Medium");
        return;
    }
    // The medium controllers learn every report first: the reconnectors read them directly.
    if (_medium == M_BT) {
        QlmCMC_BT::setStatus(_item, _mode);
    } else if (_medium == M_WLAN) {
        QlmCMC_WLAN::setStatus(_item, _mode, _wifiType);
    }
    // Decides whether the policy manager hears of the report; the controllers have it by now in
    // any case. Items other than MF_BOOT pass up to and including MF_AP_BAND by numeric order, so
    // an item added to the enumeration after that one is refused until this limit moves.
    if (_item != MF_BOOT) {
        if (_item > MF_AP_BAND) {
            TARQ_LOG(STUB, DLT_LOG_ERROR, kErr, "Unexpected _item!");
            return;
        }
        TARQ_LOG(STUB, DLT_LOG_DEBUG, "MEDIUM_SWITCH || WLAN_AP_BANDTYPE || WLAN_AP_MODE");
    } else if ((_mode == FM_ON || _mode == FM_ON_USER) && mUtil.wakeUpOnReconnectSuspend(_medium)) {
        // A reconnector waited for this medium to boot; it carries on by itself.
        TARQ_LOG(STUB, DLT_LOG_INFO, "mUtil.wakeUpOnReconnectSuspend() is true");
        return;
    } else {
        TARQ_LOG(STUB, DLT_LOG_DEBUG, "Push this info. to PolicyManager's eventQueue");
    }
    post_l(THREAD_POLICY_MANAGER, new EventInformMediumOpMode(_medium, _item, _mode, _wifiType));
}

bool QlmCommunicatorStubImpl::sendControlMode(std::shared_ptr<ClientId>, unsigned _mode, unsigned _technology,
                                              VOSK_FUNC_ITEM_e _item)
{
    // A resume comes with the end of a reconnection suspend, whose request has its own line.
    TARQ_LOG(STUB, _mode == qlm::control::kResumeReconnect ? DLT_LOG_DEBUG : DLT_LOG_INFO,
             "_mode:", _mode, ", _technology:", _technology, ", _item:", numberAnd(_item, getFuncItemName(_item)));
    // One the controller would drop is refused here, so that its sender hears it.
    const char* refusal = controlModeRefusal(_mode, _technology);
    // FUNC_ITEM_MAX itself is let through, unlike M_MAX in informMediumOpMode: sendBusSleepState
    // passes it with the wake-up mode. Changing this to "greater or equal" would refuse every bus
    // wake-up.
    if (refusal == nullptr && _item > FUNC_ITEM_MAX) {
        refusal = "Unknown item.";
    }
    // The caller hears the refusal on the bus; the line is its answer, not a fault of the daemon.
    if (refusal != nullptr) {
        TARQ_LOG(STUB, DLT_LOG_INFO, "Control mode is not valid: ", refusal);
        return false;
    }
    // Every item but FUNC_DIAG becomes one event with the technology value as it came, not split
    // into groups.
    if (_item != FUNC_DIAG) {
        return post_l(THREAD_POLICY_MANAGER, new EventControlMode(_mode, _technology, "", _item));
    }
    // A diagnostic control mode is carried out per technology group, and only for the groups
    // whose diagnostic state it changes.
    QlmDiagChecker& checker = QlmDiagChecker::getInstance();
    std::vector<uint32_t> groups;
    if (!checker.getCmTechList(_technology, groups)) {
        TARQ_LOG(STUB, DLT_LOG_INFO, "getCmTechList false.");
        return false;
    }
    bool queued = true;
    for (uint32_t group : groups) {
        // A skipped group is not a failure. If the checker turns down every group, nothing is
        // queued and the method still returns true.
        if (!checker.checkProcessControlModeOnDiag(_mode, group, _item)) {
            TARQ_LOG(STUB, DLT_LOG_INFO, "checkProcessControlModeOnDiag false. Skip group:", group);
            continue;
        }
        // post_l stands on the left of the && so that it runs even after an earlier failure. With
        // three groups of which the second cannot be queued, the third is still posted, and the
        // result is false.
        queued = post_l(THREAD_POLICY_MANAGER, new EventControlMode(_mode, group, "", _item)) && queued;
    }
    return queued;
}

void QlmCommunicatorStubImpl::sendDeviceStatus(std::shared_ptr<ClientId>, TECHNOLOGY_e _technology,
                                               MEDIUM_STATE_e _mediumStatus, CONNECTION_e _sessionStatus,
                                               const VOSK_USB_INFO_s& _usbInfo, VOSK_RESULT_e _result)
{
    // The policy has no handling for a standalone device status: the line is all it gets, and
    // the bus answers the caller that it is not supported. Handed on, it would only reach the
    // policy manager's "unexpected message" error.
    TARQ_LOG(STUB, DLT_LOG_INFO, "_technology:", techText(_technology),
             ", _mediumStatus:", static_cast<unsigned>(_mediumStatus),
             ", _sessionState:", static_cast<unsigned>(_sessionStatus), ", _result:", static_cast<unsigned>(_result),
             ", pnum:", _usbInfo.pnum, ", usbHub:", _usbInfo.usbHub, ", serial:", _usbInfo.serial,
             ", devpath:", _usbInfo.devpath, ", devName:", _usbInfo.devName, ", devType:", _usbInfo.devType);
}

void QlmCommunicatorStubImpl::clientVanished(const std::string& _uniqueName)
{
    TARQ_LOG(STUB, DLT_LOG_DEBUG, "_uniqueName:", _uniqueName);
    // From now on the client may not read the credentials, even before the registry forgets it.
    clearCoreClient(_uniqueName);
    // Goes to the same thread as EventRegisterMe, so that the coming and the going of a client are
    // handled by one thread.
    post_l(THREAD_COMMUNICATOR, new EventClientVanished(_uniqueName));
}

// ---------------------------------------------------------------------------------------------
// Inbound: the peer services

void QlmCommunicatorStubImpl::informFromBT(BT_INFO_e _btInfo, std::list<DEVICE_BT>& _deviceList,
                                           VOSK_REQUEST_e _request, VOSK_RESULT_e _result, std::string _macAddress,
                                           TECHNOLOGY_e _technology)
{
    TARQ_LOG(STUB, DLT_LOG_INFO, "_btInfo:", static_cast<unsigned>(_btInfo),
             ", _request:", static_cast<unsigned>(_request), ", _result:", static_cast<unsigned>(_result),
             ", _technology:", techText(_technology));
    // A factory reset skips the address preparation altogether. For other requests a failure is
    // only logged and the event still goes out, because the result and the device list matter even
    // without a usable address; actionFromBT and sppInformFromBT give up instead.
    if (_request != VOSK_REQ_FACTORY_RESET && !mUtil.prepareMacAddress(_macAddress)) {
        TARQ_LOG(STUB, DLT_LOG_DEBUG, "prepareMacAddress() failed!");
    }
    post_l(THREAD_POLICY_MANAGER,
           new EventInformFromBT(_btInfo, _deviceList, _request, _result, _macAddress, _technology));
}

void QlmCommunicatorStubImpl::actionFromBT(BT_REQUEST_e _action, std::string _macAddress, TECHNOLOGY_e _technology)
{
    TARQ_LOG(STUB, DLT_LOG_INFO, "_action:", static_cast<unsigned>(_action),
             ", _macAddress:", _macAddress, ", _technology:", techText(_technology));
    // Without a usable address the action has no device to apply to, so it ends here: no event is
    // queued, and the caller gets no answer.
    if (!mUtil.prepareMacAddress(_macAddress)) {
        return;
    }
    post_l(THREAD_POLICY_MANAGER, new EventActionFromBT(_action, _macAddress, _technology));
}

void QlmCommunicatorStubImpl::sppInformFromBT(std::string _macAddress, std::string _sppNodePath, UUID_TYPE_e _uuid,
                                              CONNECTION_e _status)
{
    TARQ_LOG(STUB, DLT_LOG_INFO, "_macAddress:", _macAddress, ", _sppNodePath:", _sppNodePath,
             ", _uuid:", static_cast<unsigned>(_uuid), ", _status:", static_cast<unsigned>(_status));
    // The node path and the status are given up together with the address, as they would belong to
    // no known device.
    if (!mUtil.prepareMacAddress(_macAddress)) {
        return;
    }
    post_l(THREAD_POLICY_MANAGER, new EventSppInformFromBT(_macAddress, _sppNodePath, _uuid, _status));
}

void QlmCommunicatorStubImpl::noticeCredentialFromWIFI(const std::list<WIFI_CREDENTIALS_s>& _wifiCredentialsList)
{
    TARQ_LOG(STUB, DLT_LOG_INFO, "_wifiCredentialsList.size()",
             static_cast<unsigned long>(_wifiCredentialsList.size()));
    // The caller's list is const, while the loop hands each entry's address over for preparation.
    // Working on a copy leaves the caller's entries alone and lets the whole list be moved into
    // the event afterwards.
    std::list<WIFI_CREDENTIALS_s> credentials = _wifiCredentialsList;
    for (WIFI_CREDENTIALS_s& credential : credentials) {
        // A failure costs only a warning. The entry stays in the list and the others are still
        // handled, so the receiver gets as many credentials as the Wi-Fi service sent and cannot
        // take every mBssid as prepared.
        if (!mUtil.prepareMacAddress(credential.mBssid)) {
            TARQ_LOG(STUB, DLT_LOG_WARN, kWarn, "prepareMacAddress() failed!");
        }
    }
    post_l(THREAD_POLICY_MANAGER, new EventWifiCredentialsFromWIFI(std::move(credentials)));
}

void QlmCommunicatorStubImpl::noticeFromWifi(DEVICE_WIFI& _deviceWifi, DEV_DETECT_e _type)
{
    TARQ_LOG(STUB, DLT_LOG_DEBUG, "_type:", static_cast<unsigned>(_type));
    // Works directly on the caller's record, which came in by non-const reference. A record whose
    // address fails is not reported at all, in contrast to a credential in
    // noticeCredentialFromWIFI.
    if (!mUtil.prepareMacAddress(_deviceWifi.wLanMacAddr)) {
        return;
    }
    post_l(THREAD_POLICY_MANAGER, new EventNoticeFromWIFI(_deviceWifi, _type));
}

void QlmCommunicatorStubImpl::noticeCountryCodeChangeFromWifi(bool _mode)
{
    TARQ_LOG(STUB, DLT_LOG_INFO, "_mode:", _mode);
    post_l(THREAD_POLICY_MANAGER, new EventNoticeCountryCodeChangeFromWIFI(_mode));
}

void QlmCommunicatorStubImpl::informFromVorsk(const DEV_DETECT_e& _type, const USB_INFO_s& _usbInfo,
                                              const TECHNOLOGY_e& _technology)
{
    TARQ_LOG(STUB, DLT_LOG_INFO, "_type:", static_cast<unsigned>(_type), ", _vid:", _usbInfo.vid,
             ", _pid:", _usbInfo.pid, ", _portNum:", _usbInfo.pnum, ", _serial:", _usbInfo.serial,
             ", _devpath:", _usbInfo.devpath, ", _technology:", techText(_technology));
    // The event takes the technology before the USB record, the other way round than this method.
    post_l(THREAD_POLICY_MANAGER, new EventNotifyFromVorsk(_type, _technology, _usbInfo));
}

void QlmCommunicatorStubImpl::informResultFromVorsk(const USB_SERVICE_REQUEST_e& _request,
                                                    const std::string& _deviceId, const VOSK_RESULT_e& _result,
                                                    const USB_INFO_s& _usbInfo)
{
    TARQ_LOG(STUB, DLT_LOG_INFO, "_deviceId:", _deviceId,
             ", _request:", static_cast<unsigned>(_request), ", _result:", static_cast<unsigned>(_result),
             ", _vid:", _usbInfo.vid, ", _pid:", _usbInfo.pid, ", _devpath:", _usbInfo.devpath);
    post_l(THREAD_POLICY_MANAGER, new EventInformResultFromVorsk(_request, _deviceId, _result, _usbInfo));
}

void QlmCommunicatorStubImpl::informResultFromMedia(const MEDIA_REQUEST_e& _request, const std::string& _deviceId,
                                                    const VOSK_RESULT_e& _result)
{
    TARQ_LOG(STUB, DLT_LOG_INFO, "_request:", static_cast<unsigned>(_request),
             ", _deviceId:", _deviceId, ", _result:", static_cast<unsigned>(_result));
    post_l(THREAD_POLICY_MANAGER, new EventInformResultFromMedia(_request, _deviceId, _result));
}

void QlmCommunicatorStubImpl::doReconnectSuspend(const ReconnectSuspension& _suspension)
{
    // The frame suspends the reconnection by itself around a connect or disconnect it carries
    // out, whose request has its own line; the projection service's suspend is a request.
    TARQ_LOG(STUB, _suspension.hmiRequest ? DLT_LOG_INFO : DLT_LOG_DEBUG, "_suspend:", _suspension.suspend,
             ", _hmiRequest:", _suspension.hmiRequest);
    // The suspension is built anew from its two flags, suspend and hmiRequest, and nothing else of
    // the incoming object is carried over. A further field would have to be added here to reach
    // the policy manager.
    post_l(THREAD_POLICY_MANAGER,
           new EventReconnectSuspend(ReconnectSuspension::Suspend(_suspension.suspend).ByHmi(_suspension.hmiRequest)));
}

void QlmCommunicatorStubImpl::permissionInfo(const QlmPermInfoMasterSub& _permInfo)
{
    TARQ_LOG(STUB, DLT_LOG_INFO, "");
    // The new permissions are stored before the callback runs, so that a boot reconnection
    // released by it already finds them. They are stored even when no callback is set.
    QlmPermission::getInstance()->updatePermissionInfo(_permInfo);
    std::lock_guard<std::mutex> lock(mPermissionInfoCallbackMutex);
    if (mPermissionInfoCallback) {
        // Ends a boot reconnection's wait for the permissions, if one waits.
        mPermissionInfoCallback(false);
    }
}

void QlmCommunicatorStubImpl::sendSystemBootOn()
{
    TARQ_LOG(STUB, DLT_LOG_DEBUG, "");
    {
        // One lock covers both the test and the call. If the permissions arrive just after the
        // test, permissionInfo has to wait for this mutex, so its "false" comes after the "true"
        // below and ends the wait; without the lock it could come first, and the wait would miss
        // it.
        std::lock_guard<std::mutex> lock(mPermissionInfoCallbackMutex);
        if (!QlmPermission::getInstance()->isReadyOnSystemBootOn() && mPermissionInfoCallback) {
            // A start-up before the projection service's permissions came: the boot waits for them.
            TARQ_LOG(STUB, DLT_LOG_INFO,
                     "Permission info has not been updated, start waiting mechanism !!");
            // True starts the wait, and the return keeps the boot event below from being queued as
            // well, which would start the reconnection before the permissions are there.
            mPermissionInfoCallback(true);
            return;
        }
    }
    // Reached when the permissions are ready, but also when they are not and no callback is set:
    // with nobody to do the waiting, the boot goes on at once.
    QlmReconnectInfo record(RECACT_START_BOOT_ON);
    record.mType = RECTYPE_ALL;
    post_l(THREAD_POLICY_MANAGER, new EventActionToReconnector(record));
}

void QlmCommunicatorStubImpl::sendBusSleepState(bool _sleep)
{
    TARQ_LOG(STUB, DLT_LOG_INFO, "");
    if (_sleep) {
        // The null client does no harm, as sendControlMode does not use its client parameter.
        // FUNC_KLS_OFF is not the diagnostic item, so an accepted mode becomes a single event.
        sendControlMode(nullptr, kBusSleepMode, kBusSleepTechnology, FUNC_KLS_OFF);
        return;
    }
    if (mInitTempNotAvailableOfAACallback) {
        // Held only to the end of this block, so the device-list mutex is free again when the
        // control mode is sent below.
        std::lock_guard<std::mutex> lock(QlmUtil::mMutexForKnownDeviceList);
        mInitTempNotAvailableOfAACallback();
    } else {
        TARQ_LOG(STUB, DLT_LOG_ERROR, kErr, "mInitTempNotAvailableOfAACallback == nullptr");
    }
    // The reset above ran on this thread and is finished before the wake-up mode is queued, so the
    // policy manager handles the mode with the reset already done. The mode is sent even if there
    // was no callback to run.
    sendControlMode(nullptr, kBusWakeMode, kBusWakeTechnology, FUNC_ITEM_MAX);
}

bool QlmCommunicatorStubImpl::checkBTMax(TECHNOLOGY_e _technology)
{
    TARQ_LOG(STUB, DLT_LOG_DEBUG, "_technology:", techText(_technology));
    // Tested before the lock is taken, so a missing callback costs no wait for the device list.
    // The false returned then looks the same as a false from the callback; only the error line
    // tells them apart.
    if (!mCheckBTMaxCallback) {
        TARQ_LOG(STUB, DLT_LOG_ERROR, kErr, "(mCheckBTMaxCallback != nullptr) is false!");
        return false;
    }
    std::lock_guard<std::mutex> lock(QlmUtil::mMutexForKnownDeviceList);
    return mCheckBTMaxCallback(_technology);
}

bool QlmCommunicatorStubImpl::setDataConfirmation(std::string _deviceId, TECHNOLOGY_e _technology, bool _state)
{
    TARQ_LOG(STUB, DLT_LOG_INFO, "_deviceId:", _deviceId,
             " _technology:", std::string(getTechnologyName(_technology)), ", _state:", _state);
    if (!mSetDataConfirmationCallback) {
        TARQ_LOG(STUB, DLT_LOG_ERROR, kErr, "mSetDataConfirmationCallback == nullptr");
        return false;
    }
    std::lock_guard<std::mutex> lock(QlmUtil::mMutexForKnownDeviceList);
    // The result is computed before the lock is released, so the callback's whole work on the
    // device list is done under it. The caller waits for that, and for any other holder of the
    // mutex before it.
    return mSetDataConfirmationCallback(_deviceId, _technology, _state);
}
