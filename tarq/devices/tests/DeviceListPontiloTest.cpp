// Tests of DeviceListPontilo.
#include "testsupport/LogMatchers.h"
#include <vector>

#include "tarq/devices/tests/DeviceListTestSupport.h"

using devicetest::DeviceListTest;
using devicetest::expectLines;
using devicetest::kDebugLevel;
using devicetest::kErrorLevel;
using devicetest::kInfoLevel;
using devicetest::makeDevice;

TEST_F(DeviceListTest, CoreTechnologyInAState)
{
    struct Case {
        const char* name;
        std::vector<TECHNOLOGY_e> connected;
        bool found;
        TECHNOLOGY_e technology;
    };
    const Case cases[] = {
        {"bluetooth then projection", {TECH_HFP, TECH_CARPLAY_WIRELESS}, true, TECH_CARPLAY_WIRELESS},
        {"lower value wins", {TECH_IPOD_WIRED, TECH_CARPLAY_WIRELESS}, true, TECH_CARPLAY_WIRELESS},
        {"usb media", {TECH_USB_MTP}, true, TECH_USB_MTP},
        {"storage is no core", {TECH_USB_STORAGE}, false, TECH_MAX},
        {"hfp is no core", {TECH_HFP}, false, TECH_MAX},
        {"wired iap2 is no core", {TECH_IAP2_WIRED}, false, TECH_MAX},
        {"groups ignored", {TECH_BT, TECH_ALL, TECH_iOS, TECH_Android, TECH_UNKNOWN, TECH_MAX}, false, TECH_MAX},
    };
    for (const Case& c : cases) {
        _DeviceList_ sessions(DLIST_DISCOVERED);
        sessions.mDevices.push_back(makeDevice("phone"));
        for (TECHNOLOGY_e t : c.connected) {
            sessions.mDevices.back().mSessionState[t] = SESSION_STATE_CONNECTED;
        }
        TECHNOLOGY_e technology = TECH_MAX;
        EXPECT_EQ(sessions.getCoreTechnologyOnState("phone", technology, SESSION_STATE_CONNECTED), c.found)
            << c.name;
        EXPECT_EQ(technology, c.technology) << c.name;
    }
    TECHNOLOGY_e technology = TECH_MAX;
    EXPECT_FALSE(list.getCoreTechnologyOnState("absent", technology, SESSION_STATE_CONNECTED));
}

TEST_F(DeviceListTest, ProjectionStateOfOneDevice)
{
    DEVICE& phone = add("phone");
    phone.mSessionState[TECH_IAP2_WIRELESS] = SESSION_STATE_CONNECTING;
    EXPECT_FALSE(list.checkIfDevicePPConnecting("phone"));
    phone.mSessionState[TECH_HICAR_WIRED] = SESSION_STATE_CONNECTING;
    plumex::LogCapture capture;
    EXPECT_TRUE(list.checkIfDevicePPConnecting("phone"));
    EXPECT_THAT(capture, zorv::test::Logged("Found Technology : (HC.WD)"));
    EXPECT_FALSE(list.checkIfDevicePPInStatus("phone", SESSION_STATE_CONNECTED));
    EXPECT_FALSE(list.checkIfDevicePPInStatus("absent", SESSION_STATE_CONNECTING));
}

TEST_F(DeviceListTest, FirstProjectionSessionOfTheList)
{
    std::string id = "none";
    TECHNOLOGY_e technology = TECH_MAX;
    EXPECT_FALSE(list.getInfoForPontiloOnState(SESSION_STATE_CONNECTED, id, technology));

    DEVICE& nameless = add("");
    nameless.mSessionState[TECH_CARPLAY_WIRELESS] = SESSION_STATE_CONNECTED;
    DEVICE& first = add("first");
    first.mSessionState[TECH_HICAR_WIRED] = SESSION_STATE_CONNECTED;
    first.mSessionState[TECH_CARPLAY_WIRELESS] = SESSION_STATE_CONNECTED | SESSION_STATE_SUPPORTED;
    DEVICE& second = add("second");
    second.mSessionState[TECH_CARPLAY_WIRED] = SESSION_STATE_CONNECTED;

    plumex::LogCapture capture;
    ASSERT_TRUE(list.getInfoForPontiloOnState(SESSION_STATE_CONNECTED, id, technology));
    EXPECT_EQ(id, "first");
    EXPECT_EQ(technology, TECH_CARPLAY_WIRELESS);
    EXPECT_THAT(capture, zorv::test::Logged("deviceId is empty! Check next item!"));
    EXPECT_THAT(capture, zorv::test::Logged("Found. _deviceId:first, _technology:4(CP.WL), state:10"));

    id = "none";
    EXPECT_FALSE(list.getInfoForPontiloOnState(SESSION_STATE_DISCONNECTING, id, technology));
    EXPECT_EQ(id, "none");
}

TEST_F(DeviceListTest, ProjectionSessionOfAnIdOrOfAnyDevice)
{
    EXPECT_FALSE(list.checkPontiloSessionConnecting(""));
    DEVICE& nameless = add("");
    nameless.mSessionState[TECH_ANDROIDAUTO_WIRED] = SESSION_STATE_CONNECTING;
    EXPECT_FALSE(list.checkPontiloSessionConnecting(""));

    add("phone");
    DEVICE& sameIdLater = add("phone");
    sameIdLater.mSessionState[TECH_ANDROIDAUTO_WIRED] = SESSION_STATE_CONNECTING;
    EXPECT_TRUE(list.checkPontiloSessionConnecting(""));
    EXPECT_TRUE(list.checkPontiloSessionConnecting("phone"));
    EXPECT_FALSE(list.checkPontiloSessionConnected("phone"));

    plumex::LogCapture capture;
    EXPECT_FALSE(list.checkPontiloSessionConnected("absent"));
    EXPECT_THAT(capture, zorv::test::Logged("Not found"));
    EXPECT_THAT(capture, ::testing::Not(zorv::test::Logged("@@@ ERR.")));
}

TEST_F(DeviceListTest, ProjectionQueriesLogTheirLines)
{
    plumex::LogCapture capture;
    std::string id;
    TECHNOLOGY_e technology = TECH_MAX;
    list.getInfoForPontiloOnState(SESSION_STATE_CONNECTED, id, technology);
    DEVICE& phone = add("phone");
    phone.mSessionState[TECH_HFP] = SESSION_STATE_CONNECTED;
    phone.mSessionState[TECH_ANDROIDAUTO_WIRED] = SESSION_STATE_CONNECTED;
    list.getCoreTechnologyOnState("phone", technology, SESSION_STATE_CONNECTED);
    list.getCoreTechnologyOnState("phone", technology, SESSION_STATE_CONNECTING);
    list.getCoreTechnologyOnState("absent", technology, SESSION_STATE_CONNECTED);
    list.checkIfDevicePPInStatus("phone", SESSION_STATE_CONNECTED);
    list.checkIfDevicePPConnecting("absent");
    list.getInfoForPontiloOnState(SESSION_STATE_CONNECTING, id, technology);
    list.checkPontiloSessionOnState(SESSION_STATE_CONNECTED, "");
    list.checkPontiloSessionConnecting("phone");
    list.checkPontiloSessionConnected("phone");
    expectLines(
        capture,
        {
            {"[P_LIST][K][getInfoForPontiloOnState] _state:8", kDebugLevel},
            {"[P_LIST][K][getInfoForPontiloOnState] mDevices is empty! Return", kDebugLevel},
            {"[P_LIST][K][getCoreTechnologyOnState] _deviceId:phone, _state:8", kDebugLevel},
            {"[P_LIST][K][getCoreTechnologyOnState] Not Core Technology : 0(HFP)", kDebugLevel},
            {"[P_LIST][K][getCoreTechnologyOnState] Found Technology : 7(AA.WD)", kDebugLevel},
            {"[P_LIST][K][getCoreTechnologyOnState] Technology Not Found", kDebugLevel},
            {"[P_LIST][K][getCoreTechnologyOnState] failed! Return!", kDebugLevel},
            {"[P_LIST][K][checkIfDevicePPInStatus] _deviceId:phone, _status:8", kInfoLevel},
            {"[P_LIST][K][checkIfDevicePPInStatus] Found Technology : (AA.WD)", kInfoLevel},
            {"[P_LIST][K][checkIfDevicePPConnecting] _deviceId:absent", kInfoLevel},
            {"[P_LIST][K][checkIfDevicePPInStatus] @@@ ERR. findDevice() failed! Return!", kErrorLevel},
            {"[P_LIST][K][getInfoForPontiloOnState] Not Found!", kDebugLevel},
            {"[P_LIST][K][checkPontiloSessionOnState] _state:8, _deviceId:", kDebugLevel},
            {"[P_LIST][K][checkPontiloSessionOnState] Found Pontilo technology. tech:7(AA.WD)", kInfoLevel},
            {"[P_LIST][K][checkPontiloSessionConnecting] _deviceId:phone", kDebugLevel},
            {"[P_LIST][K][checkPontiloSessionOnState] Not found", kDebugLevel},
            {"[P_LIST][K][checkPontiloSessionConnected] _deviceId:phone", kInfoLevel},
        });
}
