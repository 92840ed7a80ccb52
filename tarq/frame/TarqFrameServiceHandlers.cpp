// Handlers of the daemon frame for the daemon's own messages (93 to 97) and for what the
// projection technology services, the media service and the vehicle report (98 to 109 and
// 129 to 136).
#include "tarq/frame/TarqFrame.h"

#include "common/ClientType.h"
#include "common/ControlMode.h"
#include "common/IpcPeerId.h"
#include "libmesquite/include/BtWifiPackets.h"
#include "tarq/frame/ControlModes.h"
#include "tarq/frame/FrameLog.h"
#include "tarq/frame/MessageFields.h"
#include "tarq/frame/QlmAdapterToTarq.h"
#include "tarq/frame/QlmConverter.h"
#include "tarq/frame/QlmInfo.h"

namespace qlm {

using vosk::kErr;
using vosk::kWarn;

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
        TARQ_LOG(FRAME_LOG, DLT_LOG_ERROR, kErr, "no str(", printed("%p", static_cast<void*>(msg)), ") or msgDevices(",
                 printed("%p", static_cast<void*>(msg)), ")");
        return;
    }
    TARQ_LOG(FRAME_LOG, DLT_LOG_DEBUG, "KNOWNDEVICES ");
    mKnownDevices = *reinterpret_cast<const AdapterDeviceList*>(msg);
}

void TarqFrame::ParsingTarqAvailableDevices(char* msg)
{
    if (msg == nullptr) {
        TARQ_LOG(FRAME_LOG, DLT_LOG_ERROR, kErr, "no str(", printed("%p", static_cast<void*>(msg)), ") or msgDevices(",
                 printed("%p", static_cast<void*>(msg)), ")");
        return;
    }
    TARQ_LOG(FRAME_LOG, DLT_LOG_DEBUG, "AVAIABLEDEVICES");
    mAvailableDevices = *reinterpret_cast<const AdapterDeviceList*>(msg);
}

void TarqFrame::ParsingTarqBtState(char* msg)
{
    if (!ready(msg, "msgState", true)) {
        return;
    }
    const uint32_t item = readMsg<Uint32Msg>(msg).value;
    if (item == MF_BOOT) {
        TARQ_LOG(FRAME_LOG, DLT_LOG_INFO, "BTSTATE MEDIUM_BOOT bTAlive:", static_cast<int>(mInfo->GetBtAlive()));
        if (mInfo->GetBtAlive()) {
            mAdapterToTarq->sendInformMediumOpMode(M_BT, MF_BOOT, FM_ON, WIFI_MODE_UNKNOWN);
        }
    } else if (item == MF_SWITCH) {
        const E_BT_STATE state = mInfo->GetBtState();
        TARQ_LOG(FRAME_LOG, DLT_LOG_INFO, "BTSTATE MEDIUM_SWITCH btState:", static_cast<int>(state));
        if (state == E_BT_STATE_ON) {
            mAdapterToTarq->sendInformMediumOpMode(M_BT, MF_SWITCH, FM_ON, WIFI_MODE_UNKNOWN);
        } else if (state == E_BT_STATE_ON_BY_USER) {
            mAdapterToTarq->sendInformMediumOpMode(M_BT, MF_SWITCH, FM_ON_USER, WIFI_MODE_UNKNOWN);
        }
    } else {
        TARQ_LOG(FRAME_LOG, DLT_LOG_WARN, kWarn, "BTSTATE unknown item:", static_cast<int>(item));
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
        TARQ_LOG(FRAME_LOG, DLT_LOG_INFO,
                 "WLANBTSTATE MEDIUM_BOOT wLANAlive:", static_cast<int>(mInfo->GetWlanAlive()));
        if (mInfo->GetWlanAlive()) {
            mAdapterToTarq->sendInformMediumOpMode(M_WLAN, MF_BOOT, FM_ON, WIFI_MODE_UNKNOWN);
        }
        break;
    case MF_SWITCH:
        TARQ_LOG(FRAME_LOG, DLT_LOG_INFO, "WLANBTSTATE MEDIUM_SWITCH wlanAPState:", static_cast<int>(apState));
        if (apState == E_WLAN_AP_STATE_ON || apState == E_WLAN_AP_STATE_ON_BY_USER) {
            mAdapterToTarq->sendInformMediumOpMode(M_WLAN, MF_SWITCH, FM_ON, WIFI_MODE_UNKNOWN);
        }
        break;
    case MF_AP_MODE:
        TARQ_LOG(FRAME_LOG, DLT_LOG_INFO, "WLANBTSTATE WLAN_AP_MODE wlanAPState:", static_cast<int>(apState));
        if (apState == E_WLAN_AP_STATE_ON) {
            mAdapterToTarq->sendInformMediumOpMode(M_WLAN, MF_AP_MODE, FM_ON, WIFI_MODE_UNKNOWN);
        } else if (apState == E_WLAN_AP_STATE_ON_BY_USER) {
            mAdapterToTarq->sendInformMediumOpMode(M_WLAN, MF_AP_MODE, FM_ON_USER, WIFI_MODE_UNKNOWN);
        }
        break;
    case MF_AP_BAND: {
        const E_WLAN_BAND band = mInfo->GetWlanBand();
        TARQ_LOG(FRAME_LOG, DLT_LOG_INFO, "WLANBTSTATE AP_BANDTYPE wlanBand:", static_cast<int>(band));
        if (band == E_WLAN_BAND_2_4G || band == E_WLAN_BAND_5G || band == E_WLAN_BAND_BOTH) {
            mAdapterToTarq->sendInformMediumOpMode(M_WLAN, MF_AP_BAND, FM_ON, static_cast<WIFI_MODE_TYPE_e>(band));
        }
        break;
    }
    default:
        TARQ_LOG(FRAME_LOG, DLT_LOG_WARN, kWarn, "WLANBTSTATE unknown item:", static_cast<int>(item));
        break;
    }
}

void TarqFrame::ParsingTarqRefreshDiscovered(char* msg)
{
    if (!ready(msg, "msgRefresh", true)) {
        return;
    }
    TARQ_LOG(FRAME_LOG, DLT_LOG_DEBUG, "REFRESHDISCOVERED");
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
        TARQ_LOG(FRAME_LOG, DLT_LOG_INFO, "AndroidAutoApp");
        mAdapterToTarq->doInitialize(CLIENT_APP_ANDROIDAUTO, "AndroidAutoApp");
        break;
    case E_SERVICE_TYPE_CP:
        TARQ_LOG(FRAME_LOG, DLT_LOG_INFO, "CarplayApp");
        mAdapterToTarq->doInitialize(CLIENT_APP_CARPLAY, "CarplayApp");
        break;
    case E_SERVICE_TYPE_ML:
        TARQ_LOG(FRAME_LOG, DLT_LOG_INFO, "mirrorLink");
        mAdapterToTarq->doInitialize(CLIENT_CORE_MIRRORLINK, "mirrorLink");
        mAdapterToTarq->doInitialize(CLIENT_APP_MIRRORLINK, "MirrorlinkApp");
        break;
    case E_SERVICE_TYPE_CL:
        TARQ_LOG(FRAME_LOG, DLT_LOG_INFO, "carlife");
        mAdapterToTarq->doInitialize(CLIENT_CORE_CARLIFE, "carlife");
        mAdapterToTarq->doInitialize(CLIENT_APP_CARLIFE, "CarlifeApp");
        break;
    case E_SERVICE_TYPE_HC:
        TARQ_LOG(FRAME_LOG, DLT_LOG_INFO, "hicar");
        mAdapterToTarq->doInitialize(CLIENT_CORE_HICAR, "hicar");
        mAdapterToTarq->doInitialize(CLIENT_APP_HICAR, "HicarApp");
        break;
    default:
        TARQ_LOG(FRAME_LOG, DLT_LOG_WARN, kWarn, "wrong serviceType:", static_cast<int>(serviceType));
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
    TARQ_LOG(FRAME_LOG, DLT_LOG_INFO, "mac:", mac.c_str(), " serial:", text.c_str());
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
    TARQ_LOG(FRAME_LOG, DLT_LOG_INFO, "serial:", serial.c_str(), " name:", text.c_str());
    mAdapterToTarq->sendFriendlyName(serial, TECH_CARPLAY_WIRED, text);
}

void TarqFrame::ParsingKReleaseMediaDone(char* msg)
{
    if (!ready(msg, "msg", false)) {
        return;
    }
    const ReleaseMediaMsg release = readMsg<ReleaseMediaMsg>(msg);
    const std::string deviceId = fieldText(release.deviceId);
    TARQ_LOG(FRAME_LOG, DLT_LOG_INFO, "port:", static_cast<int>(release.port),
             " serial:", fieldText(release.serial).c_str(), " vid:", static_cast<int>(release.vendorId),
             " pid:", static_cast<int>(release.productId), " devId:", deviceId.c_str(),
             " dev_path:", fieldText(release.devPath).c_str(), " result:", static_cast<int>(release.result));
    mAdapterToTarq->doInformResultFromMedia(MEDIAREQ_RELEASE, deviceId,
                                            release.result == 0 ? VOSKRES_SUCCESS : VOSKRES_FAIL);
}

void TarqFrame::ParsingKEcallIndicator(char* msg)
{
    if (!ready(msg, "msg", false)) {
        return;
    }
    TARQ_LOG(FRAME_LOG, DLT_LOG_INFO, "EcallIndicator");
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
    TARQ_LOG(FRAME_LOG, DLT_LOG_DEBUG, "id:", deviceId.c_str(), " name:", name.c_str(),
             " service:", static_cast<int>(done.service), " result:", static_cast<int>(done.result));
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
    TARQ_LOG(FRAME_LOG, DLT_LOG_DEBUG, "id:", deviceId.c_str(), " service:", static_cast<int>(done.service),
             " result:", static_cast<int>(done.result));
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
    // A copy: the stub's simpleInformFromCore line names the report.
    TARQ_LOG(FRAME_LOG, DLT_LOG_DEBUG, "id:", deviceId.c_str(), " mac:", address.c_str());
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
    TARQ_LOG(FRAME_LOG, DLT_LOG_INFO, "techType:", static_cast<int>(capability.service), " ip:", ip.c_str(),
             " upnpName:", upnpName.c_str(), " mac:", mac.c_str(),
             " available:", static_cast<int>(capability.available),
             " CheckSucess:", static_cast<int>(capability.checkSuccess));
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
        TARQ_LOG(FRAME_LOG, DLT_LOG_INFO, "HFP connection limit exceeded");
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
    TARQ_LOG(FRAME_LOG, DLT_LOG_INFO, "ServiceType:", static_cast<int>(navi.technology), " id:", deviceId.c_str(),
             " btmac:", mac.c_str(), " serial:", serial.c_str(), " navitypr:", static_cast<int>(navi.lastUsedNavi));
    std::string key;
    if (!deviceId.empty()) {
        key = deviceId;
    } else if (!mac.empty()) {
        key = mac;
    } else if (!serial.empty()) {
        key = ConvertRemoveDashStr(serial.c_str());
    } else {
        TARQ_LOG(FRAME_LOG, DLT_LOG_INFO, "id && btmac && serial  null");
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
    TARQ_LOG(FRAME_LOG, DLT_LOG_INFO, "TriggerDoor");
    mAdapterToTarq->doTriggerReconnectByDoor();
}

void TarqFrame::ParsingKClearDeviceList(char* msg)
{
    if (!ready(msg, "msg", false)) {
        return;
    }
    TARQ_LOG(FRAME_LOG, DLT_LOG_INFO, "ClearDeviceList");
    mAdapterToTarq->sendControlMode(control::kClearDeviceList, control::kAllTechnologies, FUNC_ITEM_MAX);
}

// ---- Vehicle and power ----

void TarqFrame::ParsingKPowerState(char* msg)
{
    if (!ready(msg, "msg", true)) {
        return;
    }
    const uint8_t available = readMsg<Uint8Msg>(msg).value;
    TARQ_LOG(FRAME_LOG, DLT_LOG_INFO, "available:", static_cast<int>(available));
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
        TARQ_LOG(FRAME_LOG, DLT_LOG_INFO, "hwMutePin:", static_cast<int>(pin.pinState),
                 ", connected serviceType :", static_cast<int>(connected));
        EmergencyCallIndicatorPacket packet{};
        packet.id = EMERGENCY_CALL_INDICATOR;
        packet.isActive = pin.pinState;
        packet.serviceType = pin.pinState != 0 ? kEcallServiceHwMutePin : 0;
        TARQ_LOG(FRAME_LOG, DLT_LOG_INFO,
                 "HWMUTEPIN_EMERGENCY_CALL_INDICATOR isActive:", static_cast<int>(packet.isActive));
        send(connected == E_SERVICE_TYPE_CP ? IPC_PEER_CARPLAY : IPC_PEER_HICAR, sizeof(packet),
             reinterpret_cast<const char*>(&packet));
        return;
    }
    TARQ_LOG(FRAME_LOG, DLT_LOG_INFO, "hwMutePin:", static_cast<int>(pin.pinState),
             ", isFromPower:", static_cast<int>(pin.fromPower));
    applyECall(pin.pinState != 0 ? ACTIVE_HW_MUTE : NOT_ACTIVE);
}

void TarqFrame::ParsingKDiagStatus(char* msg)
{
    if (!ready(msg, "msg", false)) {
        return;
    }
    const DiagStatusMsg diag = readMsg<DiagStatusMsg>(msg);
    TARQ_LOG(FRAME_LOG, DLT_LOG_INFO, "aa:", static_cast<int>(diag.androidAuto), " cp:", static_cast<int>(diag.carplay),
             " ml:", static_cast<int>(diag.mirrorlink), " cl:", static_cast<int>(diag.carlife),
             " bt:", static_cast<int>(diag.bluetooth));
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
    TARQ_LOG(FRAME_LOG, DLT_LOG_INFO, "result:", static_cast<int>(result));
}

void TarqFrame::ParsingKAPActivateRequested(char* msg)
{
    if (!ready(msg, "msg", true)) {
        return;
    }
    const ApActivateMsg activate = readMsg<ApActivateMsg>(msg);
    TARQ_LOG(FRAME_LOG, DLT_LOG_INFO, "isSwitchOn:", static_cast<int>(activate.isSwitchOn),
             " isRequestedByHmi:", static_cast<int>(activate.isRequestedByHmi));
    mInfo->SetAPActivateRequestedByHmi(activate.isSwitchOn != 0 && activate.isRequestedByHmi != 0);
}

void TarqFrame::ParsingKBtDisable(char* msg)
{
    if (!ready(msg, "msg", false)) {
        return;
    }
    const DeviceBtMacMsg disable = readMsg<DeviceBtMacMsg>(msg);
    const std::string mac = fieldText(disable.btAddress);
    // A copy: the stub's simpleActionFromCore line names the request.
    TARQ_LOG(FRAME_LOG, DLT_LOG_DEBUG, "id:", fieldText(disable.deviceId).c_str(), " mac:", mac.c_str());
    mAdapterToTarq->sendReqDisableBT(CLIENT_CORE_HICAR, COREREQ_DISABLE_BT, mac);
}

void TarqFrame::ParsingKDrivingInfo(char* msg)
{
    if (!ready(msg, "msg", true)) {
        return;
    }
    const uint8_t driving = readMsg<Uint8Msg>(msg).value;
    TARQ_LOG(FRAME_LOG, DLT_LOG_INFO, "Is Driving: ", static_cast<int>(driving));
    mInfo->SetDrivingInfo(driving != 0);
}

} // namespace qlm
