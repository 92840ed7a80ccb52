#pragma once
// What the head unit's Wi-Fi service tells a daemon that starts, for the tests that play it: the
// access point switched on by the user on both bands, and its one credential set, which a
// wireless phone's session runs over.

#include "libmesquite/include/BtWifiPackets.h"
#include "tarq/frame/tests/PeerPackets.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace tarq::test {

inline std::vector<std::string> wifiAccessPointPackets()
{
    qlm::WifiSwitchStatePayload state{};
    state.status = 2;
    state.flags1 = 0xFF;
    state.flags2 = 0x06;
    qlm::Indicate_BT_WIFI_Information credentials{};
    std::strcpy(credentials.sets[0].ssid, "HU");
    std::strcpy(credentials.sets[0].passphrase, "passphrase");
    credentials.sets[0].securityType = 3;
    credentials.sets[0].channel = 36;
    const uint8_t accessPoint[6] = {0x02, 0x11, 0x22, 0x33, 0x44, 0x55};
    std::memcpy(credentials.sets[0].mac, accessPoint, 6);
    const uint8_t address[4] = {192, 168, 43, 1};
    std::memcpy(credentials.sets[0].ipv4, address, 4);
    return {peerPacket(qlm::WIFI_SWITCH_STATE, state), peerPacket(qlm::WIFI_INFORMATION, credentials)};
}

} // namespace tarq::test
