// Devices joining and leaving the head unit's WLAN, and the link loss of a known phone.
#include "testsupport/LogMatchers.h"
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/plumex/LogCapture.h"
#include "tarq/handlers/diag/QlmDiagChecker.h"
#include "tarq/handlers/wlan/tests/WLanScenario.h"
#include "tarq/runtime/event/EventWifi.h"
#include "testsupport/IsolatedCases.h"

namespace {

using wlantest::knownWifiPhone;
using wlantest::wifi;
using wlantest::WLanScenario;

using wlantest::kConnected;
constexpr uint8_t kConnecting = SESSION_STATE_SUPPORTED | SESSION_STATE_CONNECTING;
const char* const kMac = "11:22:33:44:55:66";

void disableCarLifeWireless()
{
    QlmDiagChecker::getInstance().checkProcessControlModeOnDiag(0x10, VOSK_CM_TECH_BCL_WIRELESS, FUNC_DIAG);
}

// Puts the phone of every case (deviceId, mac, states) on the known list, then checks the cases
// in order, each with nothing sent before it and the lines it writes captured.
template <typename Case, typename Check>
void forEachKnownPhone(WLanScenario& scenario, const std::vector<Case>& cases, Check check)
{
    for (const Case& c : cases) {
        scenario.mScenario.mHarness.addKnownDevice(knownWifiPhone(c.deviceId, c.mac, c.states));
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        scenario.forgetSent();
        plumex::LogCapture capture;
        check(c, capture);
    }
}

// Its cases need a process of their own: the diagnostic checker and the discovered-device list are singletons of the process, made on first use and never
// reset, and each case must meet them as a new process has them.
ZORV_ISOLATED_CASES("WLanNoticeScenario.*");

TEST(WLanNoticeScenario, UnknownDeviceJoinsAndLeavesTheDiscoveredList)
{
    WLanScenario scenario;

    scenario.notice(DETECT_ADD, wifi(kMac, "192.168.1.5"));

    std::string deviceId;
    ASSERT_TRUE(scenario.discoveredWithMac(kMac, deviceId));
    EXPECT_EQ(deviceId, "1");
    const DEVICE record = scenario.inEvent([&] {
        DEVICE device{};
        QlmDiscoverdDeviceList::getInstance()->getDevice(device, deviceId);
        return device;
    });
    EXPECT_EQ(getAttributeText(record, ATTR_WLAN_IP), "192.168.1.5");
    EXPECT_EQ(getAttributeText(record, ATTR_WLAN_CHANNEL), "2");
    EXPECT_EQ(getAttributeText(record, ATTR_WLAN_INTERFACE_NAME), "wlan0");
    EXPECT_EQ(getAttributeText(record, ATTR_UPNP_FRIENDLY_NAME), "Phone");
    const auto check = scenario.sent(QLM_COMM_MSG_CHECK_CAPABILITY);
    ASSERT_EQ(check.size(), 1u) << "the CarLife side is asked about the new device";
    EXPECT_EQ(check[0].deviceId, "1");
    EXPECT_EQ(check[0].technology, static_cast<int>(TECH_BCL_UNKNOWN_WIRELESS));
    EXPECT_EQ(check[0].macAddress, "192.168.1.5") << "the address field carries the IP on this path";
    EXPECT_EQ(scenario.sent(QLM_COMM_MSG_NOTICE_TO_APP).size(), 1u);

    struct Step {
        const char* what;
        DEV_DETECT_e detect;
        bool inListAfter;
        size_t listNotices;
        const char* logText;
    };
    const std::vector<Step> steps = {
        {"joins again", DETECT_ADD, true, 0, "Already exists in mDiscoveredDeviceList! Return!"},
        {"leaves", DETECT_REMOVE, false, 1, "_detectType:1"},
        {"leaves again", DETECT_REMOVE, false, 0, "findDeviceWithWLanMac() failed in!"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        scenario.forgetSent();
        plumex::LogCapture capture;
        scenario.notice(step.detect, wifi(kMac));
        EXPECT_EQ(scenario.discoveredWithMac(kMac, deviceId), step.inListAfter);
        EXPECT_THAT(capture, zorv::test::Logged(step.logText));
        EXPECT_EQ(scenario.sent(QLM_COMM_MSG_NOTICE_TO_APP).size(), step.listNotices);
        EXPECT_TRUE(scenario.sent(QLM_COMM_MSG_CHECK_CAPABILITY).empty());
    }
}

// The same notices as the Wi-Fi service sends them, through the policy manager and the procedure.
TEST(WLanNoticeScenario, NoticesReachTheHandlerThroughTheDaemon)
{
    WLanScenario scenario;
    auto& harness = scenario.mScenario.mHarness;
    std::string deviceId;

    ASSERT_TRUE(harness.post(std::make_unique<EventNoticeFromWIFI>(wifi(kMac), DETECT_ADD)));
    ASSERT_TRUE(harness.drain());
    EXPECT_TRUE(scenario.discoveredWithMac(kMac, deviceId));

    ASSERT_TRUE(harness.post(std::make_unique<EventNoticeFromWIFI>(wifi(kMac), DETECT_REMOVE)));
    ASSERT_TRUE(harness.drain());
    EXPECT_FALSE(scenario.discoveredWithMac(kMac, deviceId));
}

TEST(WLanNoticeScenario, NoCapabilityCheckWhileCarLifeWirelessIsDisabledAndNoRecordWithoutAnAddress)
{
    disableCarLifeWireless();
    WLanScenario scenario;

    scenario.notice(DETECT_ADD, wifi(kMac));
    scenario.notice(DETECT_ADD, wifi(""));
    scenario.notice(DETECT_ADD, wifi(""));

    std::string deviceId;
    EXPECT_TRUE(scenario.discoveredWithMac(kMac, deviceId));
    EXPECT_TRUE(scenario.sent(QLM_COMM_MSG_CHECK_CAPABILITY).empty());
    EXPECT_EQ(scenario.sent(QLM_COMM_MSG_NOTICE_TO_APP).size(), 1u) << "only the device with an address is added";
    EXPECT_EQ(scenario.inEvent([] { return QlmDiscoverdDeviceList::getInstance()->mDevices.size(); }), 1u);
}

// The technology the Wi-Fi link makes usable on a known phone, and what is done with it.
TEST(WLanNoticeScenario, KnownPhoneJoiningMarksTheMatchedTechnologyAvailable)
{
    struct Case {
        const char* what;
        const char* deviceId;
        const char* mac;
        std::vector<std::pair<TECHNOLOGY_e, uint8_t>> states;
        TECHNOLOGY_e matched;
        bool stored;
    };
    const uint8_t away = SESSION_STATE_SUPPORTED | SESSION_STATE_TEMP_NOT_AVAILABLE;
    const std::vector<Case> cases = {
        {"MirrorLink wireless", "1", "AA:00:00:00:00:01", {{TECH_MIRRORLINK_WIRELESS, away}}, TECH_MIRRORLINK_WIRELESS,
         true},
        // The wired CarLife technologies come first among the candidates.
        {"CarLife Android wired", "2", "AA:00:00:00:00:02",
         {{TECH_BCL_ANDROID_WIRED, SESSION_STATE_SUPPORTED}, {TECH_MIRRORLINK_WIRELESS, away}},
         TECH_BCL_ANDROID_WIRED, true},
        {"CarLife iOS wireless before an unavailable CarLife Android wireless", "3", "AA:00:00:00:00:03",
         {{TECH_BCL_ANDROID_WIRELESS, away}, {TECH_BCL_IOS_WIRELESS, SESSION_STATE_SUPPORTED}},
         TECH_BCL_IOS_WIRELESS, false},
        // CarLife wireless is not launched on its own while it is enabled.
        {"nothing supported", "4", "AA:00:00:00:00:04", {}, TECH_BCL_UNKNOWN_WIRELESS, false},
    };
    WLanScenario scenario;
    forEachKnownPhone(scenario, cases, [&scenario](const Case& c, const plumex::LogCapture& capture) {
        scenario.notice(DETECT_ADD, wifi(c.mac));

        EXPECT_THAT(capture, zorv::test::Logged(std::string("matchTechnology:") + std::to_string(c.matched)));
        const uint8_t state = scenario.mScenario.mHarness.knownSessionState(c.deviceId, c.matched);
        if (c.stored) {
            EXPECT_TRUE(state & SESSION_STATE_SUPPORTED);
            EXPECT_FALSE(state & SESSION_STATE_TEMP_NOT_AVAILABLE);
            EXPECT_EQ(scenario.sent(QLM_COMM_MSG_NOTICE_TO_APP).size(), 1u);
        } else {
            EXPECT_THAT(capture, zorv::test::Logged("CLWL is not supported auto-launch"));
            EXPECT_TRUE(scenario.sent(QLM_COMM_MSG_NOTICE_TO_APP).empty());
        }
        std::string discovered;
        EXPECT_FALSE(scenario.discoveredWithMac(c.mac, discovered)) << "a known phone gets no discovered entry";
    });
}

// A MirrorLink wireless reconnect waiting for its device takes the first join; the next join
// goes through the reconnect check.
TEST(WLanNoticeScenario, RegisteredWakeUpIsCalledOnceInsteadOfAReconnect)
{
    WLanScenario scenario;
    scenario.mScenario.mHarness.addKnownDevice(knownWifiPhone(
        "1", kMac, {{TECH_MIRRORLINK_WIRELESS, SESSION_STATE_SUPPORTED | SESSION_STATE_TEMP_NOT_AVAILABLE}}));
    std::vector<bool> wakeUps;
    ASSERT_TRUE(QlmHandlerWLan::setWakeupCallbackOnMLRegister([&wakeUps](bool registered) {
        wakeUps.push_back(registered);
    }));
    const std::string reconnectCheck = "[HDLR][checkReconnectCondition] _deviceId:1";

    plumex::LogCapture first;
    scenario.notice(DETECT_ADD, wifi(kMac));
    EXPECT_EQ(wakeUps, std::vector<bool>{true});
    EXPECT_THAT(first, ::testing::Not(zorv::test::Logged(reconnectCheck)));

    plumex::LogCapture second;
    scenario.notice(DETECT_ADD, wifi(kMac));
    EXPECT_EQ(wakeUps.size(), 1u) << "one call per registration";
    EXPECT_THAT(second, zorv::test::Logged(reconnectCheck));
}

TEST(WLanNoticeScenario, LinkLossWindsDownTheSessionTheLinkCarried)
{
    struct Case {
        const char* what;
        const char* deviceId;
        const char* mac;
        std::vector<std::pair<TECHNOLOGY_e, uint8_t>> states;
        int coreMessage;  // -1: nothing goes to a core
        bool stored;
        const char* logText;
    };
    const std::vector<Case> cases = {
        {"CarPlay wireless connected", "1", "AA:00:00:00:00:01", {{TECH_CARPLAY_WIRELESS, kConnected}},
         QLM_COMM_MSG_NOTICE_LINK_LOSS_TO_CORE, true, "Extracted technology:4"},
        {"MirrorLink wireless connected", "2", "AA:00:00:00:00:02", {{TECH_MIRRORLINK_WIRELESS, kConnected}},
         QLM_COMM_MSG_ACTION_TO_CORE_WIRELESS, true, "[postHandleForWiFiLinklossOnMirrorlink_l] _deviceId:2"},
        {"Android Auto wireless connecting, not asked for by the daemon", "3", "AA:00:00:00:00:03",
         {{TECH_ANDROIDAUTO_WIRELESS, kConnecting}}, -1, true, "checkConnectRequestedList() is false! Return!"},
        // Only the wireless sessions count: a wired one that is connecting does not hide it.
        {"Android Auto wireless connected while wired CarPlay connects", "4", "AA:00:00:00:00:04",
         {{TECH_CARPLAY_WIRED, kConnecting}, {TECH_ANDROIDAUTO_WIRELESS, kConnected}},
         QLM_COMM_MSG_NOTICE_LINK_LOSS_TO_CORE, true, "Extracted technology:6"},
        {"HiCar wireless only", "5", "AA:00:00:00:00:05", {{TECH_HICAR_WIRELESS, kConnected}}, -1, false,
         "AA,CP,ML wireless are not ongoing state! Return!"},
    };
    WLanScenario scenario;
    forEachKnownPhone(scenario, cases, [&scenario](const Case& c, const plumex::LogCapture& capture) {
        scenario.notice(DETECT_REMOVE, wifi(c.mac));

        EXPECT_THAT(capture, zorv::test::Logged(c.logText));
        for (int message : {QLM_COMM_MSG_NOTICE_LINK_LOSS_TO_CORE, QLM_COMM_MSG_ACTION_TO_CORE_WIRELESS}) {
            EXPECT_EQ(scenario.sent(message).size(), message == c.coreMessage ? 1u : 0u) << message;
        }
        EXPECT_EQ(scenario.sent(QLM_COMM_MSG_NOTICE_TO_APP).size(), c.stored ? 1u : 0u);
    });
    auto& harness = scenario.mScenario.mHarness;
    EXPECT_EQ(harness.knownSessionState("1", TECH_CARPLAY_WIRELESS), kConnected) << "the core decides";
    EXPECT_EQ(harness.knownSessionState("2", TECH_MIRRORLINK_WIRELESS),
              SESSION_STATE_SUPPORTED | SESSION_STATE_LAST_CONNECTED | SESSION_STATE_DISCONNECTING |
                  SESSION_STATE_TEMP_NOT_AVAILABLE);
    EXPECT_TRUE(scenario.inEvent([&] { return scenario.mList.checkRemoteRemoveReqList("2", true); }));
    EXPECT_NE(harness.armedTimer(QLM_COMM_MSG_TIMEOUT_SESSION), 0u) << "the MirrorLink core's answer is awaited";
    EXPECT_EQ(harness.knownSessionState("3", TECH_ANDROIDAUTO_WIRELESS), kConnecting);
}

// A wireless connect the daemon asked for is disconnected and recorded as a link-loss
// disconnect; one whose capability answer is still awaited just fails.
TEST(WLanNoticeScenario, LinkLossOfAConnectingWirelessSession)
{
    WLanScenario scenario;
    auto& harness = scenario.mScenario.mHarness;
    harness.addKnownDevice(knownWifiPhone("1", "AA:00:00:00:00:01", {{TECH_ANDROIDAUTO_WIRELESS, kConnecting}}));
    harness.addKnownDevice(knownWifiPhone("2", "AA:00:00:00:00:02", {{TECH_ANDROIDAUTO_WIRELESS, kConnecting}}));
    scenario.inEvent([&] {
        scenario.mList.addConnectRequestedList("1", TECH_ANDROIDAUTO_WIRELESS);
        scenario.mList.addCapaReqList("2", TECH_ANDROIDAUTO_WIRELESS, true);
        return 0;
    });

    scenario.notice(DETECT_REMOVE, wifi("AA:00:00:00:00:01"));
    EXPECT_EQ(harness.knownSessionState("1", TECH_ANDROIDAUTO_WIRELESS),
              SESSION_STATE_SUPPORTED | SESSION_STATE_DISCONNECTING);
    EXPECT_EQ(scenario.inEvent([&] { return scenario.mList.checkAppReqList("1"); }), APPREQ_DISCONN_LINKLOSS);

    scenario.notice(DETECT_REMOVE, wifi("AA:00:00:00:00:02"));
    EXPECT_EQ(harness.knownSessionState("2", TECH_ANDROIDAUTO_WIRELESS), SESSION_STATE_SUPPORTED);
    const auto done = scenario.mScenario.completions();
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].result, VOSKRES_FAIL);
    EXPECT_EQ(done[0].deviceId, "2");
}

} // namespace
