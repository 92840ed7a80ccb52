// Tests of QlmLibShm: read side of the device lists that the daemon publishes outside its process.
#include "testsupport/LogMatchers.h"
#include "testsupport/ScopedSetting.h"
#include "tarq/frame/QlmLibShm.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <future>
#include <list>
#include <memory>
#include <optional>
#include <ostream>
#include <random>
#include <regex>
#include <string>
#include <sys/mman.h>
#include <sys/wait.h>
#include <thread>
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

// Every refused read leaves the caller's buffer untouched.
TEST_P(QlmLibShmRefusedReadTest, FailsWithoutCopying)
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
                     "[QLMLIBSHM] @@@ ERR. Invalid buffer or size. Return !"}),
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
}

// The objects belong to the daemon: a client reader that ends leaves every name in place for
// the daemon and the other clients.
TEST_F(QlmLibShmTest, AReaderThatEndsRemovesNoName)
{
    {
        QlmLibShm reader;
        ASSERT_TRUE(reader.initialize("QlmLibShmTest"));
    }
    for (const std::string& name : {QlmConfig::mDISCOVERED_DEVICES_SHM, QlmConfig::mDISCOVERED_DEVICES_META_SHM}) {
        const int fd = shm_open(name.c_str(), O_RDONLY, 0);
        EXPECT_GE(fd, 0) << name;
        if (fd >= 0) {
            close(fd);
        }
    }
    EXPECT_EQ(access(QlmConfig::mKNOWN_DEVICES_PATH.c_str(), R_OK), 0);
}

TEST(QlmLibShmWithoutDaemonTest, InitializeFailsWhenNothingWasPublished)
{
    unlink(QlmConfig::mKNOWN_DEVICES_PATH.c_str());  // left by the cases before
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

// A file cut short, a file that is gone and a write that never ends all fail the read: the
// reader survives and the caller's list stays as it was.
TEST_F(QlmLibShmTest, KnownReadFailsWithoutTouchingTheList)
{
    ASSERT_TRUE(writer.writeKnown({"known-0", "known-1"}));
    struct Case {
        const char* name;
        std::function<void()> breakIt;
        std::function<void()> mendIt;
        const char* line;
    };
    // The shortened wait holds from the break of its case to its mend, and never past the test.
    std::optional<zorv::test::ScopedSetting> shortWait;
    const Case cases[] = {
        {"short file", [] { ASSERT_EQ(truncate(QlmConfig::mKNOWN_DEVICES_PATH.c_str(), 60000), 0); },
         [this] { ASSERT_TRUE(writer.writeKnown({"known-0", "known-1"})); },
         "[QLMLIBSHM] @@@ ERR. (mpSHM->shmRemap((*pInfo), _size)) is false!"},
        // The daemon died in the middle of a write: the file's counter stays odd.
        {"write that never ends",
         [this, &shortWait] {
             shortWait.emplace("TARQ_LIST_READ_WAIT_MS", "20");
             writer.meta()->knownSequence |= 1u;
         },
         [this, &shortWait] {
             shortWait.reset();
             ASSERT_TRUE(writer.writeKnown({"known-0", "known-1"}));
         },
         "[DSHM][shmRead] @@@ ERR. The list was being written for longer than the reader waits."},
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
    }

    // A reader that found no file reads nothing from it.
    ASSERT_EQ(unlink(QlmConfig::mKNOWN_DEVICES_PATH.c_str()), 0);
    QlmLibShm orphan;
    EXPECT_FALSE(orphan.initialize("QlmLibShmTest"));
    std::list<DEVICE> list;
    KnownSlots held;
    EXPECT_FALSE(orphan.readKnownData(list, held));
    EXPECT_TRUE(list.empty());
}

// ---------------------------------------------------------------------------------------------
// Readers that stop or die in the middle of a read, beside the daemon's writer

namespace {

// Device ids of one publication: "<generation>-<index>", so that a reader can tell a copy that
// mixes two publications.
std::vector<std::string> generationIds(unsigned generation, unsigned count)
{
    std::vector<std::string> ids;
    for (unsigned i = 0; i < count; ++i) {
        ids.push_back(std::to_string(generation) + "-" + std::to_string(i));
    }
    return ids;
}

bool oneGeneration(const std::list<DEVICE>& list)
{
    std::string generation;
    for (const DEVICE& device : list) {
        const std::string id = idOf(device);
        const std::string own = id.substr(0, id.find('-'));
        if (!generation.empty() && own != generation) {
            return false;
        }
        generation = own;
    }
    return true;
}

// A client's reader that reads both lists over and over, as fast as it can, and ends with
// status 3 the moment a copy mixes two publications.
[[noreturn]] void readForever()
{
    QlmLibShm reader;
    if (!reader.initialize("held-reader")) {
        _exit(2);
    }
    std::list<DEVICE> list;
    KnownSlots held;
    for (;;) {
        reader.recycleDeviceList(list);
        if (reader.readDiscoverdData(list) && !oneGeneration(list)) {
            _exit(3);
        }
        reader.recycleDeviceList(list);
        if (reader.readKnownData(list, held) && !oneGeneration(list)) {
            _exit(3);
        }
    }
}

pid_t startReader()
{
    const pid_t child = fork();
    if (child == 0) {
        readForever();
    }
    return child;
}

// A publication of both lists takes well under a millisecond; one that has not ended a second
// after it began waits on the reader.
constexpr auto kWriteGuard = std::chrono::seconds(1);

// Publishes both lists (3 and then 15 discovered records, so that the records object grows and
// would shrink) on a thread of its own while `reader` stays as it is, and answers whether the
// publication ended within the guard. `resume` lets a held reader go on when it did not, so
// that the writer can end.
bool publishesBeside(libshmtest::DeviceListWriter& writer, unsigned generation, const std::function<void()>& resume)
{
    std::promise<bool> published;
    std::future<bool> done = published.get_future();
    std::thread publisher([&writer, &published, generation] {
        const std::vector<std::string> ids = generationIds(generation, generation % 2 == 0 ? 3 : 15);
        const std::vector<std::string> slots = generationIds(generation, 1 + generation % kKnownDevicesSlots);
        published.set_value(writer.writeDiscovered(ids) && writer.writeKnown(slots));
    });
    const bool inTime = done.wait_for(kWriteGuard) == std::future_status::ready;
    if (!inTime) {
        resume();
    }
    publisher.join();
    return inTime && done.get();
}

} // namespace

// A client's reader that the scheduler stops anywhere in its read, for as long as the daemon
// needs to write, holds no write back; nor does one killed anywhere in its life, its reads
// included. No reader ever copies a list that mixes two publications.
TEST_F(QlmLibShmTest, AReaderStoppedOrKilledInItsReadNeverHoldsTheWriter)
{
    ASSERT_TRUE(writer.writeDiscovered(generationIds(0, 3)));
    ASSERT_TRUE(writer.writeKnown(generationIds(0, 1)));
    std::mt19937 random(20270101);
    std::uniform_int_distribution<int> pause(0, 400);
    unsigned generation = 1;

    const pid_t held = startReader();
    ASSERT_GT(held, 0);
    for (int round = 0; round < 300; ++round, ++generation) {
        usleep(static_cast<useconds_t>(pause(random)));
        ASSERT_EQ(kill(held, SIGSTOP), 0);
        int status = 0;
        ASSERT_EQ(waitpid(held, &status, WUNTRACED), held);
        ASSERT_TRUE(WIFSTOPPED(status)) << "the reader ended with status " << status;
        EXPECT_TRUE(publishesBeside(writer, generation, [held] { kill(held, SIGCONT); }))
            << "round " << round << ": the writer waited on a stopped reader";
        ASSERT_EQ(kill(held, SIGCONT), 0);
    }
    ASSERT_EQ(kill(held, SIGKILL), 0);
    ASSERT_EQ(waitpid(held, nullptr, 0), held);

    std::uniform_int_distribution<int> life(0, 3000);
    for (int round = 0; round < 150; ++round, ++generation) {
        const pid_t reader = startReader();
        ASSERT_GT(reader, 0);
        usleep(static_cast<useconds_t>(life(random)));
        ASSERT_EQ(kill(reader, SIGKILL), 0);
        int status = 0;
        ASSERT_EQ(waitpid(reader, &status, 0), reader);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the reader ended with status " << status;
        EXPECT_TRUE(publishesBeside(writer, generation, [] {}))
            << "round " << round << ": the writer waited on a killed reader";
    }
}
