// Tests of DeviceListCounters.
#include "testsupport/LogMatchers.h"
#include <algorithm>
#include <iterator>

#include "tarq/devices/tests/DeviceListTestSupport.h"

using devicetest::DeviceListTest;
using devicetest::expectLines;
using devicetest::kDebugLevel;
using devicetest::kErrorLevel;
using devicetest::kInfoLevel;
using devicetest::makeDevice;

namespace {

using Increase = void (_DeviceList_::*)(const std::string&, TECHNOLOGY_e);
using Read = uint8_t (_DeviceList_::*)(const std::string&, TECHNOLOGY_e);

struct Counter {
    const char* name;
    Increase increase;
    Read read;
    _DeviceList_::TechCounts DEVICE::*counts;
};

const Counter kCounters[] = {
    {"support", &_DeviceList_::increaseSupportUpdateCnt, &_DeviceList_::getSupportUpdateCnt,
     &DEVICE::mSupportUpdateCnt},
    {"connected", &_DeviceList_::increaseConnectedUpdateCnt, &_DeviceList_::getConnectedUpdateCnt,
     &DEVICE::mConnectedUpdateCnt},
    {"forced last connected", &_DeviceList_::increaseForcedLastConnectedUpdateCnt,
     &_DeviceList_::getForcedLastConnectedUpdateCnt, &DEVICE::mForcedLastConnectedUpdateCnt},
};

} // namespace

TEST_F(DeviceListTest, CountersIncreaseUpToTheirLimitAndStayThere)
{
    DEVICE& phone = add("phone");
    for (const Counter& counter : kCounters) {
        struct Step {
            uint8_t before;
            uint8_t after;
        };
        for (const Step& step : {Step{0, 1}, Step{254, 255}, Step{255, 255}}) {
            (phone.*counter.counts)[TECH_CARPLAY_WIRELESS] = step.before;
            (list.*counter.increase)("phone", TECH_CARPLAY_WIRELESS);
            EXPECT_EQ((list.*counter.read)("phone", TECH_CARPLAY_WIRELESS), step.after) << counter.name;
            EXPECT_EQ((phone.*counter.counts)[TECH_CARPLAY_WIRED], 0) << counter.name;
        }
        EXPECT_EQ((list.*counter.read)("absent", TECH_CARPLAY_WIRELESS), 0) << counter.name;
        (list.*counter.increase)("absent", TECH_CARPLAY_WIRELESS);
    }
}

TEST_F(DeviceListTest, WiredSupportCountsRiseOnlyWhereAlreadyCounted)
{
    DEVICE& phone = add("phone");
    phone.mSupportUpdateCnt[TECH_ANDROIDAUTO_WIRED] = 2;
    phone.mSupportUpdateCnt[TECH_CARPLAY_WIRED] = 0;
    phone.mSupportUpdateCnt[TECH_HICAR_WIRED] = 255;
    phone.mSupportUpdateCnt[TECH_ANDROIDAUTO_WIRELESS] = 4;
    list.increaseSupportUpdateCountsOnWired("phone");
    EXPECT_EQ(phone.mSupportUpdateCnt[TECH_ANDROIDAUTO_WIRED], 3);
    EXPECT_EQ(phone.mSupportUpdateCnt[TECH_CARPLAY_WIRED], 0);
    EXPECT_EQ(phone.mSupportUpdateCnt[TECH_HICAR_WIRED], 255);
    EXPECT_EQ(phone.mSupportUpdateCnt[TECH_ANDROIDAUTO_WIRELESS], 4);

    DEVICE copy = makeDevice("copy");
    copy.mSupportUpdateCnt[TECH_MIRRORLINK_WIRED] = 1;
    list.increaseSupportUpdateCountsOnWired("", &copy);
    EXPECT_EQ(copy.mSupportUpdateCnt[TECH_MIRRORLINK_WIRED], 2);
}

TEST_F(DeviceListTest, ResetClearsOnlyTheCountedTechnologies)
{
    DEVICE& phone = add("phone");
    std::fill(std::begin(phone.mConnectedUpdateCnt), std::end(phone.mConnectedUpdateCnt), uint8_t{9});
    phone.mConnectedUpdateCnt[TECH_A2DP_AVRCP] = 0;
    plumex::LogCapture capture;
    list.resetUpdateCountData(phone.mConnectedUpdateCnt);
    for (uint32_t t = 0; t < kTechnologyCount; ++t) {
        const bool counted = t == TECH_HFP || t == TECH_A2DP_AVRCP || (t >= 4 && t <= 15);
        EXPECT_EQ(phone.mConnectedUpdateCnt[t], counted ? 0 : 9) << t;
    }
    EXPECT_THAT(capture, zorv::test::LoggedTimes("changedItem:", 13u));
    EXPECT_THAT(capture, ::testing::Not(zorv::test::Logged("changedItem:(A2DP.AVRCP)")));
}

TEST_F(DeviceListTest, CounterMergeKeepsTheLargerCount)
{
    struct Case {
        const char* name;
        TECHNOLOGY_e technology;
        uint8_t source;
        uint8_t destination;
        bool wiredOnly;
        uint8_t after;
        int changes;
    };
    const Case cases[] = {
        {"smaller source", TECH_CARPLAY_WIRELESS, 3, 5, false, 5, 0},
        {"larger source", TECH_CARPLAY_WIRELESS, 7, 5, false, 7, 1},
        {"zero source", TECH_CARPLAY_WIRED, 0, 5, false, 5, 0},
        {"wired only skips wireless", TECH_CARPLAY_WIRELESS, 9, 1, true, 1, 0},
        {"wired only skips bluetooth", TECH_HFP, 9, 1, true, 1, 0},
        {"wired only merges wired", TECH_HICAR_WIRED, 9, 1, true, 9, 1},
        {"outside the group", TECH_SPP, 9, 1, false, 1, 0},
        {"bluetooth in a full merge", TECH_A2DP_AVRCP, 200, 100, false, 200, 1},
    };
    for (const Case& c : cases) {
        uint8_t source[kTechnologyCount] = {};
        uint8_t destination[kTechnologyCount] = {};
        source[c.technology] = c.source;
        destination[c.technology] = c.destination;
        EXPECT_EQ(list.changeUpdateCountData_l(source, destination, c.wiredOnly), c.changes) << c.name;
        EXPECT_EQ(destination[c.technology], c.after) << c.name;
    }
}

TEST_F(DeviceListTest, WiredOnlyMergeNeitherComparesNorLogsOtherTechnologies)
{
    uint8_t source[kTechnologyCount] = {};
    uint8_t destination[kTechnologyCount] = {};
    std::fill(std::begin(source), std::end(source), uint8_t{9});
    plumex::LogCapture capture;
    EXPECT_EQ(list.changeUpdateCountData_l(source, destination, true), 6);
    for (const char* name : {"(HFP)", "(A2DP.AVRCP)", "(CP.WL)", "(AA.WL)", "(ML.WL)", "(CL.A.WL)", "(CL.I.WL)",
                             "(HC.WL)"}) {
        EXPECT_THAT(capture, ::testing::Not(zorv::test::Logged(std::string("_srcArr") + name))) << name;
    }
    for (const char* name : {"(CP.WD)", "(AA.WD)", "(ML.WD)", "(CL.A.WD)", "(CL.I.WD)", "(HC.WD)"}) {
        EXPECT_THAT(capture, zorv::test::Logged(std::string("changedItem:") + name + " Before:0, After:9")) << name;
    }
}

TEST_F(DeviceListTest, RecordCounterMergeReportsEveryArray)
{
    DEVICE source = makeDevice("src");
    DEVICE destination = makeDevice("dest");
    source.mSupportUpdateCnt[TECH_ANDROIDAUTO_WIRED] = 4;
    source.mForcedLastConnectedUpdateCnt[TECH_HFP] = 1;
    plumex::LogCapture capture;
    list.changeCountData_l(source, destination, false);
    EXPECT_EQ(destination.mSupportUpdateCnt[TECH_ANDROIDAUTO_WIRED], 4);
    EXPECT_EQ(destination.mForcedLastConnectedUpdateCnt[TECH_HFP], 1);
    EXPECT_THAT(capture, zorv::test::Logged("changedItemNum[support]:1"));
    EXPECT_THAT(capture, zorv::test::Logged("changedItemNum[connected]:0"));
    EXPECT_THAT(capture, zorv::test::Logged("changedItemNum[forced.last_connected]:1"));
}

TEST_F(DeviceListTest, CounterLinesCarryTheirTextsAndLevels)
{
    DEVICE& phone = add("phone");
    phone.mSupportUpdateCnt[TECH_ANDROIDAUTO_WIRED] = 3;
    phone.mConnectedUpdateCnt[TECH_HFP] = 2;
    DEVICE source = makeDevice("src");
    source.mForcedLastConnectedUpdateCnt[TECH_CARPLAY_WIRED] = 9;
    plumex::LogCapture capture;

    list.getSupportUpdateCnt("phone", TECH_ANDROIDAUTO_WIRED);
    list.getConnectedUpdateCnt("phone", TECH_HFP);
    list.getForcedLastConnectedUpdateCnt("phone", TECH_HFP);
    list.increaseConnectedUpdateCnt("ghost", TECH_HFP);
    list.increaseSupportUpdateCountsOnWired("phone");
    list.changeUpdateCountData_l(source.mForcedLastConnectedUpdateCnt, phone.mForcedLastConnectedUpdateCnt, true);
    list.resetUpdateCountData(phone.mConnectedUpdateCnt);

    expectLines(
        capture,
        {
            {"[P_LIST][K][getSupportUpdateCnt] _deviceId:phone, _technology:7(AA.WD)", kDebugLevel},
            {"[P_LIST][K][getSupportUpdateCnt] current mSupportUpdateCnt:3", kDebugLevel},
            {"[P_LIST][K][getConnectedUpdateCnt] current mConnectedUpdateCnt:2", kDebugLevel},
            {"[P_LIST][K][getForcedLastConnectedUpdateCnt] current mForcedLastConnectedUpdateCnt:0", kDebugLevel},
            {"[P_LIST][K][increaseConnectedUpdateCnt] @@@ ERR. findDevice() failed! Return!", kErrorLevel},
            {"[P_LIST][K][increaseSupportUpdateCountsOnWired] _deviceId:phone, _targetDevice:0", kInfoLevel},
            {"[P_LIST][K][increaseSupportUpdateCountsOnWired] Increase support for tech:7(AA.WD)", kInfoLevel},
            {"[P_LIST][K][changeUpdateCountData_l] _isWiredOnly:1", kInfoLevel},
            {"[P_LIST][K][changeUpdateCountData_l] _srcArr(CP.WD):9, _destArr(CP.WD):0", kDebugLevel},
            {"[P_LIST][K][changeUpdateCountData_l] changedItem:(CP.WD) Before:0, After:9", kInfoLevel},
            {"[P_LIST][K][resetUpdateCountData] ", kInfoLevel},
            {"[P_LIST][K][resetUpdateCountData] _countArr(HFP):2", kDebugLevel},
            {"[P_LIST][K][resetUpdateCountData] changedItem:(HFP) Before:2, After:0", kInfoLevel},
        });
}
