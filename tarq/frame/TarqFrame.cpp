// The daemon frame: each internal message on the queue "TARQ" becomes one handler call.
#include "tarq/frame/TarqFrame.h"

#include "common/ClientType.h"
#include "common/DeviceEnums.h"
#include "common/IpcPeerId.h"
#include "libmesquite/include/AppMessages.h"
#include "libmesquite/include/BtWifiPackets.h"
#include "libmesquite/include/UsbMessages.h"
#include "libmesquite/src/QlmMessage.h"
#include "tarq/frame/FrameLog.h"
#include "tarq/frame/QlmAdapterToTarq.h"
#include "tarq/frame/QlmInfo.h"
#include "tarq/frame/ControlModes.h"
#include "tarq/frame/MessageFields.h"

#include <cstring>
#include <pthread.h>

namespace qlm {

using vosk::kErr;

TarqFrame::TarqFrame(std::shared_ptr<jorn::Interface>& interface, frame::Message* input,
                     const std::vector<frame::QueueInfo>& pushList)
    : frame::Frame(interface, frame::BLOCKING, input, pushList),
      mAdapterToTarq(nullptr),
      threadNamed(false),
      mInfo(nullptr),
      mKnownDevices(MSGID_TARQ_KNOWN_DEVICES, kMaxKnownAdapterDevices),
      mAvailableDevices(MSGID_TARQ_AVAILABLE_DEVICES, kMaxAdapterDevices)
{
    // Every id with its handler and its full length: each sender sends the whole record, so a
    // shorter message is a broken one and is dropped before a handler reads past it.
    mMessageMap = {
        {MSGID_USB_DETECT_ADD, {&TarqFrame::ParsingUsbDetect, sizeof(UsbDetectMsg)}},
        {MSGID_USB_DETECT_REMOVE, {&TarqFrame::ParsingUsbDetect, sizeof(UsbDetectMsg)}},
        {MSGID_USB_SCAN_PREPARED, {&TarqFrame::ParsingUsbScan, sizeof(Int32Msg)}},
        {MSGID_USB_SCAN_FINISHED, {&TarqFrame::ParsingUsbScan, sizeof(Int32Msg)}},
        {MSGID_USB_CHMODE_RESULT_AA, {&TarqFrame::ParsingUsbChMode, sizeof(usb::UMsgChMode)}},
        {MSGID_USB_CHMODE_RESULT_ML, {&TarqFrame::ParsingUsbChMode, sizeof(usb::UMsgChMode)}},
        {MSGID_USB_CHMODE_RESULT_CP, {&TarqFrame::ParsingUsbChMode, sizeof(usb::UMsgChMode)}},
        {MSGID_USB_CHMODE_RESULT_ACL, {&TarqFrame::ParsingUsbChMode, sizeof(usb::UMsgChMode)}},
        {MSGID_USB_CHMODE_RESULT_ICL, {&TarqFrame::ParsingUsbChMode, sizeof(usb::UMsgChMode)}},
        {MSGID_USB_CHMODE_RESULT_HC, {&TarqFrame::ParsingUsbChMode, sizeof(usb::UMsgChMode)}},
        {MSGID_USB_CHMODE_RESULT_RESET, {&TarqFrame::ParsingUsbChMode, sizeof(usb::UMsgChMode)}},
        {MSGID_APP_CONNECT, {&TarqFrame::ParsingAppConnect, sizeof(ServiceConnectMsg)}},
        {MSGID_APP_DISCONNECT, {&TarqFrame::ParsingAppDisconnect, sizeof(ServiceDisconnectMsg)}},
        {MSGID_APP_START_DISCOVERY, {&TarqFrame::ParsingAppStartDiscovery, sizeof(DiscoveryMsg)}},
        {MSGID_APP_ABORT_DISCOVERY, {&TarqFrame::ParsingAppAbortDiscovery, sizeof(EmptyMsg)}},
        {MSGID_APP_RECONNECT_SUSPEND, {&TarqFrame::ParsingAppReconnectSuspend, sizeof(Uint8Msg)}},
        {MSGID_APP_REMOVE_DEVICE, {&TarqFrame::ParsingAppRemoveDevice, sizeof(DeviceIdMsg)}},
        {MSGID_APP_REJECT_TECH, {&TarqFrame::ParsingAppRejectTech, sizeof(DeviceIdMsg)}},
        {MSGID_APP_FACTORY_SETTING, {&TarqFrame::ParsingAppFactorySetting, sizeof(EmptyMsg)}},
        {MSGID_APP_PRIORITIZED_DEVICE, {&TarqFrame::ParsingAppPrioritizedDevice, sizeof(DeviceIdMsg)}},
        {MSGID_APP_PRIORITIZED_DEVICE_BT, {&TarqFrame::ParsingAppPrioritizedDeviceBt, sizeof(DeviceIdMsg)}},
        {MSGID_APP_EMERGENCY_CALL, {&TarqFrame::ParsingAppEmergencyCall, sizeof(EmergencyCallMsg)}},
        {MSGID_APP_ABORT_CONNECT, {&TarqFrame::ParsingAppAbortConnect, sizeof(AbortConnectMsg)}},
        {MSGID_APP_TRANSFER_DATA, {&TarqFrame::ParsingAppTransferData, sizeof(TransferDataMsg)}},
        {MSGID_APP_UPDATE_PERMISSION, {&TarqFrame::ParsingAppUpdatePermission, sizeof(UpdatePermissionMsg)}},
        {MSGID_APP_APPLY_PERMISSION, {&TarqFrame::ParsingAppApplyPermission, sizeof(ApplyPermissionMsg)}},
        {MSGID_TARQ_KNOWN_DEVICES, {&TarqFrame::ParsingTarqKnownDevices, sizeof(AdapterDeviceList)}},
        {MSGID_TARQ_AVAILABLE_DEVICES, {&TarqFrame::ParsingTarqAvailableDevices, sizeof(AdapterDeviceList)}},
        {MSGID_TARQ_BT_STATE, {&TarqFrame::ParsingTarqBtState, sizeof(Uint32Msg)}},
        {MSGID_TARQ_WLAN_STATE, {&TarqFrame::ParsingTarqWlanState, sizeof(Uint32Msg)}},
        {MSGID_TARQ_REFRESH_DISCOVERED, {&TarqFrame::ParsingTarqRefreshDiscovered, sizeof(EmptyMsg)}},
        {MSGID_K_REGISTER_SERVICE, {&TarqFrame::ParsingKRegisterService, sizeof(Uint32Msg)}},
        {MSGID_K_IAP2_USB_SERIAL, {&TarqFrame::ParsingKIap2UsbSerial, sizeof(Iap2UsbSerialMsg)}},
        {MSGID_K_IAP2_NAME, {&TarqFrame::ParsingKIap2Name, sizeof(Iap2NameMsg)}},
        {MSGID_K_RELEASE_MEDIA_DONE, {&TarqFrame::ParsingKReleaseMediaDone, sizeof(ReleaseMediaMsg)}},
        {MSGID_K_ECALL_INDICATOR, {&TarqFrame::ParsingKEcallIndicator, sizeof(EmptyMsg)}},
        {MSGID_K_CON_DONE, {&TarqFrame::ParsingKConDone, sizeof(ConnectDoneMsg)}},
        {MSGID_K_DISCON_DONE, {&TarqFrame::ParsingKDisconDone, sizeof(DisconnectDoneMsg)}},
        {MSGID_K_BT_MAC, {&TarqFrame::ParsingKBtMac, sizeof(DeviceBtMacMsg)}},
        {MSGID_K_WIRELESS_CAPABILITY, {&TarqFrame::ParsingKWirelessCapability, sizeof(WirelessCapabilityMsg)}},
        {MSGID_K_LAST_USED_NAVI, {&TarqFrame::ParsingKLastUsedNavi, sizeof(LastUsedNaviMsg)}},
        {MSGID_K_TRIGGER_DOOR, {&TarqFrame::ParsingKTriggerDoor, sizeof(EmptyMsg)}},
        {MSGID_K_CLEAR_DEVICE_LIST, {&TarqFrame::ParsingKClearDeviceList, sizeof(EmptyMsg)}},
        {MSGID_K_BT_STATE, {&TarqFrame::ParsingKBtState, sizeof(Uint32Msg)}},
        {MSGID_K_BT_ALIVE, {&TarqFrame::ParsingKBtAlive, sizeof(Uint8Msg)}},
        {MSGID_K_BT_START_DISCOVER_DEVICE, {&TarqFrame::ParsingKBtStartDiscoverDevice, sizeof(DiscoveredDeviceMsg)}},
        {MSGID_K_BT_END_DISCOVER_DEVICE, {&TarqFrame::ParsingKBtEndDiscoverDevice, sizeof(EndDiscoverMsg)}},
        {MSGID_K_BT_TRUST_DEVICE, {&TarqFrame::ParsingKBtTrustDevice, sizeof(TrustDeviceMsg)}},
        {MSGID_K_BT_PASSKEY, {&TarqFrame::ParsingKBtPassKey, sizeof(PasskeyStateMsg)}},
        {MSGID_K_BT_LINK_LOSS, {&TarqFrame::ParsingKBtLinkLoss, sizeof(BtAddressMsg)}},
        {MSGID_K_BT_DONE, {&TarqFrame::ParsingKBTDone, sizeof(BtDoneMsg)}},
        {MSGID_K_BT_SPP, {&TarqFrame::ParsingKBTSpp, sizeof(SppInfoMsg)}},
        {MSGID_K_BT_OOB, {&TarqFrame::ParsingKBTOob, sizeof(BtAddressMsg)}},
        {MSGID_K_BT_INCOMING, {&TarqFrame::ParsingKBTIncoming, sizeof(BtIncomingMsg)}},
        {MSGID_K_BT_ALLOW_INCOMING, {&TarqFrame::ParsingKBTAllowIncoming, sizeof(AllowIncomingMsg)}},
        {MSGID_K_BT_FACTORY_SETTING, {&TarqFrame::ParsingKBTFactorySetting, sizeof(Int32Msg)}},
        {MSGID_K_WIFI_CREDENTIAL, {&TarqFrame::ParsingKWifiCredential, sizeof(WifiCredentialMsg)}},
        {MSGID_K_WIFI_BAND, {&TarqFrame::ParsingKWifiBand, sizeof(Uint32Msg)}},
        {MSGID_K_WIFI_AP_STATE, {&TarqFrame::ParsingKWifiAPState, sizeof(Uint32Msg)}},
        {MSGID_K_WIFI_ALIVE, {&TarqFrame::ParsingKWifiAlive, sizeof(Uint8Msg)}},
        {MSGID_K_WIFI_CHANGE_MODE, {&TarqFrame::ParsingKWifiChangeMode, sizeof(Uint8Msg)}},
        {MSGID_K_WIFI_DISCOVERED_DEVICE, {&TarqFrame::ParsingKWifiDiscoveredDevice, sizeof(WifiDeviceMsg)}},
        {MSGID_K_POWER_STATE, {&TarqFrame::ParsingKPowerState, sizeof(Uint8Msg)}},
        {MSGID_K_POWER_HW_MUTE_PIN, {&TarqFrame::ParsingKPowerHwMutePin, sizeof(HwMutePinMsg)}},
        {MSGID_K_DIAG_STATUS, {&TarqFrame::ParsingKDiagStatus, sizeof(DiagStatusMsg)}},
        {MSGID_K_DIAG_RECONNECTION, {&TarqFrame::ParsingKDiagReconnection, sizeof(EmptyMsg)}},
        {MSGID_K_AP_ACTIVATE_REQUESTED, {&TarqFrame::ParsingKAPActivateRequested, sizeof(ApActivateMsg)}},
        {MSGID_K_BT_DISABLE, {&TarqFrame::ParsingKBtDisable, sizeof(DeviceBtMacMsg)}},
        {MSGID_K_DRIVING_INFO, {&TarqFrame::ParsingKDrivingInfo, sizeof(Uint8Msg)}},
    };
    TARQ_LOG(FRAME_LOG, DLT_LOG_DEBUG, "constructor ptr:", printed("%p", static_cast<void*>(this)));
    mInfo = QlmInfo::GetInstance();
}

TarqFrame::~TarqFrame()
{
    TARQ_LOG(FRAME_LOG, DLT_LOG_DEBUG, "destructor ptr:", printed("%p", static_cast<void*>(this)));
    mMessageMap.clear();
}

void TarqFrame::setAdapterToTarq(QlmAdapterToTarq* adapter)
{
    TARQ_LOG(FRAME_LOG, DLT_LOG_DEBUG, "setAdapterToTarq");
    if (mAdapterToTarq != nullptr) {
        TARQ_LOG(FRAME_LOG, DLT_LOG_ERROR, kErr, "Adapter already exist");
        return;
    }
    mAdapterToTarq = adapter;
    if (mAdapterToTarq == nullptr) {
        TARQ_LOG(FRAME_LOG, DLT_LOG_ERROR, kErr, "mAdapterToTarq is null");
        return;
    }
    mAdapterToTarq->doInitialize(CLIENT_APP, "Client_APP");
    mAdapterToTarq->doInitialize(CLIENT_MEDIA_CLIENT, "Media");

    TARQ_LOG(FRAME_LOG, DLT_LOG_DEBUG, "eSERVICE_REQUEST_GET_HEAD_ADDRESS");
    const int32_t request = eSERVICE_REQUEST_GET_HEAD_ADDRESS;
    send(IPC_PEER_BT, sizeof(request), reinterpret_cast<const char*>(&request));
}

void TarqFrame::event_handler(unsigned long source, unsigned int length, char* data)
{
    TARQ_LOG(FRAME_LOG, DLT_LOG_DEBUG, "src:", printed("%lx", source), " len:", static_cast<int>(length));
    if (!threadNamed) {
        pthread_setname_np(pthread_self(), "qlm_sframe");
        threadNamed = true;
    }
    if (data == nullptr || length <= sizeof(BaseMsg) - 1) {
        TARQ_LOG(FRAME_LOG, DLT_LOG_ERROR, kErr, "len:", static_cast<int>(length), " is invalid or no str(",
                 printed("%p", static_cast<void*>(data)), ") or msg(", printed("%p", static_cast<void*>(data)), ")");
        return;
    }
    BaseMsg header;
    std::memcpy(&header, data, sizeof(header));
    const auto entry = mMessageMap.find(static_cast<E_MSGID>(header.msgId));
    if (entry == mMessageMap.end()) {
        TARQ_LOG(FRAME_LOG, DLT_LOG_INFO, "callback for msgID:", static_cast<int>(header.msgId), " doesn't exist");
        return;
    }
    if (length < entry->second.length) {
        TARQ_LOG(FRAME_LOG, DLT_LOG_ERROR, kErr, "msgID:", static_cast<int>(header.msgId),
                 " len:", static_cast<int>(length), " is shorter than its record (",
                 static_cast<int>(entry->second.length), ")");
        return;
    }
    (this->*(entry->second.handler))(data);
}

// ---- Checks shared by the handlers ----

bool TarqFrame::IsDeviceConnected(const AdapterDevice* device) const
{
    if (device == nullptr) {
        return false;
    }
    const uint8_t states[] = {device->mStateHfp,  device->mStateA2dp, device->mStateCpWl, device->mStateCp,
                              device->mStateMlWl, device->mStateMl,   device->mStateAaWl, device->mStateAa,
                              device->mStateClWl, device->mStateCl,   device->mStateHcWl, device->mStateHc};
    for (uint8_t state : states) {
        if ((state & SESSION_STATE_CONNECTED) != 0) {
            return true;
        }
    }
    return false;
}

bool TarqFrame::IsDeviceConnWithTelephony(const AdapterDevice* device) const
{
    if (device == nullptr) {
        TARQ_LOG(FRAME_LOG, DLT_LOG_INFO, "device is null");
        return false;
    }
    if ((device->mStateHfp & SESSION_STATE_CONNECTED) != 0) {
        return true;
    }
    // A projection session holds (or is taking) a telephony slot; audio alone does not.
    const uint8_t projection[] = {device->mStateCpWl, device->mStateCp, device->mStateMlWl, device->mStateMl,
                                  device->mStateAaWl, device->mStateAa, device->mStateClWl, device->mStateCl,
                                  device->mStateHcWl, device->mStateHc};
    for (uint8_t state : projection) {
        if ((state & (SESSION_STATE_CONNECTING | SESSION_STATE_CONNECTED)) != 0) {
            return true;
        }
    }
    return false;
}

bool TarqFrame::IsTelephonySlotMax(const char* btMac)
{
    bool result = false;
    if (mAdapterToTarq != nullptr && mAdapterToTarq->checkBTMax(TECH_HFP)) {
        AdapterDevice* device = mKnownDevices.FindDeviceByBTMac(btMac);
        if (device != nullptr) {
            // A phone that already holds a telephony connection is not over the limit.
            result = !IsDeviceConnWithTelephony(device);
        } else {
            TARQ_LOG(FRAME_LOG, DLT_LOG_DEBUG, "device ", shown(btMac != nullptr ? btMac : ""), " is not found");
            result = true;
        }
    }
    TARQ_LOG(FRAME_LOG, DLT_LOG_DEBUG, "check telephony slot max without device ", shown(btMac != nullptr ? btMac : ""),
             ", result:", static_cast<int>(result));
    return result;
}

bool TarqFrame::IsValidReplaceId(const char* deviceId, const char* replaceId, int serviceType)
{
    AdapterDevice* device = mKnownDevices.FindDeviceByDeviceId(replaceId);
    if (device == nullptr) {
        TARQ_LOG(FRAME_LOG, DLT_LOG_INFO, "device is null");
        return false;
    }
    if (!IsDeviceConnected(device)) {
        TARQ_LOG(FRAME_LOG, DLT_LOG_INFO, "device ", fieldText(device->mUniqueId).c_str(), " is not connected");
        return false;
    }
    if (deviceId != nullptr && std::strcmp(replaceId, deviceId) == 0) {
        TARQ_LOG(FRAME_LOG, DLT_LOG_INFO, "replaceId is same with deviceId");
        return false;
    }
    if (serviceType == E_SERVICE_TYPE_A2DP || (mAdapterToTarq != nullptr && mAdapterToTarq->checkBTMax(TECH_HFP))) {
        return true;
    }
    TARQ_LOG(FRAME_LOG, DLT_LOG_INFO, "Telephony slot not max");
    return false;
}

bool TarqFrame::ready(const char* msg, const char* what, bool withInfo) const
{
    if (withInfo) {
        if (msg == nullptr || mAdapterToTarq == nullptr || mInfo == nullptr) {
            TARQ_LOG(FRAME_LOG, DLT_LOG_ERROR, kErr, "no str(", printed("%p", static_cast<const void*>(msg)),
                     ") or mAdapterToTarq(", printed("%p", static_cast<const void*>(mAdapterToTarq)), ") or mInfo(",
                     printed("%p", static_cast<const void*>(mInfo)), ") or ", shown(what), "(",
                     printed("%p", static_cast<const void*>(msg)), ")");
            return false;
        }
        return true;
    }
    if (msg == nullptr || mAdapterToTarq == nullptr) {
        TARQ_LOG(FRAME_LOG, DLT_LOG_ERROR, kErr, "no str(", printed("%p", static_cast<const void*>(msg)),
                 ") or mAdapterToTarq(", printed("%p", static_cast<const void*>(mAdapterToTarq)), ") or ", shown(what),
                 "(", printed("%p", static_cast<const void*>(msg)), ")");
        return false;
    }
    return true;
}

E_ECALL_CHANGE TarqFrame::applyECall(E_ECALL_STATUS status)
{
    const E_ECALL_CHANGE change = mInfo->SetECall(status);
    if (change == ECALL_CHANGE_BEGIN) {
        mAdapterToTarq->sendControlMode(control::kEcallBegin, control::kAllTechnologies, FUNC_EMEGENCY_CALL);
    } else if (change == ECALL_CHANGE_END) {
        mAdapterToTarq->sendControlMode(control::kEcallEnd, control::kAllTechnologies, FUNC_EMEGENCY_CALL);
    }
    return change;
}

// ---- Answers of the frame itself ----

void TarqFrame::pushToApp(const void* msg, unsigned int length)
{
    push(QlmMessage::kMsgName[QlmMessage::INDEX_APP], kInternalMsgEventType, length, static_cast<const char*>(msg));
}

void TarqFrame::pushToUsb(const void* msg, unsigned int length)
{
    push(QlmMessage::kMsgName[QlmMessage::INDEX_USB], kInternalMsgEventType, length, static_cast<const char*>(msg));
}

void TarqFrame::pushResult(E_MSGID id, int32_t result)
{
    Int32Msg msg = makeMsg<Int32Msg>(MSG_ORIGIN_TARQ, id);
    msg.value = result;
    pushToApp(&msg, sizeof(msg));
}

void TarqFrame::pushLimitExceeded(const char* btMac)
{
    LimitExceededMsg msg = makeMsg<LimitExceededMsg>(MSG_ORIGIN_TARQ, MSGID_APP_INDICATE_INCOMING_SERVICE_REQUEST_LIMIT_EXCEEDED);
    msg.serviceType = E_SERVICE_TYPE_HFP;
    copyText(msg.btAddress, btMac, sizeof(msg.btAddress) - 1);
    pushToApp(&msg, sizeof(msg));
}

void TarqFrame::sendDiscoveredList()
{
    const std::list<DEVICE_BT> devices = mInfo->GetDiscoveredDevList();
    mAdapterToTarq->sendDiscoveredDeviceListFromBT(&devices);
}

} // namespace qlm
