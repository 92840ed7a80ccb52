// Tests of QlmKInfo.
#include "testsupport/LogMatchers.h"
#include "libmesquite/src/QlmKInfo.h"
#include "platform/plumex/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using namespace qlm;

// Checks the state store on its own, without frame or queues: each test makes a new QlmKInfo,
// calls setters and reads the getters. The bool from a setter mostly tells whether the reported
// state changed, not whether the argument was taken, so a value can be stored although the call
// returns false. Steps within a test build on the values stored before them, so moving or dropping
// one changes what the later ones must return.
TEST(QlmKInfo, SwitchStatesMapToTheHubsStates)
{
    QlmKInfo info;
    EXPECT_TRUE(info.SetBtState(eBT_SWITCH_ON, true));
    EXPECT_EQ(info.getBtState(), E_BT_STATE_ON_BY_USER);
    // The switch status is the same as before, but the cleared flag turns ON_BY_USER into ON, and
    // that counts as a change.
    EXPECT_TRUE(info.SetBtState(eBT_SWITCH_ON, false));
    EXPECT_EQ(info.getBtState(), E_BT_STATE_ON);
    EXPECT_TRUE(info.SetBtState(eBT_SWITCH_OFFING, false));
    EXPECT_EQ(info.getBtState(), E_BT_STATE_OFF);  // switching off counts as off
    // The value 4 is refused and the state from the call before stays.
    EXPECT_FALSE(info.SetBtState(static_cast<eBT_SWITCH_STATUS>(4), false));
    EXPECT_EQ(info.getBtState(), E_BT_STATE_OFF);

    // Unlike Bluetooth, the access point keeps switching off as a state of its own.
    EXPECT_TRUE(info.SetWlanAPState(eWIFI_SWITCH_OFFING, false));
    EXPECT_EQ(info.getWlanAPState(), E_WLAN_AP_STATE_OFFING);
    EXPECT_TRUE(info.SetWlanAPState(eWIFI_SWITCH_ON, true));
    EXPECT_EQ(info.getWlanAPState(), E_WLAN_AP_STATE_ON_BY_USER);
    EXPECT_FALSE(info.SetWlanAPState(eWIFI_SWITCH_ON, true));
}

TEST(QlmKInfo, CodingsAreCheckedAndMirrorLinkIsAlwaysOff)
{
    QlmKInfo info;
    EXPECT_FALSE(info.IsDiagAvailable());
    EXPECT_FALSE(info.SetDiagAA(4));  // out of range
    // E_DIAG_STATUS_MAX is what a coding holds until a valid one is set; the refused 4 leaves it
    // there.
    EXPECT_EQ(info.getDiagAA(), E_DIAG_STATUS_MAX);
    EXPECT_TRUE(info.SetDiagAA(1));
    EXPECT_FALSE(info.SetDiagAA(1));
    EXPECT_TRUE(info.SetDiagCP(2));
    EXPECT_TRUE(info.SetDiagHC(3));

    // For coding 1 the second argument decides: 1 stores USB_ONLY and 0 stores ON. The (2, 0) call
    // in between leaves USB_ONLY in place.
    EXPECT_TRUE(info.SetDiagCL(1, 1));
    EXPECT_EQ(info.getDiagCL(), E_DIAG_STATUS_USB_ONLY);
    EXPECT_FALSE(info.SetDiagCL(2, 0));
    EXPECT_EQ(info.getDiagCL(), E_DIAG_STATUS_USB_ONLY);
    EXPECT_TRUE(info.SetDiagCL(1, 0));
    EXPECT_EQ(info.getDiagCL(), E_DIAG_STATUS_ON);

    // Android Auto, CarPlay, HiCar and CarLife are set by now, but availability also waits for
    // MirrorLink, even though that is stored as OFF.
    EXPECT_FALSE(info.IsDiagAvailable());
    EXPECT_TRUE(info.SetDiagML(1));
    EXPECT_EQ(info.getDiagML(), E_DIAG_STATUS_OFF);
    EXPECT_TRUE(info.SetDiagML(1));  // reported as a change every time
    // The stored value is OFF, so 0 is no change, while 1 differs from it each time.
    EXPECT_FALSE(info.SetDiagML(0));
    EXPECT_TRUE(info.IsDiagAvailable());  // the Bluetooth codings do not matter
}

TEST(QlmKInfo, BluetoothCodingFollowsDeactivationAndAvailability)
{
    QlmKInfo info;
    // The Bluetooth coding is derived from deactivation and availability together and stays at MAX
    // until both are there.
    EXPECT_FALSE(info.SetDiagBTDeactivation(1));  // availability still missing
    EXPECT_EQ(info.getDiagBT(), E_DIAG_STATUS_MAX);
    EXPECT_TRUE(info.SetDiagBTAvailablity(2));
    EXPECT_EQ(info.getDiagBT(), E_DIAG_STATUS_ON);
    EXPECT_FALSE(info.SetDiagBTAvailablity(1));  // changed, but the coding stays ON
    // Availability 0 turns the coding OFF although the deactivation is still 1; with 1 or 2 it is
    // ON.
    EXPECT_TRUE(info.SetDiagBTAvailablity(0));
    EXPECT_EQ(info.getDiagBT(), E_DIAG_STATUS_OFF);
    EXPECT_FALSE(info.SetDiagBTAvailablity(3));
    EXPECT_FALSE(info.SetDiagBTDeactivation(2));
    EXPECT_TRUE(info.SetDiagBTVisibility(2));
    EXPECT_FALSE(info.SetDiagBTVisibility(3));
}

TEST(QlmKInfo, PowerAvailabilityFollowsTheMmiStateAndTheOnTelTimer)
{
    QlmKInfo info;
    EXPECT_TRUE(info.isPowerAvailable());
    EXPECT_FALSE(info.SetMmiStatus(15));
    EXPECT_FALSE(info.SetMmiStatus(9));  // ON: still available, no change
    info.SetMmiEvent(33);
    EXPECT_TRUE(info.isOnTelTimerExpired());
    EXPECT_TRUE(info.SetMmiStatus(8));  // standby after the timer: unavailable
    EXPECT_FALSE(info.isPowerAvailable());
    EXPECT_FALSE(info.SetComfortReady(1));  // the stored event is still 33
    // Returning to 9 restores power and also clears the expired timer, so the ON_TEL steps below
    // start without it.
    EXPECT_TRUE(info.SetMmiStatus(9));
    EXPECT_TRUE(info.isPowerAvailable());
    EXPECT_FALSE(info.isOnTelTimerExpired());

    // ON_TEL: the MMI state alone changes nothing; clamp S or comfort ready going off does.
    EXPECT_FALSE(info.SetMmiStatus(12));
    EXPECT_TRUE(info.isPowerAvailable());
    // Comfort ready holds the 1 stored above by a call that returned false, which makes this a
    // step from on to off.
    EXPECT_TRUE(info.SetComfortReady(0));
    EXPECT_FALSE(info.isPowerAvailable());
    EXPECT_FALSE(info.SetClampS(1));

    // Standby without the timer: comfort ready or clamp S decide.
    info.SetMmiEvent(0);
    EXPECT_FALSE(info.SetMmiStatus(7));
    // Clamp S still holds the 1 from the ON_TEL steps, so it goes to 0 first to make the next 1 a
    // change.
    EXPECT_FALSE(info.SetClampS(0));  // clamp S off: still unavailable
    EXPECT_TRUE(info.SetClampS(1));
    EXPECT_TRUE(info.isPowerAvailable());
    EXPECT_TRUE(info.SetMmiStatus(3));  // any other state: unavailable
    EXPECT_FALSE(info.isPowerAvailable());
}

TEST(QlmKInfo, WlanBandKeepsItsValueWhileSwitchingOrWithoutPower)
{
    QlmKInfo info;
    EXPECT_EQ(info.getWlanBand(), E_WLAN_BAND_NOTHING);
    EXPECT_TRUE(info.SetWlanBand(false, true, false));
    EXPECT_EQ(info.getWlanBand(), E_WLAN_BAND_5G);
    // The third argument marks a switch in progress: both bands are reported off, yet 5G is kept.
    EXPECT_FALSE(info.SetWlanBand(false, false, true));  // waits for the switch-on
    EXPECT_EQ(info.getWlanBand(), E_WLAN_BAND_5G);
    info.SetMmiStatus(3);  // power unavailable
    EXPECT_FALSE(info.SetWlanBand(false, false, false));
    EXPECT_EQ(info.getWlanBand(), E_WLAN_BAND_5G);
    // Without power just the change to OFF is held back; a band that is on is still stored.
    EXPECT_TRUE(info.SetWlanBand(true, true, false));
    EXPECT_EQ(info.getWlanBand(), E_WLAN_BAND_BOTH);
    info.SetMmiStatus(9);
    // The same arguments were ignored without power; now that MMI 9 has brought it back, they take
    // effect.
    EXPECT_TRUE(info.SetWlanBand(false, false, false));
    EXPECT_EQ(info.getWlanBand(), E_WLAN_BAND_OFF);
    EXPECT_FALSE(info.SetWlanBand(false, false, true));
}

TEST(QlmKInfo, EachSetterReportsOnlyChanges)
{
    QlmKInfo info;
    Indicate_BT_WIFI_Information credentials;
    // The struct starts with undefined bytes; zeroing it gives the fields not set here a known
    // value.
    std::memset(&credentials, 0, sizeof(credentials));
    std::strcpy(credentials.sets[0].passphrase, "topsecret");
    plumex::LogCapture log;
    EXPECT_TRUE(info.SetWiFiCredentials(credentials));
    EXPECT_FALSE(info.SetWiFiCredentials(credentials));
    EXPECT_THAT(log, zorv::test::Logged("credential changed"));
    // The change is logged, but the passphrase must not show up in the log.
    EXPECT_THAT(log, ::testing::Not(zorv::test::Logged("topsecret")));

    EXPECT_TRUE(info.SetDoor(0, 0, 1, 0));
    EXPECT_FALSE(info.SetDoor(0, 0, 1, 0));
    EXPECT_THAT(log, zorv::test::Logged("they're same. door driver's side:0 co's side:0 driver's door:1 co's door:0"));
    EXPECT_TRUE(info.SetCountryCodeChange(true));
    EXPECT_FALSE(info.SetCountryCodeChange(true));
    EXPECT_TRUE(info.SetPowerState(10));
    EXPECT_FALSE(info.SetPowerState(11));
    EXPECT_TRUE(info.SetPowerEvent(16));
    EXPECT_FALSE(info.SetPowerEvent(17));
    EXPECT_TRUE(info.SetHWMutePinState(1));
    EXPECT_FALSE(info.SetHWMutePinState(1));
    EXPECT_THAT(log, zorv::test::Logged("power_state: OFF > ON_DELAY"));
    EXPECT_THAT(log, zorv::test::Logged("invalid event:17"));

    EXPECT_FALSE(info.IsPontiloAlive());
    EXPECT_TRUE(info.SetAAAlive(true));
    EXPECT_TRUE(info.SetCPAlive(true));
    EXPECT_TRUE(info.SetCLAlive(true));
    // HiCar is the one still missing: the result needs Android Auto, CarPlay, CarLife and HiCar
    // alive together.
    EXPECT_FALSE(info.IsPontiloAlive());
    EXPECT_TRUE(info.SetMLAlive(true));
    EXPECT_FALSE(info.IsPontiloAlive());  // MirrorLink does not count
    EXPECT_TRUE(info.SetHCAlive(true));
    EXPECT_TRUE(info.IsPontiloAlive());
    EXPECT_FALSE(info.SetHCAlive(true));
}

} // namespace
