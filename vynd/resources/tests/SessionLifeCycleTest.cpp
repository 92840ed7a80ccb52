// Projection sessions driven as the connection manager drives them: known-device lists, merges
// of two records of one phone and session-state reports, with display management answering
// the surface requests at once or only when the case lets it. Each step gives the sessions and
// playback items that the user interface then reads, the surface requests made so far, the
// packets that CarPlay received and whether half of the rendering handshake is waiting.
#include "testsupport/LogMatchers.h"
#include "vynd/resources/tests/SmartphoneTestbed.h"

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <string>
#include <vector>

namespace vyn::test {
namespace {

// One action and everything expected after it. The count of surface requests adds up from the
// start of the scenario, while the CarPlay ids are those of this step alone.
struct Step {
    const char* what;
    std::function<void(SmartphoneTestbed&)> act;
    std::vector<std::string> sessions;
    std::size_t playbackItems;
    std::size_t surfaceRequests;  // in this scenario
    // What CarPlay receives: 33 the surface id; at the start report 10 and 9, the head unit's
    // speech and guidance states.
    std::vector<int32_t> carplayIds;
    bool renderingReady;
};

// With holdSurfaces set, display management's answer waits until a step releases it, which lets
// the start report come first.
struct Scenario {
    const char* name;
    bool holdSurfaces;
    std::vector<Step> steps;
};

// Defined above the scenario table because the table copies them while it is built. Objects in one
// source file are initialised in order, so placed below they would be copied before they exist.
const std::vector<std::string> kCarPlaySession{"Session-applecarplay"};
const std::vector<std::string> kNoSession{};

std::function<void(SmartphoneTestbed&)> known(std::vector<Phone> phones)
{
    // The phones are captured by value, since the action runs long after the table's temporaries
    // are gone.
    return [phones](SmartphoneTestbed& testbed) { testbed.takeKnownList(phones); };
}

// The list, then display management's surface arriving.
std::function<void(SmartphoneTestbed&)> knownThenSurface(std::vector<Phone> phones)
{
    return [phones](SmartphoneTestbed& testbed) {
        // Read before the list is sent, because the surface may arrive at once. The wait is for a
        // change and not for a first value: an earlier scenario may have left its surface in the
        // shared testbed.
        const std::string before = testbed.carplaySurface();
        testbed.takeKnownList(phones);
        EXPECT_TRUE(zorv::test::eventuallyMatches([&] { return testbed.carplaySurface(); }, ::testing::Ne(before)));
    };
}

// The default state 0 is the one that reports a started session; the last scenario passes 1 for
// one that has not started.
std::function<void(SmartphoneTestbed&)> sessionState(uint8_t serviceType, uint8_t state = 0)
{
    return [serviceType, state](SmartphoneTestbed& testbed) { testbed.reportSessionState(serviceType, state); };
}

// Lets the held answer go and returns only when CarPlay's surface has changed, so the step's
// checks do not run ahead of it.
std::function<void(SmartphoneTestbed&)> releaseSurface()
{
    return [](SmartphoneTestbed& testbed) {
        const std::string before = testbed.carplaySurface();
        testbed.releaseSurfaces();
        EXPECT_TRUE(zorv::test::eventuallyMatches([&] { return testbed.carplaySurface(); }, ::testing::Ne(before)));
    };
}

std::function<void(SmartphoneTestbed&)> merge(const char* removed, const char* remaining)
{
    // Only the pointers are captured, so the arguments must outlive the table, as string literals
    // do.
    return [removed, remaining](SmartphoneTestbed& testbed) { testbed.mergeDevices(removed, remaining); };
}

constexpr uint8_t S = kSupported;
// The flags are combined bits: a service that is connecting or connected is still marked as
// supported.
constexpr uint8_t SC = kSupported | kConnecting;
constexpr uint8_t SD = kSupported | kConnected;

// The first two scenarios run the rendering handshake in both orders. When the surface comes
// first, one half waits and the start report then sends 33, 10, 9. When the report comes first, 10
// and 9 go out at once and 33 follows with the surface. In the next two the surface count stays at
// 1, showing that a change of service or a merge of records keeps the session and does not ask for
// a new surface.
const Scenario kScenarios[] = {
    {"surface before the start report", false,
     {
         {"phone known, CarPlay supported", known({{"A1", {{kCarPlayWired, S}}}}), kNoSession, 0, 0, {}, false},
         {"CarPlay connecting", knownThenSurface({{"A1", {{kCarPlayWired, SC}}}}), kCarPlaySession, 1, 1, {}, true},
         {"session start reported", sessionState(kCarPlayWired), kCarPlaySession, 1, 1, {33, 10, 9}, false},
         {"CarPlay connected", known({{"A1", {{kCarPlayWired, SD}}}}), kCarPlaySession, 1, 1, {}, false},
         {"CarPlay disconnected", known({{"A1", {{kCarPlayWired, S}}}}), kNoSession, 0, 1, {}, false},
     }},
    {"start report before the surface", true,
     {
         {"phone known", known({{"A1", {{kCarPlayWired, S}}}}), kNoSession, 0, 0, {}, false},
         {"CarPlay connecting", known({{"A1", {{kCarPlayWired, SC}}}}), kCarPlaySession, 1, 1, {}, false},
         {"session start reported", sessionState(kCarPlayWired), kCarPlaySession, 1, 1, {10, 9}, true},
         {"surface arrives", releaseSurface(), kCarPlaySession, 1, 1, {33}, false},
         {"CarPlay disconnected", known({{"A1", {{kCarPlayWired, S}}}}), kNoSession, 0, 1, {}, false},
     }},
    {"wired to wireless keeps one session", false,
     {
         {"wired connecting", knownThenSurface({{"A1", {{kCarPlayWired, SC}, {kCarPlayWireless, S}}}}),
          kCarPlaySession, 1, 1, {}, true},
         {"session start reported", sessionState(kCarPlayWired), kCarPlaySession, 1, 1, {33, 10, 9}, false},
         {"wired connected", known({{"A1", {{kCarPlayWired, SD}, {kCarPlayWireless, S}}}}), kCarPlaySession, 1, 1,
          {}, false},
         {"wireless connecting", known({{"A1", {{kCarPlayWired, SD}, {kCarPlayWireless, SC}}}}), kCarPlaySession, 1,
          1, {}, false},
         {"wireless connected, wired gone", known({{"A1", {{kCarPlayWired, S}, {kCarPlayWireless, SD}}}}),
          kCarPlaySession, 1, 1, {}, false},
         // Only a session bound to the wireless service ends with it.
         {"wireless disconnected", known({{"A1", {{kCarPlayWired, S}, {kCarPlayWireless, S}}}}), kNoSession, 0, 1,
          {}, false},
     }},
    {"merged records of one phone keep one session", false,
     {
         {"first seen connecting", knownThenSurface({{"A1", {{kCarPlayWired, SC}}}, {"B2", {{kCarPlayWireless, S}}}}),
          kCarPlaySession, 1, 1, {}, true},
         {"session start reported", sessionState(kCarPlayWired), kCarPlaySession, 1, 1, {33, 10, 9}, false},
         {"A1 is B2", merge("A1", "B2"), kCarPlaySession, 1, 1, {}, false},
         {"B2 wireless connecting", known({{"B2", {{kCarPlayWireless, SC}}}}), kCarPlaySession, 1, 1, {}, false},
         {"B2 wireless connected", known({{"B2", {{kCarPlayWireless, SD}}}}), kCarPlaySession, 1, 1, {}, false},
         {"B2 wireless disconnected", known({{"B2", {{kCarPlayWireless, S}}}}), kNoSession, 0, 1, {}, false},
     }},
    {"session-state reports that start nothing", false,
     {
         {"session not started", sessionState(kCarPlayWired, 1), kNoSession, 0, 0, {}, false},
         {"hfp", sessionState(0), kNoSession, 0, 0, {}, false},
         {"a2dp", sessionState(1), kNoSession, 0, 0, {}, false},
         {"messaging", sessionState(10), kNoSession, 0, 0, {}, false},
         {"addressbook", sessionState(11), kNoSession, 0, 0, {}, false},
         {"serial port", sessionState(12), kNoSession, 0, 0, {}, false},
     }},
};

class SessionLifeCycleTest : public ::testing::TestWithParam<Scenario> {
protected:
    void TearDown() override
    {
        // Releasing also undoes the holding, so that the next scenario does not inherit it. The
        // empty list then ends any session that is left.
        testbed.releaseSurfaces();
        testbed.takeKnownList({});
    }

    SmartphoneTestbed& testbed = SmartphoneTestbed::get();
};

TEST_P(SessionLifeCycleTest, StepByStep)
{
    const Scenario& scenario = GetParam();
    // The testbed counts requests for the whole process, so each scenario measures from its own
    // starting value.
    const std::size_t surfacesBefore = testbed.surfaceRequests();
    // Holding begins before the first step, so no surface can slip through unheld.
    if (scenario.holdSurfaces) {
        testbed.holdSurfaces();
    }
    for (const Step& step : scenario.steps) {
        step.act(testbed);
        // Applies from the step that expects a request onwards. Without this wait the count below
        // could be read before the request arrives; in later steps the condition already holds.
        if (scenario.holdSurfaces && step.surfaceRequests > 0) {
            // The held request has reached display management.
            EXPECT_TRUE(zorv::test::eventuallyMatches([&] { return testbed.surfaceRequests(); },
                                                      ::testing::Gt(surfacesBefore)));
        }
        // The surface's half of the handshake runs on display management's answer thread.
        EXPECT_TRUE(zorv::test::waitFor(
            [&] { return VynResSession::getInstance().isRenderingReady() == step.renderingReady; }))
            << step.what;
        // These checks read once without waiting, which works only because the waits above have
        // let the step settle.
        EXPECT_EQ(testbed.names(kSessions), step.sessions) << step.what;
        EXPECT_EQ(testbed.list(kPlaybackItems)->size(), step.playbackItems) << step.what;
        EXPECT_EQ(testbed.surfaceRequests() - surfacesBefore, step.surfaceRequests) << step.what;
        // Checked in every step, even when nothing is expected, because reading takes the ids
        // received so far. Skipping it would let them show up in the next step. The order counts
        // too.
        EXPECT_EQ(testbed.carplayIds(), step.carplayIds) << step.what;
    }
}

INSTANTIATE_TEST_SUITE_P(Scenarios, SessionLifeCycleTest, ::testing::ValuesIn(kScenarios),
                         [](const ::testing::TestParamInfo<Scenario>& info) {
                             std::string name;
                             for (const char c : std::string(info.param.name)) {
                                 // Test names may hold only letters, digits and underscores, so
                                 // "surface before the start report" becomes
                                 // surface_before_the_start_report. Scenario names must still
                                 // differ after this replacement. The cast is needed because
                                 // isalnum is undefined for negative values.
                                 name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             }
                             return name;
                         });

// Runs outside the fixture, so no TearDown helps: the case has to finish the handshake, end its
// session and take its packets itself.
TEST(SessionElementOfALifeCycleTest, RefersToItsTechnologyAndPlayback)
{
    SmartphoneTestbed& testbed = SmartphoneTestbed::get();
    testbed.takeKnownList({{"A1", {{kCarPlayWired, SC}}}});
    // Fatal on failure, since the next statement takes the list's first element.
    ASSERT_EQ(testbed.names(kSessions), kCarPlaySession);
    const auto session = testbed.list(kSessions)->getObject(0);
    EXPECT_EQ(session->getValue<std::string>("technology"), "appleCarPlay");
    // The session does not hold the technology's data itself but refers to it by URI, which must
    // equal that of the entry in the technology list. The playback item below is checked the same
    // way.
    EXPECT_EQ(session->getObject("generalInformation")->getValue<std::string>("uri"),
              testbed.uriOf(kTechParams, "appleCarPlay"));
    EXPECT_EQ(session->getObject("currentPlayback")->getValue<std::string>("uri"),
              testbed.uriOf(kPlaybackItems, "PlaybackItem"));
    // Brings the second half of the handshake, so that none is left waiting for a later case.
    testbed.reportSessionState(kCarPlayWired);
    EXPECT_TRUE(zorv::test::waitFor([] { return !VynResSession::getInstance().isRenderingReady(); }));
    testbed.takeKnownList({});
    EXPECT_TRUE(testbed.names(kSessions).empty());
    // Takes the packets this session caused, which a later case would otherwise count as its own.
    testbed.carplayPackets();
}

} // namespace
} // namespace vyn::test
