#pragma once
// The daemon's boot as the USB road tests play its peers (BootPeers.h), waited for in its log.

#include "platform/jorn/testing/JornPeer.h"
#include "tarq/frame/tests/BootPeers.h"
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
    ASSERT_TRUE(bootPeers(bluetooth, projection)) << tarq.output();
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
