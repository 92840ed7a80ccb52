#pragma once
// The daemon (TARQ_PROGRAM of the test program) as a program of its own on a private bus.

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "libmesquite/include/BtWifiPackets.h"
#include "platform/jorn/testing/JornPeer.h"
#include "tarq/frame/tests/PeerPackets.h"
#include "testsupport/ChildProcess.h"
#include "testsupport/PrivateDbus.h"
#include "testsupport/TestIsolation.h"

namespace tarq::test {

// The daemon (TARQ_PROGRAM of the test program) as a program of its own on a private bus, with
// the Bluetooth application and the projection service played over jorn. Set up once the
// daemon frame serves the daemon's queue: it then asks the Bluetooth application for the head
// unit's address. Peers a test adds as members of its own are open before the daemon starts.
class DaemonRoadsFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(bluetooth.isOpen());
        ASSERT_TRUE(projection.isOpen());
        std::ofstream(zorv::test::isolatedSettings().bootKpiFile) << "";
        tarq = std::make_unique<zorv::test::ChildProcess>(TARQ_PROGRAM, std::vector<std::string>{}, environment);
        const auto request = nextFromDaemon(bluetooth, qlm::eSERVICE_REQUEST_GET_HEAD_ADDRESS);
        ASSERT_TRUE(request) << tarq->output();
        EXPECT_EQ(request->size(), 4u);
    }

    // The daemon's settings; a fixture adds its own before SetUp.
    std::vector<std::string> environment{"PLUMEX_LOG_LEVEL=debug"};
    zorv::test::PrivateDbus bus;
    jorn::test::Peer bluetooth{8};
    jorn::test::Peer projection{40};
    std::unique_ptr<zorv::test::ChildProcess> tarq;
};

} // namespace tarq::test
