// The guidance client against the simulated guidance service.

#include "vynd/client/VynGuidanceClient.h"
#include "vynd/client/tests/SharedSim.h"

#include "platform/plumex/LogCapture.h"
#include "testsupport/LogMatchers.h"
#include "testsupport/WaitFor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <utility>

namespace {

using vyn::client::GuidancePeers;
using vyn::client::VynGuidanceClient;
using vyn::client::test::message;
using vyn::client::test::Recorded;
using vyn::client::test::sharedSim;

// (technology, guidance status) of each state sent.
using State = std::pair<int, int>;

struct GuidancePhones {
    std::atomic<int> technology{vyn::appleCarPlay};
    Recorded<State> sent;

    GuidancePeers peers()
    {
        return {[this] { return static_cast<vyn::eTechnology>(technology.load()); },
                [this](vyn::eTechnology to, const vyn::stGuidanceMsg& msg) {
                    EXPECT_EQ(0, msg.guidanceType);
                    sent.add({to, msg.guidanceStatus});
                }};
    }
};

Poco::JSON::Object::Ptr route()
{
    Poco::JSON::Object::Ptr object = new Poco::JSON::Object();
    object->set("destination", std::string("home"));
    return object;
}

TEST(GuidanceClient, ActiveRouteOfTheFirstDrivingContextReachesThePhone)
{
    vyn::testing::HeadUnitSim& sim = sharedSim();
    plumex::LogCapture log;
    GuidancePhones phones;
    VynGuidanceClient client(phones.peers());
    // Before any context is followed a new session's phone hears "not guiding".
    client.updateGuidanceState(vyn::appleCarPlay);
    client.updateGuidanceState(vyn::technologyNone);
    EXPECT_EQ((std::vector<State>{{vyn::appleCarPlay, 0}}), phones.sent.values());
    client.stopNativeGuidance();

    // A second driving context is never followed: only the first is.
    const vyn::testing::SimElement* second = sim.drivingContexts.add("second", Poco::JSON::Object());
    const std::string secondId = second->getId();
    client.start();
    ASSERT_TRUE(zorv::test::waitFor([&] { return !client.subscribedContext().empty(); }));
    const std::string context = client.subscribedContext();
    const std::string id = vyn::client::test::idOf(context);
    EXPECT_NE(secondId, id);
    EXPECT_EQ(0u, sim.log.count({"SUBSCRIBE", secondId}));

    struct Step {
        const char* name;
        std::function<void()> change;
        std::vector<State> sentAfter;
    };
    const std::vector<Step> steps = {
        {"an active route", [&] { sim.drivingContexts.update(id, "activeRoute", route()); },
         {{vyn::appleCarPlay, 0}, {vyn::appleCarPlay, 1}}},
        {"the same again", [&] { sim.drivingContexts.update(id, "activeRoute", route()); },
         {{vyn::appleCarPlay, 0}, {vyn::appleCarPlay, 1}}},
        {"null is no route", [&] { sim.drivingContexts.update(id, "activeRoute", Poco::Dynamic::Var()); },
         {{vyn::appleCarPlay, 0}, {vyn::appleCarPlay, 1}, {vyn::appleCarPlay, 0}}},
        {"a route in a HiCar session",
         [&] {
             phones.technology = vyn::huaweiHiCar;
             sim.drivingContexts.update(id, "activeRoute", route());
         },
         {{vyn::appleCarPlay, 0}, {vyn::appleCarPlay, 1}, {vyn::appleCarPlay, 0}, {vyn::huaweiHiCar, 1}}},
    };
    // The subscribed context's first reading is evaluated too: the steps count from after it.
    ASSERT_TRUE(zorv::test::eventuallyMatches([&] { return log.count("[VYN][Client][Guidance] nextStatus is"); },
                                              ::testing::Ge(1)));
    std::size_t handled = log.count("[VYN][Client][Guidance] nextStatus is");
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.change();
        ASSERT_TRUE(zorv::test::eventuallyMatches([&] { return log.count("[VYN][Client][Guidance] nextStatus is"); },
                                                  ::testing::Gt(handled)));
        handled = log.count("[VYN][Client][Guidance] nextStatus is");
        // The line comes as the change is decided; what it sends follows it on the same thread.
        zorv::test::waitFor([&] { return phones.sent.values() == step.sentAfter; });
        EXPECT_EQ(step.sentAfter, phones.sent.values());
    }
    EXPECT_TRUE(client.nativeGuidance());

    // A later list whose first context is another changes nothing.
    sim.drivingContexts.remove(id);
    sim.drivingContexts.add("drivingContext", Poco::JSON::Object());
    EXPECT_EQ(context, client.subscribedContext());

    client.updateGuidanceState(vyn::androidAuto);
    EXPECT_EQ((State{vyn::androidAuto, 1}), phones.sent.values().back());
    sim.drivingContexts.remove(secondId);
}

TEST(GuidanceClient, ThePhoneGuidingEndsTheHeadUnitsRoute)
{
    vyn::testing::HeadUnitSim& sim = sharedSim();
    plumex::LogCapture log;
    GuidancePhones phones;
    VynGuidanceClient client(phones.peers());
    client.start();
    ASSERT_TRUE(zorv::test::waitFor([&] { return !client.subscribedContext().empty(); }));
    const std::string context = client.subscribedContext();
    const std::string id = vyn::client::test::idOf(context);
    ASSERT_THAT(log, zorv::test::EventuallyLogged("[VYN][Client][Guidance] nextStatus is"));
    // The simulator and its request log are the program's: a case before this one, or this one
    // run before, may have ended a route of the same driving context.
    const std::size_t deletesBefore = sim.log.count({"DELETE " + context});
    const std::size_t routeDeletesBefore = sim.log.count({"DELETE " + context + "?$fields=activeRoute"});

    client.stopNativeGuidance();  // no route: nothing is asked
    EXPECT_EQ(deletesBefore, sim.log.count({"DELETE " + context}));

    sim.drivingContexts.update(id, "activeRoute", route());
    ASSERT_TRUE(zorv::test::waitFor([&] { return client.nativeGuidance(); }));
    client.stopNativeGuidance();
    EXPECT_EQ(routeDeletesBefore + 1u, sim.log.count({"DELETE " + context + "?$fields=activeRoute"}));
    // The service's answer comes as data: the route is gone.
    ASSERT_TRUE(zorv::test::waitFor([&] { return !client.nativeGuidance(); }));
    // The phone hears of it after the flag has changed, on the client's own thread.
    EXPECT_TRUE(zorv::test::waitFor([&] {
        const auto sent = phones.sent.values();
        return !sent.empty() && sent.back() == State{vyn::appleCarPlay, 0};
    }));

    client.unsubscribeGuidance();
    EXPECT_TRUE(client.subscribedContext().empty());
    EXPECT_THAT(log, zorv::test::Logged("[VYN][Client][VynGuidanceClient] unSubscribed to " + context));
}

TEST(GuidanceClient, DrivingContextListsAsATable)
{
    struct Case {
        const char* json;
        std::string logged;
    };
    const Case cases[] = {
        {R"({"type": "data", "data": []})", "[VYN][Client] drivingContexts element list is empty"},
        {R"({"type": "data"})", "[VYN][Client] drivingContexts element list is empty"},
        {R"({"type": "data", "data": [{"uri": "/guidance/drivingContexts/a"}, {"uri": "/guidance/drivingContexts/b"}]})",
         "[VYN][Client][VynGuidanceClient][Error] Can not subscribe to /guidance/drivingContexts/a"},
        {R"({"type": "data", "data": [{"name": "no uri"}]})", ""},
    };
    for (const Case& test : cases) {
        plumex::LogCapture log;
        GuidancePhones phones;
        VynGuidanceClient client(phones.peers());
        kelp::WsSubscribeClient subscription("::1", 1, false, "");
        client.onDataResource(subscription, message(test.json));
        if (!test.logged.empty()) {
            EXPECT_THAT(log, zorv::test::Logged(test.logged)) << test.json;
        }
        EXPECT_THAT(log, ::testing::Not(zorv::test::Logged("drivingContexts/b"))) << test.json;
        EXPECT_TRUE(client.subscribedContext().empty());
    }
}

} // namespace
