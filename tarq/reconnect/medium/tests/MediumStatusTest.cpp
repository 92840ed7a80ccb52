// Tests of MediumStatus.
#include "testsupport/LogMatchers.h"
#include <gtest/gtest.h>

#include <string>

#include "platform/plumex/LogCapture.h"
#include "platform/plumex/TraceLevels.h"
#include "tarq/reconnect/medium/QlmCMC_BT.h"
#include "tarq/reconnect/medium/QlmCMC_WLAN.h"
#include "testsupport/IsolatedCases.h"

namespace {

const VOSK_FUNC_MODE_e kModes[] = {FM_OFF, FM_ON, FM_ON_USER, FM_UNKNOWN};

std::string caseName(VOSK_FUNC_MODE_e _mode, long _band = -1)
{
    return "mode " + std::to_string(_mode) + (_band < 0 ? "" : " band " + std::to_string(_band));
}

// Its cases need a process of their own: the medium controllers' statuses are static, with no
// reset.
ZORV_ISOLATED_CASES("MediumStatusTest.*");

// The plain queries of both controllers for every recorded mode. Booted means any report but
// FM_OFF for both; the Bluetooth switch counts only FM_ON and FM_ON_USER, the WLAN switch
// anything but FM_OFF.
TEST(MediumStatusTest, PlainQueriesFollowTheRecordedModes)
{
    struct Case {
        VOSK_FUNC_MODE_e mode;
        bool booted;
        bool btSwitchedOn;
        bool wlanSwitchedOn;
    };
    const Case cases[] = {
        {FM_OFF, false, false, false},
        {FM_ON, true, true, true},
        {FM_ON_USER, true, true, true},
        {FM_UNKNOWN, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(caseName(c.mode));
        QlmCMC_BT::setStatus(MF_BOOT, c.mode);
        QlmCMC_BT::setStatus(MF_SWITCH, c.mode);
        QlmCMC_WLAN::setStatus(MF_BOOT, c.mode, WIFI_MODE_UNKNOWN);
        QlmCMC_WLAN::setStatus(MF_SWITCH, c.mode, WIFI_MODE_UNKNOWN);
        EXPECT_EQ(QlmCMC_BT::isBootedUp(), c.booted);
        EXPECT_EQ(QlmCMC_WLAN::isBootedUp(), c.booted);
        EXPECT_EQ(QlmCMC_BT::checkSwitchedOnUI(), c.btSwitchedOn);
        EXPECT_EQ(QlmCMC_WLAN::checkSwitchedOnUI(), c.wlanSwitchedOn);
    }
}

// The access point is usable only when it is on and offers 2.4 GHz, 5 GHz or both.
TEST(MediumStatusTest, AccessPointActiveNeedsModeOnAndAUsableBand)
{
    for (VOSK_FUNC_MODE_e mode : kModes) {
        for (unsigned band = WIFI_MODE_NONE; band <= WIFI_MODE_UNKNOWN + 1; ++band) {
            SCOPED_TRACE(caseName(mode, band));
            QlmCMC_WLAN::setStatus(MF_AP_MODE, mode, WIFI_MODE_UNKNOWN);
            QlmCMC_WLAN::setStatus(MF_AP_BAND, FM_OFF, static_cast<WIFI_MODE_TYPE_e>(band));
            const bool modeOn = mode == FM_ON || mode == FM_ON_USER;
            const bool usableBand = band == WIFI_MODE_2_4GHZ || band == WIFI_MODE_5GHZ || band == WIFI_MODE_DUAL_BAND;
            EXPECT_EQ(QlmCMC_WLAN::checkAccessPointActive(), modeOn && usableBand);
            EXPECT_EQ(QlmCMC_WLAN::checkOnly2Dot4Possible(), band == WIFI_MODE_2_4GHZ);
        }
    }
}

// Only a band report records the band, whatever its mode, and without a duplicate line; the band
// that other reports carry is not recorded.
TEST(MediumStatusTest, BandComesOnlyFromBandReports)
{
    plumex::LogCapture log;
    QlmCMC_WLAN::setStatus(MF_AP_MODE, FM_ON, WIFI_MODE_UNKNOWN);
    QlmCMC_WLAN::setStatus(MF_AP_BAND, FM_OFF, WIFI_MODE_5GHZ);
    QlmCMC_WLAN::setStatus(MF_AP_BAND, FM_OFF, WIFI_MODE_5GHZ);
    QlmCMC_WLAN::setStatus(MF_BOOT, FM_ON, WIFI_MODE_NONE);
    QlmCMC_WLAN::setStatus(MF_AP_MODE, FM_ON_USER, WIFI_MODE_NO_BAND);
    EXPECT_TRUE(QlmCMC_WLAN::checkAccessPointActive());
    EXPECT_THAT(log, zorv::test::LoggedTimes("duplicated setting! return!", 0u));
    EXPECT_THAT(log, zorv::test::Logged("[CMCW][checkAccessPointActive] mWLANStatus.accessPointActive:2, "
                             "mWLANStatus.wiFiBandType:2"));
}

// A repeated report changes nothing and says so; an item a medium does not report is refused
// and leaves the record as it was.
TEST(MediumStatusTest, RepeatedAndUnexpectedReports)
{
    plumex::LogCapture log;
    QlmCMC_BT::setStatus(MF_SWITCH, FM_ON);
    QlmCMC_BT::setStatus(MF_SWITCH, FM_ON);
    EXPECT_EQ(log.levelOf("[CMCB][setStatus] duplicated setting.. return!"), plumex::kTraceDebug);
    QlmCMC_WLAN::setStatus(MF_AP_MODE, FM_ON, WIFI_MODE_UNKNOWN);
    QlmCMC_WLAN::setStatus(MF_AP_MODE, FM_ON, WIFI_MODE_UNKNOWN);
    EXPECT_EQ(log.levelOf("[CMCW][setStatus] duplicated setting! return!"), plumex::kTraceDebug);

    QlmCMC_BT::setStatus(MF_AP_MODE, FM_OFF);
    QlmCMC_BT::setStatus(MF_MAX, FM_OFF);
    EXPECT_THAT(log, zorv::test::LoggedTimes("[CMCB][setStatus] @@@ ERR. unexpected item type !", 2u));
    EXPECT_TRUE(QlmCMC_BT::checkSwitchedOnUI());
    QlmCMC_WLAN::setStatus(MF_MAX, FM_OFF, WIFI_MODE_NONE);
    EXPECT_EQ(log.levelOf("[CMCW][setStatus] @@@ ERR. unexpected _item!"), plumex::kTraceError);
    QlmCMC_WLAN::checkAccessPointActive();
    EXPECT_THAT(log, zorv::test::Logged("mWLANStatus.accessPointActive:1, mWLANStatus.wiFiBandType:0"));
    EXPECT_FALSE(QlmCMC_WLAN::isBootedUp());
}

// Wi-Fi Display and Wi-Fi Direct are not used: their questions never hold a connect back.
TEST(MediumStatusTest, WiFiDisplayAndDirectNeverHoldAConnectBack)
{
    QlmCMC_WLAN wlan;
    EXPECT_TRUE(wlan.sendRequestToConnectWiFiDisplay_l());
    EXPECT_TRUE(wlan.checkWiFiDisplayConnected());
    EXPECT_TRUE(wlan.checkWiFiDirectConnected());
}

} // namespace
