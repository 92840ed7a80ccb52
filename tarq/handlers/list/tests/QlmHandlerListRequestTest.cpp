// The request lists of the handlers: application, Bluetooth, media and core requests.
#include "testsupport/LogMatchers.h"
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "platform/plumex/LogCapture.h"
#include "platform/plumex/TraceLevels.h"
#include "tarq/handlers/list/QlmHandlerList.h"

namespace {

// Provides a list object and a log capture for each test. The request lists outlive that object,
// so they are emptied first; otherwise the checks for an empty list and for the oldest entry would
// depend on the order in which the tests run.
class HandlerListRequestTest : public ::testing::Test {
protected:
    void SetUp() override { QlmHandlerList::clearAllLists(); }

    QlmHandlerList mList;
    plumex::LogCapture mLog;
};

TEST_F(HandlerListRequestTest, AppRequestsOfOneDeviceAreTakenOldestFirst)
{
    mList.addAppReqList(APPREQ_CONN, "1", "", TECH_CARPLAY_WIRED, TECH_MAX, false);
    // An entry of another device sits between the two of "1", so the lookups for "1" have to pass
    // over it without taking it.
    mList.addAppReqList(APPREQ_DISCONN_TIMEOUT, "2", "", TECH_MAX, TECH_MAX, false);
    mList.addAppReqList(APPREQ_DEL, "1", "", TECH_MAX, TECH_MAX, false);

    EXPECT_EQ(mList.checkAppReqList("1"), APPREQ_CONN);
    EXPECT_EQ(mList.checkAppReqList("1"), APPREQ_DEL);
    // Both entries of "1" are gone but the one of "2" remains, which gives the "Not found" line.
    // After "2" is taken as well, the same APPREQ_MAX comes with the "is empty" line, so the log
    // tells the two cases apart.
    EXPECT_EQ(mList.checkAppReqList("1"), APPREQ_MAX);
    EXPECT_THAT(mLog, zorv::test::Logged("Not found matching with _deviceId!"));
    EXPECT_EQ(mList.checkAppReqList("2"), APPREQ_DISCONN_TIMEOUT);
    EXPECT_EQ(mList.checkAppReqList("2"), APPREQ_MAX);
    EXPECT_THAT(mLog, zorv::test::Logged("mAppReqList is empty! Return!"));
    EXPECT_TRUE(mList.isAppReqListEmpty());
}

TEST_F(HandlerListRequestTest, LongFormMatchesEitherDeviceAndHandsOutByKind)
{
    // One row says by which id the entry is looked up and which outputs its kind is expected to
    // fill. "keep" and TECH_HFP mean that the output was left as the caller preset it.
    struct Case {
        APPREQ_TYPE type;
        const char* key;
        const char* expectedOther;
        TECHNOLOGY_e expectedTechnology;
        bool unknownKind;
    };
    // Each row stores the same devices "1" and "2". APPREQ_CONN looked up by "1" hands out "2" but
    // leaves the technology alone; APPREQ_REPLACE looked up by "2" hands out "1" and the stored
    // technology.
    const Case cases[] = {
        {APPREQ_CONN, "1", "2", TECH_HFP, false},        // other id from mDeviceIdToReplace
        {APPREQ_REPLACE, "2", "1", TECH_HICAR_WIRED, false},  // found through the replace id
        {APPREQ_ABORT, "1", "keep", TECH_HFP, true},     // unknown kind: still taken
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(getAppReqTypeName(c.type));
        // A line about an unknown kind left by an earlier row would make contains() true for a
        // known kind.
        mLog.clear();
        mList.addAppReqList(c.type, "1", "2", TECH_HICAR_WIRED, TECH_MAX, false);
        // TECH_HFP differs from both technologies stored in the entry, so an output that still
        // holds it was not written.
        TECHNOLOGY_e technology = TECH_HFP;
        TECHNOLOGY_e technologyToReplace = TECH_HFP;
        std::string other = "keep";
        bool flag = true;
        EXPECT_EQ(mList.checkAppReqList(c.key, technology, other, technologyToReplace, flag), c.type);
        EXPECT_EQ(other, c.expectedOther);
        EXPECT_EQ(technology, c.expectedTechnology);
        EXPECT_EQ(mLog.contains("Unknown mAppReqType. appReq:"), c.unknownKind);
        EXPECT_TRUE(mList.isAppReqListEmpty());
    }
}

TEST_F(HandlerListRequestTest, AndroidAutoWirelessLookupLooksOnlyAtThatTechnology)
{
    mList.addAppReqList(APPREQ_CONN, "1", "", TECH_CARPLAY_WIRELESS, TECH_MAX, false);
    // Device "1" does have a request at this point, but for wireless CarPlay. The lookup has to
    // match the technology too, not just the device.
    EXPECT_FALSE(mList.checkAppReqListOnAAWL("1", false));
    mList.addAppReqList(APPREQ_CONN, "1", "", TECH_ANDROIDAUTO_WIRELESS, TECH_MAX, false);
    // The flag works as read-only here: true keeps the entry, false takes it, and the third call
    // finds no further Android Auto entry.
    EXPECT_TRUE(mList.checkAppReqListOnAAWL("1", true));
    EXPECT_TRUE(mList.checkAppReqListOnAAWL("1", false));
    EXPECT_FALSE(mList.checkAppReqListOnAAWL("1", false));
    EXPECT_EQ(mList.checkAppReqList("1"), APPREQ_CONN) << "the CarPlay entry stays";
}

TEST_F(HandlerListRequestTest, BluetoothRequestHandsOutMembersByKind)
{
    // type is what gets stored, result is what the lookup returns. They differ for a kind the
    // Bluetooth lookup does not handle, which comes back as APPREQ_MAX.
    struct Case {
        APPREQ_TYPE type;
        APPREQ_TYPE result;
        const char* deviceId;
        const char* deviceIdForReplace;
        TECHNOLOGY_e technologyForReplace;
        bool isReconnect;
    };
    // APPREQ_DEL fills the device id alone. APPREQ_REPLACE adds the replace id and its technology.
    // APPREQ_BT_CONN adds the replace id and the reconnect flag, but leaves the replace technology
    // at its preset TECH_SPP.
    const Case cases[] = {
        {APPREQ_DEL, APPREQ_DEL, "1", "keep", TECH_SPP, false},
        {APPREQ_REPLACE, APPREQ_REPLACE, "1", "9", TECH_A2DP_AVRCP, false},
        {APPREQ_BT_CONN, APPREQ_BT_CONN, "1", "9", TECH_SPP, true},
        {APPREQ_CONN, APPREQ_MAX, "keep", "keep", TECH_SPP, false},  // not a Bluetooth kind
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(getAppReqTypeName(c.type));
        // The fields are filled identically for each row, so a difference in the outputs can come
        // from the kind alone.
        mList.addAppReqListBT(c.type, "AA:BB", "1", TECH_HFP, true, TECH_CARPLAY_WIRELESS, "9", TECH_A2DP_AVRCP);
        std::string deviceId = "keep";
        std::string deviceIdForReplace = "keep";
        TECHNOLOGY_e technology = TECH_MAX;
        TECHNOLOGY_e technologyForReplace = TECH_SPP;
        TECHNOLOGY_e technologyAppRequest = TECH_MAX;
        bool isReconnect = false;
        // Mind the last argument: with true the entry is gone afterwards, whereas true keeps the
        // entry in checkAppReqListMedia() and checkCoreReqListWithDevID().
        EXPECT_EQ(mList.checkAppReqListBT(deviceId, technology, "AA:BB", technologyForReplace, deviceIdForReplace,
                                          technologyAppRequest, isReconnect, true),
                  c.result);
        EXPECT_EQ(deviceId, c.deviceId);
        EXPECT_EQ(deviceIdForReplace, c.deviceIdForReplace);
        EXPECT_EQ(technologyForReplace, c.technologyForReplace);
        EXPECT_EQ(isReconnect, c.isReconnect);
        EXPECT_TRUE(mList.isAppReqListBTEmpty()) << "taken whatever its kind";
    }
}

TEST_F(HandlerListRequestTest, BluetoothRequestGuardsAndReadOnlyQuestion)
{
    std::string id;
    std::string idForReplace;
    TECHNOLOGY_e technology = TECH_MAX;
    TECHNOLOGY_e forReplace = TECH_MAX;
    TECHNOLOGY_e appRequest = TECH_MAX;
    bool reconnect = false;
    // Both guards apply, an empty list and an empty address. The list is tested first, so its line
    // is logged and the one about the address is not.
    EXPECT_EQ(mList.checkAppReqListBT(id, technology, "", forReplace, idForReplace, appRequest, reconnect, true),
              APPREQ_MAX);
    EXPECT_THAT(mLog, zorv::test::Logged("mAppReqListBT.size() is zero. Return APPREQTYPE_MAX!"));
    EXPECT_THAT(mLog, ::testing::Not(zorv::test::Logged("mac.size() is zero")));

    mList.addAppReqListBT(APPREQ_DISCONN_RECOVERY, "AA:BB", "1", TECH_HFP, false, TECH_HFP, "", TECH_MAX);
    // The same call with one entry stored gets past the first guard and stops at the address
    // guard, before anything is taken.
    EXPECT_EQ(mList.checkAppReqListBT(id, technology, "", forReplace, idForReplace, appRequest, reconnect, true),
              APPREQ_MAX);
    EXPECT_THAT(mLog, zorv::test::Logged("mac.size() is zero. Return APPREQTYPE_MAX!"));
    // This overload answers whether an entry with the given address and kind exists. Both must
    // match, so the same address with APPREQ_BT_CONN gives false.
    EXPECT_TRUE(mList.checkAppReqListBT("AA:BB", APPREQ_DISCONN_RECOVERY));
    EXPECT_FALSE(mList.checkAppReqListBT("AA:BB", APPREQ_BT_CONN));
    EXPECT_FALSE(mList.isAppReqListBTEmpty()) << "the question erases nothing";
}

TEST_F(HandlerListRequestTest, MediaReleaseRequestReadOnlyKeepsTheEntry)
{
    USB_INFO_s usb;
    usb.serial = "SER1";
    usb.pnum = 2;
    mList.addAppReqListMedia("1", APPREQTYPE_MEDIA_RELEASE_FOR_PONTILO, TECH_HICAR_WIRED, usb);
    // The order true, then false is essential: the first pass must leave the entry for the second,
    // which takes it. Both passes have to hand out the same values.
    for (bool readOnly : {true, false}) {
        std::string deviceId = "1";
        TECHNOLOGY_e technology = TECH_MAX;
        USB_INFO_s out;
        EXPECT_EQ(mList.checkAppReqListMedia(deviceId, technology, out, readOnly),
                  APPREQTYPE_MEDIA_RELEASE_FOR_PONTILO);
        EXPECT_EQ(technology, TECH_HICAR_WIRED);
        EXPECT_EQ(out.serial, "SER1");
        EXPECT_EQ(out.pnum, 2u);
    }
    EXPECT_TRUE(mList.isAppReqListMediaEmpty());
}

TEST_F(HandlerListRequestTest, ClearOfAnEmptyListOnlyWarns)
{
    // Clearing is allowed at any time. With nothing stored, each of the three lists logs its own
    // warning.
    mList.clearAppReqList();
    mList.clearAppReqListBT();
    mList.clearAppReqListMedia();
    EXPECT_THAT(mLog, zorv::test::Logged("mAppReqList is already empty!"));
    EXPECT_THAT(mLog, zorv::test::Logged("mAppReqListBT is already empty!"));
    EXPECT_THAT(mLog, zorv::test::Logged("mAppReqListMedia is already empty!"));
}

// ---- Core request list ----

TEST_F(HandlerListRequestTest, CoreRequestsByKindDeviceAndAddress)
{
    mList.addCoreReqList(COREREQTYPE_DISABLE_BT, "1", "AA:01", CLIENT_CORE_CARPLAY);
    mList.addCoreReqList(COREREQTYPE_DISABLE_BT, "2", "AA:02", CLIENT_CORE_ANDROIDAUTO);
    mList.addCoreReqList(COREREQTYPE_WAIT_FOR_USER, "3", "", static_cast<CLIENT_TYPE_e>(901));

    // Asked twice with the read-only flag set, the same entry answers both times.
    EXPECT_EQ(mList.checkCoreReqListWithDevID("3", true), COREREQTYPE_WAIT_FOR_USER);
    EXPECT_EQ(mList.checkCoreReqListWithDevID("3", true), COREREQTYPE_WAIT_FOR_USER);

    std::string deviceId = "keep";
    CLIENT_TYPE_e client = CLIENT_APP;
    EXPECT_EQ(mList.checkCoreReqListWithMacAddr(deviceId, client, "AA:02"), COREREQTYPE_DISABLE_BT);
    EXPECT_EQ(deviceId, "2");
    EXPECT_EQ(client, CLIENT_CORE_ANDROIDAUTO);
    // Another phone's result meets the entries of the others: no match, no fault.
    EXPECT_EQ(mList.checkCoreReqListWithDevID("9", true), COREREQTYPE_MAX);
    EXPECT_EQ(mList.checkCoreReqListWithMacAddr(deviceId, client, "AA:09"), COREREQTYPE_MAX);
    // A miss is logged at debug level because it is ordinary when several phones have entries; a
    // higher level would fill the log with lines that report no fault.
    EXPECT_EQ(mLog.levelOf("Not found matching with _deviceId!"), plumex::kTraceDebug);
    EXPECT_EQ(mLog.levelOf("Unknown Mac Address"), plumex::kTraceDebug);

    mList.addCoreReqList(COREREQTYPE_DISABLE_BT, "4", "AA:04", CLIENT_CORE_CARPLAY);
    // One call erases the entries of this kind for all devices and hands out the device id of the
    // last one, here "4". The repeated call therefore finds none, while the entry of "3", being of
    // another kind, is still there for the checks below.
    EXPECT_TRUE(mList.checkCoreReqListWithRequest(COREREQTYPE_DISABLE_BT, deviceId));
    EXPECT_EQ(deviceId, "4") << "the last entry erased";
    EXPECT_FALSE(mList.checkCoreReqListWithRequest(COREREQTYPE_DISABLE_BT, deviceId));
    EXPECT_EQ(mList.checkCoreReqListWithDevID("3", false), COREREQTYPE_WAIT_FOR_USER);
    EXPECT_EQ(mList.checkCoreReqListWithDevID("3", false), COREREQTYPE_MAX);
}

TEST_F(HandlerListRequestTest, CoreRequestOfUnexpectedKindIsReportedAndStillTaken)
{
    mList.addCoreReqList(static_cast<COREREQ_TYPE>(1), "1", "AA:01", CLIENT_CORE_CARPLAY);
    // COREREQTYPE_MAX is returned for an unexpected kind as well as for no entry, so the return
    // value alone cannot tell them apart. Here the entry exists and stays, because the call is
    // read-only.
    EXPECT_EQ(mList.checkCoreReqListWithDevID("1", true), COREREQTYPE_MAX);
    EXPECT_THAT(mLog, zorv::test::Logged("Unexpected mCoreReqType! Set this as COREREQTYPE_MAX!"));
    // This call takes the entry although it still returns COREREQTYPE_MAX; the next one logs that
    // the list is empty.
    EXPECT_EQ(mList.checkCoreReqListWithDevID("1", false), COREREQTYPE_MAX);
    EXPECT_EQ(mList.checkCoreReqListWithDevID("1", false), COREREQTYPE_MAX);
    EXPECT_THAT(mLog, zorv::test::Logged("mCoreReqList is empty! Return COREREQTYPE_MAX!"));
}

TEST_F(HandlerListRequestTest, ClearCoreRequestRemovesOneEntryOfTheKind)
{
    mList.addCoreReqList(COREREQTYPE_DISABLE_BT, "1", "AA:01", CLIENT_CORE_CARPLAY);
    mList.addCoreReqList(COREREQTYPE_WAIT_FOR_USER, "1", "", CLIENT_CORE_ANDROIDAUTO);
    // Device "1" has two entries and the one of the given kind goes, although it is the newer.
    mList.clearCoreReqList("1", COREREQTYPE_WAIT_FOR_USER);
    EXPECT_EQ(mList.checkCoreReqListWithDevID("1", true), COREREQTYPE_DISABLE_BT);
    mList.addCoreReqList(COREREQTYPE_WAIT_FOR_USER, "1", "", CLIENT_CORE_ANDROIDAUTO);
    // COREREQTYPE_MAX matches whatever kind the device has, but a call removes one entry. The
    // order is now DISABLE_BT, then the WAIT_FOR_USER added again, so the older DISABLE_BT goes.
    mList.clearCoreReqList("1", COREREQTYPE_MAX);
    EXPECT_EQ(mList.checkCoreReqListWithDevID("1", true), COREREQTYPE_WAIT_FOR_USER) << "only the older removed";
}

// The Bluetooth-disable guard takes its entries off "PolicyMgr" while that thread works on
// the list: every operation holds the list's mutex for its whole walk.
TEST_F(HandlerListRequestTest, CoreRequestListIsSafeAgainstTheGuardThread)
{
    constexpr int kRounds = 300;
    std::atomic<bool> stop{false};
    // The thread uses its own QlmHandlerList and its own deviceId, so the stored list is what the
    // two threads contend for. It holds stop by reference and has to be joined before this
    // function returns.
    std::thread guard([&] {
        QlmHandlerList list;
        std::string deviceId;
        while (!stop) {
            list.checkCoreReqListWithRequest(COREREQTYPE_DISABLE_BT, deviceId);
        }
    });
    int added = 0;
    for (int i = 0; i < kRounds; ++i) {
        mList.addCoreReqList(COREREQTYPE_DISABLE_BT, std::to_string(i), "AA:" + std::to_string(i),
                             CLIENT_CORE_CARPLAY);
        ++added;
        // The result is ignored on purpose: the guard may or may not have taken the entry since it
        // was added.
        mList.checkCoreReqListWithDevID(std::to_string(i), true);
        // No entry of this kind is added in this test, so the call searches the list while the
        // guard may be erasing from it.
        mList.clearCoreReqList(std::to_string(i), COREREQTYPE_WAIT_FOR_USER);
    }
    // Must come before join(), since the guard loops until it sees the flag.
    stop = true;
    guard.join();
    // Whatever the guard did not take is taken now; afterwards the list holds nothing.
    std::string deviceId;
    mList.checkCoreReqListWithRequest(COREREQTYPE_DISABLE_BT, deviceId);
    // The guard may have met an empty list many times during the run. Clearing the log ties the
    // line expected below to the final check.
    mLog.clear();
    EXPECT_EQ(mList.checkCoreReqListWithDevID("0", true), COREREQTYPE_MAX);
    EXPECT_THAT(mLog, zorv::test::Logged("mCoreReqList is empty! Return COREREQTYPE_MAX!"));
    EXPECT_EQ(added, kRounds);
}

} // namespace
