// Boundary and hostile-environment cases of the three lists: files left behind by an earlier
// run, a known-devices file cut behind the daemon's back, client reads during writes, and
// lists longer than an 8-bit count.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include "common/DeviceText.h"
#include "tarq/devices/lists/QlmDiscoverdDeviceList.h"
#include "tarq/devices/lists/QlmKnownDeviceList.h"
#include "tarq/devices/lists/QlmMediaDeviceList.h"
#include "tarq/devices/lists/tests/ListTestSupport.h"
#include "tarq/runtime/config/QlmConfig.h"
#include "tarq/storage/DevShmMetaInfo.h"
#include "tarq/util/QlmUtil.h"
#include "testsupport/IsolatedCases.h"

using liststest::fileMirrors;
using liststest::idOf;
using liststest::idsOf;
using liststest::knownDevicesFileSize;
using liststest::makeDevice;

namespace {

using Ids = std::vector<std::string>;

// Size 0 leaves an empty file, which is a different case from a missing one. The return type has
// to be void because ASSERT_TRUE leaves the function with a bare return, so a failure here ends
// this helper and not the calling test.
void writeFileOfSize(const std::string& path, std::size_t size, char fill)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    const std::string bytes(size, fill);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(file.good());
}

// Sizes of a known-devices file that an earlier run, a crash or another writer left behind.
const std::size_t kLeftoverSizes[] = {0, 1, sizeof(DEVICE), kKnownDevicesFileSize - 1, kKnownDevicesFileSize,
                                      kKnownDevicesFileSize + 1, 3 * kKnownDevicesFileSize};

// Value initialisation gives the remaining members defined values, so entries made here differ in
// uuid alone.
MEDIUM_DATA_s mediumData(const std::string& uuid)
{
    MEDIUM_DATA_s data{};
    data.uuid = uuid;
    data.portLocation = 6;
    return data;
}

// A client process that reads both published lists over and over, as the client library does,
// and is killed in the middle of it. A client started before the daemon has nothing to read.
void killClientInItsReads()
{
    // The pipe holds the parent back until the child has finished its attempts to open the
    // objects. Without it the SIGKILL could land before the child had attached to anything.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t client = fork();
    ASSERT_GE(client, 0);
    // The child stays in this block until the signal ends it. Leaving the block would run the rest
    // of the test a second time in the forked process.
    if (client == 0) {
        QlmSharedMemory reader(true);
        DevShmInfo known = describeObject(QlmConfig::mKNOWN_DEVICES_PATH, kKnownDevicesFileSize,
                                          DEV_SHM_KNOWN_DEVICES_FILE);
        DevShmInfo records = describeObject(QlmConfig::mDISCOVERED_DEVICES_SHM, kDiscoveredRecordsNominalSize,
                                            DEV_SHM_DISCOVERED_RECORDS);
        DevShmInfo meta = describeObject(QlmConfig::mDISCOVERED_DEVICES_META_SHM, sizeof(DevShmMetaInfo),
                                         DEV_SHM_DISCOVERED_META);
        // The chain stops at the first object that cannot be opened, so one missing object is
        // enough to make published false. The loop then parks in pause() and does not read from
        // objects that were not attached.
        const bool published = reader.shmComposeDeviceInfoOnBoot(known, SHM_OPEN_RD) &&
                               reader.shmComposeDeviceInfoOnBoot(records, SHM_OPEN_RD) &&
                               reader.shmComposeDeviceInfoOnBoot(meta, SHM_OPEN_RD);
        // The byte is sent whether or not the objects could be opened; otherwise the parent would
        // wait forever when the client starts before the daemon.
        const char byte = 1;
        (void)!write(ready[1], &byte, 1);
        std::list<DEVICE> list;
        KnownSlots held;
        for (;;) {
            if (!published) {
                pause();
            }
            // Each read starts with an empty list, while held lives outside the loop and carries
            // over from one round to the next.
            list.clear();
            reader.shmReadKnownRecords(meta, known, list, held);
            list.clear();
            reader.shmReadDiscoverd(meta, records, list);
        }
    }
    char byte = 0;
    // Blocks until the child's byte arrives. The kill after it therefore hits a client that is
    // past its open attempts, at an arbitrary point of the read loop or in pause().
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    ASSERT_EQ(kill(client, SIGKILL), 0);
    int status = 0;
    // Waiting for the child makes sure that the process has ended, with its mappings and
    // descriptors released, before the caller goes on to use or build the lists.
    ASSERT_EQ(waitpid(client, &status, 0), client);
    close(ready[0]);
    close(ready[1]);
}

} // namespace

// Its cases need a process of their own: the discovered-device list, the known-device list
// and the media-device list are singletons of the process, made on first use and never reset, and each case must meet them as a new process has them.
ZORV_ISOLATED_CASES("ListBoundary.*");

TEST(ListBoundary, ALeftoverKnownDevicesFileIsReplacedAtStart)
{
    {
        // The record has to outlive this object, so updateList(true) runs before the scope ends.
        // The lists built below find "kept" again although the known-devices file holds junk by
        // then, so they do not take it from that file.
        QlmKnownDeviceList previousRun;
        ASSERT_TRUE(previousRun.add(makeDevice("kept", {{TECH_HFP, SESSION_STATE_SUPPORTED}})));
        ASSERT_TRUE(previousRun.updateList(true));
    }
    for (std::size_t size : kLeftoverSizes) {
        SCOPED_TRACE("leftover file of " + std::to_string(size) + " bytes");
        // The fill byte is not zero, so leftover bytes in an unused slot fail the zero check of
        // fileMirrors. With exactly kKnownDevicesFileSize bytes the size is already right, and
        // just the content shows whether the file was replaced.
        writeFileOfSize(QlmConfig::mKNOWN_DEVICES_PATH, size, '\x5a');
        // Construction alone has to repair the file: nothing is added or written back before the
        // two checks.
        QlmKnownDeviceList list;
        EXPECT_EQ(idsOf(list.mDevices), Ids{"kept"});
        EXPECT_TRUE(fileMirrors(list.mDevices));
    }
}

TEST(ListBoundary, AKnownDevicesFileCutAfterStartIsWrittenWhole)
{
    QlmKnownDeviceList list;
    for (std::size_t size : kLeftoverSizes) {
        SCOPED_TRACE("file cut to " + std::to_string(size) + " bytes");
        // truncate acts on the existing file, so whoever has it open or mapped sees the new
        // length. Access to mapped pages that lie wholly past the new end raises SIGBUS, while a
        // size above the current one extends the file with zeros.
        ASSERT_EQ(truncate(QlmConfig::mKNOWN_DEVICES_PATH.c_str(), static_cast<off_t>(size)), 0);
        // The size in the id gives each round its own device. Seven rounds make seven devices,
        // which fit the ten slots, so fileMirrors can compare the whole list each time.
        ASSERT_TRUE(list.add(makeDevice("dev" + std::to_string(size))));
        EXPECT_TRUE(list.updateSharedMemoryWithDummy());
        EXPECT_EQ(knownDevicesFileSize(), static_cast<long>(kKnownDevicesFileSize));
        EXPECT_TRUE(fileMirrors(list.mDevices));
    }
}

TEST(ListBoundary, AClientNeverReadsAHalfWrittenKnownDevicesFile)
{
    QlmKnownDeviceList list;
    // Two lists that differ in every slot: ten devices "a", and three devices "b" with zeros.
    std::list<DEVICE> full;
    std::list<DEVICE> short3;
    for (int n = 0; n < 10; ++n) {
        full.push_back(makeDevice("a" + std::to_string(n)));
    }
    for (int n = 0; n < 3; ++n) {
        short3.push_back(makeDevice("b" + std::to_string(n)));
    }

    // The flag and the two counters are shared between the writer in the test's thread and the
    // client thread without a lock, so they have to be atomic.
    std::atomic<bool> done{false};
    std::atomic<int> torn{0};
    std::atomic<int> reads{0};
    std::thread client([&] {
        QlmSharedMemory reader(true);
        DevShmInfo info{};
        info.fd = -1;
        info.size = kKnownDevicesFileSize;
        info.written_size = -1;
        info.resized_size = static_cast<int32_t>(kKnownDevicesFileSize);
        info.name = QlmConfig::mKNOWN_DEVICES_PATH;
        info.type = DEV_SHM_KNOWN_DEVICES_FILE;
        DevShmInfo meta = describeObject(QlmConfig::mDISCOVERED_DEVICES_META_SHM, sizeof(DevShmMetaInfo),
                                         DEV_SHM_DISCOVERED_META);
        if (!reader.shmComposeDeviceInfoOnBoot(info, SHM_OPEN_RD) ||
            !reader.shmComposeDeviceInfoOnBoot(meta, SHM_OPEN_RD)) {
            // A failed open is reported as a negative number. Real counts only go up from 0, so
            // the final check for 0 fails and the value tells the two failures apart.
            torn = -1000;
            return;
        }
        std::vector<DEVICE> slots(kKnownDevicesSlots);
        while (!done) {
            // A refused read is retried and not counted, so reads holds just the number of images
            // that were examined below.
            if (!reader.shmReadList(meta, DLIST_KNOWN, slots.data(), info.address, kKnownDevicesFileSize)) {
                continue;
            }
            ++reads;
            // A whole image: every slot from one list, "a0".."a9" or "b0".."b2" and zeros, or the
            // empty list that the list wrote after its boot load, before the first round.
            const std::string first = idOf(slots[0]);
            // The first slot decides what the others must hold. If it reads "b0", slots 1 and 2
            // must be "b1" and "b2" and slots 3 to 9 zero; an "a3" in slot 3 means that two writes
            // were mixed.
            const char family = first.empty() ? '\0' : first[0];
            for (std::size_t slot = 0; slot < kKnownDevicesSlots; ++slot) {
                const std::string id = idOf(slots[slot]);
                bool expected = false;
                if (family == 'a') {
                    expected = id == "a" + std::to_string(slot);
                } else if (family == 'b') {
                    expected = slot < 3 ? id == "b" + std::to_string(slot) : liststest::isAllZero(slots[slot]);
                } else {
                    expected = liststest::isAllZero(slots[slot]);
                }
                if (!expected) {
                    ++torn;
                    // Leaving the loop at the first wrong slot counts a mixed image once, however
                    // many of its slots are wrong.
                    break;
                }
            }
        }
        reader.shmClose(info);
    });

    for (int round = 0; round < 200; ++round) {
        // Even rounds write ten devices and odd rounds three, so each write after the first
        // replaces the content of every slot. Assigning mDevices directly sets the order without
        // the rules of add(), and needs no lock because the client thread reads the published file
        // and not this list.
        list.mDevices = (round % 2 == 0) ? full : short3;
        ASSERT_TRUE(list.updateSharedMemoryWithDummy());
    }
    // Let the client read at least a few images before stopping it.
    for (int wait = 0; wait < 500 && reads < 5; ++wait) {
        usleep(10 * 1000);
    }
    // The client has to be stopped and joined before the counters are judged, and before the
    // locals that its lambda captured by reference go out of scope.
    done = true;
    client.join();
    EXPECT_EQ(torn.load(), 0);
    EXPECT_GE(reads.load(), 5);
}

TEST(ListBoundary, DiscoveredOrderHoldsBeyondTwoHundredFiftyFiveInquiryDevices)
{
    struct Case {
        const char* name;
        bool usb;
        bool bluetooth;
        std::size_t expectedPosition;  // from the front; 257 is the end of the list
    };
    const Case cases[] = {
        {"USB device goes behind the USB device", true, false, 1},
        {"Bluetooth device goes behind every inquiry device", false, true, 257},
        {"other device goes behind every inquiry device", false, false, 257},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QlmDiscoverdDeviceList list;
        DEVICE usb = makeDevice("usb");
        usb.mMediumState[TECH_HICAR_WIRED] = MEDIUM_STATE_INSERTED;
        // Pushing straight into mDevices fixes the starting order regardless of the rules of
        // add(): "usb" at position 0 and "bt0" to "bt255" at positions 1 to 256.
        list.mDevices.push_back(usb);
        // 256 is the first number at which a wrapping 8-bit count would read 0, so a position
        // derived from such a count would lie far too near the front.
        for (int n = 0; n < 256; ++n) {
            list.mDevices.push_back(makeDevice("bt" + std::to_string(n), {{TECH_HFP, SESSION_STATE_SUPPORTED}}));
        }
        DEVICE added = makeDevice("new");
        // A case with neither flag adds a device whose medium and session states are all zero, and
        // it has to go to the end like the Bluetooth one.
        if (c.usb) {
            added.mMediumState[TECH_CARPLAY_WIRED] = MEDIUM_STATE_INSERTED;
        }
        if (c.bluetooth) {
            added.mSessionState[TECH_A2DP_AVRCP] = SESSION_STATE_SUPPORTED;
        }
        ASSERT_TRUE(list.add(added));
        const Ids ids = idsOf(list.mDevices);
        // One USB device, 256 inquiry devices and the new one make 258. A failure has to stop the
        // test here, since index 257 is read next.
        ASSERT_EQ(ids.size(), 258u);
        EXPECT_EQ(ids[c.expectedPosition], "new");
        EXPECT_EQ(ids[0], "usb");
        // The 8-bit count saturates instead of wrapping to a small number.
        EXPECT_EQ(list.checkBTInquiryDeviceCount_l(), 255u);
    }
}

TEST(ListBoundary, MediaOrderHoldsBeyondTwoHundredFiftyFiveConnectedDevices)
{
    QlmMediaDeviceList list;
    // Each uuid is different, so the 256 adds give 256 separate entries. That is the point where a
    // wrapping 8-bit count would be back at 0.
    for (int n = 0; n < 256; ++n) {
        ASSERT_TRUE(list.add(TECH_IPOD_WIRED, MEDIUM_STATE_INSERTED, mediumData("uuid" + std::to_string(n))));
    }
    // The 257th device is the one under test: it has to go behind "uuid255" and leave "uuid0" in
    // front, although the reported count has stopped at 255.
    ASSERT_TRUE(list.add(TECH_IPOD_WIRED, MEDIUM_STATE_INSERTED, mediumData("last")));
    ASSERT_EQ(list.mMediaDevices.size(), 257u);
    EXPECT_EQ(list.mMediaDevices.front().mediumData.uuid, "uuid0");
    EXPECT_EQ(list.mMediaDevices.back().mediumData.uuid, "last");
    EXPECT_EQ(list.checkConnectedDeviceCount_l(), 255u);
}

TEST(ListBoundary, TextsAtTheSlotLimit)
{
    struct Case {
        std::size_t length;
        std::size_t stored;
    };
    // The lengths lie on both sides of the limit of 255 characters: 254 and 255 are kept whole,
    // 256 is the first to lose a character, and 600 is cut to 255 as well.
    const Case cases[] = {{1, 1}, {254, 254}, {255, 255}, {256, 255}, {600, 255}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.length) + " characters");
        QlmKnownDeviceList list;
        // 255 characters is the longest id that is kept whole, and the updates, the merge and the
        // removal below all have to find the record by it.
        const std::string longId(255, 'i');
        ASSERT_TRUE(list.add(makeDevice(longId)));
        ASSERT_TRUE(list.add(makeDevice("other")));
        // A longer text than the slot holds never names the stored device.
        EXPECT_FALSE(list.remove(longId + "x"));

        WIFI_CREDENTIALS_s credentials;
        // The slots are first filled to the limit with 'o', so the second update has to replace
        // old text. With length 1 the result must be a single 's', without an 'o' left behind it.
        credentials.mSsid = std::string(600, 'o');
        credentials.mPassword = std::string(600, 'o');
        list.updateWifiCredentials(longId, credentials);
        credentials.mSsid = std::string(c.length, 's');
        credentials.mPassword = std::string(c.length, 'p');
        credentials.mChannel = 255;
        // The largest value has to come back as the unsigned text "4294967295"; a signed
        // conversion would give "-1".
        credentials.mSecurityType = UINT32_MAX;
        list.updateWifiCredentials(longId, credentials);

        DEVICE_BT bt{};
        std::fill(std::begin(bt.device_name), std::end(bt.device_name), 'n');
        ASSERT_TRUE(list.updateOnTrustedDeviceBT(bt, longId));

        // The order is asserted first because the checks below take the last record to be the one
        // with the long id.
        ASSERT_EQ(idsOf(list.mDevices), (Ids{"other", longId}));
        // The reference is good until the merge below, which leaves a single record; it must not
        // be used after that.
        const DEVICE& device = list.mDevices.back();
        EXPECT_EQ(getAttributeText(device, ATTR_WLAN_SSID), std::string(c.stored, 's'));
        EXPECT_EQ(getAttributeText(device, ATTR_WLAN_PASSWD), std::string(c.stored, 'p'));
        EXPECT_EQ(getAttributeText(device, ATTR_WLAN_CHANNEL), "255");
        EXPECT_EQ(getAttributeText(device, ATTR_WLAN_SECURITY_TYPE), "4294967295");
        // A name that fills the whole array has no terminator and is read to its end.
        EXPECT_EQ(getAttributeText(device, ATTR_BT_FRIENDLY_NAME), std::string(64, 'n'));

        // The longest id survives a merge that hands it to the surviving record.
        ASSERT_TRUE(list.merge(longId, "other", DeviceMerge().UpdatingDeviceId()));
        EXPECT_EQ(idsOf(list.mDevices), Ids{longId});
        ASSERT_TRUE(list.remove(longId));
        EXPECT_TRUE(list.mDevices.empty());
    }
}

TEST(ListBoundary, DiscoveredSharedMemoryLeftByACrashedWriterIsEmptiedAtStart)
{
    struct Case {
        const char* name;
        std::size_t recordsSize;  // size of the records object the crashed run left
    };
    const Case cases[] = {
        {"cut records object", 17},
        {"records object of the nominal size", kDiscoveredRecordsNominalSize},
        {"records object of a hundred records", kDiscoveredMaxCounts * sizeof(DEVICE)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A writer that died between marking the meta block and completing its copy.
        const int records = shm_open(QlmConfig::mDISCOVERED_DEVICES_SHM.c_str(), O_RDWR | O_CREAT, 0600);
        ASSERT_GE(records, 0);
        // Opening with O_CREAT but without O_TRUNC keeps an object that already exists, at its old
        // size. ftruncate is what gives the object exactly the size of this case.
        ASSERT_EQ(ftruncate(records, static_cast<off_t>(c.recordsSize)), 0);
        const std::string junk(c.recordsSize, '\x7f');
        ASSERT_EQ(pwrite(records, junk.data(), junk.size(), 0), static_cast<ssize_t>(junk.size()));
        close(records);
        const int meta = shm_open(QlmConfig::mDISCOVERED_DEVICES_META_SHM.c_str(), O_RDWR | O_CREAT, 0600);
        ASSERT_GE(meta, 0);
        // The sizes and counts in the block agree with each other, so the status is what marks it
        // as unfinished. In the first case it announces kDiscoveredMaxCounts records over an
        // object of 17 bytes, so a reader that relied on totalSize would run past the end.
        DevShmMetaInfo block{};
        block.maxCounts = kDiscoveredMaxCounts;
        block.counts = kDiscoveredMaxCounts;
        block.unitSize = kDeviceRecordSize;
        block.totalSize = kDiscoveredMaxCounts * kDeviceRecordSize;
        block.status = SHMEM_STATUS_WRITING;
        ASSERT_EQ(ftruncate(meta, sizeof(block)), 0);
        ASSERT_EQ(pwrite(meta, &block, sizeof(block), 0), static_cast<ssize_t>(sizeof(block)));
        close(meta);

        // The list is built after both objects are in place, because its start is what has to deal
        // with them.
        QlmDiscoverdDeviceList list;
        EXPECT_EQ(list.getCount(), 0u);
        EXPECT_TRUE(liststest::readDiscoveredSharedMemory().empty());
        DEVICE device = makeDevice("seen", {{TECH_HFP, SESSION_STATE_SUPPORTED}});
        ASSERT_TRUE(list.add(device));
        // Reading "seen" back shows that the writing status left in the meta block holds up
        // neither this write nor the read after it.
        ASSERT_TRUE(list.updateList(true));
        EXPECT_EQ(idsOf(liststest::readDiscoveredSharedMemory()), Ids{"seen"});
    }
}

TEST(ListBoundary, EndOfFirstPassRacesPolicyEventsWithoutLosingAChange)
{
    // Declared before the list, so the mode is switched back after the list has been destroyed.
    liststest::ReorderMode mode(true);
    QlmKnownDeviceList list;
    {
        // The inner scope releases the mutex before the loop below locks it again in the same
        // thread; std::mutex is not recursive. The devices are added in the reverse of the order
        // that is checked at the end.
        std::lock_guard<std::mutex> event(QlmUtil::mMutexForKnownDeviceList);
        ASSERT_TRUE(list.add(makeDevice("back")));
        ASSERT_TRUE(list.add(makeDevice("projected", {{TECH_ANDROIDAUTO_WIRED, SESSION_STATE_CONNECTED}})));
        ASSERT_TRUE(list.add(makeDevice("front")));
    }
    constexpr int kRounds = 40;
    // The two callers differ in argument and in locking: this thread passes true and holds no
    // lock, while the loop below passes false with the list mutex held.
    std::thread reconnectManager([&list] {
        for (int round = 0; round < kRounds; ++round) {
            list.setSkipPontiloOnFirstRound(true);
        }
    });
    // The policy manager: one event at a time under the list mutex, each ending in a write-back.
    for (int round = 0; round < kRounds; ++round) {
        std::lock_guard<std::mutex> event(QlmUtil::mMutexForKnownDeviceList);
        // Each guest is added and removed under one lock, so the three lasting devices are alone
        // in the list again between events. A guest in the final order would mean that a removal
        // was lost.
        const std::string id = "guest" + std::to_string(round);
        ASSERT_TRUE(list.add(makeDevice(id)));
        ASSERT_EQ(list.setPriority("front", DEV_PRIORITY_HIGHEST), VOSKRES_SUCCESS);
        ASSERT_TRUE(list.remove(id));
        list.setSkipPontiloOnFirstRound(false);
        ASSERT_TRUE(list.updateList(true));
        ASSERT_TRUE(list.updateSharedMemoryWithDummy());
    }
    reconnectManager.join();

    // This lock is held to the end of the test, including the construction of the restarted list,
    // so nothing called below may lock the same mutex itself.
    std::lock_guard<std::mutex> event(QlmUtil::mMutexForKnownDeviceList);
    EXPECT_EQ(idsOf(list.mDevices), (Ids{"front", "projected", "back"}));
    // Either writer's last rule leaves the first device flagged: the second device projects.
    EXPECT_TRUE(list.checkSkipPontiloOnFirstRound("front"));
    EXPECT_TRUE(fileMirrors(list.mDevices));
    // A second list built from the stored state shows that the order and the skip flag were
    // written back and were not just right in memory.
    QlmKnownDeviceList restarted;
    EXPECT_EQ(idsOf(restarted.mDevices), (Ids{"front", "projected", "back"}));
    EXPECT_TRUE(restarted.checkSkipPontiloOnFirstRound("front"));
}

TEST(ListBoundary, AClientKilledInItsReadsDoesNotStopTheLists)
{
    for (bool restartAfterTheKill : {false, true}) {
        SCOPED_TRACE(restartAfterTheKill ? "daemon started after the kill" : "daemon running during the kill");
        // The pointers allow the lists to be built on either side of the kill while the checks
        // after it stay the same for both cases.
        std::unique_ptr<QlmKnownDeviceList> known;
        std::unique_ptr<QlmDiscoverdDeviceList> discovered;
        // In this case the lists are built before the fork, so the client finds published objects
        // and is killed while it reads them.
        if (!restartAfterTheKill) {
            known = std::make_unique<QlmKnownDeviceList>();
            discovered = std::make_unique<QlmDiscoverdDeviceList>();
        }
        killClientInItsReads();
        if (restartAfterTheKill) {
            known = std::make_unique<QlmKnownDeviceList>();
            discovered = std::make_unique<QlmDiscoverdDeviceList>();
        }
        EXPECT_TRUE(fileMirrors(known->mDevices));
        ASSERT_TRUE(known->add(makeDevice("phone")));
        EXPECT_TRUE(known->updateList(true));
        EXPECT_TRUE(known->updateSharedMemoryWithDummy());
        EXPECT_TRUE(fileMirrors(known->mDevices));
        ASSERT_TRUE(discovered->add(makeDevice("nearby", {{TECH_HFP, SESSION_STATE_SUPPORTED}})));
        EXPECT_TRUE(discovered->updateList(true));
        EXPECT_EQ(idsOf(liststest::readDiscoveredSharedMemory()), Ids{"nearby"});
        // The phone is removed and the removal stored, so the known list of the second round does
        // not start with it.
        ASSERT_TRUE(known->remove("phone"));
        ASSERT_TRUE(known->updateList(true));
    }
}

TEST(ListBoundary, TechnologiesOutsideTheRecordArraysAreRefused)
{
    // TECH_MAX + 1 lies just past the enumeration's limit, 255 is the largest value that fits a
    // byte, and UINT32_MAX would turn into -1 as a signed 32-bit index.
    const TECHNOLOGY_e outside[] = {static_cast<TECHNOLOGY_e>(TECH_MAX + 1), static_cast<TECHNOLOGY_e>(255),
                                    static_cast<TECHNOLOGY_e>(UINT32_MAX)};
    for (TECHNOLOGY_e technology : outside) {
        SCOPED_TRACE("technology " + std::to_string(static_cast<uint32_t>(technology)));
        QlmKnownDeviceList known;
        const uint8_t all = 0xFF;
        // Two phones in the telephony slots, so the slot rule looks at the technology.
        liststest::fill(known.mDevices, {{"A", {{TECH_HFP, all}}}, {"B", {{TECH_HFP, all}}}});
        // The copy is taken before the calls and compared byte for byte after them. A write past
        // the end of a state array would land elsewhere in the record, where a check of single
        // fields could miss it.
        const std::list<DEVICE> before = known.mDevices;

        EXPECT_EQ(known.getCountOnTechOfStatus(technology, SESSION_STATE_CONNECTED), 0u);
        EXPECT_EQ(known.getConnectedCountOnTechnology(technology), 0u);
        EXPECT_FALSE(known.checkAvailableWithMaxTelephonySlot("A", technology, true));
        std::string deviceId = "untouched";
        EXPECT_FALSE(known.getConnectingTechnologyDevID(technology, deviceId));
        EXPECT_EQ(deviceId, "untouched");
        // This output is treated differently from deviceId above: a refused call leaves the string
        // as it was but empties the list, so "stale" must be gone.
        std::list<std::string> ids{"stale"};
        EXPECT_FALSE(known.getDevicesOnTechnologyCondition(ids, technology, all, true));
        EXPECT_TRUE(ids.empty());
        EXPECT_FALSE(known.setLastUsedNavi("A", technology, static_cast<NAVI_TYPE_e>(1)));
        // Nothing is checked at the call itself; the byte comparison below shows that it changed
        // no record.
        known.checkAvailabilityOnWirelessWithLinkKey("A", technology);
        // Equal sizes keep the expected iterator, which moves on once per device, from running
        // past the end of the copy.
        ASSERT_EQ(known.mDevices.size(), before.size());
        auto expected = before.begin();
        for (const DEVICE& device : known.mDevices) {
            EXPECT_TRUE(liststest::sameBytes(device, *expected++));
        }

        QlmMediaDeviceList media;
        // The media list behaves differently from the known list here: it accepts the device
        // despite such a technology and finds it again by its uuid.
        EXPECT_TRUE(media.add(technology, MEDIUM_STATE_INSERTED, mediumData("serial")));
        EXPECT_TRUE(media.isAttachedWithDevice("serial"));
    }
}

TEST(ListBoundary, ACorruptKnownDeviceDatabaseStartsAnEmptyListThatStillWorks)
{
    {
        // This run leaves a connected device both in the database and in the file that clients
        // read. Just the database is ruined below, so the file still shows the old connection
        // until the new list replaces it.
        QlmKnownDeviceList previousRun;
        ASSERT_TRUE(previousRun.add(makeDevice("old", {{TECH_HFP, SESSION_STATE_CONNECTED}})));
        ASSERT_TRUE(previousRun.updateList(true));
        ASSERT_TRUE(previousRun.updateSharedMemoryWithDummy());
    }
    // A crash left garbage where the database was; the backup copy went with it.
    writeFileOfSize(QlmConfig::mDB_PATH, 4096, '\x13');
    // The result is ignored, so it does not matter if there was no backup. With the backup gone,
    // the old records cannot be restored from it.
    unlink((QlmConfig::mDB_PATH + "_bak").c_str());

    QlmKnownDeviceList list;
    // Whatever could be read, no client sees a connection of the previous run.
    for (const DEVICE& device : liststest::readKnownDevicesFile()) {
        // The loop checks nothing if the file is too short to read, since readKnownDevicesFile
        // then returns no slots. The fileMirrors check that follows covers that case.
        EXPECT_EQ(device.mSessionState[TECH_HFP] & SESSION_STATE_CONNECTED, 0);
    }
    EXPECT_TRUE(fileMirrors(list.mDevices));
    ASSERT_TRUE(list.add(makeDevice("new")));
    // The result is not asserted, so a failed database write does not fail the test. Publishing to
    // the clients, which comes next, has to succeed.
    list.updateList(true);
    EXPECT_TRUE(list.updateSharedMemoryWithDummy());
    EXPECT_TRUE(fileMirrors(list.mDevices));
}

TEST(ListBoundary, ClientsSeeTheFirstHundredDiscoveredDevicesInListOrder)
{
    QlmDiscoverdDeviceList list;
    // A hundred devices fill the published list exactly, so the one added after them makes 101 and
    // pushes one out of the clients' view.
    for (int n = 0; n < 100; ++n) {
        ASSERT_TRUE(list.add(makeDevice("bt" + std::to_string(n), {{TECH_HFP, SESSION_STATE_SUPPORTED}})));
    }
    DEVICE atPortOne = makeDevice("port1");
    // The port number has to bring this device to the front although it is added last.
    setAttributeText(atPortOne, ATTR_PORT_NUM, "1");
    ASSERT_TRUE(list.add(atPortOne));
    ASSERT_TRUE(list.updateList(true));
    ASSERT_EQ(list.getCount(), 101u);

    Ids expected = idsOf(list.mDevices);
    // Dropping the last of the 101 ids leaves the first hundred in list order, so the device
    // missing from the published list must be the last one and not the newest.
    expected.pop_back();
    const std::list<DEVICE> published = liststest::readDiscoveredSharedMemory();
    EXPECT_EQ(idsOf(published), expected);
    // Calling front() on an empty list is undefined, so the test has to stop here if nothing was
    // published.
    ASSERT_FALSE(published.empty());
    EXPECT_EQ(idOf(published.front()), "port1");

    // Shrinking back below the limit publishes the shorter list whole.
    ASSERT_TRUE(list.remove("bt0"));
    // With two devices gone 99 remain, so the device that was cut off before has to appear now.
    ASSERT_TRUE(list.remove("port1"));
    ASSERT_TRUE(list.updateList(true));
    EXPECT_EQ(idsOf(liststest::readDiscoveredSharedMemory()), idsOf(list.mDevices));
    EXPECT_EQ(list.getCount(), 99u);
}

TEST(ListBoundary, RepeatedWriteBacksAndRestartsHoldNoFileOpen)
{
    const auto openDescriptors = [] {
        std::size_t count = 0;
        for (int fd = 0; fd < 4096; ++fd) {
            // F_GETFD fails for a number that is not open and opens nothing itself, so counting
            // does not change the count.
            if (fcntl(fd, F_GETFD) != -1) {
                ++count;
            }
        }
        return count;
    };
    {
        // The first round opens what stays open for the process (log sink, database library).
        QlmKnownDeviceList known;
        QlmDiscoverdDeviceList discovered;
        ASSERT_TRUE(known.updateList(true));
        ASSERT_TRUE(discovered.updateList(true));
    }
    // The baseline is taken after the first pair of lists has been destroyed, so it covers just
    // what the process keeps open without them.
    const std::size_t before = openDescriptors();
    for (int restart = 0; restart < 5; ++restart) {
        QlmKnownDeviceList known;
        QlmDiscoverdDeviceList discovered;
        // Five restarts of twenty rounds make 100 write-backs per list, so even one descriptor
        // left open per write would show up as 100 extra.
        for (int round = 0; round < 20; ++round) {
            const std::string id = "dev" + std::to_string(round);
            ASSERT_TRUE(known.add(makeDevice(id)));
            ASSERT_TRUE(known.updateList(true));
            ASSERT_TRUE(known.updateSharedMemoryWithDummy());
            ASSERT_TRUE(discovered.add(makeDevice(id)));
            ASSERT_TRUE(discovered.updateList(true));
        }
        // Both lists are emptied before the next restart, which adds the same twenty ids again.
        EXPECT_TRUE(known.clear());
        EXPECT_TRUE(discovered.clear());
    }
    EXPECT_EQ(openDescriptors(), before);
}

TEST(ListBoundary, FirstUseFromSeveralThreadsBuildsEachListOnce)
{
    constexpr int kThreads = 4;
    std::vector<std::thread> threads;
    // The vectors have their full size before the threads start, so each thread writes an element
    // of its own and no lock or reallocation comes into play.
    std::vector<QlmKnownDeviceList*> known(kThreads, nullptr);
    std::vector<QlmDiscoverdDeviceList*> discovered(kThreads, nullptr);
    std::vector<QlmMediaDeviceList*> media(kThreads, nullptr);
    for (int n = 0; n < kThreads; ++n) {
        // n is captured by value because the loop goes on changing it while the threads run.
        threads.emplace_back([&, n] {
            known[n] = QlmKnownDeviceList::getInstance();
            discovered[n] = QlmDiscoverdDeviceList::getInstance();
            media[n] = QlmMediaDeviceList::getInstance();
        });
    }
    for (std::thread& thread : threads) {
        // Joining makes the pointers stored by the threads visible here, so they can be compared
        // without a lock.
        thread.join();
    }
    for (int n = 0; n < kThreads; ++n) {
        EXPECT_EQ(known[n], known[0]);
        EXPECT_EQ(discovered[n], discovered[0]);
        EXPECT_EQ(media[n], media[0]);
    }
    // The comparisons above would also pass if all the pointers were null, and known[0] is
    // dereferenced next.
    ASSERT_NE(known[0], nullptr);
    EXPECT_TRUE(fileMirrors(known[0]->mDevices));
    EXPECT_TRUE(liststest::readDiscoveredSharedMemory().empty());
}
