// The factory-reset client against the simulated factory-reset controller, reached by its name
// through the simulated registry.

#include "vynd/client/VynFactoryResetClient.h"
#include "vynd/client/tests/SharedSim.h"

#include "platform/brax/server/BraxResponse.h"
#include "platform/plumex/LogCapture.h"
#include "testsupport/LogMatchers.h"
#include "testsupport/WaitFor.h"

#include <gtest/gtest.h>

#include <atomic>

namespace {

using vyn::client::FactoryResetPeers;
using vyn::client::VynFactoryResetClient;
using vyn::client::test::Recorded;
using vyn::client::test::sharedSim;

// Plays the daemon behind the client and records what it is asked. The reset state arrives on the
// subscription's thread, hence the atomic counter and the Recorded list. The callbacks hold a
// pointer to this object, so the tests declare it before the client.
struct ResetDaemon {
    std::atomic<int> collects{0};
    Recorded<int> resetStates;

    FactoryResetPeers peers()
    {
        return {[this] { ++collects; }, [this](qlm::E_FACTORYRESET_STATE_TAG state) { resetStates.add(state); }};
    }
};

// Also the beginning of a post to a single resettable, where a slash and an id follow. The tests
// append a space to match registrations alone.
const std::string kResettables = "POST /factoryresetcontroller/resettables";

TEST(FactoryResetClient, RegistersFollowsTheControllerAndReportsTheReset)
{
    vyn::testing::HeadUnitSim& sim = sharedSim();
    sim.listAll();
    plumex::LogCapture log;
    ResetDaemon daemon;
    VynFactoryResetClient client(daemon.peers());
    client.startFactoryReset();
    // Starting only asks the daemon to collect. Registration waits for the answer, which the test
    // gives through handleCollectFactoryReset.
    EXPECT_EQ(1, daemon.collects.load());

    // The collect answer with the flag set: the resettable is registered, without a state.
    const std::size_t registrations = sim.log.count({kResettables + " "});
    client.handleCollectFactoryReset(true);
    ASSERT_EQ(registrations + 1, sim.log.count({kResettables + " "}));
    const std::vector<std::string> lines = sim.log.lines();
    std::string registration;
    for (const std::string& line : lines) {
        // Keeps the last matching line, so registrations left in the shared log by earlier runs
        // are passed over in favour of this one.
        registration = line.rfind(kResettables + " ", 0) == 0 ? line : registration;
    }
    EXPECT_NE(std::string::npos, registration.find(R"("name":"pontilo")")) << registration;
    EXPECT_NE(std::string::npos, registration.find(R"("category":"phoneConnectionManagement")")) << registration;
    // The flag travels as the text "true", not as a JSON boolean.
    EXPECT_NE(std::string::npos, registration.find(R"("isFactoryDefault":"true")")) << registration;
    EXPECT_EQ(std::string::npos, registration.find("state")) << registration;
    const std::string resettable = client.resettableUri();
    ASSERT_EQ(0u, resettable.rfind("/factoryresetcontroller/resettables/", 0)) << resettable;
    EXPECT_TRUE(sim.log.waitFor({"SUBSCRIBE " + resettable}));
    EXPECT_THAT(log, zorv::test::Logged(" [VYN][Client][FactoryReset]  Create and subscrible new resettableObject: Successful"));

    // Once registered, a collect answer reports "idle" with its flag.
    client.handleCollectFactoryReset(false);
    EXPECT_EQ(1u, sim.log.count({"POST " + resettable + " ", R"("state":"idle")", R"("isFactoryDefault":"false")"}));
    EXPECT_FALSE(client.isFactoryDefault());

    const std::string id = vyn::client::test::idOf(resettable);
    struct Step {
        const char* written;
        std::vector<int> resetStates;
        std::size_t performingPosts;
    };
    // The state is compared with its exact case: "RESETREQUEST" is logged but starts nothing,
    // while "resetRequest" hands the daemon one reset state, 2, and posts "performing" once.
    const Step steps[] = {
        {"RESETREQUEST", {}, 0},
        {"resetRequest", {2}, 1},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.written);
        sim.resettables.update(id, "state", std::string(step.written));
        // The update is handled on the client's own thread. This log line shows that the client
        // has seen the new state, so the checks below do not run ahead of it.
        ASSERT_TRUE(zorv::test::waitFor(
            [&] { return log.count(std::string("[VYN][Client][FactoryReset] The current state = ") + step.written) > 0; }));
        EXPECT_TRUE(sim.log.waitFor({"POST " + resettable, R"("state":"performing")", R"("isFactoryDefault":"false")"},
                                    step.performingPosts));
        EXPECT_EQ(step.resetStates, daemon.resetStates.values());
    }
    // For the first step the awaited number is 0, which cannot reveal a surplus post. This count
    // over both steps does: exactly one "performing" was sent.
    EXPECT_EQ(1u, sim.log.count({"POST " + resettable, R"("state":"performing")"}));

    // The connection manager's result, as the task handler passes it on.
    client.postStateToResettableObject(qlm::E_FACTORYRESET_STATE_DONE, true);
    // DONE is reported to the controller as "ok" and FAILED, below, as "failed"; the flag is
    // passed along with the state in both.
    EXPECT_EQ(1u, sim.log.count({"POST " + resettable, R"("state":"ok")", R"("isFactoryDefault":"true")"}));
    client.postStateToResettableObject(qlm::E_FACTORYRESET_STATE_FAILED, false);
    EXPECT_EQ(1u, sim.log.count({"POST " + resettable, R"("state":"failed")", R"("isFactoryDefault":"false")"}));
    EXPECT_THAT(log, zorv::test::Logged("[VYN][Client][FactoryReset] Post state to Controller - " + resettable +
                             ", state = failed, default = false, result = successful"));
    // The simulator outlives this test, so the registered element is taken out again.
    sim.resettables.remove(id);
}

TEST(FactoryResetClient, ARegistrationAnswered200IsNoRegistration)
{
    vyn::testing::HeadUnitSim& sim = sharedSim();
    sim.listAll();
    plumex::LogCapture log;
    sim.resettables.setInterceptor([](const std::string& method, const std::string& id, kelp::BraxRequest&,
                                      kelp::BraxResponse& response) {
        // Takes over only the POST to the collection itself, where the id is empty. Returning
        // false leaves other requests to the simulator.
        if (method == "POST" && id.empty()) {
            response.sendOk();
            return true;
        }
        return false;
    });
    ResetDaemon daemon;
    VynFactoryResetClient client(daemon.peers());
    client.startFactoryReset();
    // Nothing is registered yet, so there is no path to post to: the call logs that and returns.
    client.postStateToResettableObject(qlm::E_FACTORYRESET_STATE_DONE, true);
    EXPECT_THAT(log, zorv::test::Logged("[VYN][Client][FacotryReset] resettable path empty"));
    client.handleCollectFactoryReset(true);
    // The first answer left the path empty, so the second one tries to register again instead of
    // reporting "idle". That is why the failure is logged twice.
    client.handleCollectFactoryReset(true);
    // This test has no fixture whose TearDown would clear the interceptor, so it is removed here.
    sim.resettables.setInterceptor(nullptr);
    EXPECT_EQ(2u, log.count(" [VYN][Client][FactoryReset]  Register resettableObject failed: status=200"));
    EXPECT_TRUE(client.resettableUri().empty());
}

} // namespace
