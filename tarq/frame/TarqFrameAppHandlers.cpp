// Handlers of the daemon frame for the USB device service's results (67 to 77) and for the
// user requests that the phone-manager adaptor passes on (78 to 92).
#include "tarq/frame/TarqFrame.h"

#include "common/ControlMode.h"
#include "common/IpcPeerId.h"
#include "libmesquite/include/AppMessages.h"
#include "libmesquite/include/BtWifiPackets.h"
#include "libmesquite/include/UsbMessages.h"
#include "libmesquite/src/KLog.h"
#include "qorvant/vorsk/src/UTypes.h"
#include "tarq/frame/ControlModes.h"
#include "tarq/frame/MessageFields.h"
#include "tarq/frame/QlmAdapterToTarq.h"
#include "tarq/frame/QlmConverter.h"
#include "tarq/frame/QlmInfo.h"

#include <algorithm>

namespace qlm {

namespace {

// The USB device service's device kinds.
bool isAppleKind(int32_t kind)
{
    return kind == 6 || kind == 8;
}

bool isAndroidKind(int32_t kind)
{
    return kind == 9 || kind == 10 || kind == 5;
}

// The record's device type of a device kind (Apple 2, Android 3 or 6, others 0).
uint32_t deviceTypeOf(int32_t kind)
{
    if (isAppleKind(kind)) {
        return 2;
    }
    if (kind == 9) {
        return 3;
    }
    if (kind == 10) {
        return 6;
    }
    return 0;
}

} // namespace

void TarqFrame::ParsingUsbDetect(char* msg)
{
    if (!ready(msg, "msgDetect", false)) {
        return;
    }
    const UsbDetectMsg detect = readMsg<UsbDetectMsg>(msg);
    const DEV_DETECT_e kind = detect.header.msgId == MSGID_USB_DETECT_ADD ? DETECT_ADD : DETECT_REMOVE;
    TECHNOLOGY_e technology = TECH_MAX;

    USB_INFO_s info;
    info.vid = detect.vendorId;
    info.pid = detect.productId;
    info.pnum = detect.port % 10;
    info.usbHub = 0;
    info.speed = static_cast<uint32_t>(detect.speed);
    info.usbClass = std::to_string(detect.deviceClass);
    info.serial = fieldText(detect.serial);
    info.devpath = fieldText(detect.devPath);
    info.manufacturer = fieldText(detect.manufacturer);
    const std::string product = fieldText(detect.product);
    info.devName = info.manufacturer.empty() ? product : info.manufacturer + " " + product;

    if (isAppleKind(detect.devType)) {
        if (detect.cpCapability == 1) {
            technology = TECH_CARPLAY_WIRED;
        } else if (detect.clCapability == 1) {
            technology = TECH_BCL_IOS_WIRED;
        } else {
            technology = TECH_IPOD_WIRED;
        }
    } else if (isAndroidKind(detect.devType)) {
        if (detect.hcCapability == 1) {
            technology = TECH_HICAR_WIRED;
        } else if (detect.aaCapability == 1 || detect.aaCapability == 3) {
            technology = TECH_ANDROIDAUTO_WIRED;
        } else if (detect.clCapability == 1 || detect.clCapability == 3) {
            technology = TECH_BCL_ANDROID_WIRED;
        } else {
            technology = TECH_MIRRORLINK_WIRED;
        }
    } else {
        KLOG_WARN("skip because devtype is %d", detect.devType);
        return;
    }
    info.devType = deviceTypeOf(detect.devType);

    KLOG_INFO("eDetect:%d devType:%d vid:%x pid:%x pnum:%d", static_cast<int>(kind), static_cast<int>(info.devType),
              info.vid, info.pid, static_cast<int>(info.pnum));
    KLOG_INFO("serial:%s devpath:%s devName:%s", info.serial.c_str(), info.devpath.c_str(), info.devName.c_str());
    mAdapterToTarq->doNotiFromUSB(kind, info, technology);
}

void TarqFrame::ParsingUsbScan(char* msg)
{
    if (!ready(msg, "msgScan", true)) {
        return;
    }
    const BaseMsg header = readMsg<BaseMsg>(msg);
    const bool finished = header.msgId == MSGID_USB_SCAN_FINISHED;
    KLOG_DEBUG("%s", finished ? "SCAN_FINISHED" : "SCAN_PREPARED");
    mAdapterToTarq->doNotiFromUSB(finished ? DETECT_SCAN_FINISHED : DETECT_SCAN_PREPARED, USB_INFO_s(), TECH_MAX);
    if (finished && mInfo->SetUsbScanDone(true)) {
        mAdapterToTarq->sendSystemBootOn();
    }
}

void TarqFrame::ParsingUsbChMode(char* msg)
{
    if (!ready(msg, "msgChMode", false)) {
        return;
    }
    const usb::UMsgChMode result = readMsg<usb::UMsgChMode>(msg);
    const USB_SERVICE_REQUEST_e request = ConvertUsbRequest(static_cast<E_MSGID>(result.header.msgId));
    const VOSK_RESULT_e converted = ConvertResult(static_cast<usb::E_RESULT>(result.result));

    USB_INFO_s info;
    info.vid = result.vendorId;
    info.pid = result.productId;
    info.pnum = result.port % 10;
    info.serial = fieldText(result.serial);
    info.devpath = fieldText(result.devPath);
    info.devType = deviceTypeOf(result.devType);
    const std::string deviceId = fieldText(result.deviceId);

    // Only success and failure are results; anything else is not passed on.
    if (converted >= 108) {
        return;
    }
    KLOG_INFO("eRequest:%d result:%d devType:%d vid:%x pid:%x pnum:%d", static_cast<int>(request),
              static_cast<int>(converted), static_cast<int>(info.devType), info.vid, info.pid,
              static_cast<int>(info.pnum));
    KLOG_INFO("serial:%s devpath:%s devid:%s", info.serial.c_str(), info.devpath.c_str(), deviceId.c_str());
    mAdapterToTarq->doInformResultFromUSB(request, deviceId, converted, info);
}

void TarqFrame::ParsingAppConnect(char* msg)
{
    if (!ready(msg, "msgConnect", true)) {
        return;
    }
    const ServiceConnectMsg connect = readMsg<ServiceConnectMsg>(msg);
    const std::string deviceId = fieldText(connect.deviceId);
    const std::string requestedReplaceId = fieldText(connect.replaceId);
    std::string replaceId;
    if (requestedReplaceId.empty()) {
        KLOG_DEBUG("replaceId is empty. no need to check");
    } else if (IsValidReplaceId(deviceId.c_str(), requestedReplaceId.c_str(), connect.serviceType)) {
        replaceId = requestedReplaceId.substr(0, 7);
    }
    KLOG_DEBUG("CONNECTSERVICE id:%s type:%d replaceid:%s", deviceId.c_str(), connect.serviceType, replaceId.c_str());

    if (mKnownDevices.IsDeviceServiceConnected(deviceId.c_str(), static_cast<E_SERVICE_TYPE>(connect.serviceType))) {
        KLOG_WARN("Already Connected, so response to hmi");
        ResultTextMsg answer = makeMsg<ResultTextMsg>(MSG_ORIGIN_TARQ, MSGID_APP_RESPONSE_CONNECT_SERVICE);
        answer.result = 13;
        pushToApp(&answer, sizeof(answer));
        return;
    }
    // The pending request is marked before the daemon is asked: its answer clears the mark.
    mInfo->SetHMIRequest(true);
    mAdapterToTarq->doReconnectSuspend(true, false);
    mAdapterToTarq->doServiceConnect(deviceId, ConvertServiceType(connect.serviceType), replaceId);

    if (mInfo->GetAPActivateRequestedByHmi()) {
        KLOG_INFO("Delete the temporarily maintained discovered list");
        if (mInfo->PopAllDiscoveredDev()) {
            sendDiscoveredList();
        }
        mInfo->SetAPActivateRequestedByHmi(false);
    }
}

void TarqFrame::ParsingAppDisconnect(char* msg)
{
    if (!ready(msg, "msgDisconnect", true)) {
        return;
    }
    const ServiceDisconnectMsg disconnect = readMsg<ServiceDisconnectMsg>(msg);
    const std::string deviceId = fieldText(disconnect.deviceId);
    KLOG_INFO("DISCONNECTSERVICE id:%s servicetype:%d", deviceId.c_str(), disconnect.serviceType);
    if (mKnownDevices.IsDeviceServiceDisConnected(deviceId.c_str(),
                                                  static_cast<E_SERVICE_TYPE>(disconnect.serviceType))) {
        KLOG_WARN("Already Disconnected, so response to hmi");
        pushResult(MSGID_APP_RESPONSE_DISCONNECT_SERVICE, 13);
        return;
    }
    mInfo->SetHMIRequest(true);
    mAdapterToTarq->doReconnectSuspend(true, false);
    mAdapterToTarq->doServiceDisconnect(deviceId, ConvertServiceType(disconnect.serviceType));
}

void TarqFrame::ParsingAppStartDiscovery(char* msg)
{
    if (!ready(msg, "msgDiscovery", true)) {
        return;
    }
    const DiscoveryMsg discovery = readMsg<DiscoveryMsg>(msg);
    KLOG_INFO("STARTDISCOVERY duration:%d iteration:%d", static_cast<int>(discovery.duration), discovery.iterations);
    mInfo->SetAPActivateRequestedByHmi(false);
    mInfo->PopAllDiscoveredDev();
    pushResult(MSGID_APP_RESPONSE_START_DISCOVERY, 0);
    KLOG_DEBUG("RECONNECTSUSPEND suspend");
    mAdapterToTarq->doReconnectSuspend(true, true);
}

void TarqFrame::ParsingAppAbortDiscovery(char* msg)
{
    if (!ready(msg, "msgDiscovery", true)) {
        return;
    }
    KLOG_INFO("ABORTDISCOVERY");
    if (mInfo->GetAPActivateRequestedByHmi()) {
        KLOG_INFO("Do not clear Discovered list until reciving requestConnectService");
    } else {
        mInfo->PopAllDiscoveredDev();
        sendDiscoveredList();
    }
    KLOG_INFO("RECONNECTSUSPEND resume");
    if (mInfo->GetPowerStateAvailable()) {
        mAdapterToTarq->sendControlMode(control::kResumeReconnect, control::kAllTechnologies, FUNC_ITEM_MAX);
    }
    mAdapterToTarq->doReconnectSuspend(false, true);
}

void TarqFrame::ParsingAppReconnectSuspend(char* msg)
{
    if (!ready(msg, "msgSuspend", false)) {
        return;
    }
    const Uint8Msg suspend = readMsg<Uint8Msg>(msg);
    KLOG_DEBUG("RECONNECTSUSPEND suspend:%d", suspend.value);
    BtFlagPacket packet{};
    packet.id = RECONNECTSUSPEND;
    packet.flag = suspend.value;
    send(IPC_PEER_BT, sizeof(packet), reinterpret_cast<const char*>(&packet));
    if (suspend.value == 0) {
        mAdapterToTarq->sendControlMode(control::kResumeReconnect, control::kAllTechnologies, FUNC_ITEM_MAX);
    }
    mAdapterToTarq->doReconnectSuspend(suspend.value != 0, true);
}

void TarqFrame::ParsingAppRemoveDevice(char* msg)
{
    if (!ready(msg, "msgRemove", true)) {
        return;
    }
    const std::string deviceId = fieldText(readMsg<DeviceIdMsg>(msg).deviceId);
    KLOG_INFO("REMOVEDEVICE id:%s", deviceId.c_str());
    mInfo->SetHMIRequest(true);
    mAdapterToTarq->doReconnectSuspend(true, false);
    mAdapterToTarq->doRemoveDevice(deviceId);
}

void TarqFrame::ParsingAppRejectTech(char* msg)
{
    if (!ready(msg, "msgReject", false)) {
        return;
    }
    const std::string deviceId = fieldText(readMsg<DeviceIdMsg>(msg).deviceId);
    KLOG_INFO("REJECTTECHNOLOGYSELECTION id:%s", deviceId.c_str());
    mAdapterToTarq->doRejectTechnologySelection(deviceId);
}

void TarqFrame::ParsingAppFactorySetting(char* msg)
{
    if (!ready(msg, "msgFactory", true)) {
        return;
    }
    KLOG_INFO("RESTOREFACTORYSETTINGS");
    mAdapterToTarq->sendControlMode(control::kFactoryReset, control::kAllTechnologies, FUNC_FACTORY_RESET);
    mInfo->SetFactoryReset(true);
    usb::UMsgPort reset = makeMsg<usb::UMsgPort>(MSG_ORIGIN_TARQ, MSGID_USB_FACTORY_RESET);
    pushToUsb(&reset, sizeof(reset));
}

void TarqFrame::ParsingAppPrioritizedDevice(char* msg)
{
    if (!ready(msg, "msgPriority", false)) {
        return;
    }
    const std::string deviceId = fieldText(readMsg<DeviceIdMsg>(msg).deviceId);
    KLOG_INFO("SETPRIORITIZEDDEVICE id:%s", deviceId.c_str());
    mAdapterToTarq->doSetPrioritizedDevice(deviceId);
}

void TarqFrame::ParsingAppPrioritizedDeviceBt(char* msg)
{
    if (msg == nullptr) {
        KLOG_ERROR("no str(%p) or msgPriority(%p)", static_cast<void*>(msg), static_cast<void*>(msg));
        return;
    }
    const std::string deviceId = fieldText(readMsg<DeviceIdMsg>(msg).deviceId);
    const AdapterDevice* device = mKnownDevices.FindDeviceByDeviceId(deviceId.c_str());
    if (device == nullptr) {
        KLOG_WARN("BT_SETPRIORITIZEDDEVICE, can't find the device with id:%s", deviceId.c_str());
        return;
    }
    AddressText18Packet packet{};
    packet.id = BT_SETPRIORITIZEDDEVICE;
    copyText(packet.address, device->mBtMacAddress, sizeof(device->mBtMacAddress));
    KLOG_INFO("BT_SETPRIORITIZEDDEVICE mac:%s", packet.address);
    send(IPC_PEER_BT, sizeof(packet), reinterpret_cast<const char*>(&packet));
}

void TarqFrame::ParsingAppEmergencyCall(char* msg)
{
    if (!ready(msg, "msgCall", true)) {
        return;
    }
    const EmergencyCallMsg call = readMsg<EmergencyCallMsg>(msg);
    KLOG_INFO("SETEMERGENCYCALLINDICATOR suspend:%d type:%d", call.active, static_cast<int>(call.type));
    if (applyECall(static_cast<E_ECALL_STATUS>(call.active)) == ECALL_CHANGE_BEGIN) {
        // Bluetooth is off for the daemon while the e-call runs.
        KLOG_INFO("forcedly btState:0 btAlive:0");
        if (mInfo->SetBtState(E_BT_STATE_OFF)) {
            mAdapterToTarq->sendInformMediumOpMode(M_BT, MF_SWITCH, FM_OFF, WIFI_MODE_UNKNOWN);
        }
        if (mInfo->SetBtAlive(false)) {
            mAdapterToTarq->sendInformMediumOpMode(M_BT, MF_BOOT, FM_OFF, WIFI_MODE_UNKNOWN);
        }
    }
}

void TarqFrame::ParsingAppAbortConnect(char* msg)
{
    if (!ready(msg, "msgAbort", true)) {
        return;
    }
    const std::string mac = fieldText(readMsg<AbortConnectMsg>(msg).btAddress);
    KLOG_INFO("ABORTCONNECTSERVICE id:%s", mac.c_str());
    if (mInfo->GetPasskeyShown()) {
        mAdapterToTarq->doBTServiceAbort(mac);
        return;
    }
    KLOG_INFO("skip because passkey isn't shown");
    pushResult(MSGID_APP_RESPONSE_ABORT_CONNECT_SERVICE, 0);
}

void TarqFrame::ParsingAppTransferData(char* msg)
{
    if (!ready(msg, "transferdata", false)) {
        return;
    }
    const TransferDataMsg transfer = readMsg<TransferDataMsg>(msg);
    const std::string deviceId = fieldText(transfer.deviceId);
    KLOG_INFO("TRANSFERDATA id:%s type:%d accepted:%d", deviceId.c_str(), transfer.serviceType, transfer.accepted);
    const bool result = mAdapterToTarq->setDataConfirmation(deviceId, ConvertServiceType(transfer.serviceType),
                                                            transfer.accepted != 0);
    KLOG_INFO("result:%d, so response to hmi", result);
    Uint8Msg answer = makeMsg<Uint8Msg>(MSG_ORIGIN_TARQ, MSGID_APP_RESPONSE_TRANSFER_DATA_STATE);
    answer.value = result ? 1 : 0;
    pushToApp(&answer, sizeof(answer));
}

void TarqFrame::ParsingAppUpdatePermission(char* msg)
{
    if (!ready(msg, "updatePermission", false)) {
        return;
    }
    const UpdatePermissionMsg update = readMsg<UpdatePermissionMsg>(msg);
    QlmPermInfoMasterSub record;
    record.mLocationMaster = update.locationMasterSwitch;
    record.mMicrophoneMaster = update.microphoneMasterSwitch;
    KLOG_INFO("InfoSize: %d locationMasterSwitch: %d micMasterSwitch: %d", update.count, record.mLocationMaster,
              record.mMicrophoneMaster);
    const int count = std::clamp<int>(update.count, 0, kMaxPermissionEntries);
    for (int i = 0; i < count; ++i) {
        QlmPermInfoSub sub;
        sub.mService = ConvertServiceTypePermission(static_cast<E_PERM_SERVICE_TAG>(update.entries[i].service));
        sub.mPermissionType = ConvertPermissionType(static_cast<E_PERM_TYPE_TAG>(update.entries[i].permissionType));
        sub.mSubSwitch = update.entries[i].subSwitch;
        KLOG_INFO("mService: %d mType: %d mSubSwitch: %d", static_cast<int>(sub.mService), sub.mPermissionType,
                  sub.mSubSwitch);
        record.mSubs.push_back(sub);
    }
    mAdapterToTarq->sendPermissionInfo(record);
}

void TarqFrame::ParsingAppApplyPermission(char* msg)
{
    if (!ready(msg, "updatePermission", false)) {
        return;
    }
    const ApplyPermissionMsg apply = readMsg<ApplyPermissionMsg>(msg);
    QlmPermInfoSub sub;
    sub.mService = ConvertServiceTypePermission(static_cast<E_PERM_SERVICE_TAG>(apply.service));
    sub.mPermissionType = ConvertPermissionType(static_cast<E_PERM_TYPE_TAG>(apply.permissionType));
    sub.mSubSwitch = apply.subSwitch;

    // 2 leaves a master switch as the daemon has it; only the one of this permission changes.
    QlmPermInfoMasterSub record;
    record.mLocationMaster = 2;
    record.mMicrophoneMaster = 2;
    if (sub.mPermissionType == 0) {
        record.mLocationMaster = apply.masterSwitch != 0 ? 1 : 0;
    } else if (sub.mPermissionType == 1) {
        record.mMicrophoneMaster = apply.masterSwitch != 0 ? 1 : 0;
    }
    record.mSubs.push_back(sub);
    KLOG_INFO("mService: %d mType: %d mMasterSwitch: %d mSubSwitch: %d", static_cast<int>(sub.mService),
              sub.mPermissionType, apply.masterSwitch, sub.mSubSwitch);
    mAdapterToTarq->sendPermissionInfo(record);
}

} // namespace qlm
