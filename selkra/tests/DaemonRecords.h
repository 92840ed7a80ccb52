#pragma once

#include "platform/jorn/testing/JornPeer.h"
#include "selkra/tests/PacketBytes.h"
#include "testsupport/WaitFor.h"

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
