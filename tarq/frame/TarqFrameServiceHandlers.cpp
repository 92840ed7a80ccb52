// Handlers of the daemon frame for the daemon's own messages (93 to 97) and for what the
// projection technology services, the media service and the vehicle report (98 to 109 and
// 129 to 136).
#include "tarq/frame/TarqFrame.h"

#include "common/ClientType.h"
#include "common/ControlMode.h"
#include "common/IpcPeerId.h"
#include "libmesquite/include/BtWifiPackets.h"
#include "libmesquite/src/KLog.h"
#include "tarq/frame/ControlModes.h"
#include "tarq/frame/MessageFields.h"
#include "tarq/frame/QlmAdapterToTarq.h"
#include "tarq/frame/QlmConverter.h"
#include "tarq/frame/QlmInfo.h"

namespace qlm {

namespace {

// The e-call service type of the hardware mute pin.
constexpr uint32_t kEcallServiceHwMutePin = 11;

// The control-mode technology masks of one projection technology: both links, the first and
// the second alone.
struct DiagMasks {
    unsigned both;
    unsigned first;
    unsigned second;
};

} // namespace

// ---- The daemon's own messages ----

void TarqFrame::ParsingTarqKnownDevices(char* msg)
{
    if (msg == nullptr) {
        KLOG_ERROR("no str(%p) or msgDevices(%p)", static_cast<void*>(msg), static_cast<void*>(msg));
        return;
    }
    KLOG_DEBUG("KNOWNDEVICES ");
    mKnownDevices = *reinterpret_cast<const AdapterDeviceList*>(msg);
}

void TarqFrame::ParsingTarqAvailableDevices(char* msg)
{
    if (msg == nullptr) {
        KLOG_ERROR("no str(%p) or msgDevices(%p)", static_cast<void*>(msg), static_cast<void*>(msg));
        return;
    }
    KLOG_DEBUG("AVAIABLEDEVICES");
    mAvailableDevices = *reinterpret_cast<const AdapterDeviceList*>(msg);
}

void TarqFrame::ParsingTarqBtState(char* msg)
{
    if (!ready(msg, "msgState", true)) {
        return;
    }
    const uint32_t item = readMsg<Uint32Msg>(msg).value;
    if (item == MF_BOOT) {
        KLOG_INFO("BTSTATE MEDIUM_BOOT bTAlive:%d", mInfo->GetBtAlive());
        if (mInfo->GetBtAlive()) {
            mAdapterToTarq->sendInformMediumOpMode(M_BT, MF_BOOT, FM_ON, WIFI_MODE_UNKNOWN);
        }
    } else if (item == MF_SWITCH) {
        const E_BT_STATE state = mInfo->GetBtState();
        KLOG_INFO("BTSTATE MEDIUM_SWITCH btState:%d", static_cast<int>(state));
        if (state == E_BT_STATE_ON) {
            mAdapterToTarq->sendInformMediumOpMode(M_BT, MF_SWITCH, FM_ON, WIFI_MODE_UNKNOWN);
        } else if (state == E_BT_STATE_ON_BY_USER) {
            mAdapterToTarq->sendInformMediumOpMode(M_BT, MF_SWITCH, FM_ON_USER, WIFI_MODE_UNKNOWN);
        }
    } else {
        KLOG_WARN("BTSTATE unknown item:%d", static_cast<int>(item));
    }
}

void TarqFrame::ParsingTarqWlanState(char* msg)
{
    if (!ready(msg, "msgState", true)) {
        return;
    }
    const uint32_t item = readMsg<Uint32Msg>(msg).value;
    const E_WLAN_AP_STATE apState = mInfo->GetWlanAPState();
    switch (item) {
    case MF_BOOT:
        KLOG_INFO("WLANBTSTATE MEDIUM_BOOT wLANAlive:%d", mInfo->GetWlanAlive());
        if (mInfo->GetWlanAlive()) {
            mAdapterToTarq->sendInformMediumOpMode(M_WLAN, MF_BOOT, FM_ON, WIFI_MODE_UNKNOWN);
        }
        break;
    case MF_SWITCH:
        KLOG_INFO("WLANBTSTATE MEDIUM_SWITCH wlanAPState:%d", static_cast<int>(apState));
        if (apState == E_WLAN_AP_STATE_ON || apState == E_WLAN_AP_STATE_ON_BY_USER) {
            mAdapterToTarq->sendInformMediumOpMode(M_WLAN, MF_SWITCH, FM_ON, WIFI_MODE_UNKNOWN);
        }
        break;
    case MF_AP_MODE:
        KLOG_INFO("WLANBTSTATE WLAN_AP_MODE wlanAPState:%d", static_cast<int>(apState));
        if (apState == E_WLAN_AP_STATE_ON) {
            mAdapterToTarq->sendInformMediumOpMode(M_WLAN, MF_AP_MODE, FM_ON, WIFI_MODE_UNKNOWN);
        } else if (apState == E_WLAN_AP_STATE_ON_BY_USER) {
            mAdapterToTarq->sendInformMediumOpMode(M_WLAN, MF_AP_MODE, FM_ON_USER, WIFI_MODE_UNKNOWN);
        }
        break;
    case MF_AP_BAND: {
        const E_WLAN_BAND band = mInfo->GetWlanBand();
        KLOG_INFO("WLANBTSTATE AP_BANDTYPE wlanBand:%d", static_cast<int>(band));
        if (band == E_WLAN_BAND_2_4G || band == E_WLAN_BAND_5G || band == E_WLAN_BAND_BOTH) {
            mAdapterToTarq->sendInformMediumOpMode(M_WLAN, MF_AP_BAND, FM_ON, static_cast<WIFI_MODE_TYPE_e>(band));
        }
        break;
    }
    default:
        KLOG_WARN("WLANBTSTATE unknown item:%d", static_cast<int>(item));
        break;
    }
}

void TarqFrame::ParsingTarqRefreshDiscovered(char* msg)
{
    if (!ready(msg, "msgRefresh", true)) {
        return;
    }
    KLOG_DEBUG("REFRESHDISCOVERED");
    sendDiscoveredList();
}

// ---- Projection technology services and media ----

void TarqFrame::ParsingKRegisterService(char* msg)
{
    if (!ready(msg, "msg", false)) {
        return;
    }
    const uint32_t serviceType = readMsg<Uint32Msg>(msg).value;
    switch (serviceType) {
    case E_SERVICE_TYPE_AA:
        KLOG_INFO("AndroidAutoApp");
        mAdapterToTarq->doInitialize(CLIENT_APP_ANDROIDAUTO, "AndroidAutoApp");
        break;
    case E_SERVICE_TYPE_CP:
        KLOG_INFO("CarplayApp");
        mAdapterToTarq->doInitialize(CLIENT_APP_CARPLAY, "CarplayApp");
        break;
    case E_SERVICE_TYPE_ML:
        KLOG_INFO("mirrorLink");
        mAdapterToTarq->doInitialize(CLIENT_CORE_MIRRORLINK, "mirrorLink");
        mAdapterToTarq->doInitialize(CLIENT_APP_MIRRORLINK, "MirrorlinkApp");
        break;
    case E_SERVICE_TYPE_CL:
        KLOG_INFO("carlife");
        mAdapterToTarq->doInitialize(CLIENT_CORE_CARLIFE, "carlife");
        mAdapterToTarq->doInitialize(CLIENT_APP_CARLIFE, "CarlifeApp");
        break;
    case E_SERVICE_TYPE_HC:
        KLOG_INFO("hicar");
        mAdapterToTarq->doInitialize(CLIENT_CORE_HICAR, "hicar");
        mAdapterToTarq->doInitialize(CLIENT_APP_HICAR, "HicarApp");
        break;
    default:
        KLOG_WARN("wrong serviceType:%d", static_cast<int>(serviceType));
        break;
    }
}

void TarqFrame::ParsingKIap2UsbSerial(char* msg)
{
    if (!ready(msg, "msg", false)) {
        return;
    }
    const Iap2UsbSerialMsg serial = readMsg<Iap2UsbSerialMsg>(msg);
    const std::string mac = fieldText(serial.btAddress);
    const std::string text = fieldText(serial.serial);
    KLOG_INFO("mac:%s serial:%s", mac.c_str(), text.c_str());
    mAdapterToTarq->sendUsbSerial(mac, ConvertRemoveDashStr(text.c_str()));
}

void TarqFrame::ParsingKIap2Name(char* msg)
{
    if (!ready(msg, "msg", false)) {
        return;
    }
    const Iap2NameMsg name = readMsg<Iap2NameMsg>(msg);
    const std::string serial = fieldText(name.serial);
    const std::string text = fieldText(name.name);
    KLOG_INFO("serial:%s name:%s", serial.c_str(), text.c_str());
    mAdapterToTarq->sendFriendlyName(serial, TECH_CARPLAY_WIRED, text);
}

void TarqFrame::ParsingKReleaseMediaDone(char* msg)
{
    if (!ready(msg, "msg", false)) {
        return;
    }
    const ReleaseMediaMsg release = readMsg<ReleaseMediaMsg>(msg);
    const std::string deviceId = fieldText(release.deviceId);
    KLOG_INFO("port:%d serial:%s vid:%d pid:%d devId:%s dev_path:%s result:%d", release.port,
              fieldText(release.serial).c_str(), release.vendorId, release.productId, deviceId.c_str(),
              fieldText(release.devPath).c_str(), release.result);
    mAdapterToTarq->doInformResultFromMedia(MEDIAREQ_RELEASE, deviceId,
                                            release.result == 0 ? VOSKRES_SUCCESS : VOSKRES_FAIL);
}

void TarqFrame::ParsingKEcallIndicator(char* msg)
{
    if (!ready(msg, "msg", false)) {
        return;
    }
    KLOG_INFO("EcallIndicator");
    mAdapterToTarq->sendControlMode(control::kEcallBegin, control::kAllTechnologies, FUNC_EMEGENCY_CALL);
}

void TarqFrame::ParsingKConDone(char* msg)
{
    if (!ready(msg, "msg", false)) {
        return;
    }
    const ConnectDoneMsg done = readMsg<ConnectDoneMsg>(msg);
    const std::string deviceId = fieldText(done.deviceId);
    const std::string name = fieldText(done.name);
    KLOG_INFO("id:%s name:%s service:%d result:%d", deviceId.c_str(), name.c_str(), done.service, done.result);
    mAdapterToTarq->responseConnectionDoneFromCore(ConvertResult(static_cast<ePONTILO_RESULT>(done.result)), deviceId,
                                                   ConvertAppTechnology(static_cast<ePONTILO_Technology_Type>(done.service)),
                                                   name, COREINFO_ACTION_COMPLETE);
}

void TarqFrame::ParsingKDisconDone(char* msg)
{
    if (!ready(msg, "msg", false)) {
        return;
    }
    const DisconnectDoneMsg done = readMsg<DisconnectDoneMsg>(msg);
    const std::string deviceId = fieldText(done.deviceId);
    KLOG_INFO("id:%s service:%d result:%d", deviceId.c_str(), done.service, done.result);
    mAdapterToTarq->responseDisconnectionDoneFromCore(
        ConvertResult(static_cast<ePONTILO_RESULT>(done.result)), deviceId,
        ConvertAppTechnology(static_cast<ePONTILO_Technology_Type>(done.service)));
}

void TarqFrame::ParsingKBtMac(char* msg)
{
    if (!ready(msg, "msg", false)) {
        return;
    }
    const DeviceBtMacMsg mac = readMsg<DeviceBtMacMsg>(msg);
    const std::string deviceId = fieldText(mac.deviceId);
    const std::string address = fieldText(mac.btAddress);
    KLOG_INFO("id:%s mac:%s", deviceId.c_str(), address.c_str());
    mAdapterToTarq->sendBTMACAddress(deviceId, address);
}

void TarqFrame::ParsingKWirelessCapability(char* msg)
{
    if (!ready(msg, "msg", true)) {
        return;
    }
    const WirelessCapabilityMsg capability = readMsg<WirelessCapabilityMsg>(msg);
    const std::string ip = fieldText(capability.wlanIp);
    const std::string upnpName = fieldText(capability.name);
    const std::string mac = fieldText(capability.address);
    KLOG_INFO("techType:%d ip:%s upnpName:%s mac:%s available:%d CheckSucess:%d", static_cast<int>(capability.service),
              ip.c_str(), upnpName.c_str(), mac.c_str(), capability.available, capability.checkSuccess);
    TECHNOLOGY_e technology = TECH_BCL_UNKNOWN_WIRELESS;
    if (capability.service == ePONTILO_TECH_CARLIFE_ANDROID_WIRELESS) {
        technology = TECH_BCL_ANDROID_WIRELESS;
    } else if (capability.service == ePONTILO_TECH_CARLIFE_IOS_WIRELESS) {
        technology = TECH_BCL_IOS_WIRELESS;
    } else if (capability.service == ePONTILO_TECH_CARPLAY_WIRELESS) {
        technology = TECH_CARPLAY_WIRELESS;
    }
    mAdapterToTarq->sendWirelessCapability(technology, mac, capability.available != 0, capability.checkSuccess != 0,
                                           upnpName, ip);
    // An incoming wireless CarPlay that is not available here because the telephony slots are
    // full is reported to the user interface, unless it is running a request of its own.
    if (technology == TECH_CARPLAY_WIRELESS && capability.available == 0 && upnpName == "in" &&
        !mInfo->GetHMIRequest() && IsTelephonySlotMax(mac.c_str())) {
        KLOG_INFO("HFP connection limit exceeded");
        pushLimitExceeded(mac.c_str());
    }
}

void TarqFrame::ParsingKLastUsedNavi(char* msg)
{
    if (!ready(msg, "msg", true)) {
        return;
    }
    const LastUsedNaviMsg navi = readMsg<LastUsedNaviMsg>(msg);
    const std::string deviceId = fieldText(navi.deviceId);
    const std::string mac = fieldText(navi.btAddress);
    const std::string serial = fieldText(navi.serial);
    KLOG_INFO("ServiceType:%d id:%s btmac:%s serial:%s navitypr:%d", static_cast<int>(navi.technology),
              deviceId.c_str(), mac.c_str(), serial.c_str(), navi.lastUsedNavi);
    std::string key;
    if (!deviceId.empty()) {
        key = deviceId;
    } else if (!mac.empty()) {
        key = mac;
    } else if (!serial.empty()) {
        key = ConvertRemoveDashStr(serial.c_str());
    } else {
        KLOG_INFO("id && btmac && serial  null");
        return;
    }
    mAdapterToTarq->doUpdateLastUsedNaviType(key, ConvertServiceType(static_cast<int>(navi.technology)),
                                             ConvertNaviType(static_cast<ePONTILO_Navi_Type>(navi.lastUsedNavi)));
}

void TarqFrame::ParsingKTriggerDoor(char* msg)
{
    if (!ready(msg, "msg", false)) {
        return;
    }
    KLOG_INFO("TriggerDoor");
    mAdapterToTarq->doTriggerReconnectByDoor();
}

void TarqFrame::ParsingKClearDeviceList(char* msg)
{
    if (!ready(msg, "msg", false)) {
        return;
    }
    KLOG_INFO("ClearDeviceList");
    mAdapterToTarq->sendControlMode(control::kClearDeviceList, control::kAllTechnologies, FUNC_ITEM_MAX);
}

// ---- Vehicle and power ----

void TarqFrame::ParsingKPowerState(char* msg)
{
    if (!ready(msg, "msg", true)) {
        return;
    }
    const uint8_t available = readMsg<Uint8Msg>(msg).value;
    KLOG_INFO("available:%d", available);
    switch (mInfo->CheckPowerState(available != 0)) {
    case POWER_CHANGE_LOST:
        mAdapterToTarq->sendBusSleepState(true);
        break;
    case POWER_CHANGE_BACK:
        mAdapterToTarq->sendBusSleepState(false);
        break;
    case POWER_CHANGE_SYSTEM_STARTED:
        mAdapterToTarq->sendSystemBootOn();
        break;
    case POWER_CHANGE_NONE:
        break;
    }
}

void TarqFrame::ParsingKPowerHwMutePin(char* msg)
{
    if (!ready(msg, "msg", true)) {
        return;
    }
    const HwMutePinMsg pin = readMsg<HwMutePinMsg>(msg);
    const E_SERVICE_TYPE connected = mKnownDevices.IsNeedToDelayHwMutePin();
    if (pin.fromPower != 0 && connected != E_SERVICE_TYPE_NONE) {
        // A running CarPlay or HiCar session decides first; its e-call result comes back as
        // this message with the from-power byte clear.
        KLOG_INFO("hwMutePin:%d, connected serviceType :%d", pin.pinState, static_cast<int>(connected));
        EmergencyCallIndicatorPacket packet{};
        packet.id = EMERGENCY_CALL_INDICATOR;
        packet.isActive = pin.pinState;
        packet.serviceType = pin.pinState != 0 ? kEcallServiceHwMutePin : 0;
        KLOG_INFO("HWMUTEPIN_EMERGENCY_CALL_INDICATOR isActive:%d", static_cast<int>(packet.isActive));
        send(connected == E_SERVICE_TYPE_CP ? IPC_PEER_CARPLAY : IPC_PEER_HICAR, sizeof(packet),
             reinterpret_cast<const char*>(&packet));
        return;
    }
    KLOG_INFO("hwMutePin:%d, isFromPower:%d", pin.pinState, pin.fromPower);
    applyECall(pin.pinState != 0 ? ACTIVE_HW_MUTE : NOT_ACTIVE);
}

void TarqFrame::ParsingKDiagStatus(char* msg)
{
    if (!ready(msg, "msg", false)) {
        return;
    }
    const DiagStatusMsg diag = readMsg<DiagStatusMsg>(msg);
    KLOG_INFO("aa:%d cp:%d ml:%d cl:%d bt:%d", diag.androidAuto, diag.carplay, diag.mirrorlink, diag.carlife,
              diag.bluetooth);
    struct Coding {
        int32_t value;
        DiagMasks masks;
        bool wirelessOnly;  // value 3 is known only where the technology has it
    };
    const Coding codings[] = {
        {diag.androidAuto, {0x10003, 0x10001, 0x10002}, false},
        {diag.carplay, {0x1000C, 0x10004, 0x10008}, false},
        {diag.mirrorlink, {0x10030, 0x10010, 0x10020}, false},
        {diag.carlife, {0x100C0, 0x10040, 0x10080}, false},
        {diag.hicar, {0x10300, 0x10100, 0x10200}, true},
    };
    for (const Coding& coding : codings) {
        switch (coding.value) {
        case E_DIAG_STATUS_OFF:
            mAdapterToTarq->sendControlMode(control::kDisableTechnology, coding.masks.both, FUNC_DIAG);
            break;
        case E_DIAG_STATUS_ON:
            mAdapterToTarq->sendControlMode(control::kEnableTechnology, coding.masks.both, FUNC_DIAG);
            break;
        case E_DIAG_STATUS_USB_ONLY:
            mAdapterToTarq->sendControlMode(control::kEnableTechnology, coding.masks.first, FUNC_DIAG);
            mAdapterToTarq->sendControlMode(control::kDisableTechnology, coding.masks.second, FUNC_DIAG);
            break;
        case E_DIAG_STATUS_WL_ONLY:
            if (coding.wirelessOnly) {
                mAdapterToTarq->sendControlMode(control::kDisableTechnology, coding.masks.first, FUNC_DIAG);
                mAdapterToTarq->sendControlMode(control::kEnableTechnology, coding.masks.second, FUNC_DIAG);
            }
            break;
        default:
            break;
        }
    }
    if (diag.bluetooth == 0) {
        mAdapterToTarq->sendControlMode(control::kDisableTechnology, control::kBluetooth, FUNC_DIAG);
    } else if (diag.bluetooth == 1) {
        mAdapterToTarq->sendControlMode(control::kEnableTechnology, control::kBluetooth, FUNC_DIAG);
    }
}

void TarqFrame::ParsingKDiagReconnection(char* msg)
{
    if (!ready(msg, "msg", false)) {
        return;
    }
    const bool result = mAdapterToTarq->sendControlMode(control::kStartReconnect, control::kAllTechnologies, FUNC_ITEM_MAX);
    KLOG_INFO("result:%d", result);
}

void TarqFrame::ParsingKAPActivateRequested(char* msg)
{
    if (!ready(msg, "msg", true)) {
        return;
    }
    const ApActivateMsg activate = readMsg<ApActivateMsg>(msg);
    KLOG_INFO("isSwitchOn:%d isRequestedByHmi:%d", activate.isSwitchOn, activate.isRequestedByHmi);
    mInfo->SetAPActivateRequestedByHmi(activate.isSwitchOn != 0 && activate.isRequestedByHmi != 0);
}

void TarqFrame::ParsingKBtDisable(char* msg)
{
    if (!ready(msg, "msg", false)) {
        return;
    }
    const DeviceBtMacMsg disable = readMsg<DeviceBtMacMsg>(msg);
    const std::string mac = fieldText(disable.btAddress);
    KLOG_INFO("id:%s mac:%s", fieldText(disable.deviceId).c_str(), mac.c_str());
    mAdapterToTarq->sendReqDisableBT(CLIENT_CORE_HICAR, COREREQ_DISABLE_BT, mac);
}

void TarqFrame::ParsingKDrivingInfo(char* msg)
{
    if (!ready(msg, "msg", true)) {
        return;
    }
    const uint8_t driving = readMsg<Uint8Msg>(msg).value;
    KLOG_INFO("Is Driving: %d", driving);
    mInfo->SetDrivingInfo(driving != 0);
}

} // namespace qlm
