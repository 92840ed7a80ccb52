// The device markers between two steps of a handler flow.
#include "testsupport/LogMatchers.h"
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/plumex/LogCapture.h"
#include "tarq/handlers/list/QlmHandlerList.h"
#include "tarq/util/QlmUtil.h"

namespace {

// Each test runs on a fresh fixture, but the entries behind QlmHandlerList are not tied to one
// object: clearAllLists() is called without an instance. SetUp therefore has to empty the lists,
// or markers left by one test would be found, or refused as duplicates, in the next.
class HandlerListMarkerTest : public ::testing::Test {
protected:
    void SetUp() override { QlmHandlerList::clearAllLists(); }

    QlmHandlerList mList;
    plumex::LogCapture mLog;
};

// The duplicate rule of each marker: what a second add with the same key does.
TEST_F(HandlerListMarkerTest, DuplicateRulePerList)
{
    // The add methods take different arguments, so a row holds callables instead of values and the
    // loop below can treat the four lists alike.
    struct Case {
        const char* name;
        std::function<bool()> addFirst;
        std::function<bool()> addDuplicate;
        std::function<bool()> addOther;
        const char* warning;
    };
    QlmHandlerList& list = mList;
    // The rows also pin down what counts as the key. For connectRequested it is the device
    // together with the technology, so "1" with a second technology is accepted. For disconnectHFP
    // the device alone decides: "1" is refused even though the second add carries another result.
    const Case cases[] = {
        {"connectRequested", [&] { return list.addConnectRequestedList("1", TECH_CARPLAY_WIRED); },
         [&] { return list.addConnectRequestedList("1", TECH_CARPLAY_WIRED); },
         [&] { return list.addConnectRequestedList("1", TECH_ANDROIDAUTO_WIRED); },
         "The same device exist already! Return!"},
        {"disconnectHFP", [&] { return list.addDeviceNeedToDisconnectHFP("1", VOSKRES_TIMEOUT); },
         [&] { return list.addDeviceNeedToDisconnectHFP("1", VOSKRES_FAIL); },
         [&] { return list.addDeviceNeedToDisconnectHFP("2", VOSKRES_FAIL); },
         "The same device exist already! Return!"},
        {"removeRequestedBt", [&] { return list.addRemoveRequestedBtList("AA"); },
         [&] { return list.addRemoveRequestedBtList("AA"); }, [&] { return list.addRemoveRequestedBtList("BB"); },
         "The same device exist already! Return!"},
        {"wifiStart", [&] { return list.addWifiStartFromMdList("1"); },
         [&] { return list.addWifiStartFromMdList("1"); }, [&] { return list.addWifiStartFromMdList("2"); },
         "The same device exist already! Return!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The rows expect the same warning text. Without this clear, a row could pass on the line
        // logged by the row before it.
        mLog.clear();
        EXPECT_TRUE(c.addFirst());
        EXPECT_FALSE(c.addDuplicate());
        EXPECT_THAT(mLog, zorv::test::Logged(c.warning));
        EXPECT_TRUE(c.addOther());
    }
    // Starts at a value that no row stores, so the result compared below must come from the list.
    // The disconnectHFP row added "1" with VOSKRES_TIMEOUT and then tried VOSKRES_FAIL; the first
    // value has to survive.
    VOSK_RESULT_e result = VOSKRES_NONE;
    EXPECT_TRUE(mList.checkDeviceNeedToDisconnectHFP("1", result, false));
    EXPECT_EQ(result, VOSKRES_TIMEOUT) << "the refused duplicate changed nothing";
}

TEST_F(HandlerListMarkerTest, ConnectedBeforeDisconnectReadOnlyThenTaken)
{
    mList.addConnectedBeforeDisconnectReqList("1", TECH_CARPLAY_WIRED);
    // The outcome of this add is judged by its log line. The third check below finds the list
    // empty after one take, which confirms that the second add stored nothing.
    mList.addConnectedBeforeDisconnectReqList("1", TECH_CARPLAY_WIRED);
    EXPECT_THAT(mLog, zorv::test::Logged("Duplicated! Already exist information! Return!"));
    // The list holds an entry here, so the refusal comes from the range guard on the technology
    // and not from an empty list.
    EXPECT_FALSE(mList.checkConnectedBeforeDisconnectReqList("1", TECH_MAX, false));
    EXPECT_THAT(mLog, zorv::test::Logged("(_technology >= TECHNOLOGY_e::TECH_MAX) is true! Return!"));
    // The last argument is the read-only flag: true leaves the entry for the next line, false
    // takes it, and the third call then meets an empty list. The order of the three calls matters.
    EXPECT_TRUE(mList.checkConnectedBeforeDisconnectReqList("1", TECH_CARPLAY_WIRED, true));
    EXPECT_TRUE(mList.checkConnectedBeforeDisconnectReqList("1", TECH_CARPLAY_WIRED, false));
    EXPECT_FALSE(mList.checkConnectedBeforeDisconnectReqList("1", TECH_CARPLAY_WIRED, false));
    EXPECT_THAT(mLog, zorv::test::Logged("mConnectedBeforeDisconnectReqList is empty! Return!"));
}

TEST_F(HandlerListMarkerTest, TakeAllHandsOutTheNewestEntry)
{
    // Preset so that the failed check can be seen to leave the caller's variable untouched.
    std::string deviceId = "keep";
    TECHNOLOGY_e technology = TECH_HFP;
    EXPECT_FALSE(mList.checkDeviceConnectedBeforeReplace(deviceId, technology));
    EXPECT_EQ(deviceId, "keep");
    mList.addDeviceConnectedBeforeReplace("A", TECH_HFP);
    mList.addDeviceConnectedBeforeReplace("B", TECH_CARPLAY_WIRED);
    // One call hands out the newest entry, "B", and drops the older "A" with it: the repeated
    // check below returns false although two entries were added.
    EXPECT_TRUE(mList.checkDeviceConnectedBeforeReplace(deviceId, technology));
    EXPECT_THAT(mLog, zorv::test::Logged("There are more than one!"));
    EXPECT_EQ(deviceId, "B");
    EXPECT_EQ(technology, TECH_CARPLAY_WIRED);
    EXPECT_FALSE(mList.checkDeviceConnectedBeforeReplace(deviceId, technology));

    // The merge marker follows another rule than the replace marker above: taking "D" by its id
    // leaves "C" in place, which the lookup without a given id then hands out.
    mList.addDeviceNeedToCheckMerge("C", TECH_ANDROIDAUTO_WIRED);
    mList.addDeviceNeedToCheckMerge("D", TECH_CARPLAY_WIRELESS);
    EXPECT_TRUE(mList.takeDeviceNeedToCheckMerge("D", technology));
    EXPECT_EQ(technology, TECH_CARPLAY_WIRELESS);
    EXPECT_FALSE(mList.takeDeviceNeedToCheckMerge("D", technology)) << "only that device's entry was taken";
    EXPECT_TRUE(mList.checkDeviceNeedToCheckMerge(deviceId));
    EXPECT_EQ(deviceId, "C");
}

TEST_F(HandlerListMarkerTest, FirstMatchMarkers)
{
    mList.addLinklossRetryDeviceList("1", "MAC1", TECH_CARPLAY_WIRELESS);
    // The address is the key of this list, not the device. "2" with MAC1 is refused, while "1" is
    // accepted again below under MAC2.
    mList.addLinklossRetryDeviceList("2", "MAC1", TECH_ANDROIDAUTO_WIRELESS);
    EXPECT_THAT(mLog, zorv::test::Logged("The same mac exist already! Return!"));
    mList.addLinklossRetryDeviceList("1", "MAC2", TECH_ANDROIDAUTO_WIRELESS);
    EXPECT_TRUE(mList.checkLinklossRetryDeviceList("MAC2", true));
    EXPECT_TRUE(mList.checkLinklossRetryDeviceList("MAC2", false));
    EXPECT_FALSE(mList.checkLinklossRetryDeviceList("MAC2", false));

    mList.addRemoteRemoveReqList("5");
    // This list has no duplicate rule. Two adds make two entries, each taking check removes one,
    // and so the third check is the first to fail.
    mList.addRemoteRemoveReqList("5");
    EXPECT_TRUE(mList.checkRemoteRemoveReqList("5", false));
    EXPECT_TRUE(mList.checkRemoteRemoveReqList("5", false));
    EXPECT_FALSE(mList.checkRemoteRemoveReqList("5", false));

    EXPECT_TRUE(mList.addConnectRequestedList("1", TECH_CARPLAY_WIRED));
    // The check has no read-only flag and leaves the entry where it is, so a connect request stays
    // marked until clearConnectRequestedList() is called.
    EXPECT_TRUE(mList.checkConnectRequestedList("1", TECH_CARPLAY_WIRED));
    EXPECT_TRUE(mList.checkConnectRequestedList("1", TECH_CARPLAY_WIRED)) << "never taken by the check";
    mList.clearConnectRequestedList();
    EXPECT_FALSE(mList.checkConnectRequestedList("1", TECH_CARPLAY_WIRED));
}

TEST_F(HandlerListMarkerTest, RemovedPairingsAreChangedInPlace)
{
    mList.addRemoveRequestedBtList("AA");
    // The getter hands out a pointer to the list itself through a pointer to a pointer. A null
    // destination is logged and ignored.
    std::list<REMOVED_DEVICE_INFO>* removed = nullptr;
    mList.getRemoveRequestedBtList(nullptr);
    EXPECT_THAT(mLog, zorv::test::Logged("_destList is nullptr! Return!"));
    mList.getRemoveRequestedBtList(&removed);
    ASSERT_NE(removed, nullptr);
    // Writes through the first pointer and reads back through a second one, which shows that both
    // reach the same stored entry and no copy is made.
    removed->front().mRequestSent = true;
    std::list<REMOVED_DEVICE_INFO>* again = nullptr;
    mList.getRemoveRequestedBtList(&again);
    EXPECT_TRUE(again->front().mRequestSent);
    EXPECT_TRUE(mList.checkRemoveRequestedBtList("AA", false));
    // The pointer obtained earlier sees the entry disappear. A caller must not keep a reference or
    // iterator to an element across a check that takes it, since erasing ends the element's life.
    EXPECT_TRUE(again->empty());
}

TEST_F(HandlerListMarkerTest, UserSwitchEndsWithItsStatus)
{
    // A separate QlmUtil object sees the status change made through mList below, so the user
    // switch status is shared between them.
    QlmUtil util;
    util.setUserSwitchStatus(true);
    mList.addAAUserSwitchList("1x");
    std::string deviceId;
    // The return value reports whether the id is valid, not whether an entry was found: "1x" is
    // handed out although the call returns false.
    EXPECT_FALSE(mList.getAAUserSwitchDevice(deviceId));
    EXPECT_EQ(deviceId, "1x");
    EXPECT_THAT(mLog, zorv::test::Logged("Device ID is not VALID"));
    mList.clearAAUserSwitchStatusAndList();
    EXPECT_FALSE(util.getUserSwitchStatus());
    // With the list already empty the call warns, and the status must still read false afterwards.
    mList.clearAAUserSwitchStatusAndList();
    EXPECT_THAT(mLog, zorv::test::Logged("mAAUserSwitchList is already empty!"));
    EXPECT_FALSE(util.getUserSwitchStatus());
}

} // namespace
