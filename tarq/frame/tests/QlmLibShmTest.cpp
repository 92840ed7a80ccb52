// Tests of QlmLibShm: read side of the device lists that the daemon publishes outside its process.
#include "testsupport/LogMatchers.h"
#include "tarq/frame/QlmLibShm.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <list>
#include <memory>
#include <ostream>
#include <regex>
#include <semaphore.h>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

#include "common/DeviceText.h"
#include "platform/plumex/LogCapture.h"
#include "tarq/runtime/config/QlmConfig.h"
#include "tarq/storage/DevShmMetaInfo.h"
#include "tarq/frame/tests/DeviceListWriter.h"

namespace {

DEVICE makeDevice(const std::string& id, unsigned seed)
{
    DEVICE device {};
    writeDeviceText(device.mAttribute[ATTR_UNIQUE_ID], id);
    for (std::size_t i = 0; i < sizeof(device.mBtLinkKey); ++i) {
        device.mBtLinkKey[i] = static_cast<uint8_t>(seed * 31 + i);
    }
    return device;
}

std::string idOf(const DEVICE& device)
{
    return readBoundedText(device.mAttribute[ATTR_UNIQUE_ID]);
}

int semaphoreValue()
{
    sem_t* sema = sem_open(QlmConfig::mSEMAPHORE.c_str(), 0);
    if (sema == SEM_FAILED) {
        return -1;
    }
    int value = -1;
    sem_getvalue(sema, &value);
    sem_close(sema);
    return value;
}

class QlmLibShmTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(writer.composed); }

    libshmtest::DeviceListWriter writer;
};

TEST_F(QlmLibShmTest, ReadsWhatTheDaemonPublished)
{
    const std::vector<DEVICE> known {makeDevice("known-0", 1), makeDevice("known-1", 2)};
    ASSERT_TRUE(writer.writeKnownRecords(known));
    ASSERT_TRUE(writer.writeDiscovered({"found-0", "", "found-2"}));

    QlmLibShm reader;
    ASSERT_TRUE(reader.initialize("QlmLibShmTest"));

    std::vector<DEVICE> file(kKnownDevicesSlots);
    ASSERT_TRUE(reader.readData(file.data(), DLIST_KNOWN, static_cast<int>(kKnownDevicesFileSize)));
    EXPECT_EQ(std::memcmp(&file[0], &known[0], sizeof(DEVICE)), 0);
    EXPECT_EQ(std::memcmp(&file[1], &known[1], sizeof(DEVICE)), 0);
    EXPECT_EQ(idOf(file[2]), "");

    std::vector<DEVICE> records(3);
    ASSERT_TRUE(reader.readData(records.data(), DLIST_DISCOVERED, static_cast<int>(3 * sizeof(DEVICE))));
    EXPECT_EQ(idOf(records[0]), "found-0");
    EXPECT_EQ(idOf(records[2]), "found-2");

    // Records without an id are left out; what was in the list stays in front.
    std::list<DEVICE> list {makeDevice("earlier", 9)};
    ASSERT_TRUE(reader.readDiscoverdData(list));
    std::vector<std::string> ids;
    for (const DEVICE& device : list) {
        ids.push_back(idOf(device));
    }
    EXPECT_EQ(ids, (std::vector<std::string> {"earlier", "found-0", "found-2"}));

    // An empty publication empties the caller's list.
    ASSERT_TRUE(writer.writeDiscovered(std::vector<std::string> {}));
    ASSERT_TRUE(reader.readDiscoverdData(list));
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(semaphoreValue(), 1);
}

// A list emptied through the reader is empty at once, and the read after it gives exactly
// the records then published.
TEST_F(QlmLibShmTest, RecycledListHoldsOnlyTheNextRead)
{
    ASSERT_TRUE(writer.writeDiscovered({"found-0", "found-1", "found-2"}));
    QlmLibShm reader;
    ASSERT_TRUE(reader.initialize("QlmLibShmTest"));
    std::list<DEVICE> list;
    ASSERT_TRUE(reader.readDiscoverdData(list));
    ASSERT_EQ(list.size(), 3u);

    ASSERT_TRUE(writer.writeDiscovered({"", "later-1"}));
    reader.recycleDeviceList(list);
    EXPECT_TRUE(list.empty());
    ASSERT_TRUE(reader.readDiscoverdData(list));
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(idOf(list.front()), "later-1");
    EXPECT_EQ(semaphoreValue(), 1);
}

// A later change of the file is seen through the same reader.
TEST_F(QlmLibShmTest, SeesTheLatestKnownList)
{
    ASSERT_TRUE(writer.writeKnown({"first"}));
    QlmLibShm reader;
    ASSERT_TRUE(reader.initialize("QlmLibShmTest"));
    std::vector<DEVICE> file(kKnownDevicesSlots);
    ASSERT_TRUE(reader.readData(file.data(), DLIST_KNOWN, static_cast<int>(kKnownDevicesFileSize)));
    EXPECT_EQ(idOf(file[0]), "first");

    ASSERT_TRUE(writer.writeKnown({"second", "first"}));
    ASSERT_TRUE(reader.readData(file.data(), DLIST_KNOWN, static_cast<int>(kKnownDevicesFileSize)));
    EXPECT_EQ(idOf(file[0]), "second");
    EXPECT_EQ(idOf(file[1]), "first");
}

struct RefusedRead {
    const char* label;
    DEVICE_LIST_TYPE type;
    long size;
    const char* line;
};

std::ostream& operator<<(std::ostream& out, const RefusedRead& read)
{
    return out << read.label;
}

class QlmLibShmRefusedReadTest : public QlmLibShmTest, public ::testing::WithParamInterface<RefusedRead> {};

// Every refused read leaves the caller's buffer untouched and the semaphore as it found it.
TEST_P(QlmLibShmRefusedReadTest, FailsWithoutCopyingOrHoldingTheSemaphore)
{
    ASSERT_TRUE(writer.writeKnown({"known-0"}));
    ASSERT_TRUE(writer.writeDiscovered({"found-0", "found-1"}));
    QlmLibShm reader;
    ASSERT_TRUE(reader.initialize("QlmLibShmTest"));

    std::vector<DEVICE> buffer(kDiscoveredMaxCounts + 1);
    std::vector<DEVICE> before = buffer;
    plumex::LogCapture capture;
    EXPECT_FALSE(reader.readData(buffer.data(), GetParam().type, static_cast<int>(GetParam().size)));
    EXPECT_THAT(capture, zorv::test::Logged(GetParam().line)) << GetParam().line;
    EXPECT_EQ(std::memcmp(buffer.data(), before.data(), buffer.size() * sizeof(DEVICE)), 0);
    EXPECT_EQ(semaphoreValue(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, QlmLibShmRefusedReadTest,
    ::testing::Values(
        RefusedRead {"MediaList", DLIST_MEDIA, static_cast<long>(kKnownDevicesFileSize),
                     "[QLMLIBSHM] @@@ ERR. Unknown device list type. Return !"},
        RefusedRead {"ZeroSize", DLIST_KNOWN, 0, "[QLMLIBSHM] @@@ ERR. Invalid buffer or size. Return !"},
        RefusedRead {"NegativeSize", DLIST_KNOWN, -1, "[QLMLIBSHM] @@@ ERR. Invalid buffer or size. Return !"},
        RefusedRead {"BeyondTheKnownFile", DLIST_KNOWN, static_cast<long>(kKnownDevicesFileSize) + 1,
                     "[QLMLIBSHM] @@@ ERR. Invalid buffer or size. Return !"},
        RefusedRead {"BeyondTheLargestDiscoveredList", DLIST_DISCOVERED,
                     static_cast<long>((kDiscoveredMaxCounts + 1) * sizeof(DEVICE)),
                     "[QLMLIBSHM] @@@ ERR. Invalid buffer or size. Return !"},
        RefusedRead {"BeyondTheRecordsObject", DLIST_DISCOVERED,
                     static_cast<long>((kKnownDevicesSlots + 1) * sizeof(DEVICE)),
                     "[QLMLIBSHM] @@@ ERR. (mpSHM->shmRemap((*pInfo), _size)) is false!"}),
    [](const ::testing::TestParamInfo<RefusedRead>& info) { return std::string(info.param.label); });

// A meta block that counts more records than the memory can hold is not believed: nothing is
// read past the records and the caller's list stays as it was.
TEST_F(QlmLibShmTest, DoesNotBelieveAnOversizedCount)
{
    ASSERT_TRUE(writer.writeDiscovered({"found-0"}));
    QlmLibShm reader;
    ASSERT_TRUE(reader.initialize("QlmLibShmTest"));

    for (const uint32_t counts : {kDiscoveredMaxCounts + 1, 0xFFFFFFFFu, 2u}) {
        writer.meta()->counts = counts;
        writer.meta()->maxCounts = (counts == 2u) ? kDiscoveredMaxCounts : counts;
        std::list<DEVICE> list {makeDevice("kept", 1)};
        plumex::LogCapture capture;
        EXPECT_FALSE(reader.readDiscoverdData(list)) << counts;
        EXPECT_THAT(capture, zorv::test::Logged("[QLMLIBSHM] readDiscoverdData() failed!!"));
        ASSERT_EQ(list.size(), 1u);
        EXPECT_EQ(idOf(list.front()), "kept");
    }
    EXPECT_EQ(semaphoreValue(), 1);
}

// A holder that never gives the semaphore back makes a read fail after the bounded wait,
// instead of hanging the client; the reader takes nothing it did not get.
TEST_F(QlmLibShmTest, GivesUpWaitingForAHeldSemaphore)
{
    ASSERT_TRUE(writer.writeKnown({"known-0"}));
    QlmLibShm reader;
    ASSERT_TRUE(reader.initialize("QlmLibShmTest"));
    ASSERT_EQ(setenv("TARQ_SEMAPHORE_TIMEOUT_MS", "20", 1), 0);

    sem_t* holder = sem_open(QlmConfig::mSEMAPHORE.c_str(), 0);
    ASSERT_NE(holder, SEM_FAILED);
    ASSERT_EQ(sem_wait(holder), 0);
    std::vector<DEVICE> file(kKnownDevicesSlots);
    std::list<DEVICE> list;
    {
        plumex::LogCapture capture;
        EXPECT_FALSE(reader.readData(file.data(), DLIST_KNOWN, static_cast<int>(kKnownDevicesFileSize)));
        EXPECT_THAT(capture, zorv::test::Logged("[QLMLIBSHM] @@@ ERR. sem_wait() failed! errno:" + std::to_string(ETIMEDOUT)));
        EXPECT_FALSE(reader.readDiscoverdData(list));
    }
    EXPECT_EQ(semaphoreValue(), 0);

    ASSERT_EQ(sem_post(holder), 0);
    sem_close(holder);
    EXPECT_TRUE(reader.readData(file.data(), DLIST_KNOWN, static_cast<int>(kKnownDevicesFileSize)));
    EXPECT_EQ(idOf(file[0]), "known-0");
    EXPECT_EQ(semaphoreValue(), 1);
}

// Without the semaphore the objects still map, but no read of a list happens unguarded.
TEST_F(QlmLibShmTest, WorksOnWithoutTheSemaphoreButReadsNothing)
{
    ASSERT_EQ(sem_unlink(QlmConfig::mSEMAPHORE.c_str()), 0);
    plumex::LogCapture capture;
    {
        QlmLibShm reader;
        EXPECT_THAT(capture, zorv::test::Logged("[QLMLIBSHM] @@@ ERR. sem_open() failed! (errno:" + std::to_string(ENOENT) + ")"));
        EXPECT_TRUE(reader.initialize("QlmLibShmTest"));
        std::vector<DEVICE> file(kKnownDevicesSlots);
        EXPECT_FALSE(reader.readData(file.data(), DLIST_KNOWN, static_cast<int>(kKnownDevicesFileSize)));
        EXPECT_THAT(capture, zorv::test::Logged("[QLMLIBSHM] mpQlmlSema is null! Return!"));
        std::list<DEVICE> list;
        EXPECT_FALSE(reader.readDiscoverdData(list));
    }
    EXPECT_THAT(capture, ::testing::Not(zorv::test::Logged("sem_close() failed")));
}

// The objects and the semaphore belong to the daemon: a client reader that ends leaves every
// name in place, so the daemon and the other clients keep sharing one lock.
TEST_F(QlmLibShmTest, AReaderThatEndsRemovesNoName)
{
    {
        QlmLibShm reader;
        ASSERT_TRUE(reader.initialize("QlmLibShmTest"));
    }
    sem_t* sema = sem_open(QlmConfig::mSEMAPHORE.c_str(), 0);
    EXPECT_NE(sema, SEM_FAILED);
    if (sema != SEM_FAILED) {
        sem_close(sema);
    }
    for (const std::string& name : {QlmConfig::mDISCOVERED_DEVICES_SHM, QlmConfig::mDISCOVERED_DEVICES_META_SHM}) {
        const int fd = shm_open(name.c_str(), O_RDONLY, 0);
        EXPECT_GE(fd, 0) << name;
        if (fd >= 0) {
            close(fd);
        }
    }
    EXPECT_EQ(access(QlmConfig::mKNOWN_DEVICES_PATH.c_str(), R_OK), 0);
    EXPECT_EQ(semaphoreValue(), 1);
}

TEST(QlmLibShmWithoutDaemonTest, InitializeFailsWhenNothingWasPublished)
{
    plumex::LogCapture capture;
    QlmLibShm reader;
    EXPECT_FALSE(reader.initialize("QlmLibShmTest"));
    EXPECT_THAT(capture, zorv::test::Logged("[QLMLIBSHM] @@@ ERR. (!composShmDeviceInfo_l(mQlmlShmKnownDevInfo)) is true! "));
    EXPECT_THAT(capture, zorv::test::Logged("[QLMLIBSHM] @@@ ERR. prepareForShm_l() failed"));
    std::list<DEVICE> list;
    EXPECT_FALSE(reader.readDiscoverdData(list));
}

} // namespace

// ---------------------------------------------------------------------------------------------
// The known list read slot by slot into list entries

namespace {

std::vector<std::string> idsOf(const std::list<DEVICE>& list)
{
    std::vector<std::string> ids;
    for (const DEVICE& device : list) {
        ids.push_back(idOf(device));
    }
    return ids;
}

// A line with every number (addresses, sizes) masked, for comparing reads into other buffers.
std::vector<std::string> maskedTexts(const plumex::LogCapture& capture)
{
    std::vector<std::string> masked;
    for (const std::string& text : capture.texts()) {
        masked.push_back(std::regex_replace(text, std::regex("[0-9]+"), "#"));
    }
    return masked;
}

} // namespace

TEST_F(QlmLibShmTest, KnownReadKeepsTheSlotsThatHoldADeviceBehindWhatTheListHeld)
{
    const std::vector<DEVICE> known {makeDevice("known-0", 1), DEVICE {}, makeDevice("known-2", 3), DEVICE {},
                                     DEVICE {},           DEVICE {}, DEVICE {},           DEVICE {},
                                     DEVICE {},           makeDevice("known-9", 4)};
    ASSERT_TRUE(writer.writeKnownRecords(known));
    QlmLibShm reader;
    ASSERT_TRUE(reader.initialize("QlmLibShmTest"));

    std::list<DEVICE> list {makeDevice("earlier", 9)};
    KnownSlots held;
    ASSERT_TRUE(reader.readKnownData(list, held));

    EXPECT_EQ(idsOf(list), (std::vector<std::string> {"earlier", "known-0", "known-2", "known-9"}));
    EXPECT_EQ(std::memcmp(&*std::next(list.begin(), 2), &known[2], sizeof(DEVICE)), 0);
    EXPECT_EQ(std::memcmp(&list.back(), &known[9], sizeof(DEVICE)), 0);
    EXPECT_EQ(held, KnownSlots("1000000101"));
    EXPECT_EQ(semaphoreValue(), 1);

    // The next read sees the file as it is then; an empty file gives no record.
    ASSERT_TRUE(writer.writeKnown({}));
    std::list<DEVICE> empty;
    ASSERT_TRUE(reader.readKnownData(empty, held));
    EXPECT_TRUE(empty.empty());
    EXPECT_TRUE(held.none());
}

TEST_F(QlmLibShmTest, KnownReadLogsAsTheReadOfTheWholeFile)
{
    ASSERT_TRUE(writer.writeKnown({"known-0", "", "known-2"}));
    QlmLibShm reader;
    ASSERT_TRUE(reader.initialize("QlmLibShmTest"));
    std::vector<DEVICE> file(kKnownDevicesSlots);
    plumex::LogCapture wholeFile;
    ASSERT_TRUE(reader.readData(file.data(), DLIST_KNOWN, static_cast<int>(kKnownDevicesFileSize)));
    const std::vector<std::string> expected = maskedTexts(wholeFile);

    std::list<DEVICE> list;
    KnownSlots held;
    plumex::LogCapture slotWise;
    ASSERT_TRUE(reader.readKnownData(list, held));

    EXPECT_EQ(maskedTexts(slotWise), expected);
}

// A file cut short, a file that is gone and a semaphore held too long all fail the read: the
// reader survives, the caller's list stays as it was and the semaphore is given back.
TEST_F(QlmLibShmTest, KnownReadFailsWithoutTouchingTheList)
{
    ASSERT_TRUE(writer.writeKnown({"known-0", "known-1"}));
    struct Case {
        const char* name;
        std::function<void()> breakIt;
        std::function<void()> mendIt;
        const char* line;
    };
    sem_t* holder = sem_open(QlmConfig::mSEMAPHORE.c_str(), 0);
    ASSERT_NE(holder, SEM_FAILED);
    const Case cases[] = {
        {"short file", [] { ASSERT_EQ(truncate(QlmConfig::mKNOWN_DEVICES_PATH.c_str(), 60000), 0); },
         [this] { ASSERT_TRUE(writer.writeKnown({"known-0", "known-1"})); },
         "[QLMLIBSHM] @@@ ERR. (mpSHM->shmRemap((*pInfo), _size)) is false!"},
        {"held semaphore",
         [holder] {
             ASSERT_EQ(setenv("TARQ_SEMAPHORE_TIMEOUT_MS", "20", 1), 0);
             ASSERT_EQ(sem_wait(holder), 0);
         },
         [holder] { ASSERT_EQ(sem_post(holder), 0); },
         "[QLMLIBSHM] @@@ ERR. sem_wait() failed! errno:"},
    };
    QlmLibShm reader;
    ASSERT_TRUE(reader.initialize("QlmLibShmTest"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.breakIt();
        std::list<DEVICE> list {makeDevice("kept", 1)};
        KnownSlots held;
        plumex::LogCapture capture;
        EXPECT_FALSE(reader.readKnownData(list, held));
        EXPECT_THAT(capture, zorv::test::Logged(c.line));
        EXPECT_EQ(idsOf(list), (std::vector<std::string> {"kept"}));
        EXPECT_TRUE(held.none());
        c.mendIt();
        EXPECT_EQ(semaphoreValue(), 1);
    }
    sem_close(holder);

    // A reader that found no file reads nothing from it.
    ASSERT_EQ(unlink(QlmConfig::mKNOWN_DEVICES_PATH.c_str()), 0);
    QlmLibShm orphan;
    EXPECT_FALSE(orphan.initialize("QlmLibShmTest"));
    std::list<DEVICE> list;
    KnownSlots held;
    EXPECT_FALSE(orphan.readKnownData(list, held));
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(semaphoreValue(), 1);
}
