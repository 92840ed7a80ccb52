// Completing disconnects: the states left behind and the answer of the request.
#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>

#include "tarq/devices/lists/QlmDiscoverdDeviceList.h"
#include "tarq/devices/lists/QlmKnownDeviceList.h"
#include "tarq/handlers/base/tests/HandlerScenarioSupport.h"
#include "tarq/handlers/list/QlmHandlerList.h"
#include "testsupport/IsolatedCases.h"

namespace {

using handlertest::HandlerScenario;
using tarq::harness::DeviceSpec;
using tarq::harness::makeDevice;

constexpr uint8_t kLastConnected = SESSION_STATE_SUPPORTED | SESSION_STATE_LAST_CONNECTED;

TEST(HandlerDisconnectScenarioTest, WiredCarPlayStopClearsTheLastConnectedMarks)
{
    HandlerScenario scenario;
    scenario.mHarness.addKnownDevice(makeDevice(DeviceSpec{
        "1", "", "S1", 1,
        {{TECH_CARPLAY_WIRED, kLastConnected | SESSION_STATE_DISCONNECTING},
         {TECH_CARPLAY_WIRELESS, kLastConnected},
         {TECH_HFP, kLastConnected}}}));
    ASSERT_TRUE(scenario.inEvent([&](QlmHandler& h) {
        return h.handleTechDisconnectDoneByAppReq("1", TECH_CARPLAY_WIRED, DisconnectDone().LastConnectedOff());
    }));
    EXPECT_EQ(scenario.mHarness.knownSessionState("1", TECH_CARPLAY_WIRED), SESSION_STATE_SUPPORTED);
    EXPECT_EQ(scenario.mHarness.knownSessionState("1", TECH_CARPLAY_WIRELESS), SESSION_STATE_SUPPORTED);
    EXPECT_EQ(scenario.mHarness.knownSessionState("1", TECH_HFP), SESSION_STATE_SUPPORTED);
    ASSERT_EQ(scenario.completions().size(), 1u);
    EXPECT_EQ(scenario.completions()[0].result, VOSKRES_SUCCESS);
}

struct AnswerCase {
    const char* name;
    bool remoteRemove;
    bool skipRequestDone;
    bool knownDevice;
    bool result;
    int answers;
    VOSK_RESULT_e answer;
};

void PrintTo(const AnswerCase& answerCase, std::ostream* os)
{
    *os << answerCase.name;
}

const AnswerCase kAnswerCases[] = {
    {"plain", false, false, true, true, 1, VOSKRES_SUCCESS},
    {"phone went away meanwhile", true, false, true, true, 1, VOSKRES_FAIL},
    {"caller answers", false, true, true, true, 0, VOSKRES_SUCCESS},
    {"unknown device, caller answers", false, true, false, false, 0, VOSKRES_SUCCESS},
    {"unknown device", false, false, false, true, 1, VOSKRES_FAIL},
};

class DisconnectAnswerTest : public ::testing::TestWithParam<AnswerCase> {};

// Its cases need a process of their own: the known-device list is a singleton of the process, made on first use and never
// reset, and each case must meet it as a new process has it.
ZORV_ISOLATED_CASES("Cases/DisconnectAnswerTest.*");

TEST_P(DisconnectAnswerTest, AnswerByCase)
{
    const AnswerCase& c = GetParam();
    HandlerScenario scenario;
    if (c.knownDevice) {
        scenario.mHarness.addKnownDevice(makeDevice(
            DeviceSpec{"1", "", "", 0, {{TECH_ANDROIDAUTO_WIRELESS, SESSION_STATE_DISCONNECTING}}}));
    }
    const bool result = scenario.inEvent([&](QlmHandler& h) {
        if (c.remoteRemove) {
            QlmHandlerList().addRemoteRemoveReqList("1");
        }
        return h.handleTechDisconnectDoneByAppReq("1", TECH_ANDROIDAUTO_WIRELESS,
                                                  DisconnectDone().SkippingRequestDone(c.skipRequestDone));
    });
    EXPECT_EQ(result, c.result);
    const auto completions = scenario.completions();
    ASSERT_EQ(static_cast<int>(completions.size()), c.answers);
    if (c.answers == 1) {
        EXPECT_EQ(completions[0].result, c.answer);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, DisconnectAnswerTest, ::testing::ValuesIn(kAnswerCases),
                         [](const ::testing::TestParamInfo<AnswerCase>& info) {
                             std::string name;
                             for (const char* p = info.param.name; *p != 0; ++p) {
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             }
                             return name;
                         });

TEST(HandlerDisconnectScenarioTest, DeleteOfAPhoneWithoutBluetoothKeepsItDiscoveredIfStillAttached)
{
    HandlerScenario scenario;
    scenario.mHarness.addKnownDevice(makeDevice(DeviceSpec{
        "1", "", "S1", 1, {{TECH_ANDROIDAUTO_WIRED, SESSION_STATE_SUPPORTED | SESSION_STATE_DISCONNECTING}}}));
    ASSERT_TRUE(scenario.inEvent([&](QlmHandler& h) {
        QlmHandlerList().addDeleteDisconnectList(TECH_ANDROIDAUTO_WIRED);
        return h.handleTechnologyDisconnectDoneOnDelete("1", TECH_ANDROIDAUTO_WIRED);
    }));
    EXPECT_FALSE(scenario.inEvent([&](QlmHandler&) { return QlmKnownDeviceList::getInstance()->findDevice("1"); }));
    std::list<std::string> attached;
    EXPECT_TRUE(scenario.inEvent(
        [&](QlmHandler& h) { return h.getUsbAttachedDeviceList(DLIST_DISCOVERED, attached); }));
    ASSERT_EQ(attached.size(), 1u) << "a clone under a new id";
    ASSERT_EQ(scenario.completions().size(), 1u);
    EXPECT_EQ(scenario.completions()[0].result, VOSKRES_SUCCESS);
}

} // namespace

namespace {

// A wireless technology without an address of its own is still disconnected; a value beyond
// the technologies is refused and leaves no session wait behind.
TEST(HandlerDisconnectScenarioTest, WirelessDisconnectOfATechnologyWithoutAddress)
{
    HandlerScenario scenario;
    scenario.mHarness.addKnownDevice(
        makeDevice(DeviceSpec{"1", "", "", 0, {{TECH_HICAR_WIRELESS, SESSION_STATE_SUPPORTED | SESSION_STATE_CONNECTED}}}));
    struct Case {
        TECHNOLOGY_e technology;
        bool sent;
    };
    for (const Case& c : {Case{TECH_HICAR_WIRELESS, true}, Case{TECH_MAX, false}}) {
        SCOPED_TRACE(c.technology);
        scenario.mHarness.drain();
        scenario.mHarness.outgoing().take();
        EXPECT_EQ(scenario.inEvent([&](QlmHandler& h) {
            return h.disconnectTechnology("1", c.technology, CONNCOND_NONE, VOSK_DISCONN_REASON_NONE);
        }),
                  c.sent);
        scenario.mHarness.drain();
        EXPECT_EQ(handlertest::ofMessage(scenario.mHarness.outgoing().take(), QLM_COMM_MSG_ACTION_TO_CORE_WIRELESS).size(),
                  c.sent ? 1u : 0u);
        EXPECT_EQ(scenario.mHarness.armedTimer(QLM_COMM_MSG_TIMEOUT_SESSION) != 0u, c.sent);
        if (c.sent) {
            ASSERT_TRUE(scenario.mHarness.fireTimer(scenario.mHarness.armedTimer(QLM_COMM_MSG_TIMEOUT_SESSION)));
        }
    }
}

} // namespace
