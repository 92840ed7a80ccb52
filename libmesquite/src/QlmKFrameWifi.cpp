// Translation of the Wi-Fi service's packets (IPC id 51).
#include "libmesquite/include/AppMessages.h"
#include "libmesquite/include/TarqMessages.h"
#include "libmesquite/src/AddressText.h"
#include "libmesquite/src/KLog.h"
#include "libmesquite/src/PacketRead.h"
#include "libmesquite/src/QlmKFrame.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace qlm {

namespace {

// What the log shows in place of a passphrase.
constexpr const char* kMaskedPassphrase = "********";

int clampedCount(int32_t count)
{
    return std::clamp<int32_t>(count, 0, kMaxListRecords);
}

bool containsMac(const WlanDeviceList& list, int count, const uint8_t (&mac)[6])
{
    for (int i = 0; i < count; ++i) {
        if (std::memcmp(list.devices[i].mac, mac, sizeof(mac)) == 0) {
            return true;
        }
    }
    return false;
}

void logCredentialSet(const char* label, const WiFiCredentialSet& set)
{
    KLOG_DEBUG("%s WiFiSSID:%s Passphrase:%s Security:%d channel:%u mac:%02X%02X%02X%02X%02X%02X ip:%d.%d.%d.%d", label,
               set.ssid, kMaskedPassphrase, set.securityType, set.channel, set.mac[0], set.mac[1], set.mac[2],
               set.mac[3], set.mac[4], set.mac[5], set.ipv4[0], set.ipv4[1], set.ipv4[2], set.ipv4[3]);
}

} // namespace

void QlmKFrame::ParsingWiFiInformation(char* payload)
{
    auto info = readRecord<Indicate_BT_WIFI_Information>(payload);
    for (WiFiCredentialSet& set : info.sets) {
        terminate(set.ssid);
        terminate(set.passphrase);
    }
    logCredentialSet("WIFI_INFORMATION1", info.sets[0]);
    logCredentialSet("WIFI_INFORMATION2", info.sets[1]);
    if (!mInfo.SetWiFiCredentials(info)) {
        return;
    }
    auto msg = makeMsg<WifiCredentialMsg>(MSG_ORIGIN_KFRAME, MSGID_K_WIFI_CREDENTIAL);
    msg.secondSetPresent = info.sets[1].ssid[0] != '\0' ? 1 : 0;
    msg.info = info;
    PushTarq(msg);
}

void QlmKFrame::ParsingWiFiMode(char* payload)
{
    const auto packet = readRecord<WifiModePayload>(payload);
    const bool isChanging = (packet.flags & 0x01U) != 0;
    KLOG_INFO("CHANGING_WIFI_MODE isChanging:%d", isChanging ? 1 : 0);
    if (!mInfo.SetCountryCodeChange(isChanging)) {
        KLOG_INFO("skip because no change");
        return;
    }
    if (isChanging) {
        PushTarqUint8(MSGID_K_WIFI_CHANGE_MODE, 1);
        SetWlanAlive(false);
    } else {
        SetWlanAlive(true);
        PushTarqUint8(MSGID_K_WIFI_CHANGE_MODE, 0);
    }
}

void QlmKFrame::SetWlanAlive(bool alive)
{
    if (mInfo.SetWlanAlive(alive)) {
        PushTarqUint8(MSGID_K_WIFI_ALIVE, mInfo.isWlanAlive() ? 1 : 0);
    }
}

void QlmKFrame::ParsingWiFiSwitchState(char* payload)
{
    const auto packet = readRecord<WifiSwitchStatePayload>(payload);
    const auto bit = [](uint8_t flags, int n) { return (flags >> n) & 0x01U; };
    const uint8_t f1 = packet.flags1;
    const uint8_t f2 = packet.flags2;
    const bool isUserSwitchOn = bit(f1, 0) != 0;
    const bool functional = bit(f1, 3) != 0;
    const bool band24 = bit(f1, 4) != 0 && bit(f1, 6) != 0;  // supported and coded
    const bool band5 = bit(f1, 5) != 0 && bit(f1, 7) != 0;
    const bool power = bit(f2, 1) != 0;
    KLOG_INFO("WIFI_SWITCH_STATE status:%d isUserSwitchOn:%d 2.4:%d 5G:%d functional:%d 2.4supporting:%d "
              "5supporting:%d 2.4diag:%d 5diag:%d navi:%d power:%d ap_switch:%d",
              packet.status, bit(f1, 0), bit(f1, 1), bit(f1, 2), bit(f1, 3), bit(f1, 4), bit(f1, 5), bit(f1, 6),
              bit(f1, 7), bit(f2, 0), bit(f2, 1), bit(f2, 2));

    if (mInfo.SetWlanBand(band24, band5, functional)) {
        const uint32_t band = mInfo.getWlanBand();
        PushTarqUint32(MSGID_K_WIFI_BAND, band);
        if (band == E_WLAN_BAND_2_4G || band == E_WLAN_BAND_5G || band == E_WLAN_BAND_BOTH) {
            auto coex = makeMsg<Uint8Msg>(MSG_ORIGIN_TARQ, MSGID_APP_UPDATE_SINGLE_DEVICE_COEX_MODE);
            coex.value = band == E_WLAN_BAND_2_4G ? 1 : 0;
            PushApp(coex);
        }
        if (mInfo.isCountryCodeChange()) {
            auto mode = makeMsg<WifiModeMsg>(MSG_ORIGIN_TARQ, MSGID_APP_INDICATE_CHANGING_WIFI_MODE);
            mode.androidAutoDiag = static_cast<int32_t>(mInfo.getDiagAA());
            mode.carplayDiag = static_cast<int32_t>(mInfo.getDiagCP());
            mode.wlanBand = static_cast<int32_t>(band);
            PushApp(mode);
        }
    }

    if (mInfo.SetWlanAPState(static_cast<eWIFI_SWITCH_STATUS>(packet.status), isUserSwitchOn)) {
        PushTarqUint32(MSGID_K_WIFI_AP_STATE, mInfo.getWlanAPState());
    }

    // While the Wi-Fi service changes its country code, its switch state says nothing about
    // whether it is up.
    if (!mInfo.isCountryCodeChange()) {
        const uint32_t ap = mInfo.getWlanAPState();
        if (functional && ap != E_WLAN_AP_STATE_ON && ap != E_WLAN_AP_STATE_ON_BY_USER) {
            KLOG_INFO("not fully booted up");
            SetWlanAlive(false);
        } else if (!functional && !mInfo.isPowerAvailable()) {
            KLOG_INFO("not fully booted up because power isn't available");
            SetWlanAlive(false);
        } else if (functional || power) {
            KLOG_DEBUG("fully booted up");
            SetWlanAlive(true);
        } else {
            KLOG_INFO("not fully booted up because wifi power isn't available. don't do anything.");
        }
    }
    SendWirelessActivation();
}

void QlmKFrame::ParsingWiFiUpdateDevice(char* payload)
{
    // The list is sent whole at every change; the devices that came or went have lines of their own.
    KLOG_DEBUG("UPDATE_WLAN_DEVICE");
    const auto update = readRecord<WlanDeviceList>(payload);
    // Counts come from the peer; both lists hold 11 records.
    const int newCount = clampedCount(update.count);
    const int lastCount = clampedCount(mLastWlanDevices.count);
    if (newCount != update.count) {
        KLOG_WARN("count:%d is out of range, %d records read", update.count, newCount);
    }
    for (int i = 0; i < lastCount; ++i) {
        const WlanDevice& device = mLastWlanDevices.devices[i];
        if (!containsMac(update, newCount, device.mac)) {
            PushWifiDevice(device, false);
        }
    }
    for (int i = 0; i < newCount; ++i) {
        const WlanDevice& device = update.devices[i];
        if (!containsMac(mLastWlanDevices, lastCount, device.mac)) {
            PushWifiDevice(device, true);
        }
    }
    mLastWlanDevices = update;
    mLastWlanDevices.count = newCount;
}

void QlmKFrame::PushWifiDevice(const WlanDevice& device, bool isAdd)
{
    auto msg = makeMsg<WifiDeviceMsg>(MSG_ORIGIN_KFRAME, MSGID_K_WIFI_DISCOVERED_DEVICE);
    msg.isAdd = isAdd ? 1 : 0;
    address::compactInOrder(device.mac, msg.wlanMac);
    std::snprintf(msg.ipv4, sizeof(msg.ipv4), "%d.%d.%d.%d", device.ipv4[0], device.ipv4[1], device.ipv4[2],
                  device.ipv4[3]);
    copyText(msg.interfaceName, device.interfaceName, sizeof(device.interfaceName));
    msg.wlanMode = device.wlanMode;
    char lowerMac[13];
    address::compactInOrder(device.mac, lowerMac, true);
    if (isAdd) {
        KLOG_INFO("DETECT_ADD wLanMac:%s interfaceName:%s wLanMode:%d", lowerMac, msg.interfaceName, msg.wlanMode);
    } else {
        KLOG_INFO("DETECT_REMOVE wLanMac:%s interfaceName:%s wLanMode:%d", lowerMac, msg.interfaceName,
                  msg.wlanMode);
    }
    PushTarq(msg);
}

void QlmKFrame::ParsingAPActivateChangeRequested(char* payload)
{
    const auto packet = readRecord<ApActivatePayload>(payload);
    KLOG_INFO("AP_ACTIVATE_CHANGE_REQUESTED isSwitchOn:%d, isRequestedByHmi:%d", packet.isSwitchOn,
              packet.isRequestedByHmi);
    auto msg = makeMsg<ApActivateMsg>(MSG_ORIGIN_KFRAME, MSGID_K_AP_ACTIVATE_REQUESTED);
    msg.isSwitchOn = packet.isSwitchOn;
    msg.isRequestedByHmi = packet.isRequestedByHmi;
    PushTarq(msg);
}

} // namespace qlm
