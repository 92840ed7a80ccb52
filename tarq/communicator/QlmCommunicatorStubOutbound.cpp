// The stub's outbound half: each message handed to one client, by D-Bus signal or IPC frame.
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
// Outbound

QlmAdapterFromTarq* QlmCommunicatorStubImpl::adapterFor_l(const char* _operation, const char* _text)
{
    if (mpAdapterFromTarq == nullptr) {
        TARQ_LOG_AS(STUB, DLT_LOG_ERROR, _operation, kErr, _text);
    }
    return mpAdapterFromTarq.get();
}

bool QlmCommunicatorStubImpl::checkNeedToUseAdapter_l(TECHNOLOGY_e _technology)
{
    TARQ_LOG(STUB, DLT_LOG_DEBUG, "_technology:", techText(_technology));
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
    TARQ_LOG(STUB, DLT_LOG_INFO, "_type:", static_cast<int>(_type));
    return _type != CLIENT_CORE_CARPLAY && _type != CLIENT_CORE_ANDROIDAUTO;
}

bool QlmCommunicatorStubImpl::sendAppRequestDoneToApp(std::string& _clientName, std::shared_ptr<ClientId> _clientId,
                                                      APP_REQUEST_e _request, VOSK_RESULT_e _result,
                                                      std::string& _deviceId, TECHNOLOGY_e _technology,
                                                      std::string& _errorHint)
{
    TARQ_LOG(STUB, DLT_LOG_INFO, "clientName:", _clientName,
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
    TARQ_LOG(STUB, DLT_LOG_DEBUG, "clientName:", _clientName, ", notice:", static_cast<unsigned>(_notice),
             ", info1:", _info1, ", info2:", _info2, ", info3:", _info3);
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

bool QlmCommunicatorStubImpl::sendNoticeToApps(std::vector<QlmClientInfo>& _clients, VOSK_NOTICE_e _notice,
                                               std::list<DEVICE>* _deviceList, std::string& _info1,
                                               std::string& _info2, unsigned _info3)
{
    ClientIdList busClients;
    busClients.reserve(_clients.size());
    for (const QlmClientInfo& client : _clients) {
        if (isFrameClient(client.mDBusId)) {
            continue;
        }
        TARQ_LOG(STUB, DLT_LOG_DEBUG, "clientName:", client.mName, ", notice:", static_cast<unsigned>(_notice),
                 ", info1:", _info1, ", info2:", _info2, ", info3:", _info3);
        busClients.push_back(client.mDBusId);
    }
    bool allSent = busClients.empty() || noticeToApp(_notice, _info1, _info3, busClients);
    // The frame side's copy of a list is made after the D-Bus clients have theirs on its way: it
    // is the same thread and the same event, so the frame side's queues get the same messages in
    // the same order as before, and its confirmation is handled after this event either way.
    for (QlmClientInfo& client : _clients) {
        if (isFrameClient(client.mDBusId)) {
            allSent = sendNoticeToApp(client.mName, client.mDBusId, _notice, _deviceList, _info1, _info2, _info3) &&
                      allSent;
        }
    }
    return allSent;
}

bool QlmCommunicatorStubImpl::sendCheckFuncOpModeDone(std::string& _clientName, std::shared_ptr<ClientId> _clientId,
                                                      VOSK_FUNC_ITEM_e _item, VOSK_RESULT_e _result)
{
    TARQ_LOG(STUB, DLT_LOG_INFO, "clientName:", _clientName,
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
    TARQ_LOG(STUB, DLT_LOG_INFO, "coreName:", _coreName, ", coreDbusId:", address(_coreId),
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
    TARQ_LOG(STUB, DLT_LOG_INFO, "clientName:", _clientName, ", clientDbusId:", address(_clientId),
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
    TARQ_LOG(STUB, DLT_LOG_INFO, "clientName:", _clientName, ", clientDbusId:", address(_clientId),
             ", coreRequest:", static_cast<unsigned>(_request), ", result:", static_cast<unsigned>(_result),
             ", coreInfo:", _coreInfo);
    if (isFrameClient(_clientId)) {
        // A core of the IPC side (the HiCar or CarLife service, registered through the frame)
        // has no bus name to signal, and its packets carry no answer to its request.
        TARQ_LOG(STUB, DLT_LOG_DEBUG, "no D-Bus signal to a core of the IPC side");
        return true;
    }
    return coreRequestDone(_request, _result, _coreInfo, makeClientIdSet(_clientId));
}

bool QlmCommunicatorStubImpl::sendNoticeToCoreLinkLoss(std::string& _clientName, std::shared_ptr<ClientId> _clientId,
                                                       std::string& _information)
{
    TARQ_LOG(STUB, DLT_LOG_INFO, "clientName:", _clientName, ", clientDbusId:", address(_clientId),
             ", informationp:", _information);
    return noticeToCoreLinkLoss(_information, makeClientIdSet(_clientId));
}

bool QlmCommunicatorStubImpl::sendNoticeMediaToClient(std::string& _clientName, std::shared_ptr<ClientId> _clientId,
                                                      const std::list<MEDIA_DEVICE_s>* _deviceList)
{
    TARQ_LOG(STUB, DLT_LOG_DEBUG, "clientName:", _clientName, ", clientDbusId:", address(_clientId));
    if (_deviceList == nullptr || _deviceList->empty()) {
        TARQ_LOG(STUB, DLT_LOG_DEBUG, "(pDevList->size() > 0) is false! Return!");
        return false;
    }
    const std::vector<MEDIA_DEVICE_s> devices(_deviceList->begin(), _deviceList->end());
    return noticeMediaToClient(devices, makeClientIdSet(_clientId));
}

bool QlmCommunicatorStubImpl::sendNoticeMediaToClient(std::string& _clientName, std::shared_ptr<ClientId> _clientId,
                                                      const MEDIA_DEVICE_s& _device)
{
    TARQ_LOG(STUB, DLT_LOG_DEBUG, "clientName:", _clientName, ", clientDbusId:", address(_clientId));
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
    TARQ_LOG(STUB, DLT_LOG_INFO, "clientName:", _clientName);
    if (_list == nullptr || _list->empty()) {
        TARQ_LOG(STUB, DLT_LOG_INFO, "(pList->size() > 0) is false! Return!");
        return false;
    }
    for (const TECH_ACTIVE_INFO_s& info : *_list) {
        TARQ_LOG(STUB, DLT_LOG_INFO, "technology:", static_cast<unsigned>(info.mTechnology),
                 ", status:", info.mActive);
    }
    return noticeTechActiveInfoSelective(*_list, makeClientIdSet(_clientId));
}

bool QlmCommunicatorStubImpl::sendActionToVorsk(USB_SERVICE_REQUEST_e _request, std::string& _deviceId,
                                                USB_INFO_s& _usbInfo, bool _roleSwitchDone, PORT_STATE_e _portState)
{
    TARQ_LOG(STUB, DLT_LOG_INFO, "request:", static_cast<unsigned>(_request), ", deviceId:", _deviceId,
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
    TARQ_LOG(STUB, DLT_LOG_INFO, "clientName:", _clientName, ", clientDbusId:", address(_clientId),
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
    TARQ_LOG(STUB, DLT_LOG_INFO, "clientName:", _clientName, ", clientDbusId:", address(_clientId),
             ", action:", static_cast<unsigned>(_action), ", technology:", techText(_technology),
             ", deviceId:", _deviceId, ", vendorId:", _usbInfo.vid, ", productId:", _usbInfo.pid,
             ", portNum:", _usbInfo.pnum, ", serial:", _usbInfo.serial, ", devpath:", _usbInfo.devpath,
             ", btMacAddress:", _btMacAddress, ", cond:", static_cast<unsigned>(_cond),
             ", reason:", static_cast<unsigned>(_reason));
    if (!mUtil.prepareMacAddress(_btMacAddress)) {
        // A phone seen over USB only has no Bluetooth address to give the core.
        TARQ_LOG(STUB, DLT_LOG_DEBUG, "prepareMacAddress() failed!");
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
    TARQ_LOG(STUB, DLT_LOG_INFO, "clientName:", _clientName, ", medium:", static_cast<unsigned>(_medium),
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
    TARQ_LOG(STUB, DLT_LOG_INFO, "request:", static_cast<unsigned>(_request),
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
    TARQ_LOG(STUB, DLT_LOG_DEBUG, "clientName:", _clientName, ", technology:", techText(_technology),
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
    TARQ_LOG(STUB, DLT_LOG_INFO, "clientName:", _clientName, ", macAddress:", _macAddress,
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
