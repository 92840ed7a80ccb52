#pragma once

// Test helpers that read the records the service sent to the daemon's peer.

#include "libmesquite/include/TechnologyPackets.h"
#include "platform/jorn/testing/JornPeer.h"
#include "testsupport/PacketBytes.h"
#include "testsupport/WaitFor.h"

#include <cstring>
#include <gtest/gtest.h>

// The next record the service sent to the daemon's peer, checked to carry `expectedId`; a
// zero record (and a failure) when none came.
template <typename Record>
Record nextRecordFrom(jorn::test::Peer& daemon, int32_t expectedId)
{
    auto packet = daemon.next(std::chrono::milliseconds(zorv::test::kEventLimit));
    EXPECT_TRUE(packet.has_value());
    if (!packet) {
        return Record{};
    }
    const auto record = recordFrom<Record>(packet->bytes);
    EXPECT_EQ(record.id, expectedId);
    return record;
}

// The daemon's connect request for the phone `id` by service type (and the phone's IP address).
inline qlm::PontiloConnectRequestPacket daemonConnectRequest(const char* id, int32_t type, const char* ip = "")
{
    qlm::PontiloConnectRequestPacket request{};
    request.id = qlm::eSERVICE_REQUEST_PONTILO_CONNECT;
    strncpy(request.deviceId, id, sizeof(request.deviceId) - 1);
    request.serviceType = type;
    strncpy(request.wlanIp, ip, sizeof(request.wlanIp) - 1);
    return request;
}
