// Tests of DeviceListBoundary.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <sys/mman.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "tarq/devices/tests/DeviceListTestSupport.h"
#include "tarq/devices/tests/StoredDeviceLists.h"
#include "tarq/runtime/config/QlmConfig.h"
#include "tarq/util/QlmUtil.h"

using devicetest::DeviceListTest;
using devicetest::expectLines;
using devicetest::kErrorLevel;
using devicetest::kWarnLevel;
using devicetest::makeDevice;
using storedlists::idsOf;
using storedlists::readDiscoveredSharedMemory;
using storedlists::readKnownDatabase;

namespace {

using Ids = std::vector<std::string>;

// A device id of exactly the longest length a record can hold, unique per number.
std::string longestId(std::size_t number)
{
    std::string id = "device-" + std::to_string(number) + "-";
    id.resize(DEVICE_TEXT_MAX_LENGTH, 'x');
    return id;
}

bool sameBytes(const std::list<DEVICE>& a, const std::list<DEVICE>& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](const DEVICE& x, const DEVICE& y) {
               return std::memcmp(&x, &y, sizeof(DEVICE)) == 0;
           });
}

// Leaves a shared-memory object behind as a crashed earlier run might: odd size, no valid content.
void leaveGarbageSharedMemory(const std::string& name, std::size_t size)
{
    const int fd = shm_open(name.c_str(), O_CREAT | O_RDWR, 0600);
    ASSERT_GE(fd, 0) << name;
    ASSERT_EQ(ftruncate(fd, static_cast<off_t>(size)), 0);
    const std::vector<unsigned char> garbage(size, 0xFF);
    ASSERT_EQ(write(fd, garbage.data(), garbage.size()), static_cast<ssize_t>(garbage.size()));
    close(fd);
}

} // namespace

TEST_F(DeviceListTest, DeviceIdChangeNeverLeavesTwoRecordsWithOneId)
{
    add("old");
    add("taken");
    const std::string longTaken = longestId(1);
    add(longTaken);
    // Each new id would be stored as an empty id or as an id another record already has.
    const std::string refused[] = {std::string("\0fresh", 6), std::string("taken\0tail", 10), longTaken + "-more"};
    plumex::LogCapture capture;
    for (const std::string& newId : refused) {
        EXPECT_FALSE(list.updateDeviceId(newId, "old")) << newId.size();
        EXPECT_EQ(idsOf(list.mDevices), (Ids{"old", "taken", longTaken}));
    }
    // The refusals name the id as the record would have held it.
    const std::string longTakenLine = "[P_LIST][K][updateDeviceId] @@@ WARN. Already exist with _srcDeviceId:" + longTaken;
    expectLines(capture, {{"[P_LIST][K][updateDeviceId] @@@ ERR. _srcDeviceId is empty! Return!", kErrorLevel},
                          {"[P_LIST][K][updateDeviceId] @@@ WARN. Already exist with _srcDeviceId:taken", kWarnLevel},
                          {longTakenLine.c_str(), kWarnLevel}});

    const std::string longNew = longestId(2) + "-cut";
    EXPECT_TRUE(list.updateDeviceId(longNew, "old"));
    EXPECT_EQ(idsOf(list.mDevices), (Ids{longestId(2), "taken", longTaken}));
}

TEST_F(DeviceListTest, DeviceIdChangesCanBeUndone)
{
    add("one");
    add("two");
    ASSERT_TRUE(list.updateDeviceId("uno", "one"));
    ASSERT_TRUE(list.updateDeviceId("one", "uno"));
    EXPECT_EQ(idsOf(list.mDevices), (Ids{"one", "two"}));
    ASSERT_TRUE(list.changeDeviceId("one", "two"));
    ASSERT_TRUE(list.changeDeviceId("one", "two"));
    EXPECT_EQ(idsOf(list.mDevices), (Ids{"one", "two"}));
}

TEST_F(DeviceListTest, LookupKeysLongerThanAnyStoredTextFindNothing)
{
    const std::string id = longestId(3);
    DEVICE& phone = add(id);
    setAttributeText(phone, ATTR_BT_MAC, id);
    setAttributeText(phone, ATTR_WLAN_MAC, id);
    setAttributeText(phone, ATTR_SERIAL, id);
    std::string found;
    EXPECT_TRUE(list.findDevice(id));
    EXPECT_TRUE(list.findDeviceWithMacBT(id, found));
    EXPECT_TRUE(list.findDeviceWithWLanMac(id, found));

    const std::string longer = id + "y";
    found = "kept";
    EXPECT_FALSE(list.findDevice(longer));
    EXPECT_FALSE(list.findDeviceWithMacBT(longer, found));
    EXPECT_FALSE(list.findDeviceWithWLanMac(longer, found));
    USB_INFO_s usb{};
    usb.serial = longer;
    EXPECT_FALSE(list.findDeviceWithUsbSerial(usb, found, true));
    EXPECT_EQ(found, "kept");
}

TEST_F(DeviceListTest, KeysThatNormaliseToNothingFindNoRecord)
{
    // Records without serial number or address must not answer a key that normalises to empty.
    add("phone");
    DEVICE& other = add("other");
    setAttributeText(other, ATTR_SERIAL, "SER1");
    setAttributeText(other, ATTR_BT_MAC, "AA:BB:CC:DD:EE:FF");
    for (const std::string& key : {std::string("-"), std::string("---"), std::string(" "), std::string("* *"),
                                   std::string("\0", 1)}) {
        std::string deviceId = "kept";
        EXPECT_FALSE(list.findDeviceIdWithKey(deviceId, key)) << "[" << key << "]";
        EXPECT_EQ(deviceId, "kept");
    }
}

TEST_F(DeviceListTest, MovingAStateOntoItsOwnTechnologyKeepsIt)
{
    DEVICE& phone = add("phone");
    for (TECHNOLOGY_e technology : {TECH_HFP, TECH_BCL_ANDROID_WIRELESS, TECH_BCL_UNKNOWN_WIRELESS}) {
        phone.mSessionState[technology] = SESSION_STATE_SUPPORTED | SESSION_STATE_CONNECTING;
        EXPECT_TRUE(list.moveSessionStateOnTech("phone", technology, technology));
        EXPECT_EQ(phone.mSessionState[technology], SESSION_STATE_SUPPORTED | SESSION_STATE_CONNECTING) << technology;
    }
}

TEST(DeviceListStorage, FullDiscoveredListIsPublishedWholeAndThenEmptied)
{
    _DeviceList_ list(DLIST_DISCOVERED);
    for (std::size_t n = 0; n < 100; ++n) {
        DEVICE device = makeDevice(longestId(n));
        device.mSessionState[TECH_HFP] = static_cast<uint8_t>(n);
        list.mDevices.push_back(device);
    }
    ASSERT_TRUE(list.updateList(true));
    EXPECT_TRUE(sameBytes(readDiscoveredSharedMemory(), list.mDevices));

    list.mDevices.clear();
    ASSERT_TRUE(list.updateList(true));
    EXPECT_TRUE(readDiscoveredSharedMemory().empty());
}

TEST(DeviceListStorage, FullKnownListIsStoredWholeAndThenEmptied)
{
    _DeviceList_ list(DLIST_KNOWN);
    Ids ids;
    for (std::size_t n = 0; n < 10; ++n) {
        ids.push_back(longestId(n));
        list.mDevices.push_back(makeDevice(ids.back()));
    }
    ASSERT_TRUE(list.updateList(true));
    EXPECT_EQ(idsOf(readKnownDatabase()), ids);

    list.mDevices.clear();
    ASSERT_TRUE(list.updateList(true));
    EXPECT_TRUE(readKnownDatabase().empty());
}

TEST(DeviceListStorage, SharedMemoryLeftByAnEarlierRunIsReplaced)
{
    ASSERT_NO_FATAL_FAILURE(leaveGarbageSharedMemory(QlmConfig::mDISCOVERED_DEVICES_SHM, 7));
    ASSERT_NO_FATAL_FAILURE(leaveGarbageSharedMemory(QlmConfig::mDISCOVERED_DEVICES_META_SHM, 5));
    {
        // An earlier list object published more records than the next one will.
        _DeviceList_ earlier(DLIST_DISCOVERED);
        for (const char* id : {"a", "b", "c"}) {
            earlier.mDevices.push_back(makeDevice(id));
        }
        ASSERT_TRUE(earlier.updateList(true));
    }
    _DeviceList_ list(DLIST_DISCOVERED);
    list.mDevices.push_back(makeDevice("only"));
    ASSERT_TRUE(list.updateList(false));
    EXPECT_TRUE(sameBytes(readDiscoveredSharedMemory(), list.mDevices));
}

TEST(DeviceListStorage, FirstWriteOfAnEmptyListSucceeds)
{
    for (DEVICE_LIST_TYPE type : {DLIST_KNOWN, DLIST_DISCOVERED}) {
        SCOPED_TRACE(static_cast<int>(type));
        _DeviceList_ list(type);
        EXPECT_TRUE(list.updateList(true));
    }
    EXPECT_TRUE(readKnownDatabase().empty());
    EXPECT_TRUE(readDiscoveredSharedMemory().empty());
}

TEST(DeviceListStorage, TwoThreadsUnderTheListMutexKeepMemoryAndStoreInStep)
{
    // The policy-manager thread changes and stores the list while the reconnect manager's
    // thread reads it and counts; both hold the list mutex, as every caller does.
    _DeviceList_ list(DLIST_KNOWN);
    list.mDevices.push_back(makeDevice("policy"));
    list.mDevices.push_back(makeDevice("reconnect"));
    constexpr int kRounds = 40;
    bool stored = true;
    std::thread policy([&] {
        for (int round = 0; round < kRounds; ++round) {
            std::lock_guard<std::mutex> lock(QlmUtil::mMutexForKnownDeviceList);
            list.updateSessionState("policy", TECH_HFP, SESSION_STATE_CONNECTED, round % 2 == 0, nullptr);
            list.increaseSupportUpdateCnt("policy", TECH_HFP);
            stored = list.updateList(true) && stored;
        }
    });
    std::thread reconnect([&] {
        for (int round = 0; round < kRounds * 4; ++round) {
            std::lock_guard<std::mutex> lock(QlmUtil::mMutexForKnownDeviceList);
            list.isTechnologyConnected("policy", TECH_HFP);
            list.increaseConnectedUpdateCnt("reconnect", TECH_A2DP_AVRCP);
        }
    });
    policy.join();
    reconnect.join();

    EXPECT_TRUE(stored);
    EXPECT_EQ(list.getSupportUpdateCnt("policy", TECH_HFP), kRounds);
    EXPECT_EQ(list.getConnectedUpdateCnt("reconnect", TECH_A2DP_AVRCP), kRounds * 4);
    EXPECT_FALSE(list.isTechnologyConnected("policy", TECH_HFP));
    const std::list<DEVICE> database = readKnownDatabase();
    ASSERT_EQ(idsOf(database), (Ids{"policy", "reconnect"}));
    EXPECT_EQ(database.front().mSupportUpdateCnt[TECH_HFP], kRounds);
    EXPECT_EQ(database.front().mSessionState[TECH_HFP] & SESSION_STATE_CONNECTED, 0);
}
