// Tests of PhoneManagerInfo.
#include "testsupport/LogMatchers.h"
#include "libfarrow/src/PhoneManagerInfo.h"
#include "platform/plumex/LogCapture.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace qlm;

// Exercises PhoneManagerInfo by itself, with no adaptor, queue or IPC: each case makes its own
// object, feeds it settings or device lists and reads back results and public fields. phone()
// makes the list entries and derives the address from the id's third character on, so "0001" gets
// AA:BB:CC:DD:EE:01; an id must have at least two characters. Where a case takes several steps on
// one object, their order matters, because each step starts from the state the one before left.
IntenalDevice phone(const char* id)
{
    IntenalDevice d;
    d.deviceId = id;
    d.btMac = std::string("AA:BB:CC:DD:EE:") + (id + 2);
    return d;
}

TEST(PhoneManagerInfo, InvalidDiagnosisValueIsIgnoredOthersStored)
{
    PhoneManagerInfo info;
    plumex::LogCapture log;
    // The arguments are in the order AA, CP, ML, CL, HC. The invalid first one is logged and does
    // not keep the other four from being stored.
    info.SetDiag(E_DIAG_STATUS_MAX, E_DIAG_STATUS_OFF, E_DIAG_STATUS_ON, E_DIAG_STATUS_USB_ONLY, E_DIAG_STATUS_WL_ONLY);
    EXPECT_THAT(log, zorv::test::Logged("invalid aa status:4"));
    EXPECT_EQ(info.mDiagAA, E_DIAG_STATUS_MAX);
    EXPECT_EQ(info.mDiagCP, E_DIAG_STATUS_OFF);
    EXPECT_EQ(info.mDiagML, E_DIAG_STATUS_ON);
    EXPECT_EQ(info.mDiagCL, E_DIAG_STATUS_USB_ONLY);
    EXPECT_EQ(info.mDiagHC, E_DIAG_STATUS_WL_ONLY);
}

TEST(PhoneManagerInfo, SuspendedReconnectIsLiftedOnlyByTheUserInterface)
{
    PhoneManagerInfo info;
    struct Step {
        E_AUTOMATIC_RECONNECT_STATUS_TAG status;
        bool fromHmi;
        E_AUTOMATIC_RECONNECT_STATUS_TAG held;
    };
    // The rows build on each other. After the user interface has suspended reconnecting, ACTIVE
    // from elsewhere is answered with SUSPENDED, and the invalid value 3 changes nothing even from
    // the user interface; only the last row lifts the suspension.
    const Step steps[] = {
        {E_AUTOMATIC_RECONNECT_ACTIVE, false, E_AUTOMATIC_RECONNECT_ACTIVE},
        {E_AUTOMATIC_RECONNECT_SUSPENDED, true, E_AUTOMATIC_RECONNECT_SUSPENDED},
        {E_AUTOMATIC_RECONNECT_ACTIVE, false, E_AUTOMATIC_RECONNECT_SUSPENDED},
        {static_cast<E_AUTOMATIC_RECONNECT_STATUS_TAG>(3), true, E_AUTOMATIC_RECONNECT_SUSPENDED},
        {E_AUTOMATIC_RECONNECT_ACTIVE, true, E_AUTOMATIC_RECONNECT_ACTIVE},
    };
    for (const Step& step : steps) {
        EXPECT_EQ(info.SetReconnectStatus(step.status, step.fromHmi), step.held);
    }
}

TEST(PhoneManagerInfo, UserRequestSuspendsAndResumesARunningDiscovery)
{
    PhoneManagerInfo info;
    EXPECT_FALSE(info.CheckDiscovery(true));  // stopped: only the flag changes
    EXPECT_TRUE(info.mHmiRequest);
    EXPECT_EQ(info.mDiscovery, E_DISCOVERY_STOP);
    EXPECT_FALSE(info.CheckDiscovery(false));

    ASSERT_TRUE(info.SetDiscovery(E_DISCOVERY_START, 10, 3));
    // The result tells whether the discovery state changed: START becomes SUSPEND, a second
    // request finds it suspended and returns false, and the end of the request makes it RESUME.
    EXPECT_TRUE(info.CheckDiscovery(true));
    EXPECT_EQ(info.mDiscovery, E_DISCOVERY_SUSPEND);
    EXPECT_FALSE(info.CheckDiscovery(true));
    EXPECT_TRUE(info.CheckDiscovery(false));
    EXPECT_EQ(info.mDiscovery, E_DISCOVERY_RESUME);
    // The duration and iteration given at the start survive suspending and resuming.
    EXPECT_EQ(info.mDiscoveryDuration, 10);
    EXPECT_EQ(info.mDiscoveryIteration, 3);
    // The value 4 is no valid state and is refused.
    EXPECT_FALSE(info.SetDiscovery(static_cast<eDISCOVERY_STATE>(4), 0, 0));
}

TEST(PhoneManagerInfo, TechnologySelectionIsReplacedOnlyByNoneExceededAawlOrConnecting)
{
    PhoneManagerInfo info;
    struct Step {
        const char* action;
        E_SELECTION selection;
        bool changed;
        E_SELECTION held;
    };
    // One phone goes through all rows. CPWL keeps out AAWL and EXCEEDED, while CONNECTING replaces
    // it. Removing takes the matching selection, so AAWL does not remove CPWL, but NONE clears
    // whatever is held. EXCEEDED_AAWL gives way to HCWIRED. Inserting the held value again returns
    // false, as nothing changed.
    const Step steps[] = {
        {"insert", E_SELECTION_CPWL, true, E_SELECTION_CPWL},
        {"insert", E_SELECTION_AAWL, false, E_SELECTION_CPWL},
        {"insert", E_SELECTION_EXCEEDED, false, E_SELECTION_CPWL},
        {"insert", E_SELECTION_CPWL, false, E_SELECTION_CPWL},
        {"remove", E_SELECTION_AAWL, false, E_SELECTION_CPWL},
        {"insert", E_SELECTION_CONNECTING, true, E_SELECTION_CONNECTING},
        {"remove", E_SELECTION_NONE, true, E_SELECTION_NONE},
        {"insert", E_SELECTION_EXCEEDED_AAWL, true, E_SELECTION_EXCEEDED_AAWL},
        {"insert", E_SELECTION_HCWIRED, true, E_SELECTION_HCWIRED},
        {"insert", E_SELECTION_MAX, false, E_SELECTION_HCWIRED},
        {"remove", E_SELECTION_HCWIRED, true, E_SELECTION_NONE},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(std::string(step.action) + " " + std::to_string(step.selection));
        const bool changed = std::string(step.action) == "insert" ? info.InsertSelection("0001", step.selection)
                                                                 : info.RemoveSelection("0001", step.selection);
        EXPECT_EQ(changed, step.changed);
        EXPECT_EQ(info.FindSelection("0001"), step.held);
    }
    // A null id is accepted: it has no selection, and removing from it changes nothing.
    EXPECT_EQ(info.FindSelection(nullptr), E_SELECTION_NONE);
    EXPECT_FALSE(info.RemoveSelection(nullptr, E_SELECTION_NONE));
}

TEST(PhoneManagerInfo, SelectionQueries)
{
    PhoneManagerInfo info;
    EXPECT_FALSE(info.IsSelectionExist());
    EXPECT_EQ(info.FindSelectionService(), nullptr);
    // "0003" is the one FindSelectionService should return: "0005" is only exceeded, and "0002" is
    // passed over because it is connecting, although its id sorts first.
    info.InsertSelection("0005", E_SELECTION_EXCEEDED);
    info.InsertSelection("0003", E_SELECTION_MLWL);
    info.InsertSelection("0002", E_SELECTION_CONNECTING);
    EXPECT_TRUE(info.IsSelectionExist());
    EXPECT_TRUE(info.IsSelectionExceededExist());
    ASSERT_NE(info.FindSelectionService(), nullptr);
    EXPECT_STREQ(info.FindSelectionService(), "0003");
}

TEST(PhoneManagerInfo, VanishedSelectionsAreErasedOneAtATime)
{
    PhoneManagerInfo info;
    info.InsertSelection("0001", E_SELECTION_CPWL);
    info.InsertSelection("0002", E_SELECTION_CPWL);
    info.InsertSelection("0003", E_SELECTION_CPWIRED);
    std::vector<IntenalDevice> list{phone("0009")};
    // None of the three phones is in the list, yet one call erases one selection. The caller has
    // to call again, with the next list, for "0002" to go.
    info.RemoveNoExistSelection(1, list.data(), true);
    EXPECT_EQ(info.FindSelection("0001"), E_SELECTION_NONE);
    EXPECT_EQ(info.FindSelection("0002"), E_SELECTION_CPWL);
    EXPECT_EQ(info.FindSelection("0003"), E_SELECTION_CPWIRED);  // not a known-list candidate
    // With count 0 no phone is listed, and false makes the wired kind a candidate, so "0003" goes
    // now.
    info.RemoveNoExistSelection(0, list.data(), false);
    EXPECT_EQ(info.FindSelection("0003"), E_SELECTION_NONE);
}

TEST(PhoneManagerInfo, KnownListComparison)
{
    PhoneManagerInfo info;
    std::vector<IntenalDevice> stored{phone("0001"), phone("0002")};
    info.UpdateKnownDeviceList(2, stored.data());

    struct Case {
        const char* name;
        void (*change)(IntenalDevice&);
        bool changed;
    };
    // The rows marked false are differences that must not count as a changed list. The two CarPlay
    // counters differ here: a new support count is a change, a new connected count is not.
    const Case cases[] = {
        {"same", [](IntenalDevice&) {}, false},
        {"wireless HiCar state", [](IntenalDevice& d) { d.serviceStateHCWL = 0x08; }, false},
        {"link key", [](IntenalDevice& d) { d.btLinkKey[0] = 1; }, false},
        {"connected counter", [](IntenalDevice& d) { d.connectedUpdateCntCPWL = 2; }, false},
        {"name", [](IntenalDevice& d) { d.deviceName = "x"; }, true},
        {"product id", [](IntenalDevice& d) { d.productId = "1"; }, true},
        {"CarPlay wired state", [](IntenalDevice& d) { d.serviceStateCPWired = 0x02; }, true},
        {"SPP state", [](IntenalDevice& d) { d.serviceStateSPP = 1; }, true},
        {"CarPlay wireless support count", [](IntenalDevice& d) { d.supportUpdateCntCPWL = 1; }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<IntenalDevice> next = stored;
        // Only the second entry is altered, in a fresh copy for each case, so a comparison that
        // stopped after the first phone would fail.
        c.change(next[1]);
        EXPECT_EQ(info.IsKnownDeviceChanged(2, next.data()), c.changed);
    }
    std::vector<IntenalDevice> shorter{phone("0001")};
    // A shorter list is a change even though the phone left in it is the same.
    EXPECT_TRUE(info.IsKnownDeviceChanged(1, shorter.data()));

    plumex::LogCapture log;
    // A null list is ignored together with its count: the two stored phones stay and can still be
    // found.
    info.UpdateKnownDeviceList(2, nullptr);
    EXPECT_THAT(log, zorv::test::Logged("deviceList is null"));
    EXPECT_EQ(info.mKnownDeviceNum, 2);
    ASSERT_NE(info.GetDevicebyDeviceId("0002"), nullptr);
}

TEST(PhoneManagerInfo, TechnologyStateAndItsChanges)
{
    PhoneManagerInfo info;
    IntenalDevice d = phone("0001");
    d.serviceStateCPWL = kSessionConnecting;
    d.serviceStateCPWired = kSessionConnected;
    bool wireless = false;
    // The wireless state goes before the wired one: connecting without a cable wins over connected
    // with one, and the flag reports which link was meant.
    EXPECT_EQ(info.GetTechnologyState(d, E_SERVICE_TYPE_CP, &wireless), eDevice_Status_Connecting);
    EXPECT_TRUE(wireless);
    wireless = false;
    d.serviceStateCPWL = 0;
    // With the wireless state cleared the wired one decides.
    EXPECT_EQ(info.GetTechnologyState(d, E_SERVICE_TYPE_CP, &wireless), eDevice_Status_Connected);
    EXPECT_FALSE(wireless);
    d.serviceStateCLWired = kSessionDisconnecting;
    // The flag's pointer may be null when the caller does not need the link.
    EXPECT_EQ(info.GetTechnologyState(d, E_SERVICE_TYPE_CL, nullptr), eDevice_Status_Disconnecting);
    EXPECT_EQ(info.GetTechnologyState(d, E_SERVICE_TYPE_HC, nullptr), eDevice_Status_None);

    // A connecting device is a change only when the adaptor does not know it.
    IntenalDevice connecting = phone("0001");
    connecting.serviceStateAAWired = kSessionConnecting;
    eDevice_Status status = eDevice_Status_None;
    EXPECT_TRUE(info.IsTechnologyStateChanged(connecting, E_SERVICE_TYPE_AA, status, wireless));
    std::vector<IntenalDevice> known{phone("0001")};
    info.UpdateKnownDeviceList(1, known.data());
    // The phone is now known, so its connecting is no change, but status is still filled in.
    EXPECT_FALSE(info.IsTechnologyStateChanged(connecting, E_SERVICE_TYPE_AA, status, wireless));
    EXPECT_EQ(status, eDevice_Status_Connecting);
    connecting.serviceStateAAWired = kSessionConnected;
    // The stored entry has no Android Auto state, so connected counts as a change even for a known
    // phone.
    EXPECT_TRUE(info.IsTechnologyStateChanged(connecting, E_SERVICE_TYPE_AA, status, wireless));
}

TEST(PhoneManagerInfo, AndroidAutoConnectedReportOutrunsTheDaemonList)
{
    PhoneManagerInfo info;
    std::vector<IntenalDevice> list{phone("0001"), phone("0002")};
    // The state is a set of bits. The report swaps connecting for connected and leaves the
    // supported bit as it was; the list is altered in place.
    list[1].serviceStateAAWL = kSessionSupported | kSessionConnecting;
    info.ModulateAAKnownDeviceList(2, list.data(), true, "0002");
    EXPECT_EQ(list[1].serviceStateAAWL, kSessionSupported | kSessionConnected);
    EXPECT_EQ(info.mAADeviceId, "0002");

    // The daemon's next list still says connecting: the report is kept.
    std::vector<IntenalDevice> fromDaemon{phone("0002")};
    fromDaemon[0].serviceStateAAWired = kSessionConnecting;
    // With false and no id this is an ordinary list, not a report. The remembered "0002" is
    // applied to it, here to the wired state although the report had met the wireless one.
    info.ModulateAAKnownDeviceList(1, fromDaemon.data(), false, nullptr);
    EXPECT_EQ(fromDaemon[0].serviceStateAAWired, kSessionConnected);
    EXPECT_EQ(info.mAADeviceId, "0002");
    // Once the daemon's list no longer says connecting, the report is forgotten.
    info.ModulateAAKnownDeviceList(1, fromDaemon.data(), false, nullptr);
    // The call before the last had already turned the entry into connected, so the same array
    // serves as a list that no longer says connecting.
    EXPECT_TRUE(info.mAADeviceId.empty());
}

TEST(PhoneManagerInfo, LookupsByIdAndAddress)
{
    PhoneManagerInfo info;
    EXPECT_EQ(info.GetDevicebyDeviceId("0001"), nullptr);
    std::vector<IntenalDevice> known{phone("0001")};
    std::vector<IntenalDevice> discovered{phone("0002"), phone("0001")};
    // "0001" is in both lists with different addresses, so the results below show which list was
    // read: true takes the discovered one, false the known one.
    discovered[1].btMac = "11:22:33:44:55:66";
    info.UpdateKnownDeviceList(1, known.data());
    info.UpdateDiscoveredDeviceList(2, discovered.data());
    EXPECT_EQ(info.GetBTAddrbyDeviceId("0001", true), "11:22:33:44:55:66");
    EXPECT_EQ(info.GetBTAddrbyDeviceId("0001", false), "AA:BB:CC:DD:EE:01");
    // There is no falling back to the other list: "0002" is only discovered, so the known list
    // gives an empty address.
    EXPECT_EQ(info.GetBTAddrbyDeviceId("0002", false), "");
    EXPECT_EQ(info.GetDeviceIdbyBTAddr("AA:BB:CC:DD:EE:01"), "0001");
    // Addresses are compared with regard to case, so the lower-case form finds nothing.
    EXPECT_EQ(info.GetDeviceIdbyBTAddr("aa:bb:cc:dd:ee:01"), "");
    // The lookup by id covers both lists, as "0002" is only in the discovered one.
    ASSERT_NE(info.GetDevicebyDeviceId("0002"), nullptr);
    EXPECT_EQ(info.GetDevicebyDeviceId("0002")->btMac, "AA:BB:CC:DD:EE:02");
}

TEST(PhoneManagerInfo, ForegroundIdsKeepAtMostFourCharacters)
{
    PhoneManagerInfo info;
    // A longer id is cut, not refused: "123456" is held as "1234", so ids that differ only after
    // the fourth character become the same.
    info.SetForegroundPhoneID("123456");
    EXPECT_STREQ(info.mForegroundPhoneId, "1234");
    // Null clears the id instead of leaving the earlier one in place; the switch target below
    // follows the same two rules.
    info.SetForegroundPhoneID(nullptr);
    EXPECT_STREQ(info.mForegroundPhoneId, "");
    info.SetTargetDevForFGSwitch("00077");
    EXPECT_STREQ(info.mTargetDevForFGSwitch, "0007");
    info.SetTargetDevForFGSwitch(nullptr);
    EXPECT_STREQ(info.mTargetDevForFGSwitch, "");
}

} // namespace
