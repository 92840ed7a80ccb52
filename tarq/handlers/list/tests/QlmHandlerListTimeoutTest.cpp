// The time-out lists: each pending wait carries the key of its own timer.
#include "testsupport/LogMatchers.h"
#include <gtest/gtest.h>

#include <string>

#include "platform/plumex/LogCapture.h"
#include "tarq/handlers/list/QlmHandlerList.h"

namespace {

// The time-out lists are shared beyond the fixture's own list object, so they are emptied before
// each test. A wait left over with the same small key or device id would otherwise answer a later
// lookup.
class HandlerListTimeoutTest : public ::testing::Test {
protected:
    void SetUp() override { QlmHandlerList::clearAllLists(); }

    QlmHandlerList mList;
    plumex::LogCapture mLog;
};

// Two waits of one kind: each expiry takes exactly its own entry, whichever is older, and an
// expiry whose entry was answered meanwhile takes nothing.
TEST_F(HandlerListTimeoutTest, ExpiryTakesTheEntryOfItsOwnTimer)
{
    // Each list gets an older and a newer wait, and the keys differ across all four lists. The
    // expiries below use the newer key, so code that simply took the oldest entry would hand out
    // device "1" and fail.
    mList.addSessionTimeoutList("1", TECH_CARPLAY_WIRED, 11);
    mList.addSessionTimeoutList("2", TECH_ANDROIDAUTO_WIRELESS, 12);
    mList.addUSBTimeoutList("1", USBREQ_CARPLAY_WIRED, 21);
    mList.addUSBTimeoutList("2", USBREQ_PORT_RESET, 22);
    mList.addBTTimeoutList("1", TECH_HFP, 31);
    mList.addBTTimeoutList("2", TECH_SPP, 32);
    mList.addMediaTimeoutList("1", MEDIAREQ_RELEASE, 41);
    mList.addMediaTimeoutList("2", MEDIAREQ_RELEASE, 42);

    std::string deviceId;
    TECHNOLOGY_e technology = TECH_MAX;
    USB_SERVICE_REQUEST_e usbRequest = USBREQ_MAX;
    MEDIA_REQUEST_e mediaRequest = MEDIAREQ_ATTACH;

    // ASSERT stops the test here when no entry is found, because the outputs compared next would
    // then hold nothing meaningful.
    ASSERT_TRUE(mList.checkSessionTimeoutListOnTimeout(12, deviceId, technology));
    EXPECT_EQ(deviceId, "2");
    EXPECT_EQ(technology, TECH_ANDROIDAUTO_WIRELESS);
    ASSERT_TRUE(mList.checkUSBTimeoutListOnTimeout(22, deviceId, usbRequest));
    EXPECT_EQ(usbRequest, USBREQ_PORT_RESET);
    ASSERT_TRUE(mList.checkBTTimeoutListOnTimeout(32, deviceId, technology));
    EXPECT_EQ(technology, TECH_SPP);
    ASSERT_TRUE(mList.checkMediaTimeoutListOnTimeout(42, deviceId, mediaRequest));
    EXPECT_EQ(deviceId, "2");

    // The older waits are still pending; a stale expiry finds nothing and changes nothing.
    deviceId = "keep";
    // Key 12 was used up above, as were 22, 32 and 42. An expiry that arrives after its wait has
    // ended must not fall back on another entry, nor write to the outputs.
    EXPECT_FALSE(mList.checkSessionTimeoutListOnTimeout(12, deviceId, technology));
    EXPECT_FALSE(mList.checkUSBTimeoutListOnTimeout(22, deviceId, usbRequest));
    EXPECT_FALSE(mList.checkBTTimeoutListOnTimeout(32, deviceId, technology));
    EXPECT_FALSE(mList.checkMediaTimeoutListOnTimeout(42, deviceId, mediaRequest));
    EXPECT_EQ(deviceId, "keep");
    // The older waits are settled by their content instead of their key. The pointer for the key
    // is left out here, so it is optional for callers that do not need it.
    EXPECT_TRUE(mList.checkSessionTimeoutList("1", TECH_CARPLAY_WIRED));
    EXPECT_TRUE(mList.checkUSBTimeoutList("1", USBREQ_CARPLAY_WIRED));
    EXPECT_TRUE(mList.checkMediaTimeoutList("1", MEDIAREQ_RELEASE));
}

TEST_F(HandlerListTimeoutTest, AnswerErasesTheMatchingEntryAndHandsOutItsKey)
{
    mList.addSessionTimeoutList("A", TECH_CARPLAY_WIRED, 1);
    mList.addSessionTimeoutList("B", TECH_ANDROIDAUTO_WIRELESS, 2);
    HandlerTimerKey key = kNoHandlerTimer;
    // "B" and wired CarPlay are both present, but in different entries. Each entry fails on one
    // field, which accounts for the two log lines; nothing is taken and the key keeps its preset.
    EXPECT_FALSE(mList.checkSessionTimeoutList("B", TECH_CARPLAY_WIRED, &key));
    EXPECT_THAT(mLog, zorv::test::Logged("Device ID Not Match"));
    EXPECT_THAT(mLog, zorv::test::Logged("Technology Not Match"));
    EXPECT_EQ(key, kNoHandlerTimer);
    // The key handed out tells the caller which timer belonged to the answered wait.
    EXPECT_TRUE(mList.checkSessionTimeoutList("B", TECH_ANDROIDAUTO_WIRELESS, &key));
    EXPECT_EQ(key, 2u);

    mList.addUSBTimeoutList("A", USBREQ_CARPLAY_WIRED, 5);
    // Equal waits are both kept because they have different timers. Answers settle them oldest
    // first, key 5 and then 6, and a third answer finds none.
    mList.addUSBTimeoutList("A", USBREQ_CARPLAY_WIRED, 6);
    EXPECT_TRUE(mList.checkUSBTimeoutList("A", USBREQ_CARPLAY_WIRED, &key));
    EXPECT_EQ(key, 5u) << "the older of two equal entries";
    EXPECT_TRUE(mList.checkUSBTimeoutList("A", USBREQ_CARPLAY_WIRED, &key));
    EXPECT_EQ(key, 6u);
    EXPECT_FALSE(mList.checkUSBTimeoutList("A", USBREQ_CARPLAY_WIRED, &key));

    mList.addMediaTimeoutList("A", MEDIAREQ_RELEASE, 7);
    EXPECT_TRUE(mList.checkMediaTimeoutList("A", MEDIAREQ_RELEASE, &key));
    EXPECT_EQ(key, 7u);

    // Clearing returns the keys of the waits it dropped, so that their timers are not lost track
    // of. "B" was answered above, so just key 1 of "A" remains; a second clear returns an empty
    // vector and warns.
    const std::vector<HandlerTimerKey> cleared = mList.clearSessionTimeoutList();
    ASSERT_EQ(cleared.size(), 1u);
    EXPECT_EQ(cleared.front(), 1u);
    EXPECT_TRUE(mList.clearSessionTimeoutList().empty());
    EXPECT_THAT(mLog, zorv::test::Logged("mSessionTimeoutList is already empty!"));
}

TEST_F(HandlerListTimeoutTest, BluetoothAnswerSettlesTheOldestWait)
{
    mList.addBTTimeoutList("1", TECH_HFP, 1);
    mList.addBTTimeoutList("2", TECH_A2DP_AVRCP, 2);
    std::string deviceId;
    TECHNOLOGY_e technology = TECH_MAX;
    HandlerTimerKey key = kNoHandlerTimer;
    // Device and technology are outputs here, not search values: an answer is matched to the
    // oldest wait, so "1" comes before "2".
    EXPECT_TRUE(mList.checkBTTimeoutList(deviceId, technology, &key));
    EXPECT_EQ(deviceId, "1");
    EXPECT_EQ(key, 1u);
    // The shorter overloads take the oldest wait in the same way, handing out its key or nothing
    // at all.
    EXPECT_TRUE(mList.checkBTTimeoutList(&key));
    EXPECT_EQ(key, 2u);
    EXPECT_FALSE(mList.checkBTTimeoutList());
    EXPECT_THAT(mLog, zorv::test::Logged("mBTTimeoutList Empty! Return!"));
}

TEST_F(HandlerListTimeoutTest, RenameMovesPendingEntriesToTheKeptDevice)
{
    // The same device id is placed in three different lists, so that a single rename has to reach
    // each of them.
    mList.addSessionTimeoutList("9", TECH_CARPLAY_WIRED, 1);
    mList.addAppReqList(APPREQ_CONN, "9", "", TECH_CARPLAY_WIRED, TECH_MAX, false);
    mList.addCoreReqList(COREREQTYPE_WAIT_FOR_USER, "9", "", CLIENT_CORE_ANDROIDAUTO);
    mList.renameDeviceInPendingLists("9", "3");
    EXPECT_FALSE(mList.checkSessionTimeoutList("9", TECH_CARPLAY_WIRED));
    std::string deviceId;
    TECHNOLOGY_e technology = TECH_MAX;
    // The rename changes the device and leaves the timer key alone. The expiry of key 1 still
    // finds its wait and now reports "3", the device that was kept.
    EXPECT_TRUE(mList.checkSessionTimeoutListOnTimeout(1, deviceId, technology));
    EXPECT_EQ(deviceId, "3");
    EXPECT_EQ(mList.checkAppReqList("3"), APPREQ_CONN);
    EXPECT_EQ(mList.checkCoreReqListWithDevID("3", false), COREREQTYPE_WAIT_FOR_USER);
}

// ---- USB port, port reset, capability, delete-disconnect ----

TEST_F(HandlerListTimeoutTest, PortResetRecordsByDeviceOrSerial)
{
    // Two records share the serial "SER" and differ in device and kind. The third has a serial of
    // its own, so lookups by "SER" must leave it in place.
    mList.addPortResetList(PR_REPLACE, "SER", "1", TECH_CARPLAY_WIRED, "");
    mList.addPortResetList(PR_DEL, "SER", "2", TECH_ANDROIDAUTO_WIRED, "x");
    mList.addPortResetList(PR_WAIT_USER, "OTHER", "3", TECH_ANDROIDAUTO_WIRED, "");

    std::string deviceId;
    TECHNOLOGY_e technology = TECH_MAX;
    std::string info = "keep";
    EXPECT_EQ(mList.checkPortResetList("SER", deviceId, technology, info), PR_REPLACE);
    EXPECT_EQ(deviceId, "1");
    EXPECT_EQ(info, "") << "a replace hands out its text, even an empty one";
    // Set again because the previous call overwrote it. The PR_DEL record was stored with "x", yet
    // the caller's text stays "keep": that kind does not hand out its text.
    info = "keep";
    EXPECT_EQ(mList.checkPortResetList("SER", deviceId, technology, info), PR_DEL);
    EXPECT_EQ(info, "keep");
    // One record is still stored, under "OTHER", so PR_MAX here means no match and not an empty
    // list.
    EXPECT_EQ(mList.checkPortResetList("SER", deviceId, technology, info), PR_MAX);

    PORT_RESET_TYPE type = PR_MAX;
    std::string serial;
    // Looks up by device id and hands out the kind and serial. It takes the record too, which
    // leaves the list empty for the time-out check below.
    EXPECT_TRUE(mList.checkPortResetListOfDevice("3", technology, type, serial));
    EXPECT_EQ(type, PR_WAIT_USER);
    EXPECT_EQ(serial, "OTHER");
    EXPECT_FALSE(mList.checkPortResetListOnTimeout(deviceId, technology, type));
    EXPECT_THAT(mLog, zorv::test::Logged("mPortResetList is empty! Return!"));
}

TEST_F(HandlerListTimeoutTest, HeldPortRequestKeepsItsDevice)
{
    USB_SERVICE_REQUEST_e request = USBREQ_MAX;
    std::string deviceId;
    EXPECT_FALSE(mList.checkUsbPortReqList(1, request));
    mList.addUsbPortReqList(2, USBREQ_CARPLAY_WIRED, "7");
    // The held request was stored under 2, so asking for 1 is logged and refused, and the request
    // stays available to the next call.
    EXPECT_FALSE(mList.checkUsbPortReqList(1, request, deviceId));
    EXPECT_THAT(mLog, zorv::test::Logged("Unknown behaviour."));
    EXPECT_TRUE(mList.checkUsbPortReqList(2, request, deviceId));
    EXPECT_EQ(request, USBREQ_CARPLAY_WIRED);
    EXPECT_EQ(deviceId, "7");
}

TEST_F(HandlerListTimeoutTest, UsbAddedInReconnectAndCapabilityChecks)
{
    mList.addUsbAddInReconnList("12a", TECH_CARPLAY_WIRED);
    std::string deviceId;
    TECHNOLOGY_e technology = TECH_MAX;
    // Returns false because "12a" is not accepted as an id, but the outputs are filled. A caller
    // must go by the return value, not by whether deviceId changed.
    EXPECT_FALSE(mList.getUsbAddInReconnList(deviceId, technology));
    EXPECT_EQ(deviceId, "12a") << "the invalid entry is handed out all the same";
    // The id is checked before the stored text can count: even the exact string that was added is
    // refused.
    EXPECT_FALSE(mList.checkUsbAddInReconnList("12a", false));
    mList.clearUsbAddInReconnList();
    mList.addUsbAddInReconnList("12", TECH_CARPLAY_WIRED);
    EXPECT_TRUE(mList.getUsbAddInReconnList(deviceId, technology));
    // Still found after getUsbAddInReconnList(), so the getter does not take the entry. The check
    // with true keeps it as well; the one with false takes it.
    EXPECT_TRUE(mList.checkUsbAddInReconnList("12", true));
    EXPECT_TRUE(mList.checkUsbAddInReconnList("12", false));
    EXPECT_FALSE(mList.checkUsbAddInReconnList("12", false));

    mList.addCapaReqList("1", TECH_ANDROIDAUTO_WIRELESS, true);
    EXPECT_TRUE(mList.checkCapaReqList("1", TECH_ANDROIDAUTO_WIRELESS, true));
    EXPECT_TRUE(mList.checkCapaReqList("1", TECH_ANDROIDAUTO_WIRELESS, true));
    // The flag asks for the entry to be taken, but the technology does not match, so nothing goes
    // and the next line still finds it.
    EXPECT_FALSE(mList.checkCapaReqList("1", TECH_CARPLAY_WIRELESS, false));
    EXPECT_TRUE(mList.checkCapaReqList("1", TECH_ANDROIDAUTO_WIRELESS, false));
    EXPECT_FALSE(mList.checkCapaReqList("1", TECH_ANDROIDAUTO_WIRELESS, false));
}

TEST_F(HandlerListTimeoutTest, DeleteWaitsForEachTechnologyOnce)
{
    mList.addDeleteDisconnectList(TECH_A2DP_AVRCP);
    mList.addDeleteDisconnectList(TECH_HFP);
    // TECH_HFP is stored twice, and each check takes one entry. Two checks succeed, the third
    // fails, and the TECH_A2DP_AVRCP entry added first is untouched by them.
    mList.addDeleteDisconnectList(TECH_HFP);
    EXPECT_TRUE(mList.checkDeleteDisconnectList(TECH_HFP));
    // Three entries are stored at the time of the check, yet the line appears once: it is not
    // repeated for each entry in the list.
    EXPECT_THAT(mLog, zorv::test::LoggedTimes("checkDeleteDisconnectList technology:", 1u));
    EXPECT_TRUE(mList.checkDeleteDisconnectList(TECH_HFP));
    EXPECT_FALSE(mList.checkDeleteDisconnectList(TECH_HFP));
    EXPECT_TRUE(mList.checkDeleteDisconnectList(TECH_A2DP_AVRCP));
}

} // namespace
