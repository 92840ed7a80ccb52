// Tests of KnownDeviceListLifecycle.
#include "testsupport/LogMatchers.h"
#include <cstring>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/plumex/LogCapture.h"
#include "tarq/devices/lists/QlmKnownDeviceList.h"
#include "tarq/devices/lists/tests/ListTestSupport.h"
#include "tarq/runtime/config/QlmConfig.h"
#include "tarq/runtime/event/EventReconnect.h"
#include "tarq/runtime/event/QlmEventHandler.h"
#include "tarq/runtime/event/QlmUtilEvent.h"
#include "testsupport/IsolatedCases.h"

using liststest::fileMirrors;
using liststest::idOf;
using liststest::idsOf;
using liststest::makeDevice;

namespace {

// Builds the ids from the highest number down, because add() puts the newest device at the front:
// numberedIds(3, 5) gives dev5, dev4, dev3. A first above last gives an empty vector.
std::vector<std::string> numberedIds(int first, int last)
{
    std::vector<std::string> ids;
    // The counter has to be signed: with first at 0 the loop ends when n reaches -1, a value an
    // unsigned counter would never take.
    for (int n = last; n >= first; --n) {
        ids.push_back("dev" + std::to_string(n));
    }
    return ids;
}

// Writes the list back as the handlers do after a change: the database, then the file.
void writeBack(QlmKnownDeviceList& list)
{
    // A failed ASSERT leaves this helper only. The file write is then skipped and the test is
    // marked as failed, but the calling test goes on with its next line.
    ASSERT_TRUE(list.updateList(true));
    ASSERT_TRUE(list.updateSharedMemoryWithDummy());
}

// The policy manager's event handler with reconnect actions parked in its suspended queue.
class ParkedReconnectActions {
public:
    // Registers a handler for THREAD_POLICY_MANAGER, so that the list finds a suspended queue to
    // purge. The check is an EXPECT because the ASSERT macros return from the function and cannot
    // be used in a constructor.
    ParkedReconnectActions()
    {
        auto* handler = new QlmEventHandler([](QlmEvent*) { return EVT_DONE_OK; });
        EXPECT_TRUE(mUtilEvent.setEnvForEventTransfer(THREAD_POLICY_MANAGER, handler));
        // Kept so that park() and parkedIds() can reach the suspended queue. This class does not
        // delete the handler; the destructor just clears the registration.
        mHandler = handler;
    }
    ~ParkedReconnectActions()
    {
        mUtilEvent.clearEnvForEventTransfer(THREAD_POLICY_MANAGER);
    }

    void park(const std::string& deviceId, RECONNECT_ACTION_e action)
    {
        QlmReconnectInfo info(action);
        info.mDeviceId = deviceId;
        // The queue is touched under the mutex for reconnect events, here and in parkedIds(). Keep
        // any further access to mSuspendedEventQueue under the same lock.
        std::lock_guard<std::mutex> lock(QlmEventQueue::mMutexForReconnectEvent);
        mHandler->mSuspendedEventQueue.push_back(new EventActionToReconnector(info));
    }

    // Reads the ids in queue order and leaves the events where they are, so a test can look at
    // what a purge has spared.
    std::vector<std::string> parkedIds()
    {
        std::vector<std::string> ids;
        std::lock_guard<std::mutex> lock(QlmEventQueue::mMutexForReconnectEvent);
        for (QlmEvent* event : mHandler->mSuspendedEventQueue.get()) {
            QlmReconnectInfo info;
            // The cast is unchecked and holds because park() puts nothing but
            // EventActionToReconnector into the queue. An event of another type parked here would
            // need its own handling.
            static_cast<EventActionToReconnector*>(event)->getReconnectInfo(info);
            ids.push_back(info.mDeviceId);
        }
        return ids;
    }

private:
    QlmUtilEvent mUtilEvent;
    QlmEventHandler* mHandler = nullptr;
};

} // namespace

// Its cases need a process of their own: the known-device list is a singleton of the process, made on first use and never
// reset, and each case must meet it as a new process has it.
ZORV_ISOLATED_CASES("KnownDeviceListLifecycle.*");

TEST(KnownDeviceListLifecycle, FirstStartWritesTenZeroSlots)
{
    // The capture must exist before the list: the dummy slots are written while the list is being
    // constructed, and no later call in this test would log that line.
    plumex::LogCapture capture;
    QlmKnownDeviceList list;
    EXPECT_TRUE(list.mDevices.empty());
    EXPECT_TRUE(fileMirrors({}));
    EXPECT_THAT(capture, zorv::test::Logged("[K_LIST][updateSharedMemoryWithDummy] The number of added dummy data : 10"));
}

// Twelve adds go two past the limit, so both the growing and the full list are covered. The order
// and the file are checked after each add, not just at the end.
TEST(KnownDeviceListLifecycle, AddPutsEachDeviceAtTheFrontAndTheFileFollowsEveryWriteBack)
{
    QlmKnownDeviceList list;
    for (int n = 0; n < 12; ++n) {
        ASSERT_TRUE(list.add(makeDevice("dev" + std::to_string(n), {{TECH_HFP, SESSION_STATE_SUPPORTED}})));
        writeBack(list);
        // Ten devices are kept. Up to dev9 the oldest is still dev0; adding dev10 gives 10 - 9 =
        // 1, so dev0 has gone, and after dev11 the list runs from dev11 down to dev2.
        const int oldest = n < 10 ? 0 : n - 9;
        EXPECT_EQ(idsOf(list.mDevices), numberedIds(oldest, n)) << "after adding dev" << n;
        EXPECT_TRUE(fileMirrors(list.mDevices)) << "after adding dev" << n;
    }
    EXPECT_EQ(list.mDevices.size(), QlmKnownDeviceList::kMaxDevices);
}

TEST(KnownDeviceListLifecycle, TheFileFollowsEveryKindOfChange)
{
    // The change is a plain function pointer, which a lambda converts to only while it captures
    // nothing. A step therefore works on the list it is handed and on nothing else.
    struct Step {
        const char* name;
        bool (*change)(QlmKnownDeviceList&);
        std::vector<std::string> expected;
    };
    // The steps build on each other and cannot be reordered. From C, B, A the priority brings A to
    // the front; B connects and A moves behind it, giving C, B, A again. Merging C into A with the
    // id updated leaves the merged record in A's place under the id C, hence B, C.
    const Step steps[] = {
        {"add",
         [](QlmKnownDeviceList& l) {
             return l.add(makeDevice("A")) && l.add(makeDevice("B")) && l.add(makeDevice("C"));
         },
         {"C", "B", "A"}},
        {"prioritise",
         [](QlmKnownDeviceList& l) { return l.setPriority("A", DEV_PRIORITY_HIGHEST) == VOSKRES_SUCCESS; },
         {"A", "C", "B"}},
        {"connect and move behind the connected device",
         [](QlmKnownDeviceList& l) {
             return l.updateSessionState("B", TECH_HFP, SESSION_STATE_CONNECTED | SESSION_STATE_LAST_CONNECTED, true) &&
                    l.setPositionBehindConnected("A");
         },
         {"C", "B", "A"}},
        {"merge",
         [](QlmKnownDeviceList& l) { return l.merge("C", "A", DeviceMerge().UpdatingDeviceId()); },
         {"B", "C"}},
        {"remove", [](QlmKnownDeviceList& l) { return l.remove("B"); }, {"C"}},
        {"clear", [](QlmKnownDeviceList& l) { return l.clear(); }, {}},
    };
    QlmKnownDeviceList list;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        // ASSERT stops the test at the first failed step, since the expected orders of the later
        // steps would no longer mean anything.
        ASSERT_TRUE(step.change(list));
        writeBack(list);
        EXPECT_EQ(idsOf(list.mDevices), step.expected);
        EXPECT_TRUE(fileMirrors(list.mDevices));
    }
}

TEST(KnownDeviceListLifecycle, AddRefusesAnEmptyIdAndAKnownId)
{
    QlmKnownDeviceList list;
    ASSERT_TRUE(list.add(makeDevice("A")));
    ASSERT_TRUE(list.add(makeDevice("B")));
    // The second device has the id of a stored one but a connected HFP. If add() overwrote a known
    // device instead of refusing it, the state of A, the rear record, would no longer be 0 in the
    // check below.
    const DEVICE refused[] = {makeDevice(""), makeDevice("A", {{TECH_HFP, SESSION_STATE_CONNECTED}})};
    for (const DEVICE& device : refused) {
        EXPECT_FALSE(list.add(device)) << "id '" << idOf(device) << "'";
        EXPECT_EQ(idsOf(list.mDevices), (std::vector<std::string>{"B", "A"}));
        EXPECT_EQ(list.mDevices.back().mSessionState[TECH_HFP], 0);
    }
}

TEST(KnownDeviceListLifecycle, DroppingTheRearmostDevicePurgesItsParkedReconnectActions)
{
    // Declared before the list, so it is destroyed after it and the handler stays registered for
    // the whole life of the list.
    ParkedReconnectActions parked;
    QlmKnownDeviceList list;
    for (int n = 0; n < 10; ++n) {
        ASSERT_TRUE(list.add(makeDevice("dev" + std::to_string(n))));
    }
    // Two different actions are parked for dev0, the rearmost of ten devices, and one for dev5.
    // The eleventh add must purge both of dev0, whatever the action, and leave the one of a device
    // that stays.
    parked.park("dev0", RECACT_START_LAST_CONNECTED);
    parked.park("dev0", RECACT_START_WL_DISCON);
    parked.park("dev5", RECACT_START_LAST_CONNECTED);

    // Started after the first ten adds, so the lines gathered below belong to the add that drops
    // dev0.
    plumex::LogCapture capture;
    ASSERT_TRUE(list.add(makeDevice("dev10")));
    EXPECT_FALSE(list.findDevice("dev0"));
    EXPECT_EQ(parked.parkedIds(), (std::vector<std::string>{"dev5"}));
    // The drop itself writes no line of the list: its entry line and the list are all.
    std::vector<std::string> addLines;
    for (const std::string& text : capture.texts()) {
        if (text.find("[K_LIST][add]") != std::string::npos) {
            addLines.push_back(text);
        }
    }
    EXPECT_EQ(addLines, (std::vector<std::string>{"[K_LIST][add] "}));
}

TEST(KnownDeviceListLifecycle, RemoveTakesTheDeviceOutAndPurgesItsParkedReconnectActions)
{
    ParkedReconnectActions parked;
    QlmKnownDeviceList list;
    ASSERT_TRUE(list.add(makeDevice("A")));
    ASSERT_TRUE(list.add(makeDevice("B")));
    parked.park("A", RECACT_START_LAST_CONNECTED);
    parked.park("B", RECACT_START_WL_DISCON);

    // An unknown id is answered with false and changes nothing; the size check proves it before
    // the real removal follows.
    EXPECT_FALSE(list.remove("unknown"));
    EXPECT_EQ(list.mDevices.size(), 2u);
    EXPECT_TRUE(list.remove("A"));
    EXPECT_EQ(idsOf(list.mDevices), (std::vector<std::string>{"B"}));
    EXPECT_EQ(parked.parkedIds(), (std::vector<std::string>{"B"}));
}

TEST(KnownDeviceListLifecycle, ClearEmptiesTheListAndTheStoredList)
{
    {
        QlmKnownDeviceList list;
        ASSERT_TRUE(list.add(makeDevice("A")));
        // Stores A first. Without this the restarted list would be empty in any case and would say
        // nothing about clear().
        writeBack(list);
        // No write-back follows, yet the next list starts empty: clear() empties the stored list
        // itself as well as the one in memory.
        EXPECT_TRUE(list.clear());
        EXPECT_TRUE(list.mDevices.empty());
    }
    QlmKnownDeviceList restarted;
    EXPECT_TRUE(restarted.mDevices.empty());
}

TEST(KnownDeviceListLifecycle, FileSlotsFollowTheListSize)
{
    struct Case {
        int records;
        const char* dummyLine;  // expected, or nullptr for none
        bool warning;
    };
    // The file has ten slots and the free ones are filled with dummies, so 3 records need 7.
    // Exactly 10 records give neither a dummy line nor a warning; 12 give the warning, and the
    // first ten are written.
    const Case cases[] = {
        {0, "The number of added dummy data : 10", false},
        {3, "The number of added dummy data : 7", false},
        {10, nullptr, false},
        {12, nullptr, true},
    };
    QlmKnownDeviceList list;
    for (const Case& c : cases) {
        list.mDevices.clear();
        for (int n = 0; n < c.records; ++n) {
            // Filled directly, since add() would hold the list at ten and the row with 12 records
            // could not be reached. It also keeps dev0 at the front.
            list.mDevices.push_back(makeDevice("dev" + std::to_string(n)));
        }
        plumex::LogCapture capture;
        ASSERT_TRUE(list.updateSharedMemoryWithDummy());
        std::list<DEVICE> firstTen = list.mDevices;
        // Trims a copy from the rear, as the file takes the records from the front: of 12 records
        // dev10 and dev11 are left out. The list itself stays untouched.
        while (firstTen.size() > 10) {
            firstTen.pop_back();
        }
        EXPECT_TRUE(fileMirrors(firstTen)) << c.records << " records";
        EXPECT_THAT(capture, zorv::test::LoggedTimes("The number of added dummy data", c.dummyLine != nullptr ? 1u : 0u));
        if (c.dummyLine != nullptr) {
            EXPECT_THAT(capture, zorv::test::Logged(c.dummyLine));
        }
        EXPECT_EQ(capture.contains("@@@ WARN. Exceed Max number of Known list size. list size : 12"), c.warning);
    }
}

// Shows that the database and the file fail independently. While the file cannot be opened,
// devices are still added and stored; once the path is free again, a new list reads A back from
// the database and writes the file.
TEST(KnownDeviceListLifecycle, AFileThatCannotBeOpenedFailsEveryWriteButNotTheList)
{
    // A directory in the file's place: the file can be neither created nor opened.
    ASSERT_EQ(mkdir(QlmConfig::mKNOWN_DEVICES_PATH.c_str(), 0700), 0);
    {
        plumex::LogCapture capture;
        {
            // The inner scope destroys the list while the capture is still running, so that lines
            // from its destructor are caught too.
            QlmKnownDeviceList list;
            EXPECT_FALSE(list.updateSharedMemoryWithDummy());
        }
        // A file that was never opened is not closed at the end either.
        EXPECT_THAT(capture, ::testing::Not(zorv::test::Logged("close() failed!")));
    }
    {
        QlmKnownDeviceList list;
        EXPECT_FALSE(list.updateSharedMemoryWithDummy());
        ASSERT_TRUE(list.add(makeDevice("A")));
        EXPECT_TRUE(list.updateList(true));
        EXPECT_FALSE(list.updateSharedMemoryWithDummy());
        EXPECT_EQ(idsOf(list.mDevices), (std::vector<std::string>{"A"}));
    }
    // The directory has to go before the next list is made, because that list opens the file while
    // it is constructed.
    ASSERT_EQ(rmdir(QlmConfig::mKNOWN_DEVICES_PATH.c_str()), 0);
    QlmKnownDeviceList restarted;
    EXPECT_EQ(idsOf(restarted.mDevices), (std::vector<std::string>{"A"}));
    EXPECT_TRUE(fileMirrors(restarted.mDevices));
}

TEST(KnownDeviceListLifecycle, RestartGivesBackTheStoredDevicesWithTheBootReset)
{
    struct Case {
        TECHNOLOGY_e technology;
        uint8_t stored;
        uint8_t afterRestart;
    };
    // Holds each state bit used in this test except the temporarily-not-available mark. The HFP
    // row shows that just two of them, supported and last connected, outlive a restart.
    const uint8_t everything = SESSION_STATE_SUPPORTED | SESSION_STATE_CONNECTING | SESSION_STATE_CONNECTED |
                               SESSION_STATE_DISCONNECTING | SESSION_STATE_LAST_CONNECTED | SESSION_STATE_DEACTIVATED;
    // The waiting mark depends on support: wired CarPlay that was supported comes back supported
    // and temporarily not available, while wired HiCar that was merely connected comes back as 0.
    // Wireless Android Auto and HiCar keep their support without the mark.
    const Case cases[] = {
        // Connection bits go; support and the last-connected mark stay.
        {TECH_HFP, everything, SESSION_STATE_SUPPORTED | SESSION_STATE_LAST_CONNECTED},
        {TECH_A2DP_AVRCP, SESSION_STATE_CONNECTING, 0},
        // Supported wired and non-Bluetooth wireless technologies wait for their medium.
        {TECH_CARPLAY_WIRED, SESSION_STATE_SUPPORTED | SESSION_STATE_CONNECTED,
         SESSION_STATE_SUPPORTED | SESSION_STATE_TEMP_NOT_AVAILABLE},
        {TECH_BCL_IOS_WIRELESS, SESSION_STATE_SUPPORTED, SESSION_STATE_SUPPORTED | SESSION_STATE_TEMP_NOT_AVAILABLE},
        {TECH_BCL_UNKNOWN_WIRELESS, SESSION_STATE_SUPPORTED,
         SESSION_STATE_SUPPORTED | SESSION_STATE_TEMP_NOT_AVAILABLE},
        {TECH_HICAR_WIRED, SESSION_STATE_CONNECTED, 0},
        {TECH_ANDROIDAUTO_WIRELESS, SESSION_STATE_SUPPORTED | SESSION_STATE_CONNECTED, SESSION_STATE_SUPPORTED},
        {TECH_HICAR_WIRELESS, SESSION_STATE_SUPPORTED | SESSION_STATE_DISCONNECTING, SESSION_STATE_SUPPORTED},
        {TECH_USB_MTP, SESSION_STATE_TEMP_NOT_AVAILABLE | SESSION_STATE_CONNECTED, SESSION_STATE_TEMP_NOT_AVAILABLE},
    };

    DEVICE paired = makeDevice("paired");
    DEVICE unpaired = makeDevice("unpaired");
    for (DEVICE* device : {&paired, &unpaired}) {
        for (const Case& c : cases) {
            device->mSessionState[c.technology] = c.stored;
            // Set to inserted so that the removed state expected after the restart can come from
            // the reset alone.
            device->mMediumState[c.technology] = MEDIUM_STATE_INSERTED;
        }
        // Kept out of the table because its result differs between the two devices: it depends on
        // the link key, which only the paired one gets below.
        device->mSessionState[TECH_CARPLAY_WIRELESS] = SESSION_STATE_SUPPORTED | SESSION_STATE_LAST_CONNECTED;
        setAttributeText(*device, ATTR_BT_MAC, "00:11:22:33:44:55");
        std::strcpy(device->mUuid[UUID_CP].serialPort, "/dev/rfcomm0");
        device->mUuid[UUID_CP].mState = BT_CONN_STATUS_CONNECTED;
        device->mSkipPontiloOnFirstRound = 1;
    }
    paired.mBtLinkKey[7] = 0x5A;

    {
        QlmKnownDeviceList first;
        // The unpaired device goes in first because add() puts each new one at the front. The
        // checks after the restart rely on paired being front() and unpaired being back().
        ASSERT_TRUE(first.add(unpaired));
        ASSERT_TRUE(first.add(paired));
        writeBack(first);
        EXPECT_TRUE(fileMirrors(first.mDevices));
    }

    QlmKnownDeviceList restarted;
    ASSERT_EQ(idsOf(restarted.mDevices), (std::vector<std::string>{"paired", "unpaired"}));
    for (const DEVICE& device : restarted.mDevices) {
        SCOPED_TRACE(idOf(device));
        for (const Case& c : cases) {
            EXPECT_EQ(device.mSessionState[c.technology], c.afterRestart) << getTechnologyName(c.technology);
            EXPECT_EQ(device.mMediumState[c.technology], MEDIUM_STATE_REMOVED) << getTechnologyName(c.technology);
        }
        EXPECT_EQ(getAttributeText(device, ATTR_BT_MAC), "00:11:22:33:44:55");
        // The serial port and the connection state of a UUID belong to the previous run and are
        // cleared. The Bluetooth address and mSkipPontiloOnFirstRound come back as stored.
        EXPECT_EQ(device.mUuid[UUID_CP].serialPort[0], 0);
        EXPECT_EQ(device.mUuid[UUID_CP].mState, 0);
        EXPECT_EQ(device.mSkipPontiloOnFirstRound, 1);
    }
    // Wireless CarPlay needs a valid link key to stay supported.
    EXPECT_EQ(restarted.mDevices.front().mSessionState[TECH_CARPLAY_WIRELESS],
              SESSION_STATE_SUPPORTED | SESSION_STATE_LAST_CONNECTED);
    EXPECT_EQ(restarted.mDevices.back().mSessionState[TECH_CARPLAY_WIRELESS], 0);
    // Clients see the reset states at once, not what the previous run wrote.
    EXPECT_TRUE(fileMirrors(restarted.mDevices));
}

TEST(KnownDeviceListLifecycle, BootResetWorksOnEveryRecordAndPassesOverRecordsWithoutId)
{
    plumex::LogCapture capture;
    QlmKnownDeviceList list;
    const uint8_t connected = SESSION_STATE_SUPPORTED | SESSION_STATE_CONNECTED;
    // Two records share one id, so a reset that looked devices up by id would reach the first
    // twice and miss the second. The record without id must keep its connected bit.
    list.mDevices.push_back(makeDevice("twin", {{TECH_HFP, connected}}));
    list.mDevices.push_back(makeDevice("", {{TECH_HFP, connected}}));
    list.mDevices.push_back(makeDevice("twin", {{TECH_HFP, connected}}));

    // Called directly because the reset at construction ran before these records were put in.
    list.resetConnectStateOnBoot_l();

    const std::vector<uint8_t> expected = {SESSION_STATE_SUPPORTED, connected, SESSION_STATE_SUPPORTED};
    std::vector<uint8_t> states;
    for (const DEVICE& device : list.mDevices) {
        states.push_back(device.mSessionState[TECH_HFP]);
    }
    EXPECT_EQ(states, expected);
    EXPECT_THAT(capture, zorv::test::Logged("unavailableKnownDeviceListSlotCount:1"));
    // Each record with an id has its wireless CarPlay checked against its link key.
    EXPECT_THAT(capture, zorv::test::LoggedTimes("[K_LIST][checkAvailabilityOnWirelessWithLinkKey] _deviceId:twin, _technology:4", 2u));
    EXPECT_THAT(capture, zorv::test::LoggedTimes("[K_LIST][checkAvailabilityOnWirelessWithLinkKey] _technology check done", 2u));
}

TEST(KnownDeviceListLifecycle, CheckAndClearOngoingStateTurnsConnectingOff)
{
    struct Case {
        const char* name;
        TECHNOLOGY_e technology;
        uint8_t state;
        TECHNOLOGY_e iap2;  // TECH_MAX: none
        uint8_t expected;
        bool answer;
    };
    const uint8_t both = SESSION_STATE_CONNECTING | SESSION_STATE_DISCONNECTING;
    // The answer tells that an ongoing state was found, not that a bit was changed: a technology
    // that is only disconnecting gives true and keeps its bit. CarPlay takes the connecting bit of
    // its iAP2 technology down with it, and SPP is not looked at.
    const Case cases[] = {
        {"wired CarPlay connecting", TECH_CARPLAY_WIRED, SESSION_STATE_CONNECTING, TECH_IAP2_WIRED, 0, true},
        {"wireless CarPlay connecting", TECH_CARPLAY_WIRELESS, SESSION_STATE_CONNECTING, TECH_IAP2_WIRELESS, 0, true},
        {"HFP connecting", TECH_HFP, SESSION_STATE_CONNECTING | SESSION_STATE_SUPPORTED, TECH_MAX,
         SESSION_STATE_SUPPORTED, true},
        {"only disconnecting", TECH_ANDROIDAUTO_WIRED, SESSION_STATE_DISCONNECTING, TECH_MAX,
         SESSION_STATE_DISCONNECTING, true},
        {"connecting and disconnecting", TECH_A2DP_AVRCP, both, TECH_MAX, SESSION_STATE_DISCONNECTING, true},
        {"connected", TECH_HFP, SESSION_STATE_CONNECTED, TECH_MAX, SESSION_STATE_CONNECTED, false},
        {"outside the session technologies", TECH_SPP, SESSION_STATE_CONNECTING, TECH_MAX, SESSION_STATE_CONNECTING,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QlmKnownDeviceList list;
        // Unlike the boot reset, this call also works on the record without id; all three records
        // must end in the expected state.
        for (const char* id : {"twin", "", "twin"}) {
            DEVICE device = makeDevice(id, {{c.technology, c.state}});
            if (c.iap2 != TECH_MAX) {
                device.mSessionState[c.iap2] = SESSION_STATE_CONNECTING;
            }
            list.mDevices.push_back(device);
        }
        EXPECT_EQ(list.checkAndClearOngoingState(), c.answer);
        for (const DEVICE& device : list.mDevices) {
            EXPECT_EQ(device.mSessionState[c.technology], c.expected);
            if (c.iap2 != TECH_MAX) {
                EXPECT_EQ(device.mSessionState[c.iap2], 0);
            }
        }
    }
}

TEST(KnownDeviceListLifecycle, WirelessCarPlayNeedsAValidLinkKey)
{
    struct Case {
        const char* name;
        TECHNOLOGY_e technology;
        bool validKey;
        uint8_t expected;
    };
    const uint8_t marked = SESSION_STATE_SUPPORTED | SESSION_STATE_LAST_CONNECTED | SESSION_STATE_CONNECTED;
    // Without a valid key, supported and last connected are cleared but the connected bit stays.
    // Asking about wired CarPlay leaves the wireless state alone, even when the key is not valid.
    const Case cases[] = {
        {"no key", TECH_CARPLAY_WIRELESS, false, SESSION_STATE_CONNECTED},
        {"valid key", TECH_CARPLAY_WIRELESS, true, marked},
        {"other technology", TECH_CARPLAY_WIRED, false, marked},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QlmKnownDeviceList list;
        DEVICE device = makeDevice("A", {{TECH_CARPLAY_WIRELESS, marked}});
        device.mBtLinkKey[15] = c.validKey ? 1 : 0;
        list.mDevices.push_back(device);
        list.checkAvailabilityOnWirelessWithLinkKey("A", c.technology);
        // An unknown id must not disturb the record of A, which is checked only after both calls.
        list.checkAvailabilityOnWirelessWithLinkKey("unknown", c.technology);
        EXPECT_EQ(list.mDevices.front().mSessionState[TECH_CARPLAY_WIRELESS], c.expected);
    }
}

TEST(KnownDeviceListLifecycle, ListOfDeviceIdSkipsRecordsWithoutId)
{
    QlmKnownDeviceList list;
    // Starts with a leftover entry to show that the output list is emptied first, even when there
    // is no device to report and the answer is false.
    std::list<std::string> ids{"stale"};
    EXPECT_FALSE(list.getListOfDeviceId(ids));
    EXPECT_TRUE(ids.empty());

    list.mDevices.push_back(makeDevice("A"));
    list.mDevices.push_back(makeDevice(""));
    list.mDevices.push_back(makeDevice("B"));
    EXPECT_TRUE(list.getListOfDeviceId(ids));
    EXPECT_EQ(ids, (std::list<std::string>{"A", "B"}));
}

TEST(KnownDeviceListLifecycle, GetInstanceAnswersOneObject)
{
    // Creates the object that lives as long as the process, so this case must not share its
    // process with cases that expect a fresh start.
    QlmKnownDeviceList* instance = QlmKnownDeviceList::getInstance();
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(QlmKnownDeviceList::getInstance(), instance);
}
