// The Wi-Fi country-code change: the wireless session is taken down at the start; at the end
// the band before and after decide what is reconnected and whether Bluetooth restarts first.
#include "testsupport/LogMatchers.h"
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/plumex/LogCapture.h"
#include "tarq/handlers/wlan/tests/WLanScenario.h"
#include "tarq/runtime/event/EventWifi.h"
#include "testsupport/IsolatedCases.h"

namespace {

using wlantest::knownWifiPhone;
using wlantest::WLanScenario;

using wlantest::kConnected;
const char* const kReconnectPost = "[HDLR][sendEventReconnectOneToReconnectManager] ";

// The access point as the Wi-Fi service reports it: off, or on with a band.
void accessPoint(WLanScenario& scenario, bool on, WIFI_MODE_TYPE_e band)
{
    scenario.inEvent([&] {
        scenario.mWLan.onOpMode(MF_AP_MODE, on ? FM_ON : FM_OFF, WIFI_MODE_UNKNOWN);
        scenario.mWLan.onOpMode(MF_AP_BAND, FM_ON, band);
        return 0;
    });
}

// One phone with a projection session, on an access point with 5 GHz only.
void sessionOn5GHz(WLanScenario& scenario, TECHNOLOGY_e technology)
{
    scenario.mScenario.mHarness.addKnownDevice(knownWifiPhone("1", "AA:00:00:00:00:01", {{technology, kConnected}}));
    accessPoint(scenario, true, WIFI_MODE_5GHZ);
}

struct CountryCodeCase {
    const char* name;
    TECHNOLOGY_e session;  // TECH_MAX: no projection session runs
    bool onBefore;
    WIFI_MODE_TYPE_e before;
    WIFI_MODE_TYPE_e after;
    const char* reconnectType;
    const char* posted;    // the reconnect request's action, or nullptr
    bool restartBT;
};

void PrintTo(const CountryCodeCase& c, std::ostream* os)
{
    *os << c.name;
}

class CountryCodeChangeTest : public ::testing::TestWithParam<CountryCodeCase> {};

// Its cases need a process of their own: the scenario harness runs the daemon's decision core
// (policy manager, procedure, controller, handlers, reconnect manager) on this process's data
// directory, and the device lists, the procedure and QlmUtil's items it leaves stay for the
// process; each case meets them as a first start does.
ZORV_ISOLATED_CASES("BandChanges/CountryCodeChangeTest.*");

TEST_P(CountryCodeChangeTest, EndDecidesWhatIsReconnected)
{
    const CountryCodeCase& c = GetParam();
    WLanScenario scenario;
    if (c.session != TECH_MAX) {
        scenario.mScenario.mHarness.addKnownDevice(knownWifiPhone("1", "AA:00:00:00:00:01", {{c.session, kConnected}}));
    }
    accessPoint(scenario, c.onBefore, c.before);
    scenario.countryCodeChange(true);
    accessPoint(scenario, true, c.after);
    scenario.forgetSent();
    plumex::LogCapture capture;

    scenario.countryCodeChange(false);

    EXPECT_THAT(capture, zorv::test::Logged(std::string("_reconnectTypeOnCCC:") + c.reconnectType)) << c.reconnectType;
    if (c.posted == nullptr) {
        EXPECT_THAT(capture, ::testing::Not(zorv::test::Logged(kReconnectPost)));
        EXPECT_THAT(capture, zorv::test::Logged("checkNeedToReconnectOnCCC_l() is false"));
    } else {
        // The remembered session, or a pass over every known device.
        const bool remembered = std::string(c.reconnectType) == "1(CCC_REC_OLD)";
        const TECHNOLOGY_e technology = remembered ? c.session : TECH_MAX;
        EXPECT_THAT(capture, zorv::test::Logged(std::string(kReconnectPost) + "_deviceId:" + (remembered ? "1" : "") +
                                     ", _technology:" + std::to_string(technology) + getTechnologyName(technology) +
                                     ", _action:" + c.posted));
    }
    size_t restarts = 0;
    for (const auto& toBT : scenario.sent(QLM_COMM_MSG_ACTION_TO_BT)) {
        restarts += toBT.request == static_cast<int>(VOSK_REQ_RESTART) ? 1 : 0;
    }
    EXPECT_EQ(restarts, c.restartBT ? 1u : 0u);
    if (c.restartBT) {
        EXPECT_TRUE(QlmUtil().getBtRestartWaitState());
    }
    EXPECT_FALSE(QlmUtil().getCountryCodeChangingState());
    EXPECT_EQ(scenario.mScenario.mHarness.armedTimer(QLM_COMM_MSG_TIMEOUT_CCC), 0u) << "the guard is stopped";
}

INSTANTIATE_TEST_SUITE_P(
    BandChanges, CountryCodeChangeTest,
    ::testing::Values(
        CountryCodeCase{"CarPlayWireless5GHzKept", TECH_CARPLAY_WIRELESS, true, WIFI_MODE_5GHZ, WIFI_MODE_5GHZ,
                        "1(CCC_REC_OLD)", "(RECACT_START_ONE_ON_CCC)", false},
        // Wireless Android Auto cannot run on 2.4 GHz alone; CarPlay can.
        CountryCodeCase{"AndroidAutoWireless5To2D4GHz", TECH_ANDROIDAUTO_WIRELESS, true, WIFI_MODE_5GHZ,
                        WIFI_MODE_2_4GHZ, "1(CCC_REC_OLD)", nullptr, false},
        CountryCodeCase{"CarPlayWireless5To2D4GHz", TECH_CARPLAY_WIRELESS, true, WIFI_MODE_5GHZ, WIFI_MODE_2_4GHZ,
                        "1(CCC_REC_OLD)", "(RECACT_START_ONE_ON_CCC)", false},
        CountryCodeCase{"CarPlayWireless2D4To5GHzRestartsBluetooth", TECH_CARPLAY_WIRELESS, true, WIFI_MODE_2_4GHZ,
                        WIFI_MODE_5GHZ, "1(CCC_REC_OLD)", "(RECACT_START_ONE_ON_CCC)", true},
        CountryCodeCase{"NoSessionBothBandsKept", TECH_MAX, true, WIFI_MODE_DUAL_BAND, WIFI_MODE_DUAL_BAND,
                        "0(CCC_REC_NONE)", nullptr, false},
        CountryCodeCase{"NoSessionBothBandsToNone", TECH_MAX, true, WIFI_MODE_DUAL_BAND, WIFI_MODE_NONE,
                        "2(CCC_REC_ALL)", "(RECACT_START)", false},
        CountryCodeCase{"AccessPointOffAtTheStart", TECH_MAX, false, WIFI_MODE_NONE, WIFI_MODE_2_4GHZ,
                        "2(CCC_REC_ALL)", "(RECACT_START)", true},
        CountryCodeCase{"NoUsableBandAtTheEnd", TECH_CARPLAY_WIRELESS, true, WIFI_MODE_5GHZ, WIFI_MODE_NO_BAND,
                        "2(CCC_REC_ALL)", "(RECACT_START)", false}),
    [](const ::testing::TestParamInfo<CountryCodeCase>& info) { return std::string(info.param.name); });

// Its cases need a process of their own: the scenario harness runs the daemon's decision core
// (policy manager, procedure, controller, handlers, reconnect manager) on this process's data
// directory, and the device lists, the procedure and QlmUtil's items it leaves stay for the
// process; each case meets them as a first start does.
ZORV_ISOLATED_CASES("CountryCodeChangeScenario.*");

TEST(CountryCodeChangeScenario, StartTakesTheWirelessSessionDownAndArmsTheGuard)
{
    WLanScenario scenario;
    sessionOn5GHz(scenario, TECH_CARPLAY_WIRELESS);
    plumex::LogCapture capture;

    scenario.countryCodeChange(true);

    EXPECT_TRUE(QlmUtil().getCountryCodeChangingState());
    EXPECT_NE(scenario.mScenario.mHarness.armedTimer(QLM_COMM_MSG_TIMEOUT_CCC), 0u);
    for (const auto& armed : scenario.mScenario.mHarness.armedTimers()) {
        if (armed.message == QLM_COMM_MSG_TIMEOUT_CCC) {
            EXPECT_EQ(armed.ms, 15000);
        }
    }
    EXPECT_THAT(capture, zorv::test::Logged("[processActionFromController] _action:8"))
        << "the controller's disconnect of the session is posted";
}

TEST(CountryCodeChangeScenario, WiredSessionIsLeftAloneAndASecondStartReArmsTheGuard)
{
    WLanScenario scenario;
    sessionOn5GHz(scenario, TECH_CARPLAY_WIRED);
    plumex::LogCapture capture;

    scenario.countryCodeChange(true);
    const auto first = scenario.mScenario.mHarness.armedTimer(QLM_COMM_MSG_TIMEOUT_CCC);
    scenario.countryCodeChange(true);

    EXPECT_THAT(capture, zorv::test::Logged("isTechnologyWireless() failed! Return!"));
    EXPECT_THAT(capture, ::testing::Not(zorv::test::Logged("[processActionFromController]")));
    size_t guards = 0;
    for (const auto& armed : scenario.mScenario.mHarness.armedTimers()) {
        guards += armed.message == QLM_COMM_MSG_TIMEOUT_CCC ? 1 : 0;
        EXPECT_NE(armed.key, first);
    }
    EXPECT_EQ(guards, 1u);
}

// The guard's expiry only ends the changing state; the end report still reconnects the
// session remembered at the start. The reports go the daemon's way, through the procedure.
TEST(CountryCodeChangeScenario, GuardExpiryEndsTheChangingStateOnly)
{
    WLanScenario scenario;
    sessionOn5GHz(scenario, TECH_CARPLAY_WIRELESS);
    auto& harness = scenario.mScenario.mHarness;
    ASSERT_TRUE(harness.post(std::make_unique<EventNoticeCountryCodeChangeFromWIFI>(true)));
    ASSERT_TRUE(harness.drain());
    ASSERT_TRUE(QlmUtil().getCountryCodeChangingState());

    ASSERT_TRUE(harness.fireTimer(harness.armedTimer(QLM_COMM_MSG_TIMEOUT_CCC)));
    EXPECT_FALSE(QlmUtil().getCountryCodeChangingState());

    plumex::LogCapture capture;
    ASSERT_TRUE(harness.post(std::make_unique<EventNoticeCountryCodeChangeFromWIFI>(false)));
    ASSERT_TRUE(harness.drain());
    EXPECT_THAT(capture, zorv::test::Logged(std::string(kReconnectPost) + "_deviceId:1, _technology:4"));
}

} // namespace
