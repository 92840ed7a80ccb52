#pragma once

// What the process tests of selkra with the media-SDK stand-in share: the wait for a started
// service, and a line to the stand-in's control socket.

#include "platform/jorn/testing/JornPeer.h"
#include "platform/mediasdk/control/ControlClient.h"
#include "testsupport/ChildProcess.h"
#include "testsupport/PacketBytes.h"
#include "testsupport/WaitFor.h"

#include <gtest/gtest.h>
#include <string>

namespace selkra::test {

// Waits until the service's control socket answers and the daemon's peer on 12 has told it
// the daemon is there (its packet taken and logged).
inline void awaitStartedService(jorn::test::Peer& daemon, const std::string& socket, zorv::test::ChildProcess& service)
{
    ASSERT_TRUE(daemon.isOpen());
    ASSERT_TRUE(zorv::test::waitFor([&] { return mediasdk::sendControlCommand(socket, "calls").has_value(); }));
    ASSERT_TRUE(zorv::test::waitFor([&] { return daemon.send(1013, bytesOf(int32_t{2125})); }));
    ASSERT_TRUE(service.waitForLine("[CARLIFE] eSERVICE_INDICATE_PONTILO_CONNECTED"));
}

inline std::string controlLine(const std::string& socket, const std::string& line)
{
    return mediasdk::sendControlCommand(socket, line).value_or("no answer");
}

} // namespace selkra::test
