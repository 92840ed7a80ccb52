// Tests the bridges' sends: packet lengths and destinations, none without the endpoint.

#include "vynd/jorn/AndroidAuto.h"
#include "vynd/jorn/CarPlay.h"
#include "vynd/jorn/HiCar.h"
#include "vynd/jorn/IpcFrame.h"
#include "vynd/jorn/Pontilo.h"

#include "platform/jorn/testing/JornPeer.h"
#include "testsupport/IsolatedCases.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <string>

// The IPC frame is made once per process, by the first send that finds its endpoint: a case
// that checks none is made needs a process where no earlier case sent.
ZORV_ISOLATED_CASES("SendTest.WithoutTheEndpointNothingIsSentAndNoneIsMade");

namespace vyn {
namespace {

// Calls the bridges' send methods and checks, at test peers, which process gets the packet, from
// which source, with what length and id. Each SendCase ties one call to the peer id, message id
// and total size expected of it, and one loop runs them all. The sends depend on the process-wide
// IPC frame: the first test creates it before it sends, while the second needs a process in which
// it does not exist yet.
struct SendCase {
    const char* name;
    unsigned short peer;
    std::function<void()> send;
    int32_t id;
    std::size_t bytes;
};

TEST(SendTest, PacketLengthsAndDestinations)
{
    CIpcFrame* frame = CIpcFrame::create();
    ASSERT_NE(frame->getInterface(), nullptr);
    // These ids are the bridges' destinations: Android Auto, CarPlay, HiCar, the daemon and the
    // Bluetooth process. The peers must be open before the first send to receive its packet.
    jorn::test::Peer aa(2), cp(9), hc(1020), daemon(12), bt(8);
    ASSERT_TRUE(aa.isOpen() && cp.isOpen() && hc.isOpen() && daemon.isOpen() && bt.isOpen());
    jorn::test::Peer* peers[] = {&aa, &cp, &hc, &daemon, &bt};

    auto* a = CAndroidauto::getInstance();
    auto* c = CCarplay::getInstance();
    auto* h = CHicar::getInstance();
    auto* p = CPontilo::getInstance();
    const stScreenOwnerType owner{};
    const stClientAvailableInfo info{};
    const stKeyEvent key{};
    const qlm::QlmBraxUpdatePermission permission{};
    const std::string longLabel(200, 'l');
    // The sizes include the four-byte id, so a 3-byte screen owner makes 7. A label fills at least
    // 128 bytes, which gives 132 for both "abc" and the empty one, while 200 characters give 204:
    // the longer text is sent without a terminator.
    const SendCase cases[] = {
        {"screen owner", 2, [&] { a->sendScreenOwner(&owner); }, 7, 7},
        {"target app", 2, [&] { a->sendScreenOwnerTargetApp(&owner); }, 8, 7},
        {"overlay", 9, [&] { c->sendTemporaryScreenOverlay(&owner); }, 32, 7},
        {"media audio", 2, [&] { a->sendMediaAudioStart(1); }, 37, 5},
        {"client info", 9, [&] { c->sendClientAvailableInfo(&info); }, 27, 8},
        {"init permission", 9, [&] { c->sendInitPermissiontoPontilo(permission); }, 43, 36},
        {"update permission", 1020, [&] { h->sendUpdatePermissiontoPontilo(permission); }, 44, 36},
        {"key event", 2, [&] { a->sendKeyEvent(key); }, 3, 4096},
        {"label", 2, [&] { a->sendUserSwitchLabel("abc"); }, 24, 132},
        {"long label", 2, [&] { a->sendUserSwitchLabel(longLabel.c_str()); }, 24, 204},
        {"empty label", 2, [&] { a->sendUserSwitchLabel(""); }, 24, 132},
        {"phone instances", 9, [&] { c->sendBraxPhoneInstances(1); }, 28, 4096},
        {"known devices", 12, [&] { p->sendKnownDeviceList(); }, 1003, 1695},
        {"collect factory reset", 12, [&] { p->sendCollectFactoryReset(); }, 1012, 4},
        {"emergency call", 12, [&] { p->sendOcuCall(qlm::QlmBraxCall{}); }, 1011, 10},
        {"init permission to daemon", 12, [&] { p->sendInitPermissiontoQLM(permission); }, 1023, 36},
        {"apply permission", 12, [&] { p->sendApplyPermissionQLM(qlm::QlmBraxApplyPermission{}); }, 1024, 9},
        {"authentication", 8, [&] { p->sendResponseAuthen(vynbtapp::authentication_{}); }, 2, 304},
        {"bt foreground", 8, [&] { p->sendForegroundPhone(vynbtapp::BTForegroundPhone{}); }, 16, 23},
        {"change name", 8, [&] { p->sendRequestChangeName(vynbtapp::FriendlyNameBluetooth_{}); }, 5, 48},
    };
    for (const SendCase& s : cases) {
        s.send();
        jorn::test::Peer* peer = nullptr;
        for (auto* candidate : peers) {
            if (candidate->id() == s.peer) {
                peer = candidate;
            }
        }
        ASSERT_NE(peer, nullptr) << s.name;
        // Each case takes exactly the packet it caused, so the peers' queues are empty again for
        // the next case and for the label checks at the end.
        const auto packet = peer->next();
        ASSERT_TRUE(packet.has_value()) << s.name;
        // 40 is the id under which the service itself is open.
        EXPECT_EQ(packet->source, 40) << s.name;
        ASSERT_EQ(packet->bytes.size(), s.bytes) << s.name;
        int32_t id = 0;
        std::memcpy(&id, packet->bytes.data(), 4);
        EXPECT_EQ(id, s.id) << s.name;
        if (std::string(s.name) == "phone instances") {
            // The argument of the send arrives at offset 12, and everything after it up to the
            // 4096 bytes must be zero.
            EXPECT_EQ(packet->bytes[12], 1);
            EXPECT_EQ(packet->bytes.find_first_not_of('\0', 13), std::string::npos);
        }
        // These two have no content to carry, so the fixed-size payload behind the id must be
        // entirely zero.
        if (std::string(s.name) == "known devices" || std::string(s.name) == "empty label") {
            EXPECT_EQ(packet->bytes.find_first_not_of('\0', 4), std::string::npos) << s.name;
        }
    }
    // Only Android Auto and CarLife take the label.
    c->sendUserSwitchLabel("abc");
    h->sendUserSwitchLabel("abc");
    // Only the first check waits; a packet for HiCar would have had the same 200 ms to arrive, so
    // the second just looks.
    EXPECT_FALSE(cp.next(std::chrono::milliseconds(200)).has_value());
    EXPECT_FALSE(hc.next(std::chrono::milliseconds(0)).has_value());
}

TEST(SendTest, WithoutTheEndpointNothingIsSentAndNoneIsMade)
{
    // The destination is open on purpose: a packet sent by mistake would be received and noticed
    // below.
    jorn::test::Peer cp(9);
    ASSERT_TRUE(CIpcFrame::instance() == nullptr);
    const stScreenOwnerType owner{};
    CCarplay::getInstance()->sendScreenOwner(&owner);
    // A null record must be harmless here too, and neither call may create the frame.
    CCarplay::getInstance()->sendScreenOwner(nullptr);
    EXPECT_EQ(CIpcFrame::instance(), nullptr);
    // Id 40 is still free: nothing opened it.
    jorn::test::Peer service(40);
    EXPECT_TRUE(service.isOpen());
    EXPECT_FALSE(cp.next(std::chrono::milliseconds(200)).has_value());
}

} // namespace
} // namespace vyn
