// Tests of KnownDeviceListOrder.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tarq/devices/lists/QlmKnownDeviceList.h"
#include "tarq/devices/lists/tests/ListTestSupport.h"

using liststest::idsOf;
using liststest::makeDevice;
using liststest::ReorderMode;

namespace {

using Ids = std::vector<std::string>;

// One record as the order tests describe it: an id and how it is connected.
enum Link { NONE, CONNECTED, CONNECTED_LAST, CONNECTED_ELSEWHERE_LAST };

struct Entry {
    const char* id;
    Link link;
};

DEVICE makeEntry(const Entry& entry)
{
    DEVICE device = makeDevice(entry.id, {{TECH_HFP, SESSION_STATE_SUPPORTED}});
    switch (entry.link) {
    case NONE:
        break;
    case CONNECTED:
        device.mSessionState[TECH_HFP] |= SESSION_STATE_CONNECTED;
        break;
    case CONNECTED_LAST:
        device.mSessionState[TECH_ANDROIDAUTO_WIRELESS] = SESSION_STATE_CONNECTED | SESSION_STATE_LAST_CONNECTED;
        break;
    case CONNECTED_ELSEWHERE_LAST:
        // Connected on one technology and last connected on another: no place to stand behind.
        device.mSessionState[TECH_HFP] |= SESSION_STATE_CONNECTED;
        device.mSessionState[TECH_A2DP_AVRCP] = SESSION_STATE_LAST_CONNECTED;
        break;
    }
    return device;
}

void fill(QlmKnownDeviceList& list, const std::vector<Entry>& entries)
{
    list.mDevices.clear();
    for (const Entry& entry : entries) {
        list.mDevices.push_back(makeEntry(entry));
    }
}

} // namespace

TEST(KnownDeviceListOrder, SetPositionBehindConnected)
{
    struct Case {
        const char* name;
        std::vector<Entry> list;
        const char* target;
        bool reorder;
        bool answer;
        Ids expected;
    };
    const Case cases[] = {
        {"behind the rearmost connected device",
         {{"A", CONNECTED_LAST}, {"X", NONE}, {"T", CONNECTED_LAST}}, "T", true, true, {"A", "T", "X"}},
        {"behind a connected device behind it",
         {{"A", CONNECTED_LAST}, {"T", NONE}, {"B", CONNECTED_LAST}}, "T", true, true, {"A", "B", "T"}},
        {"the only connected device goes to the front",
         {{"X", NONE}, {"Y", NONE}, {"T", CONNECTED_LAST}}, "T", true, true, {"T", "X", "Y"}},
        {"nothing connected", {{"X", NONE}, {"T", NONE}, {"Y", NONE}}, "T", true, true, {"X", "T", "Y"}},
        {"connected without the last-connected mark is no place",
         {{"A", CONNECTED}, {"X", NONE}, {"T", NONE}}, "T", true, true, {"A", "X", "T"}},
        {"marks on different technologies do not count",
         {{"A", CONNECTED_ELSEWHERE_LAST}, {"T", NONE}}, "T", true, true, {"A", "T"}},
        {"another connected device keeps the target where it is",
         {{"X", NONE}, {"T", CONNECTED_LAST}, {"A", CONNECTED}}, "T", true, true, {"X", "T", "A"}},
        {"reorder switch off",
         {{"A", CONNECTED_LAST}, {"X", NONE}, {"T", CONNECTED_LAST}}, "T", false, false, {"A", "X", "T"}},
        {"unknown device", {{"A", CONNECTED_LAST}, {"X", NONE}}, "T", true, false, {"A", "X"}},
    };
    QlmKnownDeviceList list;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReorderMode mode(c.reorder);
        fill(list, c.list);
        EXPECT_EQ(list.setPositionBehindConnected(c.target), c.answer);
        EXPECT_EQ(idsOf(list.mDevices), c.expected);
    }
}

TEST(KnownDeviceListOrder, SetPositionOnDeviceAndIsSrcUpperThanDest)
{
    struct Case {
        const char* move;
        const char* onto;
        bool reorder;
        bool answer;
        Ids expected;
    };
    const Case cases[] = {
        {"C", "A", true, true, {"C", "A", "B"}},   {"A", "C", true, true, {"B", "A", "C"}},
        {"A", "B", true, true, {"A", "B", "C"}},   {"B", "B", true, true, {"A", "B", "C"}},
        {"X", "A", true, false, {"A", "B", "C"}},  {"A", "X", true, false, {"A", "B", "C"}},
        {"C", "A", false, false, {"A", "B", "C"}},
    };
    QlmKnownDeviceList list;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.move) + " onto " + c.onto);
        ReorderMode mode(c.reorder);
        fill(list, {{"A", NONE}, {"B", NONE}, {"C", NONE}});
        EXPECT_EQ(list.setPositionOnDevice(c.move, c.onto), c.answer);
        EXPECT_EQ(idsOf(list.mDevices), c.expected);
        if (c.answer && std::string(c.move) != c.onto) {
            EXPECT_TRUE(list.isSrcUpperThanDest(c.move, c.onto));
            EXPECT_FALSE(list.isSrcUpperThanDest(c.onto, c.move));
        }
    }

    struct Upper {
        const char* src;
        const char* dest;
        bool answer;
    };
    const Upper uppers[] = {{"A", "A", false}, {"A", "X", true}, {"X", "A", false}, {"X", "Y", false}};
    fill(list, {{"A", NONE}, {"B", NONE}});
    for (const Upper& u : uppers) {
        EXPECT_EQ(list.isSrcUpperThanDest(u.src, u.dest), u.answer) << u.src << " over " << u.dest;
    }
}

TEST(KnownDeviceListOrder, SetPriorityMovesTheDeviceToTheFront)
{
    struct Case {
        const char* target;
        uint32_t type;
        bool reorder;
        VOSK_RESULT_e result;
        Ids expected;
    };
    const Case cases[] = {
        {"C", DEV_PRIORITY_HIGHEST, true, VOSKRES_SUCCESS, {"C", "A", "B"}},
        {"A", DEV_PRIORITY_HIGHEST, true, VOSKRES_SUCCESS, {"A", "B", "C"}},
        {"X", DEV_PRIORITY_HIGHEST, true, VOSKRES_FAIL, {"A", "B", "C"}},
        {"C", DEV_PRIORITY_LOWEST, true, VOSKRES_FAIL, {"A", "B", "C"}},
        {"C", 7, true, VOSKRES_FAIL, {"A", "B", "C"}},
        {"C", DEV_PRIORITY_HIGHEST, false, VOSKRES_FAIL, {"A", "B", "C"}},
    };
    QlmKnownDeviceList list;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.target) + " type " + std::to_string(c.type));
        ReorderMode mode(c.reorder);
        fill(list, {{"A", NONE}, {"B", NONE}, {"C", NONE}});
        EXPECT_EQ(list.setPriority(c.target, static_cast<DEV_PRIORITY_Type>(c.type)), c.result);
        EXPECT_EQ(idsOf(list.mDevices), c.expected);
    }
}

TEST(KnownDeviceListOrder, NoneConnectedLocatedBeforeConnected)
{
    struct Case {
        const char* name;
        std::vector<Entry> list;
        const char* target;
        bool answer;
    };
    const Case cases[] = {
        {"a connected device behind", {{"T", NONE}, {"X", NONE}, {"A", CONNECTED}}, "T", true},
        {"connected devices only in front", {{"A", CONNECTED}, {"T", NONE}, {"X", NONE}}, "T", false},
        {"the device itself connected", {{"T", CONNECTED}, {"A", CONNECTED}}, "T", false},
        {"unknown device", {{"A", NONE}, {"B", CONNECTED}}, "T", false},
    };
    QlmKnownDeviceList list;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fill(list, c.list);
        EXPECT_EQ(list.isNoneConnectedLocatedBeforeConnected(c.target), c.answer);
    }
}

TEST(KnownDeviceListOrder, LastDeviceIdIsTheRearmostIdThatIsNotEmpty)
{
    struct Case {
        std::vector<Entry> list;
        bool answer;
        std::string id;
    };
    const Case cases[] = {
        {{}, false, "untouched"},
        {{{"A", NONE}, {"B", NONE}}, true, "B"},
        {{{"A", NONE}, {"B", NONE}, {"", NONE}}, true, "B"},
        {{{"", NONE}}, false, "untouched"},
    };
    QlmKnownDeviceList list;
    for (const Case& c : cases) {
        fill(list, c.list);
        std::string id = "untouched";
        EXPECT_EQ(list.getLastDeviceId(id), c.answer);
        EXPECT_EQ(id, c.id);
    }
}

TEST(KnownDeviceListOrder, A2DPLastConnectedDeviceIsAnsweredOnlyWhenUnique)
{
    struct Case {
        std::vector<const char*> marked;
        bool answer;
        std::string id;
    };
    const Case cases[] = {{{}, false, "untouched"}, {{"B"}, true, "B"}, {{"A", "B"}, false, "untouched"}};
    QlmKnownDeviceList list;
    for (const Case& c : cases) {
        fill(list, {{"A", NONE}, {"B", NONE}, {"C", NONE}});
        for (DEVICE& device : list.mDevices) {
            for (const char* id : c.marked) {
                if (liststest::idOf(device) == id) {
                    device.mSessionState[TECH_A2DP_AVRCP] = SESSION_STATE_LAST_CONNECTED;
                }
            }
        }
        std::string id = "untouched";
        EXPECT_EQ(list.getA2DPLastConnectedDeviceID(id), c.answer);
        EXPECT_EQ(id, c.id);
    }
}
