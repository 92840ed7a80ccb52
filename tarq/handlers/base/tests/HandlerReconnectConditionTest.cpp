// Whether a known phone may be reconnected over a technology now, on the running decision
// core (the reconnect manager answers whether reconnection is enabled).
#include "testsupport/LogMatchers.h"
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "platform/plumex/LogCapture.h"
#include "tarq/handlers/base/tests/HandlerScenarioSupport.h"
#include "tarq/handlers/permission/QlmPermission.h"
#include "tarq/reconnect/medium/QlmCMC_BT.h"
#include "tarq/reconnect/medium/QlmCMC_WLAN.h"
#include "testsupport/IsolatedCases.h"

namespace {

using handlertest::HandlerScenario;
using tarq::harness::DeviceSpec;
using tarq::harness::makeDevice;

using handlertest::kSupported;
constexpr uint8_t kLast = SESSION_STATE_SUPPORTED | SESSION_STATE_LAST_CONNECTED;

struct ConditionCase {
    const char* name;
    std::vector<std::pair<TECHNOLOGY_e, uint8_t>> states;
    TECHNOLOGY_e asked;
    bool checkLastConnected;
    bool allowed;
    TECHNOLOGY_e chosen;
};

void PrintTo(const ConditionCase& conditionCase, std::ostream* os)
{
    *os << conditionCase.name;
}

const ConditionCase kConditions[] = {
    {"LastConnectedWired", {{TECH_ANDROIDAUTO_WIRED, kLast}}, TECH_ANDROIDAUTO_WIRED, true, true,
     TECH_ANDROIDAUTO_WIRED},
    {"NotLastConnected", {{TECH_ANDROIDAUTO_WIRED, kSupported}}, TECH_ANDROIDAUTO_WIRED, true, false,
     TECH_ANDROIDAUTO_WIRED},
    {"LastConnectedAlternativeIsTaken", {{TECH_CARPLAY_WIRED, kSupported}, {TECH_BCL_IOS_WIRED, kLast}},
     TECH_CARPLAY_WIRED, true, true, TECH_BCL_IOS_WIRED},
    {"NotOnAUsbPort", {{TECH_ANDROIDAUTO_WIRED, kLast | SESSION_STATE_TEMP_NOT_AVAILABLE}}, TECH_ANDROIDAUTO_WIRED,
     true, false, TECH_ANDROIDAUTO_WIRED},
    {"AlreadyConnecting", {{TECH_MIRRORLINK_WIRED, kLast | SESSION_STATE_CONNECTING}}, TECH_MIRRORLINK_WIRED, true,
     false, TECH_MIRRORLINK_WIRED},
    {"A2dpConnectedNeedsLastConnected", {{TECH_A2DP_AVRCP, SESSION_STATE_CONNECTED}, {TECH_ANDROIDAUTO_WIRED, kSupported}},
     TECH_ANDROIDAUTO_WIRED, false, false, TECH_ANDROIDAUTO_WIRED},
    {"NoProjectionTechnology", {{TECH_HFP, kLast}}, TECH_HFP, true, false, TECH_HFP},
};

class ReconnectConditionTest : public ::testing::TestWithParam<ConditionCase> {};

// Its cases need a process of their own: the permission map is a singleton of the process, made on first use and never
// reset, and each case must meet it as a new process has it.
ZORV_ISOLATED_CASES("Cases/ReconnectConditionTest.*");

TEST_P(ReconnectConditionTest, Decides)
{
    const ConditionCase& c = GetParam();
    HandlerScenario scenario;
    scenario.mHarness.setClientsReady(PREPAREDITEM_USB, PREPAREDITEM_APP_ANDROIDAUTO);
    scenario.mHarness.addKnownDevice(makeDevice(DeviceSpec{"1", "", "S1", 1, c.states}));
    TECHNOLOGY_e technology = c.asked;
    EXPECT_EQ(scenario.inEvent([&](QlmHandler& h) {
        return h.checkReconnectCondition("1", technology, ReconnectChecks().LastConnected(c.checkLastConnected));
    }),
              c.allowed);
    EXPECT_EQ(technology, c.chosen);
}

INSTANTIATE_TEST_SUITE_P(Cases, ReconnectConditionTest, ::testing::ValuesIn(kConditions),
                         [](const ::testing::TestParamInfo<ConditionCase>& info) { return std::string(info.param.name); });

} // namespace

namespace {

// Its cases need a process of their own: the permission map is a singleton of the process, made on first use and never
// reset, and each case must meet it as a new process has it.
ZORV_ISOLATED_CASES("WirelessRadioConditionTest.*");

// The radio side of a wireless reconnection: what the Bluetooth and WLAN media reported.
TEST(WirelessRadioConditionTest, FollowsTheMediumReports)
{
    struct Case {
        const char* name;
        VOSK_FUNC_MODE_e btBoot;
        VOSK_FUNC_MODE_e btSwitch;
        VOSK_FUNC_MODE_e wlanBoot;
        VOSK_FUNC_MODE_e accessPoint;
        bool allowed;
        const char* refusal;
    };
    const Case cases[] = {
        {"nothing reported yet", FM_OFF, FM_OFF, FM_OFF, FM_OFF, true, nullptr},
        {"Bluetooth switched off by the user", FM_ON, FM_OFF, FM_OFF, FM_OFF, false,
         "QlmCMC_BT::checkSwitchedOnUI() is false! Return!"},
        {"access point down", FM_ON, FM_ON, FM_ON, FM_OFF, false,
         "QlmCMC_WLAN::checkAccessPointActive() is false! Return!"},
        {"both media up", FM_ON, FM_ON_USER, FM_ON, FM_ON, true, nullptr},
    };
    HandlerScenario scenario;
    scenario.mHarness.setClientsReady(PREPAREDITEM_USB, PREPAREDITEM_APP_CARPLAY);
    scenario.mHarness.setClientsReady(PREPAREDITEM_CARPLAY, PREPAREDITEM_APP_CARPLAY);
    scenario.mHarness.addKnownDevice(
        makeDevice(DeviceSpec{"1", "AA:BB:CC:DD:EE:01", "", 0, {{TECH_CARPLAY_WIRELESS, kLast}}}));
    QlmPermission& permission = *QlmPermission::getInstance();
    permission.setLocationMasterSwitch(true);
    permission.setMicMasterSwitch(true);
    permission.setPermission(TECH_CARPLAY_WIRED, PERM_TYPE_LOCATION, true);
    permission.setPermission(TECH_CARPLAY_WIRED, PERM_TYPE_MIC, true);
    QlmCMC_WLAN::setStatus(MF_AP_BAND, FM_ON, WIFI_MODE_5GHZ);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QlmCMC_BT::setStatus(MF_BOOT, c.btBoot);
        QlmCMC_BT::setStatus(MF_SWITCH, c.btSwitch);
        QlmCMC_WLAN::setStatus(MF_BOOT, c.wlanBoot, WIFI_MODE_5GHZ);
        QlmCMC_WLAN::setStatus(MF_AP_MODE, c.accessPoint, WIFI_MODE_5GHZ);
        plumex::LogCapture log;
        TECHNOLOGY_e technology = TECH_CARPLAY_WIRELESS;
        EXPECT_EQ(scenario.inEvent([&](QlmHandler& h) { return h.checkReconnectCondition("1", technology); }),
                  c.allowed);
        if (c.refusal != nullptr) {
            EXPECT_THAT(log, zorv::test::Logged(c.refusal));
        }
    }
}

} // namespace
