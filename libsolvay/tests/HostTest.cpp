// Tests of Host.
#include "libsolvay/tests/SolvayTestSupport.h"
#include "platform/jorn/testing/JornPeer.h"
#include "testsupport/ChildProcess.h"
#include "testsupport/IsolatedCases.h"
#include "testsupport/WaitFor.h"

#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>

// The host program sends from the application's IPC id 8, which the in-process cases of this
// program keep open once they have sent a report.
ZORV_ISOLATED_CASES("SolvayHost.*");

namespace {

using zorv::test::ChildInput;
using zorv::test::ChildProcess;

// Runs the host program as a child process and checks, byte by byte, what reaches the daemon's IPC
// id. The case holds both outer ends itself: it receives the daemon's packets in this process and
// connects to the slot's relay socket, while command lines written to the child's input drive the
// service and the phone. Packets are compared as hex text, two digits a byte, so that an expected
// layout can be written out field by field.
std::string hexOf(const std::string& bytes)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string text;
    for (unsigned char byte : bytes) {
        text += kDigits[byte >> 4];
        text += kDigits[byte & 0x0F];
    }
    return text;
}

// The Bluetooth application's program loads the plug-in, a phone reports its device items, and
// the daemon's IPC id receives both reports from the application's id.
TEST(SolvayHost, APhonesSerialAndWirelessCarplaySupportReachTheDaemon)
{
    solvay::test::isolateSettings();
    // Opened before the child starts, so a report cannot be sent while nobody holds the id.
    jorn::test::Peer daemon(12);
    ASSERT_TRUE(daemon.isOpen());
    const std::string relayPath = zorv::test::isolatedSettings().baseDir + "/host-spp3";
    ChildProcess host(BTAPP_HOST, {}, {std::string("BTAPP_PLUGIN=") + SOLVAY_PLUGIN}, ChildInput::FromTest);
    ASSERT_TRUE(host.writeInput("construct\nadd 3 " + relayPath +
                                "\nuuid 3 FF:EE:DD:CC:BB:AA\ninout 3 1\ncreate 3 A01\n"));

    int relay = -1;
    // The child works through its input at its own pace, so the relay may not be listening yet.
    // Each try takes a new socket and closes it on failure, which keeps the polling from leaking
    // descriptors.
    ASSERT_TRUE(zorv::test::waitFor([&] {
        relay = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof(address.sun_path), "%s", relayPath.c_str());
        if (connect(relay, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0) {
            return true;
        }
        close(relay);
        return false;
    })) << host.output();
    ASSERT_TRUE(host.writeInput("phone 3 wait-open\nphone 3 serial SN1\nphone 3 mac AA:BB:CC:DD:EE:FF\n"));
    auto packet = daemon.next();
    ASSERT_TRUE(packet.has_value()) << host.output();
    EXPECT_EQ(packet->source, 8);
    // The packet has 88 bytes: 4 of header, the 17 characters of the address and a zero, the
    // serial padded with 61 zeros to 64, and 2 zeros.
    EXPECT_EQ(hexOf(packet->bytes), "63080000" + hexOf("AA:BB:CC:DD:EE:FF") + "00" + hexOf("SN1") +
                                        std::string(2 * (64 - 3), '0') + "0000");

    ASSERT_TRUE(host.writeInput("phone 3 wcp 1\n"));
    bool support = false;
    while (!support) {
        packet = daemon.next();
        ASSERT_TRUE(packet.has_value()) << host.output();
        // Other reports may come first, so the wanted one is told by its length: 4 + 6 + 2 + 4 + 1
        // + 3 = 20 bytes.
        support = packet->bytes.size() == 20U;
    }
    EXPECT_EQ(packet->source, 8);
    EXPECT_EQ(hexOf(packet->bytes), "5f080000" "ffeeddccbbaa" "0000" "01000000" "01" "000000");

    ASSERT_TRUE(host.writeInput("terminate 3\nremove 3\nquit\n"));
    EXPECT_TRUE(host.waitForLine("bye")) << host.output();
    close(relay);
    const auto ended = host.waitForExit();
    ASSERT_TRUE(ended.has_value());
    // A semaphore set outlives the processes that use it, so it has to be removed explicitly.
    solvay::test::removeSemaphore();
}

} // namespace
