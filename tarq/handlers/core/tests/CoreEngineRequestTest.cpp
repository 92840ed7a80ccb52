// Capability reports, the Bluetooth-disable guard and merging one phone seen twice.
#include "testsupport/LogMatchers.h"
#include <gtest/gtest.h>

#include <list>
#include <memory>
#include <string>

#include "platform/plumex/LogCapture.h"
#include "tarq/devices/lists/QlmDiscoverdDeviceList.h"
#include "tarq/devices/lists/QlmKnownDeviceList.h"
#include "tarq/handlers/base/EventRequestTimeout.h"
#include "tarq/handlers/core/tests/CoreEngineScenario.h"
#include "tarq/handlers/list/QlmHandlerList.h"
#include "tarq/runtime/event/EventCore.h"
#include "tarq/runtime/event/MessageNumbers.h"
#include "tarq/runtime/timer/RequestTimers.h"
#include "testsupport/IsolatedCases.h"

namespace {

using coreenginetest::CoreEngineScenario;
using coreenginetest::ofMessage;
using tarq::harness::DeviceSpec;
using tarq::harness::makeDevice;

using coreenginetest::kSupported;
using coreenginetest::kConnected;
constexpr const char* kMac = "AA:BB:CC:DD:EE:01";

// Its cases need a process of their own: the known-device list and the request timers are singletons of the process, made on first use and never
// reset, and each case must meet them as a new process has them.
ZORV_ISOLATED_CASES("CoreEngineCapabilityTest.*");

// The first wireless CarPlay report "not available" of a phone with free Bluetooth slots has
// the controller connect hands-free instead; later reports do not.
TEST(CoreEngineCapabilityTest, FirstUnavailableCarPlayReportConnectsHandsFreeOnce)
{
    CoreEngineScenario scenario;
    scenario.mHarness.addKnownDevice(makeDevice(DeviceSpec{"1", kMac, "", 0, {{TECH_HFP, kSupported}}}));
    plumex::LogCapture log;

    ASSERT_TRUE(scenario.report(COREINFO_CAPABILITY, VOSK_REQ_CHECK_CAPABILITY, VOSKRES_SUCCESS, "aa:bb:cc:dd:ee:01",
                                TECH_CARPLAY_WIRELESS, "in", "", false));
    EXPECT_THAT(log, zorv::test::LoggedTimes("Extracted technology to try first:73728", 1u)) << "the HFP group 0x12000";
    const uint8_t firstCount = scenario.inEvent([](QlmHandlerCoreEngine&) {
        return QlmKnownDeviceList::getInstance()->getSupportUpdateCnt("1", TECH_CARPLAY_WIRELESS);
    });
    EXPECT_GT(firstCount, 0);
    EXPECT_FALSE(scenario.mHarness.knownSessionState("1", TECH_CARPLAY_WIRELESS) & SESSION_STATE_SUPPORTED);

    ASSERT_TRUE(scenario.report(COREINFO_CAPABILITY, VOSK_REQ_CHECK_CAPABILITY, VOSKRES_SUCCESS, kMac,
                                TECH_CARPLAY_WIRELESS, "in", "", false));
    EXPECT_THAT(log, zorv::test::LoggedTimes("Extracted technology to try first:", 1u)) << "only the first report";
}

TEST(CoreEngineCapabilityTest, CarPlayReportOfUnknownPhoneIsRefused)
{
    CoreEngineScenario scenario;
    plumex::LogCapture log;
    EXPECT_FALSE(scenario.inEvent([](QlmHandlerCoreEngine& engine) {
        return engine.onRcvCapability(kMac, TECH_CARPLAY_WIRELESS, "", "", VOSKRES_SUCCESS, true);
    }));
    EXPECT_THAT(log, zorv::test::Logged("findDeviceWithMacBT() failed! Return!"));
}

// A wireless CarLife phone's announcements before it is known: the first one that says it is
// there records it as discovered, which is the usual course and no warning; one that says it is
// gone names a phone the daemon never saw, which is.
TEST(CoreEngineCapabilityTest, FirstWirelessCarLifeAnnouncementRecordsThePhoneWithoutWarning)
{
    constexpr int kWarnLevel = 160;
    constexpr int kInfoLevel = 128;
    struct Case {
        bool available;
        const char* mac;  // a phone of its own: the lists outlive the case's scenario
        const char* listedMac;  // as the lists hold it
        bool discovered;
        const char* warning;  // the one warning line, or nullptr for none
    };
    const Case cases[] = {{true, "3c:2e:ff:5a:0c:01", "3C:2E:FF:5A:0C:01", true, nullptr},
                          {false, "3c:2e:ff:5a:0c:02", "3C:2E:FF:5A:0C:02", false, "@@@ WARN. not available state!"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.available ? "available" : "not available");
        CoreEngineScenario scenario;
        plumex::LogCapture log;
        EXPECT_TRUE(scenario.inEvent([&](QlmHandlerCoreEngine& engine) {
            return engine.onRcvCapability(c.mac, TECH_BCL_UNKNOWN_WIRELESS, "Phone", "192.168.43.20",
                                          VOSKRES_SUCCESS, c.available);
        }));
        std::string deviceId;
        EXPECT_EQ(c.discovered, scenario.inEvent([&](QlmHandlerCoreEngine&) {
            return QlmDiscoverdDeviceList::getInstance()->findDeviceWithWLanMac(c.listedMac, deviceId);
        }));
        EXPECT_EQ(kInfoLevel, log.levelOf("checkCapabilityCLWL_l() is false!"));
        std::vector<std::string> warnings;
        for (const plumex::LogLine& line : log.lines()) {
            if (line.level >= kWarnLevel) {
                warnings.push_back(line.text);
            }
        }
        ASSERT_EQ(c.warning ? 1u : 0u, warnings.size()) << ::testing::PrintToString(warnings);
        if (c.warning) {
            EXPECT_NE(warnings[0].find(c.warning), std::string::npos) << warnings[0];
        }
    }
}

class DisableBtGuardTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        mScenario.mHarness.addKnownDevice(makeDevice(DeviceSpec{
            "1", kMac, "", 0, {{TECH_HFP, kConnected}, {TECH_A2DP_AVRCP, kConnected}}}));
        mScenario.mHarness.outgoing().take();
    }

    bool request(const std::string& mac)
    {
        return mScenario.inEvent(
            [&](QlmHandlerCoreEngine& engine) { return engine.onReqDisableBT(mac, CLIENT_CORE_CARPLAY); });
    }

    CoreEngineScenario mScenario;
};

// Its cases need a process of their own: the known-device list and the request timers are singletons of the process, made on first use and never
// reset, and each case must meet them as a new process has them.
ZORV_ISOLATED_CASES("DisableBtGuardTest.*");

TEST_F(DisableBtGuardTest, RequestMarksProfilesAndSendsDisconnectThenDisable)
{
    ASSERT_TRUE(request("aa:bb:cc:dd:ee:01"));
    ASSERT_TRUE(mScenario.mHarness.drain());
    const auto bt = ofMessage(mScenario.mHarness.outgoing().take(), QLM_COMM_MSG_ACTION_TO_BT);
    ASSERT_EQ(bt.size(), 2u);
    EXPECT_EQ(bt[0].request, VOSK_REQ_SESSION_DISCONNECT);
    EXPECT_EQ(bt[1].request, VOSK_REQ_SESSION_DISABLE);
    EXPECT_EQ(bt[0].macAddress, kMac);
    for (TECHNOLOGY_e technology : {TECH_HFP, TECH_A2DP_AVRCP}) {
        const uint8_t state = mScenario.mHarness.knownSessionState("1", technology);
        EXPECT_TRUE(state & SESSION_STATE_DISCONNECTING);
        EXPECT_FALSE(state & SESSION_STATE_CONNECTED);
    }
    EXPECT_FALSE(mScenario.mHarness.knownSessionState("1", TECH_A2DP_AVRCP) & SESSION_STATE_LAST_CONNECTED);
    plumex::LogCapture log;
    EXPECT_FALSE(request(kMac));
    EXPECT_THAT(log, zorv::test::Logged("Duplicated on same device!"));
}

TEST_F(DisableBtGuardTest, UnknownPhoneSendsNothing)
{
    EXPECT_FALSE(request("AA:BB:CC:DD:EE:99"));
    EXPECT_FALSE(request(""));
    ASSERT_TRUE(mScenario.mHarness.drain());
    EXPECT_TRUE(ofMessage(mScenario.mHarness.outgoing().take(), QLM_COMM_MSG_ACTION_TO_BT).empty());
}

// The guard's expiry reaches "PolicyMgr" as an event: the core gets its failure answer and the
// phone's profiles are no longer shown going down.
TEST_F(DisableBtGuardTest, ExpiryAnswersTheCoreAndDropsTheMarks)
{
    ASSERT_TRUE(request(kMac));
    ASSERT_TRUE(mScenario.mHarness.drain());
    mScenario.mHarness.outgoing().take();

    ASSERT_TRUE(mScenario.mHarness.fireTimer(mScenario.mHarness.armedTimer(QlmHandler::kDisableBtGuardMessage)));
    const auto answers = ofMessage(mScenario.mHarness.outgoing().take(), QLM_COMM_MSG_REQUEST_DONE_TO_CORE);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].result, VOSKRES_FAIL);
    for (TECHNOLOGY_e technology : {TECH_HFP, TECH_A2DP_AVRCP}) {
        EXPECT_FALSE(mScenario.mHarness.knownSessionState("1", technology) & SESSION_STATE_DISCONNECTING);
    }
    EXPECT_NE(mScenario.inEvent([](QlmHandlerCoreEngine&) { return QlmHandlerList().checkCoreReqListWithDevID("1", true); }),
              COREREQTYPE_DISABLE_BT);
}

// The guard runs ten seconds on its own real-time signal; a second phone's request restarts
// it, and the expiry of the guard it replaced changes nothing.
TEST_F(DisableBtGuardTest, GuardRunsTenSecondsOnItsSignalAndARestartDropsTheOldExpiry)
{
    mScenario.mHarness.addKnownDevice(makeDevice(DeviceSpec{"2", "AA:BB:CC:DD:EE:02", "", 0, {{TECH_HFP, kConnected}}}));
    ASSERT_TRUE(request(kMac));
    auto armed = mScenario.mHarness.armedTimers();
    ASSERT_EQ(armed.size(), 1u);
    EXPECT_EQ(armed[0].message, 1007);
    EXPECT_EQ(armed[0].signo, 43);
    EXPECT_EQ(armed[0].ms, 10000);
    const RequestTimers::Key first = armed[0].key;

    ASSERT_TRUE(request("AA:BB:CC:DD:EE:02"));
    armed = mScenario.mHarness.armedTimers();
    ASSERT_EQ(armed.size(), 1u);
    EXPECT_NE(armed[0].key, first);
    EXPECT_EQ(armed[0].ms, 10000);

    plumex::LogCapture log;
    ASSERT_TRUE(mScenario.mHarness.post(std::make_unique<EventRequestTimeout>(
        static_cast<QLM_MSG_TIMER_e>(QlmHandler::kDisableBtGuardMessage), first)));
    ASSERT_TRUE(mScenario.mHarness.drain());
    EXPECT_THAT(log, zorv::test::Logged("Expiry of a stopped timer. Drop it!"));
    EXPECT_EQ(mScenario.inEvent([](QlmHandlerCoreEngine&) { return QlmHandlerList().checkCoreReqListWithDevID("1", true); }),
              COREREQTYPE_DISABLE_BT);
    EXPECT_TRUE(ofMessage(mScenario.mHarness.outgoing().take(), QLM_COMM_MSG_REQUEST_DONE_TO_CORE).empty());
    EXPECT_TRUE(RequestTimers::getInstance().isArmed(armed[0].key));
}

std::list<std::string> knownIds(CoreEngineScenario& scenario)
{
    return scenario.inEvent([](QlmHandlerCoreEngine&) {
        std::list<std::string> ids;
        QlmKnownDeviceList::getInstance()->getListOfDeviceId(ids);
        return ids;
    });
}

// Its cases need a process of their own: the known-device list and the request timers are singletons of the process, made on first use and never
// reset, and each case must meet them as a new process has them.
ZORV_ISOLATED_CASES("CoreEngineMergeTest.*");

// A phone known from USB (a serial, no address) and from Bluetooth (an address, no serial)
// becomes one record holding both, whichever identity the core reports.
TEST(CoreEngineMergeTest, BluetoothAddressReportMergesUsbRecordIntoBluetoothRecord)
{
    CoreEngineScenario scenario;
    scenario.mHarness.addKnownDevice(makeDevice(DeviceSpec{"1", kMac, "", 0, {{TECH_HFP, kConnected}}}));
    scenario.mHarness.addKnownDevice(makeDevice(DeviceSpec{"2", "", "SER2", 1, {{TECH_ANDROIDAUTO_WIRED, kConnected}}}));

    ASSERT_TRUE(scenario.report(COREINFO_BT_MAC, VOSK_REQ_MAX, VOSKRES_SUCCESS, "2", TECH_MAX, kMac));

    EXPECT_EQ(knownIds(scenario), std::list<std::string>{"2"}) << "the reporting phone's id survives";
    scenario.inEvent([](QlmHandlerCoreEngine&) {
        std::string mac;
        std::string serial;
        EXPECT_TRUE(QlmKnownDeviceList::getInstance()->findMacBTWithDeviceId("2", mac));
        EXPECT_EQ(mac, kMac);
        EXPECT_TRUE(QlmKnownDeviceList::getInstance()->findUsbSerialWithDeviceId("2", serial));
        EXPECT_EQ(serial, "SER2");
        return true;
    });
}

TEST(CoreEngineMergeTest, UsbSerialReportMergesUsbRecordIntoWirelessRecord)
{
    CoreEngineScenario scenario;
    scenario.mHarness.addKnownDevice(makeDevice(DeviceSpec{"2", "", "SER2", 1, {{TECH_ANDROIDAUTO_WIRED, kSupported}}}));
    scenario.mHarness.addKnownDevice(
        makeDevice(DeviceSpec{"1", kMac, "", 0, {{TECH_ANDROIDAUTO_WIRELESS, kConnected}}}));

    ASSERT_TRUE(scenario.report(COREINFO_USB_SERIAL, VOSK_REQ_MAX, VOSKRES_SUCCESS, "1", TECH_MAX, "SER-2"));

    EXPECT_EQ(knownIds(scenario), std::list<std::string>{"1"}) << "the reporting phone's id survives";
    scenario.inEvent([](QlmHandlerCoreEngine&) {
        std::string serial;
        EXPECT_TRUE(QlmKnownDeviceList::getInstance()->findUsbSerialWithDeviceId("1", serial));
        EXPECT_EQ(serial, "SER2") << "stored without dashes";
        return true;
    });
}

TEST(CoreEngineMergeTest, InvalidBluetoothAddressIsNotStored)
{
    CoreEngineScenario scenario;
    scenario.mHarness.addKnownDevice(makeDevice(DeviceSpec{"3", "", "SER3", 1, {}}));
    plumex::LogCapture log;
    ASSERT_TRUE(scenario.report(COREINFO_BT_MAC, VOSK_REQ_MAX, VOSKRES_SUCCESS, "3", TECH_MAX, "020000000000"));
    EXPECT_THAT(log, zorv::test::Logged("Invalidated BT Mac Address"));
    EXPECT_FALSE(scenario.inEvent([](QlmHandlerCoreEngine&) {
        std::string mac;
        return QlmKnownDeviceList::getInstance()->findMacBTWithDeviceId("3", mac);
    }));
}

} // namespace

namespace {

// Requests that nothing else would answer are answered here.
TEST(CoreEngineAnswerTest, FailedWirelessIap2ConnectCompletesTheRequestAndClearsItsMark)
{
    CoreEngineScenario scenario;
    scenario.mHarness.addKnownDevice(makeDevice(DeviceSpec{
        "1", kMac, "", 0, {{TECH_CARPLAY_WIRELESS, kSupported}, {TECH_IAP2_WIRELESS, SESSION_STATE_CONNECTING}}}));
    EXPECT_TRUE(scenario.inEvent([](QlmHandlerCoreEngine& engine) {
        return engine.onIAP2ConnectDone(APPREQ_CONN, VOSKRES_FAIL, "1", TECH_CARPLAY_WIRELESS, false);
    }));
    EXPECT_FALSE(scenario.mHarness.knownSessionState("1", TECH_IAP2_WIRELESS) & SESSION_STATE_CONNECTING);
    const auto completions = scenario.completions();
    ASSERT_EQ(completions.size(), 1u);
    EXPECT_EQ(completions[0].result, VOSKRES_FAIL);
}

TEST(CoreEngineAnswerTest, WifiStartOfPhoneWithoutSerialPortIsStillAnswered)
{
    CoreEngineScenario scenario;
    scenario.mHarness.addKnownDevice(makeDevice(DeviceSpec{"1", kMac, "", 0, {}}));
    scenario.mHarness.outgoing().take();
    // Answered "not possible now", the request is done: no failure for the procedure to report.
    EXPECT_TRUE(scenario.inEvent([](QlmHandlerCoreEngine& engine) {
        return engine.onReqWifiStartFromMD("1", CLIENT_CORE_ANDROIDAUTO);
    }));
    ASSERT_TRUE(scenario.mHarness.drain());
    const auto answers = ofMessage(scenario.mHarness.outgoing().take(), QLM_COMM_MSG_ACTION_TO_CORE_WIRELESS);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].deviceId, "1");
    EXPECT_EQ(answers[0].technology, TECH_ANDROIDAUTO_WIRELESS);
}

// The projection technologies are wireless CarPlay up to wired CarLife for iOS.
TEST(CoreEngineValuesTest, ProjectionTechnologiesAreTheValuesFourToThirteen)
{
    CoreEngineScenario scenario;
    for (int value = 0; value <= static_cast<int>(TECH_MAX); ++value) {
        const auto technology = static_cast<TECHNOLOGY_e>(value);
        EXPECT_EQ(scenario.inEvent([&](QlmHandlerCoreEngine& engine) { return engine.isPontiloTechnology_l(technology); }),
                  value >= 4 && value <= 13)
            << value;
    }
}

} // namespace
