#pragma once
// The daemon's boot as the USB road tests play its peers: the Bluetooth application reports its
// radio on and the projection service every permission, so that the daemon waits for neither.

#include "common/IpcPeerId.h"
#include "common/VynPackets.h"
#include "libmesquite/include/BtWifiPackets.h"
#include "libmesquite/include/ServiceTypes.h"
#include "platform/jorn/testing/JornPeer.h"
#include "tarq/frame/tests/PeerPackets.h"
#include "testsupport/ChildProcess.h"
#include "testsupport/WaitFor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

namespace usbroads {

inline void bootWithPeers(jorn::test::Peer& bluetooth, jorn::test::Peer& projection, zorv::test::ChildProcess& tarq)
{
    using tarq::test::nextFromDaemon;
    using tarq::test::peerPacket;
    ASSERT_TRUE(nextFromDaemon(bluetooth, qlm::eSERVICE_REQUEST_GET_HEAD_ADDRESS)) << tarq.output();
    // The Bluetooth application is up and its radio on; the daemon waits for no medium.
    qlm::BtSwitchStatePayload radio{};
    radio.status = qlm::eBT_SWITCH_ON;
    radio.flags = 0x02;  // functional
    ASSERT_TRUE(bluetooth.send(IPC_PEER_QLM, peerPacket(qlm::BT_SWITCH_STATE, radio)));
    // The projection service reports every permission at start-up, so that the daemon's boot
    // does not wait for them.
    qlm::QlmBraxUpdatePermission permissions{};
    const qlm::QlmBraxPermissionInfo granted[] = {
        {qlm::E_PERM_SERVICE_NONE, qlm::E_PERM_TYPE_MICROPHONE, 1},
        {qlm::E_PERM_SERVICE_CARPLAY, qlm::E_PERM_TYPE_LOCATION, 1},
        {qlm::E_PERM_SERVICE_CARPLAY, qlm::E_PERM_TYPE_MICROPHONE, 1},
        {qlm::E_PERM_SERVICE_CARLIFE, qlm::E_PERM_TYPE_LOCATION, 1},
        {qlm::E_PERM_SERVICE_CARLIFE, qlm::E_PERM_TYPE_MICROPHONE, 1},
        {qlm::E_PERM_SERVICE_HICAR, qlm::E_PERM_TYPE_LOCATION, 1},
        {qlm::E_PERM_SERVICE_HICAR, qlm::E_PERM_TYPE_MICROPHONE, 1},
    };
    permissions.mLocationService = 1;
    permissions.mMicService = 1;
    permissions.PermissionInfoSize = sizeof granted / sizeof granted[0];
    std::copy(std::begin(granted), std::end(granted), permissions.mPermissionInfo);
    ASSERT_TRUE(projection.send(IPC_PEER_QLM, peerPacket(qlm::E_UPDATE_PERMISSION_INITIAL, permissions)));
    const auto limit = zorv::test::kEventLimit;
    ASSERT_TRUE(tarq.waitForLine("_medium:0(M_BT), _item:0(MF_BOOT), _mode:1(FM_ON)", limit)) << tarq.output();
    ASSERT_TRUE(tarq.waitForLine("[PERMISSION][updatePermissionInfo] locationMasterSwitch:1, micMasterSwitch:1", limit))
        << tarq.output();
}

// Whether the daemon's start-up is over: the system started (the USB service's first scan
// done) and the reconnection it starts then has ended. Under load the scan may end after a test
// has paired a phone; that reconnection then tries the phone, and every request of the test
// waits for it. The reconnection's start is logged on another thread, just before or after the
// start-up's line; its end comes after that line, and no reconnection runs once it has come.
inline bool startUpReconnectionEnded(const zorv::test::ChildProcess& tarq)
{
    const std::vector<std::string> lines = tarq.lines();
    const auto holding = [](const char* text) {
        return [text](const std::string& line) { return line.find(text) != std::string::npos; };
    };
    const auto startUp = std::find_if(lines.begin(), lines.end(), holding("systemStartUp: 0 > 1"));
    const auto ended = std::find_if(startUp, lines.end(), holding("AutomaticReconnect Status:ACTIVE > INACTIVE"));
    if (ended == lines.end()) {
        return false;
    }
    const auto lastStatus = std::find_if(lines.rbegin(), lines.rend(), holding("AutomaticReconnect Status:"));
    return lastStatus->find("Status:ACTIVE > INACTIVE") != std::string::npos;
}

} // namespace usbroads
