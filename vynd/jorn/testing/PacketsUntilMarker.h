#pragma once

// Test helper: the packets a bridge sent to a peer, up to a marker it sent last.

#include "common/VynTechnologyPackets.h"
#include "platform/jorn/testing/JornPeer.h"
#include "vynd/jorn/IpcFrame.h"
#include "vynd/jorn/IpcService.h"

#include <string>
#include <vector>

namespace vyn::test {

// The packets that the bridge of a technology sent to the peer that plays its process, up to
// a marker the bridge sends last: so a test sees that nothing else came before, without a wait
// for packets that never come.
inline std::vector<std::string> packetsUntilMarker(jorn::test::Peer& peer, eTechnology technology)
{
    const stScreenOwnerType marker{9, 9, 9};
    CIpcFrame::instance()->getJornInstance(technology)->sendScreenOwner(&marker);
    std::vector<std::string> packets;
    while (auto packet = peer.next()) {
        if (packet->bytes == std::string("\x07\0\0\0\x09\x09\x09", 7)) {
            break;
        }
        packets.push_back(packet->bytes);
    }
    return packets;
}

} // namespace vyn::test
