// The Wi-Fi service's adapter: the joined hotspot's SSID as the phone's name.

#include "selkra/src/jorn/CarLifeJORNFromWLAN.h"

#include "selkra/src/core/CarLifeCoreManager.h"
#include "selkra/src/core/PhoneName.h"
#include "selkra/src/headunit/CHeadUnit.h"
#include "selkra/src/jorn/CarLifeJORNFromQLM.h"
#include "selkra/src/jorn/ReceivedPacket.h"
#include "selkra/src/utils/Log.h"

#include <cstdint>
#include <cstring>
#include <string>

namespace {
constexpr const char* kWlanLog = "selkra/src/jorn/CarLifeJORNFromWLAN";
constexpr unsigned int kSsidOffset = 2 * sizeof(int32_t);

#define WLAN_LOG(level, ...) CARLIFE_LOG(kWlanLog, level, __VA_ARGS__)

constexpr selkra::PacketLength kWlanPacketLengths[] = {
    {CarLifeJORNFromWLAN::kStationStatus, kSsidOffset},
};
} // namespace

CarLifeJORNFromWLAN* CarLifeJORNFromWLAN::getInstance()
{
    static CarLifeJORNFromWLAN* instance = new CarLifeJORNFromWLAN();
    return instance;
}

void CarLifeJORNFromWLAN::receive_message(const char* packet, unsigned int length)
{
    int32_t id = 0;
    if (!selkra::readPacketId(kWlanLog, plumex::kTraceInfo, packet, length, kWlanPacketLengths, id)) {
        return;
    }
    if (id != kStationStatus) {
        WLAN_LOG(plumex::kTraceInfo, "[CARLIFE] Undefined interfaceid : %d", id);
        return;
    }
    const auto status = selkra::recordOf<int32_t>(packet + sizeof(int32_t));
    const char* ssidField = packet + kSsidOffset;
    const std::string ssid(ssidField, strnlen(ssidField, length - kSsidOffset));
    WLAN_LOG(plumex::kTraceInfo, "[CARLIFE] eSERVICE_INDICATE_WIFI_STATION_STATUS: status(%d)", status);
    CHeadUnit* headUnit = CHeadUnit::get_instance();
    headUnit->setWifiSSID(status == kStationConnected ? ssid.c_str() : "CarlifeHost");

    UseCase2Data phone = headUnit->getData4UseCase2();
    if (!phone.available) {
        return;
    }
    if (status == kStationDisconnected) {
        phone.available = false;
        headUnit->updateData4UseCase2(phone);
        return;
    }
    // The joined hotspot's SSID is the phone's name.
    phone.deviceName = selkra::phoneNameText(ssid);
    headUnit->updateData4UseCase2(phone);
    CarLifeCoreManager::getInstance()->updateDeviceName(phone.ip, phone.mac, phone.deviceName);
    CarLifeJORNFromQLM::getInstance()->notifyCapability(phone.available, phone.ip.c_str(), phone.mac.c_str(),
                                                        phone.deviceName.c_str());
}

#undef WLAN_LOG
