// Tests of KnownDeviceListQueries.
#include "testsupport/LogMatchers.h"
#include <chrono>
#include <future>
#include <list>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/plumex/LogCapture.h"
#include "tarq/devices/lists/QlmKnownDeviceList.h"
#include "tarq/devices/lists/tests/ListTestSupport.h"
#include "tarq/util/QlmUtil.h"
#include "testsupport/IsolatedCases.h"

using liststest::Record;
using liststest::ReorderMode;
using liststest::fill;
using liststest::idsOf;
using liststest::kConnected;
using liststest::kConnecting;
using liststest::kDisconnecting;
using liststest::kLast;
using liststest::kSupported;
using liststest::makeDevice;

namespace {

std::vector<int> skipFlags(const std::list<DEVICE>& devices)
{
    std::vector<int> flags;
    for (const DEVICE& device : devices) {
        flags.push_back(device.mSkipPontiloOnFirstRound);
    }
    return flags;
}

} // namespace

// Its cases need a process of their own: each list reads the store of this process's data
// directory when it is made and publishes to the known-devices file, which a later case meets.
ZORV_ISOLATED_CASES("KnownDeviceListQueries.*");

TEST(KnownDeviceListQueries, WholeListQueries)
{
    struct Case {
        const char* name;
        std::vector<Record> records;
        bool pontiloConnected;
        bool pontiloDisconnecting;
        bool a2dpConnected;
        bool btConnected;
    };
    const Case cases[] = {
        {"empty list", {}, false, false, false, false},
        {"a record without id is passed over", {{"", {{TECH_HICAR_WIRED, kConnected}}}}, false, false, false, false},
        {"disconnecting on a record without id",
         {{"", {{TECH_HICAR_WIRED, kDisconnecting}}}}, false, true, false, false},
        {"iAP2 wired disconnecting", {{"A", {{TECH_IAP2_WIRED, kDisconnecting}}}}, false, true, false, false},
        {"the walk goes on past a record without id",
         {{"A", {{TECH_SPP, kConnected}}}, {"", {{TECH_A2DP_AVRCP, kConnected}}}, {"C", {{TECH_HFP, kConnected}}}},
         false, false, true, true},
        {"projection and audio on different phones",
         {{"A", {{TECH_ANDROIDAUTO_WIRED, kConnected}}}, {"B", {{TECH_A2DP_AVRCP, kConnected}}}}, true, false, true,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QlmKnownDeviceList list;
        fill(list.mDevices, c.records);
        EXPECT_EQ(list.checkPontiloSessionConnectedAlready(), c.pontiloConnected);
        EXPECT_EQ(list.checkPontiloSessionDisconnecting(), c.pontiloDisconnecting);
        EXPECT_EQ(list.checkA2DPConnected(), c.a2dpConnected);
        EXPECT_EQ(list.checkBTConnected(), c.btConnected);
    }
}

TEST(KnownDeviceListQueries, PerDeviceQueries)
{
    struct Case {
        const char* name;
        std::vector<std::pair<TECHNOLOGY_e, uint8_t>> states;
        bool btConnected;
        bool a2dpOnly;
        bool iap2WlOnly;
        bool pontiloActive;
        bool sessionConnected;        // over all 25 device technologies
        bool sessionConnectedWithId;  // over the 14 session technologies
    };
    const Case cases[] = {
        {"SPP and wired CarPlay",
         {{TECH_SPP, kConnected}, {TECH_CARPLAY_WIRED, kConnected}}, false, false, false, true, true, true},
        {"A2DP with SPP and iAP2 wireless",
         {{TECH_A2DP_AVRCP, kConnected}, {TECH_SPP, kConnected}, {TECH_IAP2_WIRELESS, kConnected}}, true, true, false,
         false, true, true},
        {"A2DP with HFP",
         {{TECH_A2DP_AVRCP, kConnected}, {TECH_HFP, kConnected}}, true, false, false, false, true, true},
        {"A2DP with projection",
         {{TECH_A2DP_AVRCP, kConnected}, {TECH_HICAR_WIRELESS, kConnected}}, true, false, false, true, true, true},
        {"iAP2 wireless with wireless CarPlay",
         {{TECH_IAP2_WIRELESS, kConnected}, {TECH_CARPLAY_WIRELESS, kConnected}}, false, false, true, true, true, true},
        {"iPod only", {{TECH_IPOD_WIRED, kConnected}}, false, false, false, false, true, false},
        {"CarLife unknown wireless only",
         {{TECH_BCL_UNKNOWN_WIRELESS, kConnected}}, false, false, false, false, true, false},
        {"only connecting", {{TECH_ANDROIDAUTO_WIRED, kConnecting}}, false, false, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QlmKnownDeviceList list;
        fill(list.mDevices, {{"D", c.states}});
        EXPECT_EQ(list.checkDeviceBTConnected("D"), c.btConnected);
        EXPECT_EQ(list.isA2DPOnlyConnected("D"), c.a2dpOnly);
        EXPECT_EQ(list.isIAP2WlOnlyConnected("D"), c.iap2WlOnly);
        EXPECT_EQ(list.checkPontiloInActiveSession(std::string("D")), c.pontiloActive);
        EXPECT_EQ(list.checkDeviceSessionConnected(list.mDevices.begin()), c.sessionConnected);
        EXPECT_EQ(list.checkDeviceSessionConnectedWithID("D"), c.sessionConnectedWithId);
    }
    QlmKnownDeviceList list;
    fill(list.mDevices,
         {{"D", {{TECH_HFP, kConnected}, {TECH_IAP2_WIRELESS, kConnected}, {TECH_CARPLAY_WIRED, kConnected}}}});
    TECHNOLOGY_e technology = TECH_MAX;
    EXPECT_FALSE(list.checkDeviceBTConnected("unknown"));
    EXPECT_FALSE(list.isA2DPOnlyConnected("unknown"));
    EXPECT_FALSE(list.isIAP2WlOnlyConnected("unknown"));
    EXPECT_FALSE(list.checkPontiloInActiveSession(std::string("unknown")));
    EXPECT_FALSE(list.checkDeviceSessionConnectedWithID("unknown"));
    EXPECT_EQ(list.checkPontiloIsLastConnectedAndSupported("unknown", technology), 0);
    EXPECT_EQ(technology, TECH_MAX);
}

TEST(KnownDeviceListQueries, LastConnectedTechnologies)
{
    struct Case {
        const char* name;
        std::vector<std::pair<TECHNOLOGY_e, uint8_t>> states;
        int pontiloCount;
        TECHNOLOGY_e pontilo;
        bool btFound;
        TECHNOLOGY_e bt;
    };
    const uint8_t marked = kLast | kSupported;
    const Case cases[] = {
        {"two projection technologies",
         {{TECH_CARPLAY_WIRELESS, marked}, {TECH_ANDROIDAUTO_WIRED, marked}}, 2, TECH_ANDROIDAUTO_WIRED, false,
         TECH_MAX},
        {"last connected without support", {{TECH_CARPLAY_WIRELESS, kLast}}, 0, TECH_MAX, false, TECH_MAX},
        {"A2DP and hands-free", {{TECH_A2DP_AVRCP, kLast}, {TECH_HFP, kLast}}, 0, TECH_MAX, true, TECH_HFP},
        {"SPP and A2DP", {{TECH_SPP, kLast}, {TECH_A2DP_AVRCP, kLast}}, 0, TECH_MAX, true, TECH_SPP},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QlmKnownDeviceList list;
        fill(list.mDevices, {{"D", c.states}});
        TECHNOLOGY_e pontilo = TECH_MAX;
        EXPECT_EQ(list.checkPontiloIsLastConnectedAndSupported("D", pontilo), c.pontiloCount);
        EXPECT_EQ(pontilo, c.pontilo);
        TECHNOLOGY_e bt = TECH_MAX;
        EXPECT_EQ(list.checkLastConnectedTechnologyInBT(list.mDevices.begin(), bt), c.btFound);
        EXPECT_EQ(bt, c.bt);
    }
}

TEST(KnownDeviceListQueries, TheEndOfTheListIsNoRecordPosition)
{
    // An empty list, where the front is the end, and a list whose end follows a record that
    // would answer true.
    const std::vector<std::vector<Record>> lists = {
        {},
        {{"D", {{TECH_CARPLAY_WIRELESS, kConnected}, {TECH_HFP, kLast}}}},
    };
    for (const std::vector<Record>& records : lists) {
        SCOPED_TRACE(testing::Message() << records.size() << " records");
        plumex::LogCapture capture;
        QlmKnownDeviceList list;
        fill(list.mDevices, records);
        TECHNOLOGY_e technology = TECH_MAX;
        EXPECT_FALSE(list.checkPontiloInActiveSession(list.mDevices.end()));
        EXPECT_FALSE(list.checkDeviceSessionConnected(list.mDevices.end()));
        EXPECT_FALSE(list.checkLastConnectedTechnologyInBT(list.mDevices.end(), technology));
        EXPECT_EQ(technology, TECH_MAX);
        EXPECT_THAT(capture, zorv::test::LoggedTimes("@@@ ERR. The position is the end of the list! Return!", 3u));
    }
}

TEST(KnownDeviceListQueries, BTConnectedAsksEveryDeviceWithAnId)
{
    plumex::LogCapture capture;
    QlmKnownDeviceList list;
    fill(list.mDevices, {{"A", {{TECH_SPP, kConnected}}}, {"", {}}, {"C", {{TECH_A2DP_AVRCP, kConnected}}}});
    EXPECT_TRUE(list.checkBTConnected());
    EXPECT_THAT(capture, zorv::test::Logged("[K_LIST][checkDeviceBTConnected] _deviceId:A"));
    EXPECT_THAT(capture, zorv::test::Logged("[K_LIST][checkDeviceBTConnected] _deviceId:C"));
    EXPECT_THAT(capture, zorv::test::LoggedTimes("[K_LIST][checkBTConnected] Device NOT Found.", 1u));
    EXPECT_THAT(capture, zorv::test::Logged("[K_LIST][checkBTConnected] Connected BT found :1"));
}

TEST(KnownDeviceListQueries, DevicesAndTechnologiesOnCondition)
{
    QlmKnownDeviceList list;
    fill(list.mDevices, {{"A", {{TECH_HFP, kConnected}, {TECH_ANDROIDAUTO_WIRELESS, kSupported}}},
                         {"", {{TECH_HFP, kConnected}}},
                         {"B", {{TECH_HFP, kConnecting | kConnected}, {TECH_CARPLAY_WIRED, kConnecting}}},
                         {"C", {{TECH_IAP2_WIRELESS, kConnected}, {TECH_HICAR_WIRED, kConnected}}},
                         {"E", {{TECH_IAP2_WIRELESS, kConnected}, {TECH_A2DP_AVRCP, kConnected}}}});

    struct Case {
        TECHNOLOGY_e technology;
        uint8_t state;
        bool mode;
        std::list<std::string> expected;
    };
    const Case cases[] = {
        {TECH_HFP, kConnected, true, {"A", "B"}},
        {TECH_ANDROIDAUTO_WIRELESS, kSupported, true, {"A"}},
        {TECH_HFP, 0, false, {"A", "B", "C", "E"}},
        {TECH_HFP, 0, true, {}},
    };
    for (const Case& c : cases) {
        std::list<std::string> ids{"stale"};
        EXPECT_EQ(list.getDevicesOnTechnologyCondition(ids, c.technology, c.state, c.mode), !c.expected.empty());
        EXPECT_EQ(ids, c.expected);
    }

    std::list<std::string> ids{"stale"};
    EXPECT_TRUE(list.getDevicesOnIAP2WlOnlyConnected(ids));
    EXPECT_EQ(ids, std::list<std::string>{"C"});

    std::string deviceId = "untouched";
    EXPECT_FALSE(list.getConnectingTechnologyDevID(TECH_HICAR_WIRED, deviceId));
    EXPECT_EQ(deviceId, "untouched");
    EXPECT_TRUE(list.getConnectingTechnologyDevID(TECH_HFP, deviceId));
    EXPECT_EQ(deviceId, "B");

    TECHNOLOGY_e technology = TECH_MAX;
    EXPECT_TRUE(list.getInfoForPontiloOnConnected(technology, deviceId));
    EXPECT_EQ(deviceId, "C");
    EXPECT_EQ(technology, TECH_HICAR_WIRED);
    EXPECT_TRUE(list.getInfoForPontiloOnGoing(technology, deviceId));
    EXPECT_EQ(deviceId, "B");
    EXPECT_EQ(technology, TECH_CARPLAY_WIRED);
}

TEST(KnownDeviceListQueries, FirstRoundSkipRule)
{
    const std::vector<std::pair<TECHNOLOGY_e, uint8_t>> noSession = {{TECH_HFP, kConnected}};
    const std::vector<std::pair<TECHNOLOGY_e, uint8_t>> session = {{TECH_ANDROIDAUTO_WIRED, kConnected}};
    struct Case {
        const char* name;
        std::vector<Record> records;
        bool firstRoundFinished;
        bool reorder;
        bool answer;
        std::vector<int> flags;
    };
    const Case cases[] = {
        {"empty list", {}, false, true, false, {}},
        {"one flagged device is cleared", {{"A", {}, true}}, false, false, true, {0}},
        {"one device without flag", {{"A", {}, false}}, true, true, false, {0}},
        {"reorder switch off", {{"A", noSession, false}, {"B", session, true}}, true, false, false, {0, 1}},
        {"first device in a session",
         {{"A", {{TECH_CARPLAY_WIRELESS, kConnected}}, true}, {"B", {}, true}}, false, true, true, {0, 0}},
        {"second device in a session",
         {{"A", noSession, false}, {"B", session, true}, {"C", {}, true}}, false, true, true, {1, 0, 0}},
        {"second device in a session at the end of the first pass",
         {{"A", noSession, false}, {"B", session, true}, {"C", {}, true}}, true, true, true, {1, 0, 0}},
        {"no session at the end of the first pass", {{"A", {}, true}, {"B", {}, false}}, true, true, true, {0, 0}},
        {"only the third device in a session",
         {{"A", {}, true}, {"B", {}, false}, {"C", session, false}}, false, true, false, {1, 0, 0}},
        {"second device only connecting",
         {{"A", {}, false}, {"B", {{TECH_ANDROIDAUTO_WIRED, kConnecting}}, false}}, false, true, false, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReorderMode mode(c.reorder);
        QlmKnownDeviceList list;
        fill(list.mDevices, c.records);
        EXPECT_EQ(list.setSkipPontiloOnFirstRound(c.firstRoundFinished), c.answer);
        EXPECT_EQ(skipFlags(list.mDevices), c.flags);
        for (const DEVICE& device : list.mDevices) {
            EXPECT_EQ(list.checkSkipPontiloOnFirstRound(liststest::idOf(device)), device.mSkipPontiloOnFirstRound == 1);
        }
    }
}

TEST(KnownDeviceListQueries, StoredSkipFlagSurvivesARestart)
{
    {
        QlmKnownDeviceList list;
        ASSERT_TRUE(list.add(makeDevice("C")));
        ASSERT_TRUE(list.add(makeDevice("B", {{TECH_CARPLAY_WIRED, kConnected}})));
        ASSERT_TRUE(list.add(makeDevice("A")));
        ASSERT_TRUE(list.setSkipPontiloOnFirstRound(false));
    }
    QlmKnownDeviceList restarted;
    EXPECT_EQ(idsOf(restarted.mDevices), (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(skipFlags(restarted.mDevices), (std::vector<int>{1, 0, 0}));
    EXPECT_TRUE(restarted.checkSkipPontiloOnFirstRound("A"));
    EXPECT_FALSE(restarted.checkSkipPontiloOnFirstRound("unknown"));
}

TEST(KnownDeviceListQueries, EndOfFirstPassWaitsForTheListMutex)
{
    QlmKnownDeviceList list;
    fill(list.mDevices, {{"A", {}, true}, {"B", {}, false}});
    std::unique_lock<std::mutex> held(QlmUtil::mMutexForKnownDeviceList);
    auto reconnectThread = std::async(std::launch::async, [&list]() { return list.setSkipPontiloOnFirstRound(true); });
    EXPECT_EQ(reconnectThread.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);
    EXPECT_EQ(list.mDevices.front().mSkipPontiloOnFirstRound, 1);
    held.unlock();
    ASSERT_EQ(reconnectThread.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_TRUE(reconnectThread.get());
    EXPECT_EQ(list.mDevices.front().mSkipPontiloOnFirstRound, 0);
}
