// The call-services client against the simulated call services.

#include "vynd/client/VynCallservicesClient.h"
#include "vynd/client/tests/SharedSim.h"

#include "platform/plumex/LogCapture.h"
#include "testsupport/LogMatchers.h"
#include "testsupport/WaitFor.h"

#include <gtest/gtest.h>

#include <atomic>

namespace {

using vyn::client::CallservicesPeers;
using vyn::client::VynCallservicesClient;
using vyn::client::test::message;
using vyn::client::test::Recorded;
using vyn::client::test::sharedSim;

// The connection manager's service types and the technologies asked to hang up.
struct CallPeers {
    // Atomic because the test writes it between steps while the client reads it through
    // currentTechnology on its own thread.
    std::atomic<int> technology{vyn::technologyNone};
    Recorded<int> toDaemon;
    Recorded<int> hangUps;

    // The callbacks capture this, so a CallPeers must outlive the client made from it; both tests
    // declare it before the client, so it is destroyed after it.
    CallservicesPeers made()
    {
        CallservicesPeers peers;
        peers.currentTechnology = [this] { return static_cast<vyn::eTechnology>(technology.load()); };
        // The transition's fields are checked at each hang-up, so the record needs to keep just
        // the technology that was addressed.
        peers.sendCallStateTransitions = [this](vyn::eTechnology to, const vyn::stCallStateRransitions& transition) {
            EXPECT_EQ(0, transition.errorReason);
            EXPECT_EQ(4, transition.operation);
            EXPECT_EQ(1, transition.endAction);
            EXPECT_EQ('\0', transition.callUUID[0]);
            EXPECT_EQ('\0', transition.phoneNumber[0]);
            hangUps.add(to);
        };
        peers.sendOcuCall = [this](const qlm::QlmBraxCall& call) {
            EXPECT_EQ(0, call.mCallState + call.mCallType + call.mDisconnectReason + call.mDurationToStart +
                             call.mServiceState);
            toDaemon.add(call.mServiceType);
        };
        return peers;
    }
};

// Drives one simulated call through a series of service types and compares, after each, everything
// the daemon and the phones have been sent so far.
TEST(CallservicesClient, ServiceTypesInSequenceReachTheDaemonAndThePhone)
{
    vyn::testing::HeadUnitSim& sim = sharedSim();
    plumex::LogCapture log;
    CallPeers peers;
    VynCallservicesClient client(peers.made());
    const std::string call = sim.calls.findByName("call");
    // The simulator is shared, so the call is set to a known word before the client starts; the
    // first entry sent to the daemon is then 0, for idle.
    sim.calls.update(call, "serviceType", std::string("idle"));
    client.startBaseClient();
    client.subscribeServiceCallResource();
    // The table below counts from this first entry, so the test stops here if it does not arrive.
    ASSERT_TRUE(zorv::test::eventuallyMatches([&] { return peers.toDaemon.size(); }, ::testing::Eq(1)));
    EXPECT_EQ("/callservices/calls/" + call, client.callUri());
    EXPECT_THAT(log, zorv::test::EventuallyLogged("[VYN][Client] Event [/callservices/calls/] - isUnsubscribe 1"));

    // Both lists are cumulative since the client was made, not what the step adds.
    struct Step {
        const char* word;
        int technology;
        std::vector<int> toDaemon;
        std::vector<int> hangUps;
    };
    // A repeated word adds nothing: the second breakdownCall leaves the daemon at {0, 1} and
    // causes no second hang-up. An unknown word adds nothing either, so after ecall the next
    // breakdownCall appends 1 and hangs up the technology current at that moment, HiCar. infoCall
    // and mecLegal reach the daemon as 5 and 10 without a hang-up.
    const Step steps[] = {
        {"idle", vyn::appleCarPlay, {0}, {}},
        {"breakdownCall", vyn::appleCarPlay, {0, 1}, {vyn::appleCarPlay}},
        {"breakdownCall", vyn::appleCarPlay, {0, 1}, {vyn::appleCarPlay}},
        {"idle", vyn::appleCarPlay, {0, 1, 0}, {vyn::appleCarPlay}},
        {"ecall", vyn::appleCarPlay, {0, 1, 0}, {vyn::appleCarPlay}},
        {"breakdownCall", vyn::huaweiHiCar, {0, 1, 0, 1}, {vyn::appleCarPlay, vyn::huaweiHiCar}},
        {"idle", vyn::huaweiHiCar, {0, 1, 0, 1, 0}, {vyn::appleCarPlay, vyn::huaweiHiCar}},
        {"infoCall", vyn::androidAuto, {0, 1, 0, 1, 0, 5}, {vyn::appleCarPlay, vyn::huaweiHiCar}},
        {"mecLegal", vyn::technologyNone, {0, 1, 0, 1, 0, 5, 10}, {vyn::appleCarPlay, vyn::huaweiHiCar}},
    };
    // The word is logged before the daemon is told, so the wait for the first entry ensures that
    // the initial idle is already in this count.
    std::size_t received = log.count("[VYN][Client][eCall] received service type: ");
    for (const Step& step : steps) {
        SCOPED_TRACE(step.word);
        // Set before the update, because the client may ask for the technology as soon as the word
        // arrives.
        peers.technology = step.technology;
        sim.calls.update(call, "serviceType", std::string(step.word));
        // Waits on the log, not on the daemon's list, because a repeated or unknown word is logged
        // but sends nothing.
        ASSERT_TRUE(
            zorv::test::waitFor([&] { return log.count("[VYN][Client][eCall] received service type: ") > received; }));
        received = log.count("[VYN][Client][eCall] received service type: ");
        // The client logs the word before it hangs up and tells the daemon, on its own thread.
        EXPECT_TRUE(
            zorv::test::eventuallyMatches([&] { return peers.toDaemon.size(); }, ::testing::Ge(step.toDaemon.size())));
        // The wait above accepts a longer list, so this exact comparison is what catches a surplus
        // entry; one that arrives later fails a following step, as the lists accumulate. Hang-ups
        // need no wait of their own, since they precede the daemon's message.
        EXPECT_EQ(step.toDaemon, peers.toDaemon.values());
        EXPECT_EQ(step.hangUps, peers.hangUps.values());
    }
    EXPECT_THAT(log, zorv::test::Logged("[VYN][Client][eCall] unknown service type ecall is ignored"));
    // Leaves the shared call idle for whatever uses the simulator next.
    sim.calls.update(call, "serviceType", std::string("idle"));
}

// Passes hand-written messages straight to the two handlers, so their effects can be checked right
// after the call, without waiting.
TEST(CallservicesClient, MessagesAsATable)
{
    struct Case {
        const char* name;
        bool element;  // a message of the element, else of the list
        const char* json;
        std::vector<int> toDaemon;
        std::string logged;
    };
    // Of two elements the first counts: usm gives 4 and acn sends nothing. The other rows must
    // leave the daemon untold.
    const Case cases[] = {
        {"first of two", true,
         R"({"type": "data", "data": [{"serviceType": "usm"}, {"serviceType": "acn"}]})", {4}, ""},
        {"empty array", true, R"({"type": "data", "data": []})", {}, ""},
        {"no data", true, R"({"type": "data"})", {}, "No data object in response"},
        {"other data", true, R"({"type": "data", "data": "idle"})", {}, "Format unknown"},
        {"no service type", true, R"({"type": "data", "data": {"state": 1}})", {}, ""},
        {"a first unknown word", true, R"({"type": "data", "data": {"serviceType": "ecall"}})", {}, "is ignored"},
        {"empty list", false, R"({"type": "data", "data": []})", {}, "[VYN][Client] Callservices element list is empty"},
        {"call without uri", false, R"({"type": "data", "data": [{"serviceType": "idle"}]})", {},
         "[VYN][Client][eCall] eCall object null or no URI"},
        {"empty uri", false, R"({"type": "data", "data": [{"uri": ""}]})", {}, "[VYN][Client] eCall object has empty URI"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // Log, peers and client are made anew for each case, so no remembered service type or
        // earlier log line can affect the next one.
        plumex::LogCapture log;
        CallPeers peers;
        peers.technology = vyn::appleCarPlay;
        VynCallservicesClient client(peers.made());
        kelp::WsSubscribeClient subscription("::1", 1, false, "");
        if (test.element) {
            client.onData(subscription, message(test.json));
        } else {
            client.onDataResource(subscription, message(test.json));
        }
        EXPECT_EQ(test.toDaemon, peers.toDaemon.values());
        if (!test.logged.empty()) {
            EXPECT_THAT(log, zorv::test::Logged(test.logged)) << test.logged;
        }
        // The list stays subscribed until a call is followed.
        EXPECT_THAT(log, ::testing::Not(zorv::test::Logged("isUnsubscribe")));
    }
}

} // namespace
