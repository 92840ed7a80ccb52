// An application's connect request: what goes out, what is recorded, and when the request is
// settled at once.
#include "testsupport/LogMatchers.h"
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/plumex/LogCapture.h"
#include "tarq/handlers/app/tests/AppScenarioSupport.h"
#include "testsupport/IsolatedCases.h"

namespace {

using namespace apptest;

struct ConnectCase {
    const char* name;
    std::vector<DeviceSpec> known;
    std::vector<DeviceSpec> discovered;
    TECHNOLOGY_e technology;  // asked for phone "1" (or "5", a discovered phone, when it is there)
    bool isReconnect;
    bool hmiConnectWithReconnect;
    bool result;
    std::vector<VOSK_RESULT_e> answers;
    std::vector<Sent> sent;
    std::vector<Timer> timers;
    // The open request recorded for the phone: a Bluetooth entry (with its technology) or an
    // application entry.
    APPREQ_TYPE entry;
    TECHNOLOGY_e entryTechnology;
};

void PrintTo(const ConnectCase& c, std::ostream* os)
{
    *os << c.name;
}

DeviceSpec phoneWithoutMac(const std::string& id, std::vector<std::pair<TECHNOLOGY_e, uint8_t>> states)
{
    return DeviceSpec{id, "", "SER" + id, 1, std::move(states)};
}

const ConnectCase kConnectCases[] = {
    {"HfpGoesToBluetoothMarkedConnecting", {phone("1", {{TECH_HFP, kSupported}})}, {}, TECH_HFP, false, false, true,
        {}, {{QLM_COMM_MSG_ACTION_TO_BT, TECH_HFP, kConnect}, listNotice()}, {{QLM_COMM_MSG_TIMEOUT_BT, 40000}},
        APPREQ_BT_CONN, TECH_HFP},
    {"Iap2WirelessIsSentButNotMarked", {phone("1", {{TECH_IAP2_WIRELESS, kSupported}})}, {}, TECH_IAP2_WIRELESS,
        false, false, true, {}, {{QLM_COMM_MSG_ACTION_TO_BT, TECH_IAP2_WIRELESS, kConnect}},
        {{QLM_COMM_MSG_TIMEOUT_BT, 40000}}, APPREQ_BT_CONN, TECH_IAP2_WIRELESS},
    {"HfpWithTelephonySlotsFullIsRefused",
        {phone("1", {{TECH_HFP, kSupported}}), phone("2", {{TECH_HFP, kConnected}}),
            phone("3", {{TECH_HFP, kConnected}})},
        {}, TECH_HFP, false, false, true, {VOSKRES_CONNECTION_LIMIT_EXCEEDED}, {listNotice()}, {}, APPREQ_MAX,
        TECH_MAX},
    {"HfpBesideOwnAndroidAutoDespiteFullSlots",
        {phone("1", {{TECH_HFP, kSupported}, {TECH_ANDROIDAUTO_WIRED, kConnected}}),
            phone("2", {{TECH_HFP, kConnected}}), phone("3", {{TECH_HFP, kConnected}})},
        {}, TECH_HFP, false, false, true, {}, {{QLM_COMM_MSG_ACTION_TO_BT, TECH_HFP, kConnect}, listNotice()},
        {{QLM_COMM_MSG_TIMEOUT_BT, 40000}}, APPREQ_BT_CONN, TECH_HFP},
    {"SlotsNotCheckedForAnApplicationsReconnect",
        {phone("1", {{TECH_HFP, kSupported}}), phone("2", {{TECH_HFP, kConnected}}),
            phone("3", {{TECH_HFP, kConnected}})},
        {}, TECH_HFP, true, true, true, {}, {{QLM_COMM_MSG_ACTION_TO_BT, TECH_HFP, kConnect}, listNotice()},
        {{QLM_COMM_MSG_TIMEOUT_BT, 40000}}, APPREQ_BT_CONN, TECH_HFP},
    {"FirstAndroidAutoConnectWithoutAddressAnswersSuccess", {phoneWithoutMac("1", {{TECH_HFP, kSupported}})}, {},
        TECH_HFP, true, true, true, {VOSKRES_SUCCESS}, {listNotice()}, {}, APPREQ_MAX, TECH_MAX},
    {"NoAddressFails", {phoneWithoutMac("1", {{TECH_HFP, kSupported}})}, {}, TECH_HFP, false, false, false, {}, {},
        {}, APPREQ_MAX, TECH_MAX},
    {"UnsupportedTechnologyFails", {phone("1", {{TECH_A2DP_AVRCP, kSupported}})}, {}, TECH_HFP, false, false, false,
        {}, {}, {}, APPREQ_MAX, TECH_MAX},
    {"ReconnectSkipsTheSupportCheck", {phone("1", {})}, {}, TECH_HFP, true, false, true, {},
        {{QLM_COMM_MSG_ACTION_TO_BT, TECH_HFP, kConnect}, listNotice()}, {{QLM_COMM_MSG_TIMEOUT_BT, 40000}},
        APPREQ_BT_CONN, TECH_HFP},
    {"WiredCarPlayGoesToTheUsbService", {phone("1", {{TECH_CARPLAY_WIRED, kSupported}})}, {}, TECH_CARPLAY_WIRED,
        false, false, true, {}, {{QLM_COMM_MSG_ACTION_TO_VORSK, -1, USBREQ_CARPLAY_WIRED}, listNotice()},
        {{QLM_COMM_MSG_TIMEOUT_USB, 25000}}, APPREQ_CONN, TECH_CARPLAY_WIRED},
    {"DiscoveredPhoneJoinsTheKnownListFirst", {}, {phone("5", {{TECH_CARPLAY_WIRED, kSupported}})},
        TECH_CARPLAY_WIRED, false, false, true, {},
        {listNotice(), listNotice(), {QLM_COMM_MSG_ACTION_TO_VORSK, -1, USBREQ_CARPLAY_WIRED}, listNotice()},
        {{QLM_COMM_MSG_TIMEOUT_USB, 25000}}, APPREQ_CONN, TECH_CARPLAY_WIRED},
    {"WiredHiCarWithoutWiredCapabilityFails",
        {phone("1", {{TECH_HICAR_WIRED, kSupported | SESSION_STATE_TEMP_NOT_AVAILABLE}})}, {}, TECH_HICAR_WIRED,
        false, false, false, {}, {}, {}, APPREQ_MAX, TECH_MAX},
    {"SameSessionAlreadyBeingSetUp", {phone("1", {{TECH_CARPLAY_WIRED, kSupported | SESSION_STATE_CONNECTING}})},
        {}, TECH_CARPLAY_WIRED, false, false, true, {VOSKRES_SUCCESS}, {listNotice()}, {}, APPREQ_MAX, TECH_MAX},
    {"ProjectionWithTelephonySlotsFullIsRefused",
        {phone("1", {{TECH_CARPLAY_WIRED, kSupported}}), phone("2", {{TECH_HFP, kConnected}}),
            phone("3", {{TECH_HFP, kConnected}})},
        {}, TECH_CARPLAY_WIRED, false, false, true, {VOSKRES_CONNECTION_LIMIT_EXCEEDED}, {listNotice()}, {}, APPREQ_MAX,
        TECH_MAX},
};

class AppConnectTest : public ::testing::TestWithParam<ConnectCase> {};

// Its cases need a process of their own: the scenario harness runs the daemon's decision core
// (policy manager, procedure, controller, handlers, reconnect manager) on this process's data
// directory, and the device lists, the procedure and QlmUtil's items it leaves stay for the
// process; each case meets them as a first start does.
ZORV_ISOLATED_CASES("Cases/AppConnectTest.*");

TEST_P(AppConnectTest, FirstStepOfTheConnect)
{
    const ConnectCase& c = GetParam();
    AppScenario scenario;
    scenario.known(c.known);
    scenario.discovered(c.discovered);
    const std::string deviceId = c.discovered.empty() ? "1" : c.discovered.front().deviceId;

    const bool result = scenario.app([&](QlmHandlerApp& app) {
        return app.onConnectTechnology(
            deviceId, c.technology,
            ConnectOrigin().ByReconnect(c.isReconnect).HmiConnectWithReconnect(c.hmiConnectWithReconnect), "");
    });

    EXPECT_EQ(result, c.result);
    EXPECT_EQ(scenario.results(), c.answers);
    EXPECT_EQ(scenario.sent(), c.sent);
    EXPECT_EQ(scenario.timers(), c.timers);
    bool wasConnecting = false;
    for (const auto& [technology, state] : c.known.empty() ? std::vector<std::pair<TECHNOLOGY_e, uint8_t>>{}
                                                           : c.known.front().sessionStates) {
        wasConnecting |= technology == c.technology && (state & SESSION_STATE_CONNECTING);
    }
    const bool connecting = scenario.mHarness.knownSessionState(deviceId, c.technology) & SESSION_STATE_CONNECTING;
    const bool marked = c.entry != APPREQ_MAX && c.technology != TECH_IAP2_WIRELESS;
    EXPECT_EQ(connecting, wasConnecting || marked);
    if (!c.discovered.empty()) {
        EXPECT_TRUE(scenario.inKnown(deviceId));
    }
    scenario.inEvent([&](QlmHandler&) {
        std::string deviceIdOfEntry;
        TECHNOLOGY_e technology = TECH_MAX;
        std::string other;
        TECHNOLOGY_e technologyToReplace = TECH_MAX;
        TECHNOLOGY_e technologyAppRequest = TECH_MAX;
        bool flag = false;
        APPREQ_TYPE entry = scenario.mLists.checkAppReqListBT(deviceIdOfEntry, technology, macOf(deviceId),
            technologyToReplace, other, technologyAppRequest, flag, true);
        if (entry == APPREQ_MAX) {
            entry = scenario.mLists.checkAppReqList(deviceId, technology, other, technologyToReplace, flag);
        }
        EXPECT_EQ(entry, c.entry);
        if (entry == APPREQ_BT_CONN) {
            EXPECT_EQ(technology, c.entryTechnology);
            EXPECT_EQ(flag, c.isReconnect) << "the Bluetooth entry keeps whether a reconnect asked";
        }
        EXPECT_TRUE(scenario.mLists.isAppReqListEmpty() && scenario.mLists.isAppReqListBTEmpty())
            << "exactly one open request";
        return true;
    });
}

INSTANTIATE_TEST_SUITE_P(Cases, AppConnectTest, ::testing::ValuesIn(kConnectCases),
    [](const ::testing::TestParamInfo<ConnectCase>& info) { return std::string(info.param.name); });

TEST(AppConnectBlockedTest, TechnologyHeldOffByAControlModeStartsNothing)
{
    AppScenario scenario;
    scenario.known({phone("1", {{TECH_HFP, kSupported}})});
    scenario.mApp.setFuncIsPossibleToConnectWithTechnology(
        [](TECHNOLOGY_e technology) { return technology != TECH_HFP; });
    plumex::LogCapture log;
    EXPECT_FALSE(
        scenario.app([](QlmHandlerApp& app) { return app.onConnectTechnology("1", TECH_HFP, ConnectOrigin(), ""); }));
    EXPECT_THAT(log, zorv::test::Logged("technology is blocked from controller setting."));
    EXPECT_TRUE(scenario.sent().empty());
    EXPECT_TRUE(scenario.timers().empty());
    EXPECT_TRUE(scenario.inEvent([&](QlmHandler&) { return scenario.mLists.isAppReqListBTEmpty(); }));
}

// Which technology a connect or a disconnect of a wired technology works on.
struct FallbackCase {
    const char* name;
    TECHNOLOGY_e requested;
    uint8_t wiredState;
    bool isDisconnect;
    TECHNOLOGY_e selected;
};

void PrintTo(const FallbackCase& c, std::ostream* os)
{
    *os << c.name;
}

const FallbackCase kFallbackCases[] = {
    {"WirelessStays", TECH_CARPLAY_WIRELESS, 0, false, TECH_CARPLAY_WIRELESS},
    {"WiredOffered", TECH_CARPLAY_WIRED, kSupported, false, TECH_CARPLAY_WIRED},
    {"WiredNotOffered", TECH_CARPLAY_WIRED, 0, false, TECH_CARPLAY_WIRELESS},
    {"WiredAwayForNow", TECH_ANDROIDAUTO_WIRED, kSupported | SESSION_STATE_TEMP_NOT_AVAILABLE, false,
        TECH_ANDROIDAUTO_WIRELESS},
    {"MirrorLink", TECH_MIRRORLINK_WIRED, 0, false, TECH_MIRRORLINK_WIRELESS},
    {"CarLifeAndroid", TECH_BCL_ANDROID_WIRED, 0, false, TECH_BCL_ANDROID_WIRELESS},
    {"CarLifeIos", TECH_BCL_IOS_WIRED, 0, false, TECH_BCL_IOS_WIRELESS},
    {"HiCarHasNoStandIn", TECH_HICAR_WIRED, 0, false, TECH_MAX},
    {"DisconnectOfAConnectedWiredSession", TECH_CARPLAY_WIRED, kConnected, true, TECH_CARPLAY_WIRED},
    {"DisconnectWhileOnlyWirelessRuns", TECH_CARPLAY_WIRED, kSupported, true, TECH_CARPLAY_WIRELESS},
};

class AppWirelessFallbackTest : public ::testing::TestWithParam<FallbackCase> {};

// Its cases need a process of their own: the scenario harness runs the daemon's decision core
// (policy manager, procedure, controller, handlers, reconnect manager) on this process's data
// directory, and the device lists, the procedure and QlmUtil's items it leaves stay for the
// process; each case meets them as a first start does.
ZORV_ISOLATED_CASES("Cases/AppWirelessFallbackTest.*");

TEST_P(AppWirelessFallbackTest, WiredOnlyWhereThePhoneOffersItNow)
{
    const FallbackCase& c = GetParam();
    AppScenario scenario;
    scenario.known({phone("1", {{c.requested, c.wiredState}})});
    TECHNOLOGY_e selected = TECH_MAX;
    scenario.app([&](QlmHandlerApp& app) {
        app.checkSelectedDeviceWireless_l("1", c.requested, selected, c.isDisconnect);
        return true;
    });
    EXPECT_EQ(selected, c.selected);
}

INSTANTIATE_TEST_SUITE_P(Cases, AppWirelessFallbackTest, ::testing::ValuesIn(kFallbackCases),
    [](const ::testing::TestParamInfo<FallbackCase>& info) { return std::string(info.param.name); });

// Its cases need a process of their own: the scenario harness runs the daemon's decision core
// (policy manager, procedure, controller, handlers, reconnect manager) on this process's data
// directory, and the device lists, the procedure and QlmUtil's items it leaves stay for the
// process; each case meets them as a first start does.
ZORV_ISOLATED_CASES("AppConnectCarLifeTest.*");

// A wired CarLife request goes on with the CarLife technology the phone offers.
TEST(AppConnectCarLifeTest, WiredCarLifeBecomesTheOfferedCarLife)
{
    AppScenario scenario;
    scenario.known({phone("1", {{TECH_BCL_IOS_WIRELESS, kSupported}})});
    TECHNOLOGY_e technology = TECH_BCL_ANDROID_WIRED;
    EXPECT_TRUE(scenario.app([&](QlmHandlerApp& app) { return app.isTechnologySupported_l("1", technology); }));
    EXPECT_EQ(technology, TECH_BCL_IOS_WIRELESS);
}

} // namespace
