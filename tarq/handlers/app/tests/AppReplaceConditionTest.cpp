// When a Bluetooth connect without a named device to replace becomes a replacement, and when
// HFP may go ahead although the telephony slots are full.
#include <gtest/gtest.h>

#include <mutex>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "tarq/handlers/app/QlmHandlerApp.h"
#include "tarq/harness/ScenarioHarness.h"
#include "testsupport/IsolatedCases.h"

namespace {

using tarq::harness::DeviceSpec;
using tarq::harness::makeDevice;

constexpr uint8_t kConnected = SESSION_STATE_SUPPORTED | SESSION_STATE_CONNECTED;
using States = std::vector<std::pair<TECHNOLOGY_e, uint8_t>>;

struct Case {
    const char* name;
    States requester;  // device "1", with a Bluetooth address
    States other;      // device "2"
    TECHNOLOGY_e technology;
    bool isReplace;
    std::string deviceIdToReplace;
    TECHNOLOGY_e technologyToReplace;
};

void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

class AppReplaceConditionTest : public ::testing::TestWithParam<Case> {
protected:
    tarq::harness::ScenarioHarness mHarness;
    QlmHandlerApp mApp;
};

// Its cases need a process of their own: the scenario harness runs the daemon's decision core
// (policy manager, procedure, controller, handlers, reconnect manager) on this process's data
// directory, and the device lists, the procedure and QlmUtil's items it leaves stay for the
// process; each case meets them as a first start does.
ZORV_ISOLATED_CASES("Cases/AppReplaceConditionTest.*");

TEST_P(AppReplaceConditionTest, DecidesTheReplacement)
{
    const Case& c = GetParam();
    mHarness.addKnownDevice(makeDevice(DeviceSpec{"1", "AA:BB:CC:DD:EE:01", "", 0, c.requester}));
    mHarness.addKnownDevice(makeDevice(DeviceSpec{"2", "AA:BB:CC:DD:EE:02", "", 0, c.other}));
    mHarness.drain();
    std::lock_guard<std::mutex> lock(QlmUtil::mMutexForKnownDeviceList);
    std::string deviceIdToReplace;
    TECHNOLOGY_e technologyToReplace = TECH_MAX;
    EXPECT_EQ(mApp.setReplaceIdWhenMissingOnConnectBT_l("1", c.technology, deviceIdToReplace, technologyToReplace),
        c.isReplace);
    EXPECT_EQ(deviceIdToReplace, c.deviceIdToReplace);
    if (c.isReplace) {
        EXPECT_EQ(technologyToReplace, c.technologyToReplace);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, AppReplaceConditionTest,
    ::testing::Values(
        Case { "A2dpReplacesTheStreamingPhone", {}, { { TECH_A2DP_AVRCP, kConnected } }, TECH_A2DP_AVRCP, true, "2",
            TECH_MAX },
        Case { "A2dpReplacesOwnCoreSessionWhenNobodyStreams", { { TECH_ANDROIDAUTO_WIRED, kConnected } }, {},
            TECH_A2DP_AVRCP, true, "1", TECH_ANDROIDAUTO_WIRED },
        Case { "HfpReplacesOwnCarPlay", { { TECH_CARPLAY_WIRELESS, kConnected } }, {}, TECH_HFP, true, "1",
            TECH_CARPLAY_WIRELESS },
        Case { "HfpBesideAndroidAutoIsNoReplacement", { { TECH_ANDROIDAUTO_WIRED, kConnected } }, {}, TECH_HFP, false,
            "", TECH_MAX },
        Case { "Iap2NeverReplacesOwnSession", { { TECH_CARPLAY_WIRELESS, kConnected } }, {}, TECH_IAP2_WIRELESS,
            false, "", TECH_MAX },
        Case { "NoCoreSessionNoReplacement", {}, {}, TECH_HFP, false, "", TECH_MAX }),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(AppHfpWithoutReplaceTest, OnlyBesideAnAndroidAutoMirrorLinkOrCarLifeSessionWithHfpIdle)
{
    tarq::harness::ScenarioHarness harness;
    QlmHandlerApp app;
    harness.addKnownDevice(makeDevice(DeviceSpec{"aa", "", "", 0, {{TECH_ANDROIDAUTO_WIRELESS, kConnected}}}));
    harness.addKnownDevice(makeDevice(DeviceSpec{"cl", "", "", 0, {{TECH_BCL_IOS_WIRED, kConnected}}}));
    harness.addKnownDevice(makeDevice(DeviceSpec{"cp", "", "", 0, {{TECH_CARPLAY_WIRED, kConnected}}}));
    harness.addKnownDevice(makeDevice(DeviceSpec{
        "busy", "", "", 0, {{TECH_ANDROIDAUTO_WIRED, kConnected}, {TECH_HFP, SESSION_STATE_CONNECTING}}}));
    harness.drain();
    std::lock_guard<std::mutex> lock(QlmUtil::mMutexForKnownDeviceList);
    EXPECT_TRUE(app.checkHfpAvailableOnKnownWithoutReplace_l("aa"));
    EXPECT_TRUE(app.checkHfpAvailableOnKnownWithoutReplace_l("cl"));
    EXPECT_FALSE(app.checkHfpAvailableOnKnownWithoutReplace_l("cp"));
    EXPECT_FALSE(app.checkHfpAvailableOnKnownWithoutReplace_l("busy"));
    EXPECT_FALSE(app.checkHfpAvailableOnKnownWithoutReplace_l("unknown"));
}

} // namespace
