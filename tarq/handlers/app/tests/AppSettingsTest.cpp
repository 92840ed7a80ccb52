// The applications' notices and settings: last used navigation, error hints,
// data confirmation.
#include "testsupport/LogMatchers.h"
#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "platform/plumex/LogCapture.h"
#include "tarq/communicator/QlmCommunicatorStubImpl.h"
#include "tarq/devices/lists/QlmKnownDeviceList.h"
#include "tarq/handlers/app/QlmHandlerApp.h"
#include "tarq/handlers/base/tests/HandlerScenarioSupport.h"
#include "tarq/runtime/event/MessageNumbers.h"
#include "testsupport/IsolatedCases.h"

namespace {

using handlertest::ofMessage;
using tarq::harness::DeviceSpec;
using tarq::harness::makeDevice;

constexpr const char* kMac = "AA:BB:CC:DD:EE:01";
constexpr int kNoticeErrorHint = 21;

class AppSettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        mHarness.addKnownDevice(makeDevice(DeviceSpec{"1", kMac, "SER1", 1, {{TECH_HFP, SESSION_STATE_SUPPORTED}}}));
        mHarness.outgoing().take();
    }

    template <typename Body> auto inEvent(Body body)
    {
        mHarness.drain();
        std::lock_guard<std::mutex> lock(QlmUtil::mMutexForKnownDeviceList);
        return body(mApp);
    }

    DEVICE known(const std::string& deviceId)
    {
        return inEvent([&](QlmHandlerApp&) {
            DEVICE device{};
            QlmKnownDeviceList::getInstance()->getDevice(device, deviceId);
            return device;
        });
    }

    tarq::harness::ScenarioHarness mHarness;
    QlmHandlerApp mApp;
};

// Its cases need a process of their own: the known-device list is a singleton of the process, made on first use and never
// reset, and each case must meet it as a new process has it.
ZORV_ISOLATED_CASES("AppSettingsTest.*");

TEST_F(AppSettingsTest, LastUsedNaviIsSetOnTheTechnologyAndItsTwinAndStored)
{
    struct Case {
        std::string info;
        TECHNOLOGY_e technology;
        TECHNOLOGY_e twin;
        uint8_t type;
    };
    const Case cases[] = {
        {"0,1,5", TECH_CARPLAY_WIRED, TECH_CARPLAY_WIRELESS, 0},
        {"1,AA:BB:CC:DD:EE:01,6", TECH_ANDROIDAUTO_WIRELESS, TECH_ANDROIDAUTO_WIRED, 1},
        {" +1,SER1,4,ignored", TECH_CARPLAY_WIRELESS, TECH_CARPLAY_WIRED, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.info);
        plumex::LogCapture log;
        inEvent([&](QlmHandlerApp& app) { app.onUpdateLastUsedNavi(c.info); });
        EXPECT_THAT(log, zorv::test::Logged("Success to set Last Navi Type as "));
        const DEVICE device = known("1");
        EXPECT_EQ(device.mLastUsedNavi[c.technology], c.type);
        EXPECT_EQ(device.mLastUsedNavi[c.twin], c.type);
        mHarness.drain();
        EXPECT_FALSE(ofMessage(mHarness.outgoing().take(), QLM_COMM_MSG_NOTICE_TO_APP).empty()) << "list notified";
    }
}

TEST_F(AppSettingsTest, MalformedLastUsedNaviIsRefusedWithoutStoring)
{
    struct Case {
        std::string info;
        std::string logLine;
    };
    const Case cases[] = {
        {"", "_info is empty!"},
        {"0,1", "Out of Range error"},
        {"99999999999,1,5", "Out of Range error"},
        {"2,1,5", "invalid technology or naviType"},
        {"0,1,30", "invalid technology or naviType"},
        {"0,1,-1", "invalid technology or naviType"},
        {"x,1,5", "Not a number error"},
        {"0,1,", "Out of Range error"},
        {"0,unknown,5", "fail to find deviceId. return"},
    };
    const uint8_t before = known("1").mLastUsedNavi[TECH_CARPLAY_WIRELESS];
    for (const Case& c : cases) {
        SCOPED_TRACE(c.info);
        plumex::LogCapture log;
        inEvent([&](QlmHandlerApp& app) { app.onUpdateLastUsedNavi(c.info); });
        EXPECT_THAT(log, zorv::test::Logged(c.logLine));
        EXPECT_EQ(known("1").mLastUsedNavi[TECH_CARPLAY_WIRELESS], before);
        mHarness.drain();
        EXPECT_TRUE(ofMessage(mHarness.outgoing().take(), QLM_COMM_MSG_NOTICE_TO_APP).empty());
    }
}

TEST_F(AppSettingsTest, ParseSplitsAtEveryCommaButATrailingOne)
{
    struct Case {
        std::string info;
        std::vector<std::string> items;
    };
    const Case cases[] = {
        {"1,AB12,5", {"1", "AB12", "5"}},
        {"1,,5", {"1", "", "5"}},
        {"1,AB12,", {"1", "AB12"}},
        {",", {""}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> items{"kept"};
        EXPECT_TRUE(mApp.parseAppInfo_l(c.info, items)) << c.info;
        std::vector<std::string> expected{"kept"};
        expected.insert(expected.end(), c.items.begin(), c.items.end());
        EXPECT_EQ(items, expected) << c.info;
    }
}

TEST_F(AppSettingsTest, ErrorMessageGoesOutAsHintOnlyForAKnownKey)
{
    inEvent([](QlmHandlerApp& app) { app.onReceiveErrorMessage("broken cable", "SER1"); });
    mHarness.drain();
    auto notices = ofMessage(mHarness.outgoing().take(), QLM_COMM_MSG_NOTICE_TO_APP);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].notice, kNoticeErrorHint);

    inEvent([](QlmHandlerApp& app) { app.onReceiveErrorMessage("broken cable", "nobody"); });
    mHarness.drain();
    EXPECT_TRUE(ofMessage(mHarness.outgoing().take(), QLM_COMM_MSG_NOTICE_TO_APP).empty());
}

// The stub answers the frame's data confirmation at once on the frame's thread, holding the
// known-list lock for the handler (which takes none itself).
TEST_F(AppSettingsTest, DataConfirmationThroughTheStubSetsBothTwins)
{
    auto stub = std::make_shared<QlmCommunicatorStubImpl>();
    mApp.setCallbackOnDataConfirmation(stub);
    mHarness.drain();
    EXPECT_TRUE(handlertest::callFromAnotherThread([&] { return stub->setDataConfirmation("1", TECH_CARPLAY_WIRED, true); }));
    const DEVICE device = known("1");
    EXPECT_EQ(device.mDataConfirmation[TECH_CARPLAY_WIRED], 1);
    EXPECT_EQ(device.mDataConfirmation[TECH_CARPLAY_WIRELESS], 1);
    EXPECT_FALSE(handlertest::callFromAnotherThread(
        [&] { return stub->setDataConfirmation("unknown", TECH_CARPLAY_WIRED, true); }));
}

// The stub's bus wake-up (the IPC frame's thread): a wired Android Auto phone that was set aside
// (disconnect reason 7) gets its "temporarily not available" mark from its
// medium state.
TEST_F(AppSettingsTest, BusWakeUpResetsAndroidAutoMarksByMediumState)
{
    constexpr uint8_t kReasonSetAside = 7;
    DEVICE removed = makeDevice(DeviceSpec{"2", "", "SER2", 2, {{TECH_ANDROIDAUTO_WIRED, SESSION_STATE_SUPPORTED}}});
    removed.mDisconnectReason[TECH_ANDROIDAUTO_WIRED] = kReasonSetAside;
    removed.mMediumState[TECH_ANDROIDAUTO_WIRED] = 0;
    DEVICE inserted = makeDevice(DeviceSpec{
        "3", "", "SER3", 3, {{TECH_ANDROIDAUTO_WIRED, SESSION_STATE_SUPPORTED | SESSION_STATE_TEMP_NOT_AVAILABLE}}});
    inserted.mDisconnectReason[TECH_ANDROIDAUTO_WIRED] = kReasonSetAside;
    inserted.mMediumState[TECH_ANDROIDAUTO_WIRED] = 1;
    mHarness.addKnownDevice(removed);
    mHarness.addKnownDevice(inserted);
    auto stub = std::make_shared<QlmCommunicatorStubImpl>();
    mApp.setCallbackInitTempNotAvailableOfAA(stub);
    mHarness.drain();

    // The power return as the frame reports it: the reset runs at once, then the wake-up's
    // control mode goes to "PolicyMgr".
    handlertest::callFromAnotherThread([&] {
        stub->sendBusSleepState(false);
        return true;
    });

    EXPECT_TRUE(known("2").mSessionState[TECH_ANDROIDAUTO_WIRED] & SESSION_STATE_TEMP_NOT_AVAILABLE);
    EXPECT_FALSE(known("3").mSessionState[TECH_ANDROIDAUTO_WIRED] & SESSION_STATE_TEMP_NOT_AVAILABLE);
    EXPECT_EQ(known("2").mDisconnectReason[TECH_ANDROIDAUTO_WIRED], 0);
    EXPECT_EQ(known("3").mDisconnectReason[TECH_ANDROIDAUTO_WIRED], 0);
}

// The two mark setters change one bit of the technology (HFP and A2DP for Bluetooth) in the
// known list and nothing else; an unknown phone is refused.
TEST_F(AppSettingsTest, MarkSettersChangeOneBitOfTheKnownPhone)
{
    mHarness.addKnownDevice(makeDevice(DeviceSpec{"2", "AA:BB:CC:DD:EE:02", "", 0,
                                                  {{TECH_HFP, SESSION_STATE_SUPPORTED},
                                                   {TECH_A2DP_AVRCP, SESSION_STATE_SUPPORTED},
                                                   {TECH_CARPLAY_WIRED, SESSION_STATE_SUPPORTED}}}));
    mHarness.outgoing().take();
    struct Case {
        bool lastConnected;  // else the deactivated mark
        TECHNOLOGY_e technology;
        std::vector<TECHNOLOGY_e> marked;
    };
    const Case cases[] = {
        {false, TECH_CARPLAY_WIRED, {TECH_CARPLAY_WIRED}},
        {true, TECH_CARPLAY_WIRED, {TECH_CARPLAY_WIRED}},
        {false, TECH_BT, {TECH_HFP, TECH_A2DP_AVRCP}},
        {true, TECH_BT, {TECH_HFP, TECH_A2DP_AVRCP}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.lastConnected ? "last connected " : "deactivated ") + std::to_string(c.technology));
        const uint8_t mark = c.lastConnected ? SESSION_STATE_LAST_CONNECTED : SESSION_STATE_DEACTIVATED;
        const auto set = [&](const std::string& id, bool on) {
            return inEvent([&](QlmHandlerApp& app) {
                return c.lastConnected ? app.updateLastConnected_l(id, c.technology, on)
                                       : app.updateDeactivated_l(id, c.technology, on);
            });
        };
        for (bool on : {true, false}) {
            EXPECT_TRUE(set("2", on));
            const DEVICE device = known("2");
            for (TECHNOLOGY_e technology : {TECH_HFP, TECH_A2DP_AVRCP, TECH_CARPLAY_WIRED}) {
                const bool marked = on && std::find(c.marked.begin(), c.marked.end(), technology) != c.marked.end();
                EXPECT_EQ(device.mSessionState[technology], marked ? SESSION_STATE_SUPPORTED | mark : SESSION_STATE_SUPPORTED)
                    << technology;
            }
        }
        EXPECT_FALSE(set("unknown", true));
    }
    mHarness.drain();
    EXPECT_TRUE(ofMessage(mHarness.outgoing().take(), QLM_COMM_MSG_NOTICE_TO_APP).empty()) << "nothing is noticed";
}

} // namespace
