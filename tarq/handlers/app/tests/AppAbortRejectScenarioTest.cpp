// The abort of a Bluetooth connect being set up and the rejection of a technology selection:
// both are answered by the procedure as soon as the handler returns.
#include "testsupport/LogMatchers.h"
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/plumex/LogCapture.h"
#include "tarq/handlers/app/tests/AppScenarioSupport.h"
#include "testsupport/IsolatedCases.h"

namespace {

using namespace apptest;

constexpr uint8_t kLastConnected = SESSION_STATE_SUPPORTED | SESSION_STATE_LAST_CONNECTED;
constexpr int kAbort = VOSK_REQ_CONNECT_ABORT;
constexpr uint8_t kLinkKey[DEVICE_LINK_KEY_SIZE] = {0xC3, 0x7E, 0x91, 0x4D, 0x08, 0xB2, 0x6F, 0x15, 0xE4, 0x29, 0xD0,
    0x73, 0x5A, 0x8C, 0x1F, 0xA6};

DEVICE knownPhone(std::vector<std::pair<TECHNOLOGY_e, uint8_t>> states)
{
    DEVICE device = makeDevice(DeviceSpec{"1", macOf("1"), "", 0, std::move(states)});
    std::memcpy(device.mBtLinkKey, kLinkKey, sizeof(kLinkKey));
    return device;
}

DEVICE known(AppScenario& scenario, const std::string& deviceId)
{
    return scenario.inEvent([&](QlmHandler&) {
        DEVICE device{};
        QlmKnownDeviceList::getInstance()->getDevice(device, deviceId);
        return device;
    });
}

struct AbortCase {
    const char* name;
    uint8_t hfp;
    uint8_t a2dp;
    TECHNOLOGY_e aborted;
};

void PrintTo(const AbortCase& c, std::ostream* os)
{
    *os << c.name;
}

const AbortCase kAbortCases[] = {
    {"HfpConnecting", kLastConnected | SESSION_STATE_CONNECTING, kLastConnected, TECH_HFP},
    {"A2dpConnecting", kLastConnected, kLastConnected | SESSION_STATE_CONNECTING, TECH_A2DP_AVRCP},
    {"NothingConnecting", kLastConnected, kLastConnected, TECH_MAX},
};

class AppAbortTest : public ::testing::TestWithParam<AbortCase> {};

// Its cases need a process of their own: the known-device list is a singleton of the process, made on first use and never
// reset, and each case must meet it as a new process has it.
ZORV_ISOLATED_CASES("Cases/AppAbortTest.*");

// The address arrives as the application wrote it and is normalised; the marks and the link key
// are gone and stored before the abort goes out; the key reaches no log line.
TEST_P(AppAbortTest, KnownPhone)
{
    const AbortCase& c = GetParam();
    AppScenario scenario;
    scenario.mHarness.addKnownDevice(knownPhone({{TECH_HFP, c.hfp}, {TECH_A2DP_AVRCP, c.a2dp}}));
    scenario.sent();
    plumex::LogCapture log;

    EXPECT_TRUE(scenario.app([](QlmHandlerApp& app) { return app.onAbortBTService("aabb*ccdd ee01"); }));

    const Sent abort{QLM_COMM_MSG_ACTION_TO_BT, static_cast<int>(c.aborted), kAbort};
    EXPECT_EQ(scenario.sent(), (std::vector<Sent>{listNotice(), abort}));
    EXPECT_TRUE(scenario.timers().empty()) << "an abort arms no timer";
    const DEVICE device = known(scenario, "1");
    EXPECT_EQ(device.mSessionState[TECH_HFP], c.hfp & ~SESSION_STATE_LAST_CONNECTED);
    EXPECT_EQ(device.mSessionState[TECH_A2DP_AVRCP], c.a2dp & ~SESSION_STATE_LAST_CONNECTED);
    const uint8_t cleared[DEVICE_LINK_KEY_SIZE] = {};
    EXPECT_EQ(std::memcmp(device.mBtLinkKey, cleared, sizeof(cleared)), 0);
    EXPECT_FALSE(log.contains("C37E914D") || log.contains("c37e914d") || log.contains("195 126 145"));
    scenario.inEvent([&](QlmHandler&) {
        // The Bluetooth answer to the abort finds the aborted connect through this entry.
        EXPECT_EQ(scenario.mLists.checkAppReqListBT(macOf("1"), APPREQ_ABORT), c.aborted != TECH_MAX);
        return true;
    });
    EXPECT_TRUE(scenario.results().empty()) << "the procedure answers the abort";
}

INSTANTIATE_TEST_SUITE_P(Cases, AppAbortTest, ::testing::ValuesIn(kAbortCases),
    [](const ::testing::TestParamInfo<AbortCase>& info) { return std::string(info.param.name); });

TEST(AppAbortOtherTest, DiscoveredPhoneIsAbortedWithoutListChanges)
{
    AppScenario scenario;
    scenario.discovered({DeviceSpec{"5", macOf("5"), "", 0, {{TECH_HFP, kSupported | SESSION_STATE_CONNECTING}}}});
    EXPECT_TRUE(scenario.app([](QlmHandlerApp& app) { return app.onAbortBTService(macOf("5")); }));
    EXPECT_EQ(scenario.sent(), (std::vector<Sent>{{QLM_COMM_MSG_ACTION_TO_BT, TECH_MAX, kAbort}}));
    EXPECT_TRUE(scenario.inEvent([&](QlmHandler&) { return scenario.mLists.isAppReqListBTEmpty(); }));
}

TEST(AppAbortOtherTest, UnknownOrEmptyAddressFails)
{
    AppScenario scenario;
    scenario.mHarness.addKnownDevice(knownPhone({{TECH_HFP, kSupported | SESSION_STATE_CONNECTING}}));
    scenario.sent();
    for (const std::string address : {"AA:BB:CC:DD:EE:09", ""}) {
        SCOPED_TRACE(address);
        EXPECT_FALSE(scenario.app([&](QlmHandlerApp& app) { return app.onAbortBTService(address); }));
    }
    EXPECT_TRUE(scenario.sent().empty());
    EXPECT_EQ(known(scenario, "1").mSessionState[TECH_HFP], kSupported | SESSION_STATE_CONNECTING);
}

// Its cases need a process of their own: the known-device list is a singleton of the process, made on first use and never
// reset, and each case must meet it as a new process has it.
ZORV_ISOLATED_CASES("AppRejectTest.*");

// A phone whose Wi-Fi start came from the phone itself: the Android Auto core is asked to
// connect wirelessly, once.
TEST(AppRejectTest, WifiStartFromThePhoneAsksTheAndroidAutoCoreOnce)
{
    AppScenario scenario;
    DEVICE device = makeDevice(DeviceSpec{"1", macOf("1"), "", 0, {{TECH_ANDROIDAUTO_WIRELESS, kSupported}}});
    std::strcpy(device.mUuid[UUID_AA].interfaceName, "/dev/rfcomm3");
    scenario.mHarness.addKnownDevice(device);
    scenario.sent();
    scenario.inEvent([&](QlmHandler&) { return scenario.mLists.addWifiStartFromMdList("1"); });

    bool connecting = false;
    EXPECT_TRUE(scenario.app([&](QlmHandlerApp& app) { return app.onRejectTechnologySelection("1", connecting); }));
    EXPECT_EQ(scenario.sent(), (std::vector<Sent>{{QLM_COMM_MSG_ACTION_TO_CORE_WIRELESS, TECH_ANDROIDAUTO_WIRELESS,
                                   VOSK_REQ_SESSION_CONNECT}}));
    EXPECT_TRUE(scenario.timers().empty());

    EXPECT_TRUE(scenario.app([&](QlmHandlerApp& app) { return app.onRejectTechnologySelection("1", connecting); }));
    EXPECT_TRUE(scenario.sent().empty()) << "the entry was taken by the first reject";
    EXPECT_FALSE(connecting);
}

TEST(AppRejectTest, WifiStartWithoutSerialPortFailsAndTheEntryIsGone)
{
    AppScenario scenario;
    scenario.known({DeviceSpec{"1", macOf("1"), "", 0, {{TECH_ANDROIDAUTO_WIRELESS, kSupported}}}});
    scenario.inEvent([&](QlmHandler&) { return scenario.mLists.addWifiStartFromMdList("1"); });
    bool connecting = false;
    plumex::LogCapture log;
    EXPECT_FALSE(scenario.app([&](QlmHandlerApp& app) { return app.onRejectTechnologySelection("1", connecting); }));
    EXPECT_THAT(log, zorv::test::Logged("@@@ ERR. Failed to get sppNodePath or bt.mac! Return!"));
    EXPECT_FALSE(scenario.inEvent([&](QlmHandler&) { return scenario.mLists.checkWifiStartFromMdList("1", true); }));
}

TEST(AppRejectTest, DiscoveredPhones)
{
    AppScenario scenario;
    scenario.discovered({DeviceSpec{"5", macOf("5"), "", 0, {{TECH_CARPLAY_WIRELESS, SESSION_STATE_CONNECTING}}},
        DeviceSpec{"6", macOf("6"), "SER6", 1, {{TECH_CARPLAY_WIRED, kSupported}}},
        DeviceSpec{"7", macOf("7"), "", 0, {{TECH_HFP, kSupported}}}});

    bool connecting = false;
    EXPECT_FALSE(scenario.app([&](QlmHandlerApp& app) { return app.onRejectTechnologySelection("5", connecting); }));
    EXPECT_TRUE(connecting) << "a connecting phone cannot be rejected";

    connecting = false;
    EXPECT_TRUE(scenario.app([&](QlmHandlerApp& app) { return app.onRejectTechnologySelection("6", connecting); }));
    EXPECT_TRUE(scenario.inKnown("6")) << "a wired CarPlay phone joins the known list";

    EXPECT_TRUE(scenario.app([&](QlmHandlerApp& app) { return app.onRejectTechnologySelection("7", connecting); }));
    EXPECT_FALSE(scenario.inKnown("7"));
    EXPECT_TRUE(scenario.inDiscovered("7"));
    EXPECT_FALSE(connecting);
}

} // namespace
