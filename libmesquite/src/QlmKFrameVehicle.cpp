// Translation of the power manager's (63), CAN gateway's (57), diagnosis gateway's (59), media
// service's (23) and test interface's (42) packets, and the summaries derived from the coding.
#include "libmesquite/include/AppMessages.h"
#include "libmesquite/include/TarqMessages.h"
#include "libmesquite/include/TechnologyPackets.h"
#include "libmesquite/include/VehiclePackets.h"
#include "libmesquite/src/KLog.h"
#include "libmesquite/src/PacketRead.h"
#include "libmesquite/src/QlmKFrame.h"

#include <cstring>

namespace qlm {

namespace {

const uint8_t* bytesOf(const char* data)
{
    return reinterpret_cast<const uint8_t*>(data);
}

// The bytes a kind of packet reads are there; otherwise the packet is dropped with a line.
bool holdsBytes(unsigned int length, std::size_t needed, const char* what)
{
    if (length < needed) {
        KLOG_WARN("len(%d) is too short for %s (needs %zu)", length, what, needed);
        return false;
    }
    return true;
}

bool startsWith(const uint8_t* bytes, const uint8_t* expected, std::size_t count)
{
    return std::memcmp(bytes, expected, count) == 0;
}

// Service type of the emergency-call indicator for the hardware mute pin.
constexpr uint32_t kHwMutePinServiceType = 11;

} // namespace

void QlmKFrame::ParsingPowerMsg(unsigned int length, char* data)
{
    Forward("USB", IPC_PEER_POWER, length, data);
    if (data == nullptr || length <= 2) {
        KLOG_ERROR("len(%d) is invalid or no str(%p) or powerMsg(%p)", length, static_cast<void*>(data),
                   static_cast<void*>(data));
        return;
    }
    const uint8_t* b = bytesOf(data);
    KLOG_INFO("cmd:%x subcmd:%x,%x", b[0], b[1], b[2]);
    if (b[0] != power::kCommand || b[1] != power::kSubCommand) {
        KLOG_WARN("unknown cmd:%x subcmd:%x,%x", b[0], b[1], b[2]);
        return;
    }
    switch (b[power::kKindOffset]) {
    case power::kKindPowerState: {
        if (!holdsBytes(length, power::kPowerStateLength, "power state")) {
            return;
        }
        KLOG_INFO("power_state:%d power_event:%d mmi_state:%d mmi_event:%d", b[3], b[4], b[5], b[6]);
        mInfo.SetPowerState(b[3]);
        mInfo.SetPowerEvent(b[4]);
        mInfo.SetMmiEvent(b[6]);
        auto app = makeMsg<Int32Msg>(MSG_ORIGIN_APP, MSGID_APP_UPDATE_POWER_STATE);
        app.value = static_cast<int32_t>(mInfo.getPowerState());
        PushApp(app);
        if (mInfo.SetMmiStatus(b[5])) {
            PushTarqUint8(MSGID_K_POWER_STATE, mInfo.isPowerAvailable() ? 1 : 0);
        }
        break;
    }
    case power::kKindClamps:
        if (!holdsBytes(length, power::kClampsLength, "clamps")) {
            return;
        }
        KLOG_INFO("clamp15:%d clamp50:%d clampS:%d clampX:%d comfortReady:%d", b[3], b[4], b[5], b[6], b[7]);
        mInfo.SetClamp15(b[3]);
        mInfo.SetClamp50(b[4]);
        mInfo.SetClampX(b[6]);
        if (mInfo.SetComfortReady(b[7])) {
            PushTarqUint8(MSGID_K_POWER_STATE, mInfo.isPowerAvailable() ? 1 : 0);
        }
        break;
    case power::kKindReversingCamera:
        if (!holdsBytes(length, power::kReversingCameraLength, "reversing camera")) {
            return;
        }
        KLOG_INFO("rvc_state:%x", b[3]);
        break;
    case power::kKindHwMutePin: {
        if (!holdsBytes(length, power::kHwMutePinLength, "hardware mute pin")) {
            return;
        }
        KLOG_INFO("HW mute pin state:%d", b[6]);
        if (!mInfo.SetHWMutePinState(b[6])) {
            return;
        }
        const uint8_t active = mInfo.isHWMutePinOn() ? 1 : 0;
        auto msg = makeMsg<HwMutePinMsg>(MSG_ORIGIN_KFRAME, MSGID_K_POWER_HW_MUTE_PIN);
        msg.pinState = active;
        msg.fromPower = 1;
        PushTarq(msg);
        KLOG_INFO("HWMUTEPIN_EMERGENCY_CALL_INDICATOR isActive:%d", active);
        EmergencyCallIndicatorPacket indicator{};
        indicator.id = EMERGENCY_CALL_INDICATOR;
        indicator.isActive = active;
        indicator.serviceType = active != 0 ? kHwMutePinServiceType : 0;
        send(IPC_PEER_BT, sizeof(indicator), reinterpret_cast<const char*>(&indicator));
        break;
    }
    default:
        KLOG_WARN("unknown cmd:%x subcmd:%x,%x", b[0], b[1], b[2]);
        break;
    }
}

void QlmKFrame::ParsingCanMsg(unsigned int length, char* data)
{
    if (data == nullptr || length <= 2) {
        KLOG_ERROR("len(%d) is invalid or no str(%p) or canMsg(%p)", length, static_cast<void*>(data),
                   static_cast<void*>(data));
        return;
    }
    if (!holdsBytes(length, can::kHeaderLength, "a CAN signal")) {
        return;
    }
    const uint8_t* b = bytesOf(data);
    const uint8_t* signal = b + can::kSignalOffset;
    if (!startsWith(b, can::kHeader, sizeof(can::kHeader))) {
        KLOG_WARN("unknown cmd:%x subcmd:%x,%x rdid:%x signal:%x,%x,%x,%x,%x", b[0], b[1], b[2], b[3], signal[0],
                  signal[1], signal[2], signal[3], signal[4]);
        return;
    }
    bool doorChanged = false;
    if (startsWith(signal, can::kFirstDoorSignal, sizeof(can::kFirstDoorSignal))) {
        if (!holdsBytes(length, can::kFirstDoorLength, "the first door signal")) {
            return;
        }
        KLOG_INFO("door FT_Tuer:%d BT_Tuer:%d HFS_Tuer:%d HBFS_Tuer:%d", b[9], b[10], b[11], b[12]);
        doorChanged = mInfo.SetDoor(b[11], b[12], b[10], b[9]);
    } else if (startsWith(signal, can::kSecondDoorSignal, sizeof(can::kSecondDoorSignal))) {
        if (!holdsBytes(length, can::kSecondDoorLength, "the second door signal")) {
            return;
        }
        KLOG_INFO("door driver's side:%d co's side:%d driver's door:%d co's door:%d", b[15], b[16], b[19], b[20]);
        doorChanged = mInfo.SetDoor(b[15], b[16], b[19], b[20]);
    } else if (startsWith(signal, can::kThirdSignal, sizeof(can::kThirdSignal))) {
        if (!holdsBytes(length, can::kThirdSignalLength, "the third signal")) {
            return;
        }
        if (b[9] != 1 && b[9] != 2) {
            KLOG_WARN("unknown data:%x", b[9]);
        }
        return;
    } else {
        KLOG_DEBUG("unknown signal:%x,%x,%x,%x,%x", signal[0], signal[1], signal[2], signal[3], signal[4]);
        return;
    }
    if (doorChanged) {
        KLOG_INFO("reconnection by door");
        PushTarqHeaderOnly(MSGID_K_TRIGGER_DOOR);
    }
}

void QlmKFrame::ParsingMCUMsg(unsigned int length, char* data)
{
    Forward("USB", IPC_PEER_DIAG, length, data);
    if (data == nullptr || length <= 4) {
        KLOG_ERROR("len(%d) is invalid or no str(%p) or mcuMsg(%p)", length, static_cast<void*>(data),
                   static_cast<void*>(data));
        return;
    }
    const uint8_t* b = bytesOf(data);
    KLOG_INFO("cmd:%x subcmd:%x,%x rdid:%x,%x", b[0], b[1], b[2], b[3], b[4]);
    const bool ours = b[0] == mcu::kCommand && b[1] == mcu::kSubCommand;
    const auto is = [&](uint8_t service, uint8_t id1, uint8_t id2) {
        return ours && b[2] == service && b[3] == id1 && b[4] == id2;
    };
    if (is(mcu::kReadData, 0x05, 0x55)) {
        if (!holdsBytes(length, mcu::kConnectivityCodingLength, "the connectivity coding")) {
            return;
        }
        KLOG_INFO("configuration_connectivity wlan:%x ac:%x ml:%x tessar:%x bt:%x other:%x", b[5], b[6], b[7], b[8],
                  b[9], b[10]);
        const uint8_t projection = b[6];
        mInfo.SetDiagML(projection & 0x03U);
        mInfo.SetDiagCP((projection >> 2) & 0x03U);
        mInfo.SetDiagAA((projection >> 4) & 0x03U);
        mInfo.SetDiagCL((projection >> 6) & 0x01U, b[5] & 0x01U);
        mInfo.SetDiagBTAvailablity((b[9] >> 3) & 0x03U);
        mInfo.SetDiagBTVisibility((b[9] >> 5) & 0x03U);
        PushDiagStatus();
        SendDiagToApp();
        SendWirelessActivation();
    } else if (is(mcu::kReadData, 0x05, 0x82)) {
        if (!holdsBytes(length, mcu::kOneDataByteLength, "the HiCar coding")) {
            return;
        }
        KLOG_INFO("configuration_connectivity hicar:%x", b[5]);
        static constexpr uint8_t kHicarCoding[4] = {E_DIAG_STATUS_OFF, E_DIAG_STATUS_USB_ONLY, E_DIAG_STATUS_WL_ONLY,
                                                    E_DIAG_STATUS_ON};
        mInfo.SetDiagHC(kHicarCoding[b[5] & 0x03U]);
        PushDiagStatus();
        SendDiagToApp();
    } else if (is(mcu::kReadData, 0x0B, 0x33)) {
        if (!holdsBytes(length, mcu::kOneDataByteLength, "the Bluetooth deactivation")) {
            return;
        }
        KLOG_INFO("bluetooth_deactivation:%x", b[5]);
        if (mInfo.SetDiagBTDeactivation(b[5])) {
            PushDiagStatus();
        }
    } else if (is(mcu::kRoutineControl, 0x01, 0x6F) && length >= mcu::kOneDataByteLength && b[5] == 3) {
        KLOG_INFO("reconnection by diag");
        PushTarqHeaderOnly(MSGID_K_DIAG_RECONNECTION);
        send(IPC_PEER_DIAG, sizeof(mcu::kRoutineReply), reinterpret_cast<const char*>(mcu::kRoutineReply));
    } else {
        KLOG_WARN("unknown cmd:%x subcmd:%x,%x rdid:%x,%x", b[0], b[1], b[2], b[3], b[4]);
    }
}

void QlmKFrame::PushDiagStatus()
{
    auto msg = makeMsg<DiagStatusMsg>(MSG_ORIGIN_KFRAME, MSGID_K_DIAG_STATUS);
    msg.carplay = static_cast<int32_t>(mInfo.getDiagCP());
    msg.androidAuto = static_cast<int32_t>(mInfo.getDiagAA());
    msg.mirrorlink = static_cast<int32_t>(mInfo.getDiagML());
    msg.carlife = static_cast<int32_t>(mInfo.getDiagCL());
    msg.hicar = static_cast<int32_t>(mInfo.getDiagHC());
    msg.bluetooth = static_cast<int32_t>(mInfo.getDiagBT());
    PushTarq(msg);
}

void QlmKFrame::SendDiagToApp()
{
    if (!mInfo.IsDiagAvailable()) {
        return;
    }
    KLOG_INFO("aa:%d cp:%d ml:%d cl:%d hc:%d", mInfo.getDiagAA(), mInfo.getDiagCP(), mInfo.getDiagML(),
              mInfo.getDiagCL(), mInfo.getDiagHC());
    auto msg = makeMsg<DiagStatusAppMsg>(MSG_ORIGIN_TARQ, MSGID_APP_UPDATE_DIAG_STATUS);
    msg.carplay = static_cast<int32_t>(mInfo.getDiagCP());
    msg.androidAuto = static_cast<int32_t>(mInfo.getDiagAA());
    msg.mirrorlink = static_cast<int32_t>(mInfo.getDiagML());
    msg.carlife = static_cast<int32_t>(mInfo.getDiagCL());
    msg.hicar = static_cast<int32_t>(mInfo.getDiagHC());
    PushApp(msg);
}

void QlmKFrame::SendWirelessActivation()
{
    if (!mInfo.IsDiagAvailable()) {
        KLOG_DEBUG("diag not ready aa:%d cp:%d ml:%d cl:%d", mInfo.getDiagAA(), mInfo.getDiagCP(), mInfo.getDiagML(),
                   mInfo.getDiagCL());
        return;
    }
    // Only a coding of exactly ON makes a technology active; USB_ONLY and WL_ONLY never do.
    const auto on = [](uint32_t diag) { return diag == E_DIAG_STATUS_ON; };
    const uint32_t band = mInfo.getWlanBand();
    WirelessActivationPacket packet{};
    packet.id = eSERVICE_INDICATE_PONTILO_STATE;
    if (band == E_WLAN_BAND_NOTHING) {
        // The band is not known yet.
        packet.carplay = on(mInfo.getDiagCP());
        packet.androidAuto = on(mInfo.getDiagAA());
        packet.mirrorlink = on(mInfo.getDiagML());
        packet.carlife = on(mInfo.getDiagCL());
        KLOG_INFO("wlanband yet, wireless activation CP:%d AA:%d ML:%d CL:%d", packet.carplay, packet.androidAuto,
                  packet.mirrorlink, packet.carlife);
    } else {
        const bool bandOn = band != E_WLAN_BAND_OFF;
        const bool band5 = band == E_WLAN_BAND_5G || band == E_WLAN_BAND_BOTH;
        packet.carplay = on(mInfo.getDiagCP()) && bandOn;
        packet.androidAuto = on(mInfo.getDiagAA()) && band5;
        packet.mirrorlink = on(mInfo.getDiagML()) && bandOn;
        packet.carlife = on(mInfo.getDiagCL()) && bandOn;
        KLOG_INFO("wireless activation CP:%d AA:%d ML:%d CL:%d", packet.carplay, packet.androidAuto,
                  packet.mirrorlink, packet.carlife);
    }
    send(IPC_PEER_BT, sizeof(packet), reinterpret_cast<const char*>(&packet));
    if (mInfo.getDiagAA() != E_DIAG_STATUS_OFF) {
        packet.id = PONTILO_WIRELESS_ACTIVATION;
        send(IPC_PEER_ANDROIDAUTO, sizeof(packet), reinterpret_cast<const char*>(&packet));
    }
}

void QlmKFrame::ParsingMediaMsg(unsigned int length, char* data)
{
    Forward("USB", IPC_PEER_MEDIA, length, data);
    if (data == nullptr || length <= 19) {
        KLOG_ERROR("len(%d) is invalid or no str(%p) or common_pkt(%p)", length, static_cast<void*>(data),
                   static_cast<void*>(data));
        return;
    }
    const auto header = readRecord<MediaPacketHeader>(data);
    switch (header.command) {
    case MEDIA_CMD_IAP2_FRIENDLY_NAME: {
        if (!holdsBytes(length, sizeof(MediaFriendlyNamePacket), "IAP2_FRIENDLY_NAME")) {
            return;
        }
        const auto packet = readRecord<MediaFriendlyNamePacket>(data);
        auto msg = makeMsg<Iap2NameMsg>(MSG_ORIGIN_KFRAME, MSGID_K_IAP2_NAME);
        copyText(msg.serial, packet.serial, sizeof(packet.serial));
        copyText(msg.name, packet.friendlyName, sizeof(packet.friendlyName));
        KLOG_INFO("IAP2_FRIENDLY_NAME dev_type:%d port:%d serial:%s name:%s", packet.deviceType, packet.port,
                  msg.serial, msg.name);
        if (msg.name[0] != '\0') {
            PushTarq(msg);
        }
        break;
    }
    case MEDIA_CMD_RELEASE_MEDIA: {
        if (!holdsBytes(length, sizeof(MediaReleasePacket), "RELEASE_MEDIA")) {
            return;
        }
        const auto packet = readRecord<MediaReleasePacket>(data);
        auto msg = makeMsg<ReleaseMediaMsg>(MSG_ORIGIN_KFRAME, MSGID_K_RELEASE_MEDIA_DONE);
        msg.port = packet.port;
        msg.vendorId = packet.vendorId;
        msg.productId = packet.productId;
        copyText(msg.deviceId, packet.deviceId, sizeof(packet.deviceId));
        copyText(msg.serial, packet.serial, sizeof(packet.serial));
        copyText(msg.devPath, packet.devicePath, sizeof(packet.devicePath));
        msg.result = packet.result;
        KLOG_INFO("RELEASE_MEDIA dev_type:%d port:%d serial:%s vid:%x pid:%x devId:%s dev_path:%s result:%d",
                  packet.deviceType, packet.port, msg.serial, packet.vendorId, packet.productId, msg.deviceId,
                  msg.devPath, packet.result);
        PushTarq(msg);
        break;
    }
    default:
        KLOG_WARN("unknown cmd:%d", header.command);
        break;
    }
}

void QlmKFrame::ParsingTestIfaceMsg(unsigned int length, char* data)
{
    Forward("USB", IPC_PEER_TESTIFACE, length, data);
    if (data == nullptr || length <= 2) {
        KLOG_ERROR("len(%d) is invalid or no str(%p)", length, static_cast<void*>(data));
        return;
    }
    if (startsWith(bytesOf(data), testiface::kClearDeviceList, sizeof(testiface::kClearDeviceList))) {
        KLOG_INFO("clear device list");
        PushTarqHeaderOnly(MSGID_K_CLEAR_DEVICE_LIST);
    } else {
        KLOG_WARN("unknown message");
    }
}

} // namespace qlm
