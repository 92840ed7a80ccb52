// A running `vynd` takes 20,000 faulty packets from each of its peers (records of its fuzz
// corpus with random bytes written over them, bits flipped, cut or grown up to 64 KiB; the count
// is the setting ZORV_SURVIVAL_PACKETS) and then still serves a valid guidance session: the
// records are handled in order, so the last valid one is handled after all of them. The valid
// session is sent only once vynd has taken every faulty packet: one still on its way would be
// queued behind it, and a burst of them would push it out of vynd's bounded queue.
#include "vynd/navigation/tests/NavTestRecords.h"
#include "vynd/testing/PeerPackets.h"

#include "platform/brax/client/BraxClientFactory.h"
#include "platform/brax/tests/TestServer.h"
#include "platform/jorn/testing/JornPeer.h"
#include "testsupport/ChildProcess.h"
#include "testsupport/FreePort.h"
#include "testsupport/PacketMutator.h"
#include "testsupport/LogMatchers.h"
#include "testsupport/WaitFor.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace nav_test;
using vyn::testing::packet;
using zorv::test::ChildProcess;

// A packet from an id without a bridge is logged as a warning as it arrives.
const std::string kNoBridgeLine = "[VYN][Jorn] event_handler error ";
constexpr unsigned short kProbeId = 4;

TEST(VyndPeerSurvival, TakesFaultyPacketsFromEveryPeerAndStillServes)
{
    const unsigned short port = zorv::test::freeLoopbackPort();
    const std::string map = "49531=" + std::to_string(zorv::test::freeLoopbackPort()) + ",49533=" + std::to_string(port);
    std::map<unsigned short, std::unique_ptr<jorn::test::Peer>> peers;
    for (unsigned short id : {2, 8, 9, 12, 24, 51, 1013, 1020}) {
        peers[id] = std::make_unique<jorn::test::Peer>(id);
        ASSERT_TRUE(peers[id]->isOpen()) << id;
    }
    ChildProcess vynd(VYND_PROGRAM, {},
                      {"BRAX_PORT_MAP=" + map, "VYND_BRAND_ID_FILE=/nonexistent/brand_id", "PLUMEX_LOG_LEVEL=warning",
                       // Every probe line counts: none may be held back as a repeat.
                       "PLUMEX_LOG_REPEATS=0"});
    jorn::test::Peer probe(kProbeId);
    ASSERT_TRUE(zorv::test::waitFor([&] { return probe.send(40, std::string("\x09\0\0\0", 4)); }));
    ASSERT_TRUE(vynd.waitForLine(kNoBridgeLine)) << vynd.output();
    // Packets sent from ids without a bridge (the probe's and those of 24 and 51), each of which
    // writes one line as it is taken.
    std::size_t withoutBridge = 1;

    zorv::test::PacketMutator mutator(77);
    // vynd's receive thread has taken every packet sent so far once it has taken a probe sent
    // behind all of them. A peer's packets reach vynd in their order, but those that wait in the
    // peer for a full receiver may be overtaken by another peer's: so the probe goes only once
    // the sender's packets are all out, and it is taken once as many lines of ids without a
    // bridge are there as such packets were sent (a line of 24's or 51's does not stand for it).
    const auto catchUp = [&](jorn::test::Peer& sender) {
        if (!sender.flush(zorv::test::kEventLimit) || !probe.send(40, std::string("\x09\0\0\0", 4))) {
            return false;
        }
        ++withoutBridge;
        return zorv::test::waitFor([&] { return vynd.countLines(kNoBridgeLine) >= withoutBridge; });
    };
    for (auto& [id, peer] : peers) {
        SCOPED_TRACE(id);
        jorn::test::Peer& from = *peer;
        const bool bridged = id != 24 && id != 51;
        ASSERT_TRUE(zorv::test::sendFaultyPackets(
            mutator, zorv::test::corpusPackets(VYND_FUZZ_CORPUS, id), zorv::test::survivalPacketCount(),
            [&](const std::string& bytes) {
                if (from.send(40, bytes) && !bridged) {
                    ++withoutBridge;
                }
            },
            [&] { return catchUp(from); }))
            << "lines of ids without a bridge: " << vynd.countLines(kNoBridgeLine) << " of " << withoutBridge
            << "\n" << vynd.output();
        ASSERT_TRUE(vynd.running());
    }

    // A valid session after all of them: the coding enables Android Auto, whose guidance and
    // maneuver make the destination "Home". Every faulty packet has been taken, so the valid
    // records are the last ones queued and the queue's bound (which drops the oldest records)
    // cannot take them; they are handled after every faulty record before them.
    ASSERT_TRUE(peers[12]->send(40, packet(1009, std::string("\x01\x02\x00\x03\x00", 5))));
    ASSERT_TRUE(peers[2]->send(40, packet(9, guidance(0, 1).bytes)));
    ASSERT_TRUE(peers[2]->send(40, packet(9, guidance(1, 1).bytes)));
    AaManeuver maneuver;
    ASSERT_TRUE(peers[2]->send(40, packet(36, aaManeuver(maneuver).bytes)));
    const auto destination = [&] {
        auto client = kelp::BraxClientFactory::instance().get(kelp::BraxClientConnectOption(
            port, "::1", false, false, kelp::BraxClientConnectOption::DEFAULT_USER, false));
        const brax_test::Answer answer = brax_test::TestServer::callWith(*client, "GET", kDestinations);
        return answer.status == 200 ? valueAt(answer.json()->getArray("data"), "0.name") : std::string();
    };
    EXPECT_TRUE(zorv::test::eventuallyMatches([&] { return destination(); }, ::testing::Eq("Home"))) << vynd.output();
    EXPECT_TRUE(vynd.running());
}

} // namespace
