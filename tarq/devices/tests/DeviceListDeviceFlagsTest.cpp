// Tests of DeviceListDeviceFlags.
#include "testsupport/LogMatchers.h"
#include <algorithm>
#include <cstring>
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

TEST_F(DeviceListTest, MediumStateReachesTheTechnologiesOfTheSameUsbConnection)
{
    struct Case {
        TECHNOLOGY_e written;
        std::vector<TECHNOLOGY_e> alsoWritten;
    };
    const Case cases[] = {
        {TECH_CARPLAY_WIRED, {TECH_BCL_IOS_WIRED}},
        {TECH_ANDROIDAUTO_WIRED, {TECH_MIRRORLINK_WIRED}},
        {TECH_BCL_ANDROID_WIRED, {TECH_MIRRORLINK_WIRED}},
        {TECH_MIRRORLINK_WIRED, {TECH_BCL_ANDROID_WIRED, TECH_ANDROIDAUTO_WIRED}},
        {TECH_BCL_IOS_WIRED, {}},
        {TECH_HICAR_WIRED, {}},
    };
    DEVICE& phone = add("phone");
    for (const Case& c : cases) {
        std::fill(std::begin(phone.mMediumState), std::end(phone.mMediumState), 0);
        list.setMediumState("phone", c.written, MEDIUM_STATE_INSERTED);
        for (uint32_t t = 0; t < kTechnologyCount; ++t) {
            const bool expected = t == c.written ||
                                  std::find(c.alsoWritten.begin(), c.alsoWritten.end(), t) != c.alsoWritten.end();
            EXPECT_EQ(phone.mMediumState[t], expected ? MEDIUM_STATE_INSERTED : MEDIUM_STATE_REMOVED)
                << c.written << " -> " << t;
        }
        EXPECT_EQ(list.getMediumState("phone", c.written), MEDIUM_STATE_INSERTED);
        list.setMediumState("phone", c.written, MEDIUM_STATE_REMOVED);
        EXPECT_EQ(list.getMediumState("phone", c.written), MEDIUM_STATE_REMOVED);
    }
    EXPECT_EQ(list.getMediumState("absent", TECH_CARPLAY_WIRED), MEDIUM_STATE_UNKNOWN);
    EXPECT_EQ(static_cast<int>(MEDIUM_STATE_UNKNOWN), 3);
}

TEST_F(DeviceListTest, MediumStateOnATargetOutsideTheList)
{
    DEVICE& listed = add("phone");
    DEVICE outside = makeDevice("outside");
    plumex::LogCapture capture;
    list.setMediumState("phone", TECH_CARPLAY_WIRED, MEDIUM_STATE_INSERTED, &outside);
    EXPECT_EQ(outside.mMediumState[TECH_CARPLAY_WIRED], MEDIUM_STATE_INSERTED);
    EXPECT_EQ(listed.mMediumState[TECH_CARPLAY_WIRED], MEDIUM_STATE_REMOVED);
    EXPECT_THAT(capture, zorv::test::Logged("Target deviceId:outside, _technology:5(CP.WD), _state:1"));
}

TEST_F(DeviceListTest, DisconnectReasonIsStoredAsGiven)
{
    DEVICE& phone = add("phone");
    EXPECT_TRUE(list.overwriteDisconnectReason("phone", TECH_ANDROIDAUTO_WIRED, 200));
    EXPECT_EQ(list.getDisconnectReason("phone", TECH_ANDROIDAUTO_WIRED), 200);
    list.clearDisconnectReason("phone", TECH_ANDROIDAUTO_WIRED);
    EXPECT_EQ(phone.mDisconnectReason[TECH_ANDROIDAUTO_WIRED], DISCONN_REASON_NONE);
    EXPECT_FALSE(list.overwriteDisconnectReason("absent", TECH_HFP, DISCONN_REASON_LINK_LOSS));
    EXPECT_EQ(list.getDisconnectReason("absent", TECH_HFP), 0);
}

TEST_F(DeviceListTest, DataConfirmationIsSharedByWirelessAndWiredPairs)
{
    struct Case {
        TECHNOLOGY_e technology;
        TECHNOLOGY_e pair;  // TECH_MAX: no pair
    };
    const Case cases[] = {
        {TECH_CARPLAY_WIRELESS, TECH_CARPLAY_WIRED},         {TECH_ANDROIDAUTO_WIRED, TECH_ANDROIDAUTO_WIRELESS},
        {TECH_MIRRORLINK_WIRELESS, TECH_MIRRORLINK_WIRED},   {TECH_BCL_ANDROID_WIRED, TECH_BCL_ANDROID_WIRELESS},
        {TECH_BCL_IOS_WIRELESS, TECH_BCL_IOS_WIRED},         {TECH_HICAR_WIRED, TECH_MAX},
        {TECH_HFP, TECH_MAX},
    };
    DEVICE& phone = add("phone");
    for (const Case& c : cases) {
        std::fill(std::begin(phone.mDataConfirmation), std::end(phone.mDataConfirmation), 0);
        EXPECT_TRUE(list.setDataConfirmation("phone", c.technology, true));
        for (uint32_t t = 0; t < kTechnologyCount; ++t) {
            const bool set = t == c.technology || (c.pair != TECH_MAX && t == c.pair);
            EXPECT_EQ(phone.mDataConfirmation[t], set ? TRANSFER_DATA_ACCEPTED : TRANSFER_DATA_REJECTED)
                << c.technology << " -> " << t;
        }
        EXPECT_EQ(list.isDataConfirmation("phone", c.technology), TRANSFER_DATA_ACCEPTED);
        EXPECT_TRUE(list.setDataConfirmation("phone", c.technology, false));
        EXPECT_EQ(list.isDataConfirmation("phone", c.technology), TRANSFER_DATA_REJECTED);
    }
    plumex::LogCapture capture;
    EXPECT_FALSE(list.setDataConfirmation("absent", TECH_CARPLAY_WIRED, true));
    EXPECT_EQ(list.isDataConfirmation("absent", TECH_CARPLAY_WIRED), 0);
    EXPECT_THAT(capture, zorv::test::LoggedTimes("findDevice() failed on _deviceId:absent", 2u));
}

TEST_F(DeviceListTest, CapabilityFlagsLiveInTheSerialPortEntryOfTheFamily)
{
    struct Case {
        TECHNOLOGY_e technology;
        bool hasEntry;
        UUID_TYPE_e entry;
    };
    const Case cases[] = {
        {TECH_CARPLAY_WIRELESS, true, UUID_CP},  {TECH_IPOD_WIRELESS, true, UUID_CP},
        {TECH_ANDROIDAUTO_WIRELESS, true, UUID_AA}, {TECH_MIRRORLINK_WIRELESS, true, UUID_ML},
        {TECH_HICAR_WIRELESS, false, UUID_MAX},  {TECH_CARPLAY_WIRED, false, UUID_MAX},
    };
    DEVICE& phone = add("phone");
    for (const Case& c : cases) {
        std::memset(phone.mUuid, 0, sizeof(phone.mUuid));
        EXPECT_EQ(list.setCheckCapabilityDoneOnWireless("phone", c.technology, true), c.hasEntry);
        EXPECT_EQ(list.setCheckCapabilityOnWirelessOngoing("phone", c.technology, true), c.hasEntry);
        EXPECT_EQ(list.isCheckCapabilityDoneOnWireless("phone", c.technology) != 0, c.hasEntry);
        EXPECT_EQ(list.isCheckCapabilityOnWirelessOngoing("phone", c.technology) != 0, c.hasEntry);
        for (uint32_t index = 0; index < UUID_MAX; ++index) {
            const uint8_t expected = c.hasEntry && index == c.entry ? 1 : 0;
            EXPECT_EQ(phone.mUuid[index].checkCapabilityDone, expected) << c.technology;
            EXPECT_EQ(phone.mUuid[index].checkCapabilityOngoing, expected) << c.technology;
        }
    }
    // CarPlay and iPod wireless share one pair of flags.
    ASSERT_TRUE(list.setCheckCapabilityDoneOnWireless("phone", TECH_IPOD_WIRELESS, true));
    ASSERT_TRUE(list.setCheckCapabilityDoneOnWireless("phone", TECH_CARPLAY_WIRELESS, false));
    EXPECT_EQ(list.isCheckCapabilityDoneOnWireless("phone", TECH_IPOD_WIRELESS), 0);
    EXPECT_FALSE(list.setCheckCapabilityDoneOnWireless("absent", TECH_CARPLAY_WIRELESS, true));
}

TEST_F(DeviceListTest, CarLifeChoice)
{
    constexpr uint8_t kEligible = SESSION_STATE_SUPPORTED;
    constexpr uint8_t kBlocked = SESSION_STATE_SUPPORTED | SESSION_STATE_TEMP_NOT_AVAILABLE;
    struct Case {
        const char* name;
        std::vector<std::pair<TECHNOLOGY_e, uint8_t>> states;
        bool isWired;
        bool found;
        TECHNOLOGY_e chosen;
    };
    const Case cases[] = {
        {"wired preferred", {{TECH_BCL_IOS_WIRELESS, kEligible}, {TECH_BCL_IOS_WIRED, kEligible}}, true, true,
         TECH_BCL_IOS_WIRED},
        {"android before ios", {{TECH_BCL_IOS_WIRED, kEligible}, {TECH_BCL_ANDROID_WIRED, kEligible}}, true, true,
         TECH_BCL_ANDROID_WIRED},
        {"only wireless when wired asked", {{TECH_BCL_IOS_WIRELESS, kEligible}}, true, true, TECH_BCL_IOS_WIRELESS},
        {"never wired when wireless asked", {{TECH_BCL_ANDROID_WIRED, kEligible}}, false, false, TECH_MAX},
        {"wireless asked", {{TECH_BCL_ANDROID_WIRED, kEligible}, {TECH_BCL_UNKNOWN_WIRELESS, kEligible}}, false,
         true, TECH_BCL_UNKNOWN_WIRELESS},
        {"temporarily unavailable skipped",
         {{TECH_BCL_ANDROID_WIRED, kBlocked}, {TECH_BCL_ANDROID_WIRELESS, kEligible}}, true, true,
         TECH_BCL_ANDROID_WIRELESS},
        {"connected but not supported", {{TECH_BCL_IOS_WIRED, SESSION_STATE_CONNECTED}}, true, false, TECH_MAX},
        {"nothing", {}, true, false, TECH_MAX},
    };
    DEVICE& phone = add("phone");
    for (const Case& c : cases) {
        std::fill(std::begin(phone.mSessionState), std::end(phone.mSessionState), 0);
        for (const auto& state : c.states) {
            phone.mSessionState[state.first] = state.second;
        }
        TECHNOLOGY_e chosen = TECH_MAX;
        EXPECT_EQ(list.findAvailableCarLifeTech("phone", chosen, c.isWired), c.found) << c.name;
        EXPECT_EQ(chosen, c.chosen) << c.name;
    }
    TECHNOLOGY_e chosen = TECH_MAX;
    EXPECT_FALSE(list.findAvailableCarLifeTech("absent", chosen, true));
}

TEST_F(DeviceListTest, CarLifeByStateTakesTheFirstOfTheGroupOrder)
{
    DEVICE& phone = add("phone");
    phone.mSessionState[TECH_BCL_ANDROID_WIRELESS] = SESSION_STATE_CONNECTED;
    phone.mSessionState[TECH_BCL_ANDROID_WIRED] = SESSION_STATE_CONNECTED;
    TECHNOLOGY_e found = TECH_MAX;
    ASSERT_TRUE(list.findCarLifeOnstatus("phone", SESSION_STATE_CONNECTED, found));
    EXPECT_EQ(found, TECH_BCL_ANDROID_WIRED);
    found = TECH_MAX;
    EXPECT_FALSE(list.findCarLifeOnstatus("phone", SESSION_STATE_CONNECTING, found));
    EXPECT_EQ(found, TECH_MAX);
}

TEST_F(DeviceListTest, WirelessCarLifeOfAPhoneFollowsItsFirstSupportedProjection)
{
    struct Case {
        std::vector<TECHNOLOGY_e> supported;
        bool found;
        TECHNOLOGY_e derived;
    };
    const Case cases[] = {
        {{TECH_CARPLAY_WIRELESS, TECH_ANDROIDAUTO_WIRED}, true, TECH_BCL_IOS_WIRELESS},
        {{TECH_BCL_IOS_WIRED}, true, TECH_BCL_IOS_WIRELESS},
        {{TECH_ANDROIDAUTO_WIRED}, true, TECH_BCL_ANDROID_WIRELESS},
        {{TECH_MIRRORLINK_WIRELESS}, true, TECH_BCL_ANDROID_WIRELESS},
        {{TECH_HICAR_WIRED}, false, TECH_MAX},
        {{TECH_HICAR_WIRELESS, TECH_CARPLAY_WIRED}, true, TECH_BCL_IOS_WIRELESS},
        {{}, false, TECH_MAX},
    };
    DEVICE& phone = add("phone");
    for (const Case& c : cases) {
        std::fill(std::begin(phone.mSessionState), std::end(phone.mSessionState), 0);
        for (TECHNOLOGY_e t : c.supported) {
            phone.mSessionState[t] = SESSION_STATE_SUPPORTED | SESSION_STATE_TEMP_NOT_AVAILABLE;
        }
        TECHNOLOGY_e derived = TECH_MAX;
        EXPECT_EQ(list.extractTechnologyForCLWL("phone", derived), c.found);
        EXPECT_EQ(derived, c.derived);
    }
}

TEST_F(DeviceListTest, WirelessCarLifeHandOverAddsCountsWithoutWrapping)
{
    DEVICE source = makeDevice("src");
    DEVICE destination = makeDevice("dest");
    source.mSessionState[TECH_BCL_ANDROID_WIRELESS] = SESSION_STATE_SUPPORTED | SESSION_STATE_CONNECTED;
    source.mMediumState[TECH_BCL_ANDROID_WIRELESS] = MEDIUM_STATE_INSERTED;
    source.mSupportUpdateCnt[TECH_BCL_ANDROID_WIRELESS] = 200;
    source.mConnectedUpdateCnt[TECH_BCL_ANDROID_WIRELESS] = 3;
    destination.mSessionState[TECH_BCL_ANDROID_WIRELESS] = SESSION_STATE_LAST_CONNECTED;
    destination.mSupportUpdateCnt[TECH_BCL_ANDROID_WIRELESS] = 100;
    destination.mConnectedUpdateCnt[TECH_BCL_ANDROID_WIRELESS] = 4;
    // Wired CarLife and unsupported wireless CarLife are not handed over.
    source.mSessionState[TECH_BCL_ANDROID_WIRED] = SESSION_STATE_SUPPORTED;
    source.mSupportUpdateCnt[TECH_BCL_ANDROID_WIRED] = 5;
    source.mSessionState[TECH_BCL_IOS_WIRELESS] = SESSION_STATE_CONNECTED;
    const DEVICE sourceBefore = source;

    list.checkSupportedCLWLandChangeState_l(source, destination);
    EXPECT_EQ(destination.mSessionState[TECH_BCL_ANDROID_WIRELESS], 0x2A);
    EXPECT_EQ(destination.mMediumState[TECH_BCL_ANDROID_WIRELESS], MEDIUM_STATE_INSERTED);
    EXPECT_EQ(destination.mSupportUpdateCnt[TECH_BCL_ANDROID_WIRELESS], 255);
    EXPECT_EQ(destination.mConnectedUpdateCnt[TECH_BCL_ANDROID_WIRELESS], 7);
    EXPECT_EQ(destination.mSessionState[TECH_BCL_ANDROID_WIRED], 0);
    EXPECT_EQ(destination.mSupportUpdateCnt[TECH_BCL_ANDROID_WIRED], 0);
    EXPECT_EQ(destination.mSessionState[TECH_BCL_IOS_WIRELESS], 0);
    EXPECT_EQ(std::memcmp(&source, &sourceBefore, sizeof(DEVICE)), 0);
}

TEST_F(DeviceListTest, TemporarilyUnavailableAndroidAutoFollowsTheMediumOnEveryRecord)
{
    struct Case {
        uint8_t reason;
        uint8_t medium;
        uint8_t stateBefore;
        uint8_t stateAfter;
        uint8_t reasonAfter;
    };
    const Case cases[] = {
        {DISCONN_REASON_NOT_CURRENTLY_SUPPORTED, MEDIUM_STATE_REMOVED, 0x02, 0x03, 0},
        {DISCONN_REASON_NOT_CURRENTLY_SUPPORTED, MEDIUM_STATE_INSERTED, 0x03, 0x02, 0},
        {DISCONN_REASON_NOT_CURRENTLY_SUPPORTED, 5, 0x03, 0x03, 0},
        {DISCONN_REASON_NOT_SUPPORTED, MEDIUM_STATE_REMOVED, 0x02, 0x02, DISCONN_REASON_NOT_SUPPORTED},
    };
    // Two records share one id: each is handled on its own.
    for (const Case& c : cases) {
        for (int copy = 0; copy < 2; ++copy) {
            DEVICE& record = add("same");
            record.mDisconnectReason[TECH_ANDROIDAUTO_WIRED] = c.reason;
            record.mMediumState[TECH_ANDROIDAUTO_WIRED] = c.medium;
            record.mSessionState[TECH_ANDROIDAUTO_WIRED] = c.stateBefore;
        }
    }
    list.initTempNotAvailableOfAA();
    std::size_t position = 0;
    for (const Case& c : cases) {
        for (int copy = 0; copy < 2; ++copy, ++position) {
            EXPECT_EQ(at(position).mSessionState[TECH_ANDROIDAUTO_WIRED], c.stateAfter) << position;
            EXPECT_EQ(at(position).mDisconnectReason[TECH_ANDROIDAUTO_WIRED], c.reasonAfter) << position;
        }
    }
    // A second pass finds no reason left to act on.
    list.initTempNotAvailableOfAA();
    EXPECT_EQ(at(0).mSessionState[TECH_ANDROIDAUTO_WIRED], 0x03);
}

TEST_F(DeviceListTest, DeviceFlagLinesCarryTheirTextsAndLevels)
{
    DEVICE& phone = add("phone");
    phone.mSessionState[TECH_CARPLAY_WIRELESS] = SESSION_STATE_SUPPORTED;
    phone.mSessionState[TECH_BCL_ANDROID_WIRED] = SESSION_STATE_SUPPORTED | SESSION_STATE_CONNECTED;
    DEVICE source = makeDevice("src");
    source.mSessionState[TECH_BCL_ANDROID_WIRELESS] = SESSION_STATE_SUPPORTED | SESSION_STATE_CONNECTED;
    DEVICE& unavailable = add("aa");
    unavailable.mDisconnectReason[TECH_ANDROIDAUTO_WIRED] = DISCONN_REASON_NOT_CURRENTLY_SUPPORTED;
    DEVICE& plain = add("plain");
    (void)plain;
    plumex::LogCapture capture;
    TECHNOLOGY_e technology = TECH_MAX;

    list.getMediumState("ghost", TECH_CARPLAY_WIRED);
    list.setMediumState("phone", TECH_CARPLAY_WIRED, MEDIUM_STATE_INSERTED);
    list.overwriteDisconnectReason("phone", TECH_ANDROIDAUTO_WIRED, DISCONN_REASON_NOT_SUPPORTED);
    list.setDataConfirmation("phone", TECH_CARPLAY_WIRELESS, true);
    list.isDataConfirmation("phone", TECH_CARPLAY_WIRED);
    list.setDataConfirmation("ghost", TECH_CARPLAY_WIRELESS, true);
    list.setCheckCapabilityDoneOnWireless("phone", TECH_ANDROIDAUTO_WIRELESS, true);
    list.isCheckCapabilityDoneOnWireless("phone", TECH_ANDROIDAUTO_WIRELESS);
    list.isCheckCapabilityOnWirelessOngoing("phone", TECH_ANDROIDAUTO_WIRELESS);
    list.isCheckCapabilityDoneOnWireless("phone", TECH_HICAR_WIRELESS);
    list.findAvailableCarLifeTech("phone", technology, true);
    list.findAvailableCarLifeTech("phone", technology, false);
    list.findAvailableCarLifeTech("ghost", technology, false);
    list.findCarLifeOnstatus("phone", SESSION_STATE_CONNECTED, technology);
    list.extractTechnologyForCLWL("phone", technology);
    list.extractTechnologyForCLWL("plain", technology);
    list.checkSupportedCLWLandChangeState_l(source, plain);
    list.initTempNotAvailableOfAA();

    expectLines(
        capture,
        {
            {"[P_LIST][K][getMediumState] ", kInfoLevel},
            {"[P_LIST][K][getMediumState] @@@ ERR. findDevice() failed! Return!", kErrorLevel},
            {"[P_LIST][K][setMediumState] _deviceId:phone, _technology:5(CP.WD), _state:1, _targetDevice:0",
             kDebugLevel},
            {"[P_LIST][K][setMediumState] Target deviceId:phone, _technology:5(CP.WD), _state:1", kDebugLevel},
            {"[P_LIST][K][overwriteDisconnectReason] _deviceId:phone, _technology:7(AA.WD), _disconnectReason:6, "
             "_targetDevice:0",
             kInfoLevel},
            {"[P_LIST][K][setDataConfirmation] _deviceId:phone, _technology:4(CP.WL), _setValue:1", kDebugLevel},
            {"[P_LIST][K][isDataConfirmation] _deviceId:phone, _dataConfirmation:(accepted)", kDebugLevel},
            {"[P_LIST][K][setDataConfirmation] @@@ ERR. findDevice() failed on _deviceId:ghost", kErrorLevel},
            {"[P_LIST][K][setCheckCapabilityDoneOnWireless] _deviceId:phone, _technology:6(AA.WL), _setValue:1",
             kInfoLevel},
            {"[P_LIST][K][isCheckCapabilityDoneOnWireless] checkCapabilityDone : True", kInfoLevel},
            {"[P_LIST][K][isCheckCapabilityOnWirelessOngoing] checkCapabilityOngoing : False", kInfoLevel},
            {"[P_LIST][K][isCheckCapabilityDoneOnWireless] @@@ ERR. findUuidTypeWithTechnology_l() failed! Return!",
             kErrorLevel},
            {"[P_LIST][K][findAvailableCarLifeTech] _deviceId:phone, _isWired:1", kDebugLevel},
            {"[P_LIST][K][findAvailableCarLifeTech] found TechType : 11(CL.A.WD)", kDebugLevel},
            {"[P_LIST][K][findAvailableCarLifeTech] Not found TechType", kDebugLevel},
            {"[P_LIST][K][findAvailableCarLifeTech] failed! Return!", kDebugLevel},
            {"[P_LIST][K][findCarLifeOnstatus] found TechType : (CL.A.WD)", kDebugLevel},
            {"[P_LIST][K][extractTechnologyForCLWL] Supported PP is (CP.WL)", kInfoLevel},
            {"[P_LIST][K][extractTechnologyForCLWL] @@@ WARN. Not found mPontiloTechArray", kWarnLevel},
            {"[P_LIST][K][checkSupportedCLWLandChangeState_l] (Before) src.state(CL.A.WL):10, (Before) "
             "dest.state(CL.A.WL):0",
             kInfoLevel},
            {"[P_LIST][K][checkSupportedCLWLandChangeState_l] (After) dest.state(CL.A.WL):10", kInfoLevel},
            {"[P_LIST][K][initTempNotAvailableOfAA] ", kDebugLevel},
            {"[P_LIST][K][initTempNotAvailableOfAA] Medium state is REMOVED state. update TEMPORARY_NOT_AVAILABLE "
             "as ON",
             kInfoLevel},
        });
}
