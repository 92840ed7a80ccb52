// Tests of MediaDeviceList.
#include "testsupport/LogMatchers.h"
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/plumex/LogCapture.h"
#include "tarq/devices/lists/QlmMediaDeviceList.h"

namespace {

using Uuids = std::vector<std::string>;

MEDIUM_DATA_s medium(const std::string& uuid, uint32_t portLocation = 6)
{
    MEDIUM_DATA_s data;
    data.uuid = uuid;
    data.portLocation = portLocation;
    data.serial = uuid;
    return data;
}

Uuids uuidsOf(const QlmMediaDeviceList& list)
{
    Uuids uuids;
    for (const MEDIA_DEVICE_s& device : list.mMediaDevices) {
        uuids.push_back(device.mediumData.uuid);
    }
    return uuids;
}

struct Attach {
    const char* uuid;
    TECHNOLOGY_e technology;
    MEDIUM_STATE_e state;
    uint32_t portLocation;
    bool answer;
};

} // namespace

TEST(MediaDeviceList, AddKeepsConnectedDevicesInAttachOrder)
{
    struct Case {
        const char* name;
        std::vector<Attach> attaches;
        Uuids expected;
    };
    const Case cases[] = {
        {"attach order",
         {{"A", TECH_CARPLAY_WIRED, MEDIUM_STATE_INSERTED, 6, true},
          {"B", TECH_IPOD_WIRED, MEDIUM_STATE_INSERTED, 6, true},
          {"C", TECH_HICAR_WIRED, MEDIUM_STATE_INSERTED, 6, true}},
         {"A", "B", "C"}},
        {"highest-priority port first",
         {{"A", TECH_CARPLAY_WIRED, MEDIUM_STATE_INSERTED, 6, true},
          {"B", TECH_CARPLAY_WIRED, MEDIUM_STATE_INSERTED, 0, true}},
         {"B", "A"}},
        {"behind the connected records",
         {{"R", TECH_CARPLAY_WIRED, MEDIUM_STATE_REMOVED, 6, true},
          {"A", TECH_CARPLAY_WIRED, MEDIUM_STATE_INSERTED, 6, true},
          {"B", TECH_BCL_IOS_WIRED, MEDIUM_STATE_INSERTED, 6, true}},
         {"A", "B", "R"}},
        {"duplicate uuid of another technology",
         {{"A", TECH_CARPLAY_WIRED, MEDIUM_STATE_INSERTED, 6, true},
          {"A", TECH_IPOD_WIRED, MEDIUM_STATE_INSERTED, 0, false}},
         {"A"}},
        {"uuids differ in case",
         {{"abc", TECH_USB_MTP, MEDIUM_STATE_INSERTED, 6, true}, {"ABC", TECH_USB_MTP, MEDIUM_STATE_INSERTED, 6, true}},
         {"abc", "ABC"}},
        {"one empty uuid",
         {{"", TECH_USB_MTP, MEDIUM_STATE_INSERTED, 6, true}, {"", TECH_IPOD_WIRED, MEDIUM_STATE_INSERTED, 6, false}},
         {""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QlmMediaDeviceList list;
        for (const Attach& attach : c.attaches) {
            EXPECT_EQ(list.add(attach.technology, attach.state, medium(attach.uuid, attach.portLocation)),
                      attach.answer)
                << attach.uuid;
        }
        EXPECT_EQ(uuidsOf(list), c.expected);
    }
}

TEST(MediaDeviceList, AddKeepsTheFirstRecordOfAUuid)
{
    QlmMediaDeviceList list;
    ASSERT_TRUE(list.add(TECH_CARPLAY_WIRED, MEDIUM_STATE_INSERTED, medium("A")));
    EXPECT_FALSE(list.add(TECH_IPOD_WIRED, MEDIUM_STATE_INSERTED, medium("A")));
    ASSERT_EQ(list.mMediaDevices.size(), 1u);
    EXPECT_EQ(list.mMediaDevices.front().technology, TECH_CARPLAY_WIRED);
    EXPECT_EQ(list.mMediaDevices.front().mediumState, static_cast<uint32_t>(MEDIUM_STATE_INSERTED));
    EXPECT_EQ(list.mMediaDevices.front().mediumData.serial, "A");
    EXPECT_EQ(list.checkConnectedDeviceCount_l(), 1);
}

TEST(MediaDeviceList, RemoveAndAttachedQueries)
{
    struct Case {
        const char* name;
        Uuids initial;
        std::string removed;
        bool answer;
        Uuids expected;
        const char* sizeLine;
        unsigned remainedLines;
    };
    const Case cases[] = {
        {"the only record", {"A"}, "A", true, {}, "mMediaDevices.size : 0", 0},
        {"an unknown uuid", {"A", "B"}, "X", false, {"A", "B"}, "mMediaDevices.size : 2", 2},
        {"a uuid in another case", {"A", "B"}, "a", false, {"A", "B"}, "mMediaDevices.size : 2", 2},
        {"the first of two", {"A", "B"}, "A", true, {"B"}, "mMediaDevices.size : 1", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QlmMediaDeviceList list;
        for (const std::string& uuid : c.initial) {
            ASSERT_TRUE(list.add(TECH_CARPLAY_WIRED, MEDIUM_STATE_INSERTED, medium(uuid)));
        }
        plumex::LogCapture capture;
        EXPECT_EQ(list.remove(c.removed), c.answer);
        EXPECT_EQ(uuidsOf(list), c.expected);
        EXPECT_THAT(capture, zorv::test::Logged(c.sizeLine));
        EXPECT_THAT(capture, zorv::test::LoggedTimes("Remained Media's uuid:", c.remainedLines));
        EXPECT_EQ(list.isAttachedWithDevice(c.removed), !c.answer && c.removed == "A");
    }
}

TEST(MediaDeviceList, AnEmptyUuidCannotBeRemoved)
{
    QlmMediaDeviceList list;
    ASSERT_TRUE(list.add(TECH_USB_MTP, MEDIUM_STATE_INSERTED, medium("")));
    plumex::LogCapture capture;
    EXPECT_FALSE(list.remove(""));
    EXPECT_THAT(capture, zorv::test::Logged("[M_LIST][remove] @@@ ERR. _uuid is empty! Return!"));
    EXPECT_THAT(capture, ::testing::Not(zorv::test::Logged("mMediaDevices.size")));
    EXPECT_EQ(list.mMediaDevices.size(), 1u);
    EXPECT_TRUE(list.isAttachedWithDevice(""));
}

TEST(MediaDeviceList, TheRecordsAreTheListBaseRecords)
{
    QlmMediaDeviceList list;
    _DeviceList_& base = list;
    ASSERT_TRUE(list.add(TECH_CARPLAY_WIRED, MEDIUM_STATE_INSERTED, medium("A")));
    ASSERT_TRUE(list.add(TECH_IPOD_WIRED, MEDIUM_STATE_INSERTED, medium("B")));
    ASSERT_EQ(base.mMediaDevices.size(), 2u);
    EXPECT_EQ(base.mMediaDevices.front().mediumData.uuid, "A");
    EXPECT_EQ(base.mMediaDevices.back().technology, TECH_IPOD_WIRED);
    ASSERT_TRUE(list.remove("A"));
    ASSERT_EQ(base.mMediaDevices.size(), 1u);
    EXPECT_EQ(base.mMediaDevices.front().mediumData.uuid, "B");
}

TEST(MediaDeviceList, GetInstanceAnswersOneObject)
{
    QlmMediaDeviceList* instance = QlmMediaDeviceList::getInstance();
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(QlmMediaDeviceList::getInstance(), instance);
}
