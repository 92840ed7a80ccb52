// A connect that meets a slot another session holds: the first step that starts at once, the
// steps queued behind it and the open request left for the answers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tarq/handlers/app/tests/AppScenarioSupport.h"
#include "tarq/handlers/switch/QlmHandlerSwitch.h"
#include "testsupport/IsolatedCases.h"

namespace {

using namespace apptest;

struct Step {
    CONN_TYPE_e type;
    std::string deviceId;
    TECHNOLOGY_e technology;

    bool operator==(const Step& other) const
    {
        return type == other.type && deviceId == other.deviceId && technology == other.technology;
    }
};

void PrintTo(const Step& step, std::ostream* os)
{
    *os << "{" << getConnTypeName(step.type) << ", " << step.deviceId << ", " << step.technology << "}";
}

// The open request a replacement leaves: in the Bluetooth list under a phone's address, or in
// the application list under a phone's id.
struct Entry {
    bool bluetooth;
    std::string deviceId;
};

struct ReplaceCase {
    const char* name;
    std::vector<DeviceSpec> known;
    TECHNOLOGY_e technology;  // asked for phone "1"
    std::string deviceIdToReplace;
    bool result;
    std::vector<Sent> sent;
    std::vector<Timer> timers;
    std::vector<Step> steps;
    std::vector<Entry> entries;
    // The session marked as going down for the replacement.
    std::string replacedId;
    TECHNOLOGY_e replacedTechnology;
    bool connectedBeforeReplace;
};

void PrintTo(const ReplaceCase& c, std::ostream* os)
{
    *os << c.name;
}

const ReplaceCase kReplaceCases[] = {
    {"A2dpEndsTheOtherStreamFirst", {phone("1", {{TECH_A2DP_AVRCP, kSupported}}),
        phone("2", {{TECH_A2DP_AVRCP, kConnected}})}, TECH_A2DP_AVRCP, "", true,
        {{QLM_COMM_MSG_ACTION_TO_BT, TECH_A2DP_AVRCP, kDisconnect}, listNotice()}, {{QLM_COMM_MSG_TIMEOUT_BT, 10000}},
        {{SW_CONNECT, "1", TECH_A2DP_AVRCP}}, {{true, "2"}}, "2", TECH_A2DP_AVRCP, false},
    {"NamedHfpReplaceConnectsTheNewHfpFirst", {phone("1", {{TECH_HFP, kSupported}}),
        phone("2", {{TECH_HFP, kConnected}})}, TECH_HFP, "2", true,
        {{QLM_COMM_MSG_ACTION_TO_BT, TECH_HFP, kConnect}, listNotice()}, {{QLM_COMM_MSG_TIMEOUT_BT, 40000}},
        {{SW_DISCONNECT, "2", TECH_HFP}}, {{true, "1"}}, "", TECH_MAX, false},
    {"HfpReplacesOwnCarPlaySession", {phone("1", {{TECH_HFP, kSupported}, {TECH_CARPLAY_WIRED, kConnected}})},
        TECH_HFP, "", true, {{QLM_COMM_MSG_ACTION_TO_CORE, TECH_CARPLAY_WIRED, kDisconnect}, listNotice()},
        {{QLM_COMM_MSG_TIMEOUT_SESSION, 10000}}, {{SW_CONNECT, "1", TECH_HFP}}, {{false, "1"}}, "1",
        TECH_CARPLAY_WIRED, false},
    {"CoreReplaceWithTelephonyFullAlsoEndsTheOldHfp", {phone("1", {{TECH_HFP, kSupported}}),
        phone("2", {{TECH_HFP, kConnected}, {TECH_CARPLAY_WIRED, kConnected}})}, TECH_HFP, "2", true,
        {{QLM_COMM_MSG_ACTION_TO_CORE, TECH_CARPLAY_WIRED, kDisconnect}, listNotice()},
        {{QLM_COMM_MSG_TIMEOUT_SESSION, 10000}}, {{SW_DISCONNECT, "2", TECH_HFP}, {SW_CONNECT, "1", TECH_HFP}},
        {{false, "2"}}, "2", TECH_CARPLAY_WIRED, true},
    {"ProjectionConnectsBeforeTheOldHfpGoes", {phone("1", {{TECH_CARPLAY_WIRED, kSupported}}),
        phone("2", {{TECH_HFP, kConnected}})}, TECH_CARPLAY_WIRED, "2", true,
        {{QLM_COMM_MSG_ACTION_TO_VORSK, -1, USBREQ_CARPLAY_WIRED}, listNotice()},
        {{QLM_COMM_MSG_TIMEOUT_USB, 25000}}, {{SW_DISCONNECT, "2", TECH_HFP}}, {{false, "1"}}, "", TECH_MAX, false},
    {"ReplacedPhoneHoldsNothingThatFits", {phone("1", {{TECH_HFP, kSupported}}),
        phone("2", {{TECH_A2DP_AVRCP, kConnected}})}, TECH_HFP, "2", false, {}, {}, {}, {}, "", TECH_MAX, false},
};

class AppReplaceTest : public ::testing::TestWithParam<ReplaceCase> {};

// Its cases need a process of their own: the handler switch is a singleton of the process, made on first use and never
// reset, and each case must meet it as a new process has it.
ZORV_ISOLATED_CASES("Cases/AppReplaceTest.*");

TEST_P(AppReplaceTest, FirstStepStartsTheRestIsQueued)
{
    const ReplaceCase& c = GetParam();
    AppScenario scenario;
    scenario.known(c.known);

    const bool result = scenario.app([&](QlmHandlerApp& app) {
        return app.onConnectTechnology("1", c.technology, ConnectOrigin(), c.deviceIdToReplace);
    });

    EXPECT_EQ(result, c.result);
    EXPECT_TRUE(scenario.results().empty()) << "the request stays open for the answers";
    EXPECT_EQ(scenario.sent(), c.sent);
    EXPECT_EQ(scenario.timers(), c.timers);
    scenario.inEvent([&](QlmHandler&) {
        std::vector<Step> steps;
        for (const CONN_ORDER_INFO& step : QlmHandlerSwitch::getInstance()->getOrderList()) {
            steps.push_back(Step{step.mType, step.mDeviceId, step.mTechnology});
        }
        EXPECT_EQ(steps, c.steps);
        for (const Entry& entry : c.entries) {
            if (entry.bluetooth) {
                EXPECT_TRUE(scenario.mLists.checkAppReqListBT(macOf(entry.deviceId), APPREQ_REPLACE)) << entry.deviceId;
            } else {
                EXPECT_EQ(scenario.mLists.checkAppReqList(entry.deviceId), APPREQ_REPLACE) << entry.deviceId;
            }
        }
        std::string deviceId;
        TECHNOLOGY_e technology = TECH_MAX;
        EXPECT_EQ(scenario.mLists.checkDeviceConnectedBeforeReplace(deviceId, technology), c.connectedBeforeReplace);
        return true;
    });
    if (!c.replacedId.empty()) {
        const uint8_t state = scenario.mHarness.knownSessionState(c.replacedId, c.replacedTechnology);
        EXPECT_TRUE(state & SESSION_STATE_DISCONNECTING);
        EXPECT_FALSE(state & SESSION_STATE_CONNECTED);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, AppReplaceTest, ::testing::ValuesIn(kReplaceCases),
    [](const ::testing::TestParamInfo<ReplaceCase>& info) { return std::string(info.param.name); });

// Its cases need a process of their own: the handler switch is a singleton of the process, made on first use and never
// reset, and each case must meet it as a new process has it.
ZORV_ISOLATED_CASES("AppReplaceContinuationTest.*");

// The queued connect of an A2DP replacement goes out only when the handler base takes the next
// step, that is after the old stream's disconnect is done.
TEST(AppReplaceContinuationTest, A2dpConnectsAfterTheDisconnectIsDone)
{
    AppScenario scenario;
    scenario.known({phone("1", {{TECH_A2DP_AVRCP, kSupported}}), phone("2", {{TECH_A2DP_AVRCP, kConnected}})});
    ASSERT_TRUE(scenario.app(
        [](QlmHandlerApp& app) { return app.onConnectTechnology("1", TECH_A2DP_AVRCP, ConnectOrigin(), ""); }));
    const std::vector<Sent> first = scenario.sent();
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(first.front(), (Sent{QLM_COMM_MSG_ACTION_TO_BT, TECH_A2DP_AVRCP, kDisconnect}));

    ASSERT_TRUE(scenario.app([](QlmHandlerApp& app) { return app.handleSwitchDevice(); }));
    const std::vector<Sent> next = scenario.sent();
    ASSERT_FALSE(next.empty());
    EXPECT_EQ(next.front(), (Sent{QLM_COMM_MSG_ACTION_TO_BT, TECH_A2DP_AVRCP, kConnect}));
    EXPECT_TRUE(scenario.mHarness.knownSessionState("1", TECH_A2DP_AVRCP) & SESSION_STATE_CONNECTING);
}

} // namespace
