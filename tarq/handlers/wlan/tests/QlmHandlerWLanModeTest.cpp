// Wi-Fi credentials, the access point's operation modes and the registration wake-up.
#include "testsupport/LogMatchers.h"
#include <gtest/gtest.h>

#include <list>
#include <string>
#include <vector>

#include "platform/plumex/LogCapture.h"
#include "tarq/handlers/base/tests/HandlerScenarioSupport.h"
#include "tarq/handlers/wlan/QlmHandlerWLan.h"
#include "testsupport/IsolatedCases.h"

namespace {

using tarq::harness::DeviceSpec;
using tarq::harness::makeDevice;

class WLanModeTest : public ::testing::Test {
protected:
    template <typename Body>
    auto inEvent(Body body)
    {
        return mScenario.inEvent([&](QlmHandler&) { return body(); });
    }

    handlertest::HandlerScenario mScenario;
    QlmHandlerWLan mWLan;
};

// Its cases need a process of their own: the scenario harness runs the daemon's decision core
// (policy manager, procedure, controller, handlers, reconnect manager) on this process's data
// directory, and the device lists, the procedure and QlmUtil's items it leaves stay for the
// process; each case meets them as a first start does.
ZORV_ISOLATED_CASES("WLanModeTest.*");

TEST_F(WLanModeTest, ModeReportsSetTheSwitchStatusAndTheBand)
{
    struct Case {
        VOSK_MEDIUM_FUNC_ITEM_e item;
        VOSK_FUNC_MODE_e mode;
        bool switchBefore;
        bool switchAfter;
    };
    const std::vector<Case> cases = {
        {MF_AP_MODE, FM_ON, false, true},
        {MF_AP_MODE, FM_UNKNOWN, true, false},
        {MF_AP_MODE, FM_OFF, true, false},
        {MF_BOOT, FM_ON, false, false},
        {MF_BOOT, FM_OFF, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.item) + "/" + std::to_string(c.mode));
        inEvent([&] {
            QlmUtil().setWifiSwitchStatus(c.switchBefore);
            EXPECT_TRUE(mWLan.onOpMode(c.item, c.mode, static_cast<WIFI_MODE_TYPE_e>(5)));
            EXPECT_EQ(QlmUtil().getWifiSwitchStatus(), c.switchAfter);
            return 0;
        });
    }
    inEvent([&] {
        mWLan.onOpMode(MF_AP_BAND, FM_OFF, static_cast<WIFI_MODE_TYPE_e>(4));
        EXPECT_EQ(QlmUtil().getWifiAPBandType(), static_cast<WIFI_MODE_TYPE_e>(4)) << "the mode is not looked at";
        return 0;
    });
}

TEST_F(WLanModeTest, CredentialsReplaceTheStoreWholeAndNoPassphraseIsLogged)
{
    plumex::LogCapture log;
    std::list<WIFI_CREDENTIALS_s> two(2);
    two.front().mSsid = "car-ap";
    two.front().mPassword = "s3cret-pass";
    std::list<WIFI_CREDENTIALS_s> three(3);
    three.back().mSsid = "third";
    std::list<WIFI_CREDENTIALS_s> none;

    inEvent([&] {
        mWLan.onWIFIInfo(two);
        EXPECT_EQ(QlmUtil().getWifiCredentials().size(), 2u);
        mWLan.onWIFIInfo(three);
        const auto stored = QlmUtil().getWifiCredentials();
        EXPECT_EQ(stored.size(), 3u);
        EXPECT_EQ(stored.back().mSsid, "third");
        mWLan.onWIFIInfo(none);
        EXPECT_TRUE(QlmUtil().getWifiCredentials().empty());
        return 0;
    });
    EXPECT_THAT(log, ::testing::Not(zorv::test::Logged("s3cret-pass")));
}

TEST_F(WLanModeTest, UserSwitchOnWithAProjectionSessionConnectedStartsNoReconnect)
{
    mScenario.mHarness.addKnownDevice(
        makeDevice(DeviceSpec{"1", "", "", 0, {{TECH_CARPLAY_WIRELESS, SESSION_STATE_SUPPORTED | 0x08}}}));
    plumex::LogCapture log;
    inEvent([&] {
        QlmUtil().setWifiSwitchStatus(false);
        EXPECT_TRUE(mWLan.onOpMode(MF_AP_MODE, FM_ON_USER, static_cast<WIFI_MODE_TYPE_e>(5)));
        EXPECT_TRUE(QlmUtil().getWifiSwitchStatus());
        return 0;
    });
    EXPECT_THAT(log, zorv::test::Logged("is true! Return!"));
}

TEST_F(WLanModeTest, TwoTelephonyPhonesRuleCountsHfpConnectedPhones)
{
    for (int phones = 1; phones <= 3; ++phones) {
        SCOPED_TRACE(phones);
        mScenario.mHarness.addKnownDevice(
            makeDevice(DeviceSpec{std::to_string(phones), "", "", 0, {{TECH_HFP, SESSION_STATE_SUPPORTED | 0x08}}}));
        EXPECT_EQ(inEvent([&] { return mWLan.check2HfpConnectedAndNoneOfThemIsLastConnectedOnAAWL(); }),
                  phones == 2);
    }
}

TEST(WLanWakeup, EmptyRegistrationFailsAndTheLastCallableIsKept)
{
    EXPECT_FALSE(QlmHandlerWLan::setWakeupCallbackOnMLRegister(nullptr));
    EXPECT_TRUE(QlmHandlerWLan::setWakeupCallbackOnMLRegister([](bool) {}));
    EXPECT_TRUE(QlmHandlerWLan::setWakeupCallbackOnMLRegister([](bool) {}));
}

} // namespace
