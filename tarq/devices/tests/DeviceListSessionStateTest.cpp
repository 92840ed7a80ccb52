// Tests of DeviceListSessionState.
#include "testsupport/LogMatchers.h"
#include <algorithm>
#include <iterator>
#include <vector>

#include "tarq/devices/tests/DeviceListTestSupport.h"

using devicetest::DeviceListTest;
using devicetest::expectLines;
using devicetest::kDebugLevel;
using devicetest::kErrorLevel;
using devicetest::kInfoLevel;
using devicetest::kWarnLevel;
using devicetest::makeDevice;

namespace {

using Query = bool (_DeviceList_::*)(const std::string&, TECHNOLOGY_e);

struct BitQuery {
    const char* name;
    Query query;
    uint8_t bits;  // the query is true exactly when the byte has one of these
};

const BitQuery kBitQueries[] = {
    {"supported", &_DeviceList_::isTechnologySupported, SESSION_STATE_SUPPORTED},
    {"connected", &_DeviceList_::isTechnologyConnected, SESSION_STATE_CONNECTED},
    {"connecting", &_DeviceList_::isTechnologyConnecting, SESSION_STATE_CONNECTING},
    {"disconnecting", &_DeviceList_::isTechnologyDisconnecting, SESSION_STATE_DISCONNECTING},
    {"last connected", &_DeviceList_::isTechnologyLastConnected, SESSION_STATE_LAST_CONNECTED},
    {"temp not available", &_DeviceList_::isTechnologyTempNotAvailable, SESSION_STATE_TEMP_NOT_AVAILABLE},
    {"ongoing", &_DeviceList_::isTechnologyOnGoing,
     SESSION_STATE_CONNECTING | SESSION_STATE_CONNECTED | SESSION_STATE_DISCONNECTING},
    {"connecting or connected", &_DeviceList_::isTechnologyInConnectingOrConnected,
     SESSION_STATE_CONNECTING | SESSION_STATE_CONNECTED},
};

} // namespace

TEST_F(DeviceListTest, EveryQueryAnswersItsBitsForEverySingleBit)
{
    DEVICE& phone = add("phone");
    for (const BitQuery& query : kBitQueries) {
        for (unsigned bit = 0; bit < 7; ++bit) {
            const uint8_t state = static_cast<uint8_t>(1u << bit);
            phone.mSessionState[TECH_ANDROIDAUTO_WIRED] = state;
            EXPECT_EQ((list.*query.query)("phone", TECH_ANDROIDAUTO_WIRED), (state & query.bits) != 0)
                << query.name << " bit " << bit;
            // The byte of another technology never answers.
            EXPECT_FALSE((list.*query.query)("phone", TECH_ANDROIDAUTO_WIRELESS)) << query.name;
        }
        EXPECT_FALSE((list.*query.query)("absent", TECH_ANDROIDAUTO_WIRED)) << query.name;
    }
}

TEST_F(DeviceListTest, MaskTestNeedsOneCommonBit)
{
    DEVICE& phone = add("phone");
    phone.mSessionState[TECH_CARPLAY_WIRED] = SESSION_STATE_SUPPORTED | SESSION_STATE_DISCONNECTING;
    EXPECT_TRUE(list.isTechInDevIDStatusOn("phone", TECH_CARPLAY_WIRED, static_cast<uint8_t>(0x14)));
    EXPECT_FALSE(list.isTechInDevIDStatusOn("phone", TECH_CARPLAY_WIRED, static_cast<uint8_t>(0x0C)));
    EXPECT_TRUE(list.isTechInDevIDStatusOn("phone", TECH_CARPLAY_WIRED, SESSION_STATE_SUPPORTED));
    EXPECT_FALSE(list.isTechInDevIDStatusOn("phone", TECH_CARPLAY_WIRED, static_cast<uint8_t>(0)));

    plumex::LogCapture capture;
    EXPECT_FALSE(list.isTechnologyOnGoing("absent", TECH_CARPLAY_WIRED));
    // A phone the list does not hold is a lookup's no; a technology beyond the record is a fault.
    EXPECT_THAT(capture, zorv::test::LoggedTimes("] findDevice() failed! Return!(_deviceId:absent", 3u));
    EXPECT_THAT(capture, zorv::test::LoggedTimes("@@@ ERR.", 0u));
    EXPECT_FALSE(list.isTechInDevIDStatusOn("phone", static_cast<TECHNOLOGY_e>(200), SESSION_STATE_SUPPORTED));
    EXPECT_THAT(capture, zorv::test::LoggedTimes("@@@ ERR. findDevice() failed! Return!(_deviceId:phone", 1u));
}

TEST_F(DeviceListTest, UpdateSessionStateSetsAndClearsOnlyTheGivenBits)
{
    DEVICE& phone = add("phone");
    struct Case {
        uint8_t before;
        uint8_t bits;
        bool on;
        uint8_t after;
    };
    const Case cases[] = {
        {0x00, SESSION_STATE_SUPPORTED, true, 0x02},
        {0x02, SESSION_STATE_CONNECTED | SESSION_STATE_LAST_CONNECTED, true, 0x2A},
        {0x2A, SESSION_STATE_CONNECTED, false, 0x22},
        {0x22, SESSION_STATE_CONNECTED, false, 0x22},
        {0x22, 0x00, true, 0x22},
        {0x7F, 0x7F, false, 0x00},
    };
    for (const Case& c : cases) {
        phone.mSessionState[TECH_BCL_UNKNOWN_WIRELESS] = c.before;
        EXPECT_TRUE(list.updateSessionState("phone", TECH_BCL_UNKNOWN_WIRELESS, c.bits, c.on));
        EXPECT_EQ(phone.mSessionState[TECH_BCL_UNKNOWN_WIRELESS], c.after);
    }
    plumex::LogCapture capture;
    EXPECT_FALSE(list.updateSessionState("phone", TECH_MAX, SESSION_STATE_SUPPORTED, true));
    EXPECT_THAT(capture, zorv::test::Logged("_technology is over TECH_MAX"));
    EXPECT_EQ(phone.mSessionState[TECH_MAX], 0);
    EXPECT_FALSE(list.updateSessionState("absent", TECH_HFP, SESSION_STATE_SUPPORTED, true));
}

TEST_F(DeviceListTest, UpdateSessionStateOnATargetRecord)
{
    DEVICE& listed = add("listed");
    DEVICE outside = makeDevice("outside");

    EXPECT_TRUE(list.updateSessionState("", TECH_HFP, SESSION_STATE_SUPPORTED, true, &outside));
    EXPECT_EQ(outside.mSessionState[TECH_HFP], SESSION_STATE_SUPPORTED);

    // An id of the list with another target: the target changes, not the listed record.
    EXPECT_TRUE(list.updateSessionState("listed", TECH_HFP, SESSION_STATE_CONNECTED, true, &outside));
    EXPECT_EQ(outside.mSessionState[TECH_HFP], SESSION_STATE_SUPPORTED | SESSION_STATE_CONNECTED);
    EXPECT_EQ(listed.mSessionState[TECH_HFP], 0);

    // An id that no record has: refused, target unchanged.
    EXPECT_FALSE(list.updateSessionState("ghost", TECH_HFP, SESSION_STATE_DEACTIVATED, true, &outside));
    EXPECT_EQ(outside.mSessionState[TECH_HFP], SESSION_STATE_SUPPORTED | SESSION_STATE_CONNECTED);
}

TEST_F(DeviceListTest, OverwriteAndReadWholeByte)
{
    DEVICE& phone = add("phone");
    EXPECT_TRUE(list.overwriteSessionState("phone", TECH_CARPLAY_WIRED, 0x12A));
    EXPECT_EQ(phone.mSessionState[TECH_CARPLAY_WIRED], 0x2A);
    EXPECT_EQ(list.getSessionState("phone", TECH_CARPLAY_WIRED), 0x2A);
    EXPECT_EQ(list.getSessionState("phone", TECH_MAX), 0);
    EXPECT_EQ(list.getSessionState("absent", TECH_CARPLAY_WIRED), 0);
    EXPECT_FALSE(list.overwriteSessionState("absent", TECH_CARPLAY_WIRED, 2));

    DEVICE outside = makeDevice("outside");
    EXPECT_TRUE(list.overwriteSessionState("", TECH_HFP, 0x0A, &outside));
    EXPECT_EQ(outside.mSessionState[TECH_HFP], 0x0A);
}

TEST_F(DeviceListTest, IAP2StateFollowsItsCarPlayTechnology)
{
    DEVICE& phone = add("phone");
    struct Case {
        TECHNOLOGY_e carPlay;
        bool accepted;
        TECHNOLOGY_e changed;
    };
    const Case cases[] = {{TECH_CARPLAY_WIRED, true, TECH_IAP2_WIRED},
                          {TECH_CARPLAY_WIRELESS, true, TECH_IAP2_WIRELESS},
                          {TECH_ANDROIDAUTO_WIRED, false, TECH_MAX}};
    for (const Case& c : cases) {
        std::fill(std::begin(phone.mSessionState), std::end(phone.mSessionState), 0);
        EXPECT_EQ(list.updateIAP2SessionState("phone", c.carPlay, SESSION_STATE_CONNECTED, true), c.accepted);
        for (uint32_t t = 0; t < kTechnologyCount; ++t) {
            EXPECT_EQ(phone.mSessionState[t], c.accepted && t == c.changed ? SESSION_STATE_CONNECTED : 0) << t;
        }
    }
}

TEST_F(DeviceListTest, DeactivationReachesEveryDeviceOfTheList)
{
    add("first");
    add("");              // a record without id is no device
    add("unknown-later");
    add("first");         // a second record with an id already seen

    plumex::LogCapture capture;
    list.updateDeactivated(TECH_BT, true);
    // Neither the record without id nor the repeated id ends or fails the walk.
    EXPECT_THAT(capture, zorv::test::LoggedTimes("@@@ ERR. ", 0u));
    EXPECT_THAT(capture, ::testing::Not(zorv::test::Logged("loop done")));
    const TECHNOLOGY_e btGroup[] = {TECH_HFP, TECH_A2DP_AVRCP, TECH_PBAP, TECH_MAP, TECH_SPP, TECH_IAP2_WIRELESS};
    for (std::size_t position : {0u, 2u, 3u}) {
        for (uint32_t t = 0; t < kTechnologyCount; ++t) {
            const bool member = std::find(std::begin(btGroup), std::end(btGroup), t) != std::end(btGroup);
            EXPECT_EQ(at(position).mSessionState[t], member ? SESSION_STATE_DEACTIVATED : 0)
                << "position " << position << " technology " << t;
        }
    }
    for (uint32_t t = 0; t < kTechnologyCount; ++t) {
        EXPECT_EQ(at(1).mSessionState[t], 0);
    }

    at(3).mSessionState[TECH_CARPLAY_WIRED] = SESSION_STATE_SUPPORTED | SESSION_STATE_DEACTIVATED;
    list.updateDeactivated(TECH_CARPLAY_WIRED, true);
    list.updateDeactivated(TECH_CARPLAY_WIRED, false);
    EXPECT_EQ(at(3).mSessionState[TECH_CARPLAY_WIRED], SESSION_STATE_SUPPORTED);
    EXPECT_EQ(at(0).mSessionState[TECH_CARPLAY_WIRED], 0);
}

TEST_F(DeviceListTest, MoveSessionStateEmptiesTheSource)
{
    DEVICE& phone = add("phone");
    phone.mSessionState[TECH_BCL_UNKNOWN_WIRELESS] = 0x0E;
    phone.mSessionState[TECH_BCL_ANDROID_WIRELESS] = 0x41;
    EXPECT_TRUE(list.moveSessionStateOnTech("phone", TECH_BCL_UNKNOWN_WIRELESS, TECH_BCL_ANDROID_WIRELESS));
    EXPECT_EQ(phone.mSessionState[TECH_BCL_UNKNOWN_WIRELESS], 0);
    EXPECT_EQ(phone.mSessionState[TECH_BCL_ANDROID_WIRELESS], 0x0E);
    EXPECT_FALSE(list.moveSessionStateOnTech("phone", TECH_MAX, TECH_HFP));
    EXPECT_FALSE(list.moveSessionStateOnTech("absent", TECH_HFP, TECH_SPP));
}

TEST_F(DeviceListTest, ClearLastConnectedCoversTheDeviceTechnologiesOnly)
{
    DEVICE& phone = add("phone");
    std::fill(std::begin(phone.mSessionState), std::end(phone.mSessionState),
              static_cast<uint8_t>(SESSION_STATE_LAST_CONNECTED | SESSION_STATE_SUPPORTED));
    EXPECT_TRUE(list.clearLastConnectedState("absent"));
    EXPECT_EQ(phone.mSessionState[TECH_HFP], 0x22);
    EXPECT_TRUE(list.clearLastConnectedState("phone"));
    for (uint32_t t = 0; t < kTechnologyCount; ++t) {
        const bool device = t <= TECH_IAP2_WIRED || t == TECH_BCL_UNKNOWN_WIRELESS;
        EXPECT_EQ(phone.mSessionState[t], device ? 0x02 : 0x22) << t;
    }
}

TEST_F(DeviceListTest, LastConnectedExclusivity)
{
    struct Case {
        TECHNOLOGY_e given;
        std::vector<TECHNOLOGY_e> cleared;
    };
    const Case cases[] = {
        {TECH_CARPLAY_WIRELESS, {TECH_IPOD_WIRELESS}},
        {TECH_IPOD_WIRELESS, {TECH_CARPLAY_WIRELESS}},
        {TECH_CARPLAY_WIRED, {TECH_IPOD_WIRED}},
        {TECH_IPOD_WIRED, {TECH_CARPLAY_WIRED}},
        {TECH_ANDROIDAUTO_WIRELESS, {TECH_MIRRORLINK_WIRELESS}},
        {TECH_MIRRORLINK_WIRELESS, {TECH_ANDROIDAUTO_WIRELESS}},
        {TECH_ANDROIDAUTO_WIRED, {TECH_MIRRORLINK_WIRED, TECH_USB_MTP}},
        {TECH_MIRRORLINK_WIRED, {TECH_ANDROIDAUTO_WIRED}},
        {TECH_USB_MTP, {TECH_ANDROIDAUTO_WIRED}},
        {TECH_HFP, {}},
        {TECH_HICAR_WIRED, {}},
    };
    DEVICE& phone = add("phone");
    for (const Case& c : cases) {
        std::fill(std::begin(phone.mSessionState), std::end(phone.mSessionState),
                  static_cast<uint8_t>(0x2A));
        list.updateLastConnectedOffExclusiveTech_l("phone", c.given);
        for (uint32_t t = 0; t < kTechnologyCount; ++t) {
            const bool cleared = std::find(c.cleared.begin(), c.cleared.end(), t) != c.cleared.end();
            EXPECT_EQ(phone.mSessionState[t], cleared ? 0x0A : 0x2A) << c.given << " -> " << t;
        }
    }
}

TEST_F(DeviceListTest, StateByBluetoothAddressAndListOfIds)
{
    DEVICE& a = add("a");
    setAttributeText(a, ATTR_BT_MAC, "AA:AA:AA:AA:AA:AA");
    a.mSessionState[TECH_A2DP_AVRCP] = 0x22;
    DEVICE& b = add("b");
    b.mSessionState[TECH_A2DP_AVRCP] = 0x20;
    add("c");

    SESSION_STATE_e state = SESSION_STATE_DEACTIVATED;
    ASSERT_TRUE(list.getSessiontStateOnBT("AA:AA:AA:AA:AA:AA", TECH_A2DP_AVRCP, state));
    EXPECT_EQ(static_cast<uint8_t>(state), 0x22);
    state = SESSION_STATE_DEACTIVATED;
    EXPECT_FALSE(list.getSessiontStateOnBT("BB:BB:BB:BB:BB:BB", TECH_A2DP_AVRCP, state));
    EXPECT_EQ(state, SESSION_STATE_DEACTIVATED);

    std::list<std::string> ids{"stale"};
    ASSERT_TRUE(list.getListOfTechStatusOn(TECH_A2DP_AVRCP, SESSION_STATE_LAST_CONNECTED, ids));
    EXPECT_EQ(ids, (std::list<std::string>{"a", "b"}));
    EXPECT_FALSE(list.getListOfTechStatusOn(TECH_A2DP_AVRCP, SESSION_STATE_CONNECTED, ids));
    EXPECT_TRUE(ids.empty());
}

TEST_F(DeviceListTest, ConnectingScanCoversTechnologiesUpToTheBluetoothGroup)
{
    DEVICE& phone = add("phone");
    for (uint32_t t = 0; t < kTechnologyCount; ++t) {
        phone.mSessionState[t] = SESSION_STATE_CONNECTING;
        EXPECT_EQ(list.checkIfDeviceConnecting("phone"), t <= TECH_BT) << t;
        phone.mSessionState[t] = 0;
    }
    EXPECT_FALSE(list.checkIfDeviceConnecting("absent"));
}

TEST_F(DeviceListTest, SessionStateLinesCarryTheirTextsAndLevels)
{
    DEVICE& phone = add("phone");
    setAttributeText(phone, ATTR_BT_MAC, "AA:AA:AA:AA:AA:AA");
    DEVICE outside = makeDevice("outside");
    plumex::LogCapture capture;
    SESSION_STATE_e state = SESSION_STATE_SUPPORTED;
    std::list<std::string> ids;

    list.updateSessionState("phone", TECH_CARPLAY_WIRED, SESSION_STATE_CONNECTING, true);
    list.updateSessionState("phone", TECH_MAX, SESSION_STATE_CONNECTED, false);
    list.updateSessionState("ghost", TECH_HFP, SESSION_STATE_CONNECTED, false);
    list.updateSessionState("phone", TECH_HFP, SESSION_STATE_SUPPORTED, true, &outside);
    list.overwriteSessionState("phone", TECH_HFP, 0x0A);
    list.updateIAP2SessionState("phone", TECH_ANDROIDAUTO_WIRED, SESSION_STATE_CONNECTED, true);
    list.updateDeactivated(TECH_BT, false);
    list.moveSessionStateOnTech("phone", TECH_BCL_UNKNOWN_WIRELESS, TECH_BCL_ANDROID_WIRELESS);
    list.moveSessionStateOnTech("ghost", TECH_HFP, TECH_SPP);
    list.moveSessionStateOnTech("phone", TECH_MAX, TECH_SPP);
    list.clearLastConnectedState("phone");
    list.updateLastConnectedOffExclusiveTech_l("phone", TECH_MAX);
    list.isTechnologyOnGoing("phone", TECH_CARPLAY_WIRED);
    list.isTechnologyInConnectingOrConnected("phone", TECH_SPP);
    list.getSessionState("phone", TECH_CARPLAY_WIRED);
    list.getSessionState("phone", TECH_MAX);
    list.getSessiontStateOnBT("BB:BB:BB:BB:BB:BB", TECH_HFP, state);
    list.getListOfTechStatusOn(TECH_HFP, SESSION_STATE_DEACTIVATED, ids);
    list.checkIfDeviceConnecting("phone");
    list.checkIfDeviceConnecting("ghost");

    expectLines(
        capture,
        {
            {"[P_LIST][K][updateSessionState] _deviceId:phone, _technology:5(CP.WD), _state:4, ON, _targetDevice:0",
             kDebugLevel},
            {"[P_LIST][K][updateSessionState] Device ID: phone", kDebugLevel},
            {"[P_LIST][K][updateSessionState] @@@ ERR. _technology is over TECH_MAX", kErrorLevel},
            {"[P_LIST][K][updateSessionState] @@@ ERR. findDevice() failed! Return!", kErrorLevel},
            {"[P_LIST][K][updateSessionState] FoundDeviceIterator is wrong. FoundDevice() method will be excueted.",
             kDebugLevel},
            {"[P_LIST][K][overwriteSessionState] ", kDebugLevel},
            {"[P_LIST][K][overwriteSessionState] Target deviceId:phone, _technology:0(HFP), _state:10", kDebugLevel},
            {"[P_LIST][K][updateIAP2SessionState] _deviceId:phone, _technology:7(AA.WD), _sessionState:8, _onoff:1",
             kDebugLevel},
            {"[P_LIST][K][updateIAP2SessionState] @@@ WARN. Technology is not carplay", kWarnLevel},
            {"[P_LIST][K][updateDeactivated] _technology:24(TECH_BT), _onoff:0", kInfoLevel},
            {"[P_LIST][K][moveSessionStateOnTech] _deviceId:phone _srcTechnology:29(CL.UNKNOWN.WL) "
             "_destTechnology:10(CL.A.WL)",
             kDebugLevel},
            {"[P_LIST][K][moveSessionStateOnTech] mSessionState:0", kDebugLevel},
            {"[P_LIST][K][moveSessionStateOnTech] @@@ ERR. deviceID: ghost is Not Found.", kErrorLevel},
            {"[P_LIST][K][moveSessionStateOnTech] @@@ ERR. technology is over TECH_MAX", kErrorLevel},
            {"[P_LIST][K][clearLastConnectedState] _deviceId:phone", kInfoLevel},
            {"[P_LIST][K][clearLastConnectedState] Last connected is cleared. _deviceId: phone", kInfoLevel},
            {"[P_LIST][K][updateLastConnectedOffExclusiveTech_l] _deviceId:phone, _technology:30(TECH_MAX), "
             "_targetDevice:0",
             kInfoLevel},
            {"[P_LIST][K][updateLastConnectedOffExclusiveTech_l] @@@ ERR. _technology is over TECH_MAX", kErrorLevel},
            {"[P_LIST][K][isTechnologyOnGoing] _deviceId:phone, _technology:5(CP.WD)", kDebugLevel},
            {"[P_LIST][K][isTechInDevIDStatusOn] (_deviceId:phone, _technology:5(CP.WD), _status:4)=> Yes",
             kDebugLevel},
            {"[P_LIST][K][isTechnologyOnGoing] OnGoing : YES", kDebugLevel},
            {"[P_LIST][K][isTechnologyInConnectingOrConnected] In connecting or connected ? NO", kInfoLevel},
            {"[P_LIST][K][getSessionState] _technology:5(CP.WD) state is 4", kDebugLevel},
            {"[P_LIST][K][getSessionState] @@@ ERR. (_technology >= TECH_MAX) is true! Return!", kErrorLevel},
            {"[P_LIST][K][getSessiontStateOnBT] _srcMacAddress:BB:BB:BB:BB:BB:BB, _technology:0(HFP)", kInfoLevel},
            {"[P_LIST][K][getSessiontStateOnBT] @@@ ERR. findDeviceWithMacBT() failed!", kErrorLevel},
            {"[P_LIST][K][getListOfTechStatusOn] _tech:0(HFP), _state:64", kDebugLevel},
            {"[P_LIST][K][getListOfTechStatusOn] getListOfTechStatusOn() Not Found any device", kDebugLevel},
            {"[P_LIST][K][checkIfDeviceConnecting] Found Technology : (CP.WD)", kDebugLevel},
            {"[P_LIST][K][checkIfDeviceConnecting] @@@ ERR. findDevice() failed! Return!", kErrorLevel},
        });
}
