#pragma once
// The daemon's boot as the USB road tests and the USB benchmarks play its peers: the Bluetooth
// application reports its radio on and the projection service every permission, so that the
// daemon waits for neither.

#include "common/IpcPeerId.h"
#include "common/VynPackets.h"
#include "libmesquite/include/BtWifiPackets.h"
#include "libmesquite/include/ServiceTypes.h"
#include "platform/jorn/testing/JornPeer.h"
#include "tarq/frame/tests/PeerPackets.h"

#include <algorithm>
#include <iterator>

namespace usbroads {

// Answers the daemon's first question to the Bluetooth application and sends both peers' boot
// reports; false when the question did not come or a report could not be sent.
inline bool bootPeers(jorn::test::Peer& bluetooth, jorn::test::Peer& projection)
{
    using tarq::test::nextFromDaemon;
    using tarq::test::peerPacket;
    if (!nextFromDaemon(bluetooth, qlm::eSERVICE_REQUEST_GET_HEAD_ADDRESS)) {
        return false;
    }
    // The Bluetooth application is up and its radio on; the daemon waits for no medium.
    qlm::BtSwitchStatePayload radio{};
    radio.status = qlm::eBT_SWITCH_ON;
    radio.flags = 0x02;  // functional
    if (!bluetooth.send(IPC_PEER_QLM, peerPacket(qlm::BT_SWITCH_STATE, radio))) {
        return false;
    }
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
    return projection.send(IPC_PEER_QLM, peerPacket(qlm::E_UPDATE_PERMISSION_INITIAL, permissions));
}

} // namespace usbroads
