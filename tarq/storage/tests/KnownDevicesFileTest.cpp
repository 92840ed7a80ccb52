// The ten-slot known-devices file: written by the daemon, read by client processes as one
// sequenced copy, with the file's counter in their mapping of the meta block.
#include "testsupport/LogMatchers.h"
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <list>
#include <regex>
#include <string>
#include <unistd.h>
#include <vector>

#include "tarq/runtime/config/QlmConfig.h"
#include "tarq/storage/QlmSharedMemory.h"
#include "tarq/storage/tests/StorageTestSupport.h"

using namespace storagetest;

namespace {

// Checks that the known-devices file holds ten fixed DEVICE slots, zero where no record stands,
// whichever write path filled it: shmLockWrite with a finished image or shmLockWriteKnownRecords
// straight from a list. tenSlotImage builds the expected bytes and fileBytes reads back what the
// file system shows. The fixture composes the writer's mapping before each test. Readers then open
// the file themselves, in a child process that sends its copy back or, for the slot-wise read, in
// the test's own process. A reader needs the meta block as well as the file, because the copy is
// checked against the counter there.
std::vector<unsigned char> tenSlotImage(const std::list<DEVICE>& devices)
{
    std::vector<unsigned char> image(kKnownDevicesFileSize, 0);
    std::size_t slot = 0;
    for (const DEVICE& device : devices) {
        // Slot n starts at n * sizeof(DEVICE), so with 12568-byte records slot 2 starts at byte
        // 25136. Nothing here stops at the end of the image: the list must hold ten records at
        // most, and longer ones are cut with firstRecords first.
        std::memcpy(image.data() + slot * sizeof(DEVICE), &device, sizeof(DEVICE));
        ++slot;
    }
    return image;
}

std::vector<unsigned char> fileBytes(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::vector<unsigned char>((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// childEnded tells a normal exit from a crash; ok tells whether the opens, the remap and the copy
// all succeeded. The bytes mean something only when both are true, since the child sends its
// zeroed buffer after a failure too.
struct KnownRead {
    bool childEnded = false;
    bool ok = false;
    std::vector<unsigned char> bytes;
};

// A client process as the client libraries read the file: a read-only instance, one remap
// and one sequenced copy.
KnownRead readKnownInReaderProcess()
{
    const ChildResult child = runInChild([](int out) {
        QlmSharedMemory reader(true);
        DevShmInfo known = knownFileInfo();
        DevShmInfo meta = discoveredMetaInfo();
        std::vector<unsigned char> copy(kKnownDevicesFileSize, 0);
        char ok = 0;
        if (reader.shmComposeDeviceInfoOnBoot(known, SHM_OPEN_RD) && reader.shmComposeDeviceInfoOnBoot(meta, SHM_OPEN_RD)) {
            // The remap comes before the copy because it fails when the file is shorter than the
            // length asked for. Copying through a mapping that reaches past the end of the file
            // would raise SIGBUS.
            ok = (reader.shmRemap(known, kKnownDevicesFileSize) &&
                  reader.shmReadList(meta, DLIST_KNOWN, copy.data(), known.address, kKnownDevicesFileSize))
                     ? 1
                     : 0;
        }
        // One status byte goes first, then the whole buffer, on failure as well, so the parent can
        // split the output at a fixed place.
        writeAll(out, &ok, 1);
        writeAll(out, copy.data(), copy.size());
        return 0;
    });
    KnownRead result;
    result.childEnded = !child.signaled && child.exitCode == 0;
    // A child that died before writing sent nothing. ok then stays false and output[0] is not
    // touched.
    if (!child.output.empty()) {
        result.ok = child.output[0] == 1;
        result.bytes.assign(child.output.begin() + 1, child.output.end());
    }
    return result;
}

class StorageKnownDevicesFile : public ::testing::Test {
protected:
    // A fatal failure in SetUp makes gtest skip the test body, so no test goes on to use an
    // unmapped known.address.
    void SetUp() override { ASSERT_TRUE(writer.shmComposeDeviceInfoOnBoot(known, SHM_OPEN_RWCREATE)); }

    QlmSharedMemory writer {false};
    DevShmInfo known = knownFileInfo();
};

} // namespace

// The fixture composes only the file, yet the reader process must be able to open the meta block
// too, so this also needs the writer to provide that block itself.
TEST_F(StorageKnownDevicesFile, WriterReaderProcessAndFileAgreeOnEveryByte)
{
    const std::list<DEVICE> devices = makeDevices(3);
    const std::vector<unsigned char> image = tenSlotImage(devices);

    ASSERT_TRUE(writer.shmLockWrite(known, image.data(), image.size()));

    EXPECT_EQ(known.written_size, static_cast<int32_t>(kKnownDevicesFileSize));
    EXPECT_EQ(fileBytes(known.name), image);
    const KnownRead read = readKnownInReaderProcess();
    ASSERT_TRUE(read.childEnded);
    ASSERT_TRUE(read.ok);
    EXPECT_EQ(read.bytes, image);
    std::vector<std::string> ids;
    for (std::size_t slot = 0; slot < kKnownDevicesSlots; ++slot) {
        DEVICE device;
        // The bytes are copied into a real DEVICE because a byte buffer promises no alignment for
        // one. Slots 3 to 9 are zero, give an empty id and are left out of ids.
        std::memcpy(&device, read.bytes.data() + slot * sizeof(DEVICE), sizeof(DEVICE));
        if (!deviceId(device).empty()) {
            ids.push_back(deviceId(device));
        }
    }
    EXPECT_EQ(ids, (std::vector<std::string> {"dev0", "dev1", "dev2"}));
    EXPECT_EQ(fileMode(known.name), static_cast<mode_t>(0640));
}

TEST_F(StorageKnownDevicesFile, ReaderRefusesAFileShorterThanTenSlots)
{
    const std::vector<unsigned char> image = tenSlotImage(makeDevices(10));
    ASSERT_TRUE(writer.shmLockWrite(known, image.data(), image.size()));
    // 60000 bytes end inside slot 4 (50272 to 62839), so the file still holds four whole records
    // and part of a fifth. The reader must refuse it all rather than return the part that is
    // there.
    ASSERT_EQ(truncate(known.name.c_str(), 60000), 0);

    const KnownRead read = readKnownInReaderProcess();

    // This comes before the check of ok, because a crashed child would also leave ok false and
    // look like a proper refusal.
    ASSERT_TRUE(read.childEnded) << "the reader must not die (SIGBUS) on a short file";
    EXPECT_FALSE(read.ok);
}

TEST_F(StorageKnownDevicesFile, WriteRestoresTheFullSizeOfAShortenedFile)
{
    // The file is cut behind the writer's back while its mapping still has the full length. The
    // write has to look at the real file size and grow the file before it touches the later pages.
    ASSERT_EQ(truncate(known.name.c_str(), 1000), 0);
    const std::vector<unsigned char> image = tenSlotImage(makeDevices(2));

    ASSERT_TRUE(writer.shmLockWrite(known, image.data(), image.size()));

    EXPECT_EQ(fileSize(known.name), static_cast<long>(kKnownDevicesFileSize));
    EXPECT_EQ(fileBytes(known.name), image);
    EXPECT_TRUE(readKnownInReaderProcess().ok);
}

// The two images differ in their ids and in how many slots are filled, so a copy that mixes them
// equals neither. Each child reports through its exit code: 0 for whole images throughout, 2 for a
// failed setup, 3 for a failed read, 4 for a mixture.
TEST_F(StorageKnownDevicesFile, ReadersRacingTheWriterSeeOnlyWholeImages)
{
    const std::vector<unsigned char> first = tenSlotImage(makeDevices(3, "first"));
    const std::vector<unsigned char> second = tenSlotImage(makeDevices(10, "second"));
    // Written before the children start, so that even a read that comes ahead of the first racing
    // write finds one of the two images.
    ASSERT_TRUE(writer.shmLockWrite(known, first.data(), first.size()));
    const auto readWholeImages = [&]() -> int {
        auto* reader = new QlmSharedMemory(true);  // never destroyed: a client that ends abruptly
        DevShmInfo readerKnown = knownFileInfo();
        DevShmInfo readerMeta = discoveredMetaInfo();
        if (!reader->shmComposeDeviceInfoOnBoot(readerKnown, SHM_OPEN_RD) ||
            !reader->shmComposeDeviceInfoOnBoot(readerMeta, SHM_OPEN_RD) ||
            !reader->shmRemap(readerKnown, kKnownDevicesFileSize)) {
            return 2;
        }
        std::vector<unsigned char> copy(kKnownDevicesFileSize);
        for (int i = 0; i < 60; ++i) {
            if (!reader->shmReadList(readerMeta, DLIST_KNOWN, copy.data(), readerKnown.address, copy.size())) {
                return 3;
            }
            if (copy != first && copy != second) {
                return 4;
            }
        }
        return 0;
    };

    const RaceResult race = raceChildren(2, readWholeImages, [&](int write) {
        // Even steps write the ten-device image and odd steps the three-device one, so successive
        // steps change the file. Repeating one image would leave nothing to tear.
        const std::vector<unsigned char>& image = (write % 2 == 0) ? second : first;
        return writer.shmLockWrite(known, image.data(), image.size());
    });

    EXPECT_TRUE(race.stepsOk);
    for (int code : race.exitCodes) {
        EXPECT_EQ(code, 0) << "3: a read failed, 4: a torn image";
    }
}

// ---------------------------------------------------------------------------------------------
// Slot-wise writes and reads straight from the device records

namespace {

// A log line with every number (addresses, sizes) masked, for comparing operations whose
// buffers lie elsewhere.
std::vector<std::string> maskedTexts(const plumex::LogCapture& capture)
{
    std::vector<std::string> masked;
    for (const std::string& text : capture.texts()) {
        // A run of digits becomes a single #, so 16 and 125680 compare equal although their
        // lengths differ.
        masked.push_back(std::regex_replace(text, std::regex("[0-9]+"), "#"));
    }
    return masked;
}

std::list<DEVICE> firstRecords(std::list<DEVICE> devices, std::size_t count)
{
    // resize would also lengthen a list, filling it with blank records, hence the min: 12 records
    // cut to 10 become 10, while 3 stay 3. The list is taken by value, so the caller's own stays
    // whole.
    devices.resize(std::min(devices.size(), count));
    return devices;
}

// Every byte of the file set, so that each slot left without a record must be zeroed.
void fillFile(DevShmInfo& known, unsigned char value)
{
    std::memset(known.address, value, kKnownDevicesFileSize);
}

} // namespace

TEST_F(StorageKnownDevicesFile, RecordsWrittenSlotWiseGiveTheImageOfTheFirstTenRecords)
{
    // The counts cover no record at all, a partly filled file, exactly ten, and twelve, where the
    // last two records must be dropped without failing the write.
    for (const unsigned count : {0u, 1u, 3u, 10u, 12u}) {
        SCOPED_TRACE(std::to_string(count) + " records");
        fillFile(known, 0xa5);
        const std::list<DEVICE> devices = makeDevices(count);

        ASSERT_TRUE(writer.shmLockWriteKnownRecords(known, devices));

        EXPECT_EQ(known.written_size, static_cast<int32_t>(kKnownDevicesFileSize));
        EXPECT_EQ(fileBytes(known.name), tenSlotImage(firstRecords(devices, kKnownDevicesSlots)));
    }
}

// Both write paths start from the same filler and end in the same image, so their log lines must
// agree once the numbers are masked.
TEST_F(StorageKnownDevicesFile, RecordsWrittenSlotWiseLogAndFlushAsTheImageWrite)
{
    const std::list<DEVICE> devices = makeDevices(4);
    const std::vector<unsigned char> image = tenSlotImage(devices);
    fillFile(known, 0x11);
    plumex::LogCapture imageWrite;
    ASSERT_TRUE(writer.shmLockWrite(known, image.data(), image.size()));
    const std::vector<std::string> imageLines = maskedTexts(imageWrite);
    // Without refilling, the file would already hold the four records, and the second write would
    // find nothing to change or flush.
    fillFile(known, 0x11);

    plumex::LogCapture recordsWrite;
    ASSERT_TRUE(writer.shmLockWriteKnownRecords(known, devices));

    EXPECT_EQ(maskedTexts(recordsWrite), imageLines);
    EXPECT_THAT(recordsWrite, zorv::test::LoggedTimes("[DSHM][shmSync]", 1u));
}

// Nothing that is already in the file is written or flushed again; a change in any one slot,
// down to its first or last byte, is.
TEST_F(StorageKnownDevicesFile, RecordsWrittenSlotWiseFlushOnlyWhatChanged)
{
    const std::list<DEVICE> three = makeDevices(3);
    ASSERT_TRUE(writer.shmLockWriteKnownRecords(known, three));
    {
        plumex::LogCapture again;
        ASSERT_TRUE(writer.shmLockWriteKnownRecords(known, three));
        EXPECT_THAT(again, zorv::test::LoggedTimes("[DSHM][shmSync]", 0u));
        // A write that finds everything in place still counts as a full one: written_size is the
        // file size, not the number of bytes changed.
        EXPECT_EQ(known.written_size, static_cast<int32_t>(kKnownDevicesFileSize));
    }

    struct Change {
        const char* name;
        std::size_t offset;  // of the stray byte the write must clear
    };
    // With three records, slot 3 is the first empty one. The stray bytes sit at 37704, 50271 and
    // 125679, so a comparison that stopped after the records, or one byte early, would miss one of
    // them.
    const Change strayBytes[] = {
        {"first byte of an empty slot", 3 * sizeof(DEVICE)},
        {"last byte of an empty slot", 4 * sizeof(DEVICE) - 1},
        {"last byte of the file", kKnownDevicesFileSize - 1},
    };
    for (const Change& change : strayBytes) {
        SCOPED_TRACE(change.name);
        // Set straight through the mapping, so the writer is not told of it and can learn of the
        // change only by comparing the file's contents.
        static_cast<unsigned char*>(known.address)[change.offset] = 0x01;
        plumex::LogCapture capture;
        ASSERT_TRUE(writer.shmLockWriteKnownRecords(known, three));
        EXPECT_THAT(capture, zorv::test::LoggedTimes("[DSHM][shmSync]", 1u));
        EXPECT_EQ(fileBytes(known.name), tenSlotImage(three));
    }

    std::list<DEVICE> changed = three;
    // Flipping all bits is certain to change the byte. The id stays the same, so comparing records
    // by id alone would not notice.
    changed.back().mBtLinkKey[15] ^= 0xff;
    plumex::LogCapture capture;
    ASSERT_TRUE(writer.shmLockWriteKnownRecords(known, changed));
    EXPECT_THAT(capture, zorv::test::LoggedTimes("[DSHM][shmSync]", 1u));
    EXPECT_EQ(fileBytes(known.name), tenSlotImage(changed));

    // A record that goes leaves its slot zero.
    const std::list<DEVICE> two = firstRecords(changed, 2);
    ASSERT_TRUE(writer.shmLockWriteKnownRecords(known, two));
    EXPECT_EQ(fileBytes(known.name), tenSlotImage(two));
}

TEST_F(StorageKnownDevicesFile, RecordsWrittenSlotWiseRestoreAShortenedFile)
{
    ASSERT_EQ(truncate(known.name.c_str(), 1000), 0);
    const std::list<DEVICE> devices = makeDevices(2);

    // The records go straight into the mapping, so the file must have its full length back first;
    // touching a page beyond the 1000-byte file's only page would raise SIGBUS.
    ASSERT_TRUE(writer.shmLockWriteKnownRecords(known, devices));

    EXPECT_EQ(fileBytes(known.name), tenSlotImage(devices));
    EXPECT_TRUE(readKnownInReaderProcess().ok);
}

TEST_F(StorageKnownDevicesFile, AReaderNeverWritesRecords)
{
    const std::vector<unsigned char> before = fileBytes(known.name);
    QlmSharedMemory reader(true);
    DevShmInfo readerKnown = knownFileInfo();
    ASSERT_TRUE(reader.shmComposeDeviceInfoOnBoot(readerKnown, SHM_OPEN_RD));

    EXPECT_FALSE(reader.shmLockWriteKnownRecords(readerKnown, makeDevices(2)));

    EXPECT_EQ(fileBytes(known.name), before);
    reader.shmClose(readerKnown);
}

TEST_F(StorageKnownDevicesFile, SlotWiseReadTakesTheSlotsThatHoldADeviceInSlotOrder)
{
    std::list<DEVICE> slots;
    const std::list<DEVICE> devices = makeDevices(3);
    auto device = devices.begin();
    for (std::size_t slot = 0; slot < kKnownDevicesSlots; ++slot) {
        // Slots 0, 4 and 9 hold a device; slot 2 holds bytes but no id, which counts as empty.
        const bool held = slot == 0 || slot == 4 || slot == 9;
        // The iterator moves on only at a held slot. Three held slots use up the three devices
        // exactly; one more would step past the end of the list.
        DEVICE record = held ? *device++ : DEVICE {};
        if (slot == 2) {
            record = makeDevice("", 7);
        }
        slots.push_back(record);
    }
    ASSERT_TRUE(writer.shmLockWrite(known, tenSlotImage(slots).data(), kKnownDevicesFileSize));
    QlmSharedMemory reader(true);
    DevShmInfo readerKnown = knownFileInfo();
    DevShmInfo readerMeta = discoveredMetaInfo();
    ASSERT_TRUE(reader.shmComposeDeviceInfoOnBoot(readerKnown, SHM_OPEN_RD));
    ASSERT_TRUE(reader.shmComposeDeviceInfoOnBoot(readerMeta, SHM_OPEN_RD));

    // The list and the slot set both start with old content. The read must append to the list but
    // replace the set, so the bit for slot 1 has to be gone afterwards.
    std::list<DEVICE> list {makeDevice("earlier", 9)};
    KnownSlots held;
    held.set(1);
    reader.shmReserveRecords(1);  // fewer entries than records: the read makes the rest
    ASSERT_TRUE(reader.shmReadKnownRecords(readerMeta, readerKnown, list, held));

    // A bitset string has its highest bit on the left: the ones here are slots 9, 4 and 0.
    EXPECT_EQ(held, KnownSlots("1000010001"));
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(deviceId(list.front()), "earlier");
    list.pop_front();
    auto expected = devices.begin();
    for (const DEVICE& record : list) {
        EXPECT_TRUE(sameBytes(record, *expected)) << deviceId(*expected);
        ++expected;
    }

    // A mapping that does not cover every slot is not read.
    std::list<DEVICE> untouched;
    DevShmInfo unmapped = knownFileInfo();
    // held still carries the three slots of the good read, so this shows that a refused read
    // clears the set while adding nothing to the list.
    EXPECT_FALSE(reader.shmReadKnownRecords(readerMeta, unmapped, untouched, held));
    EXPECT_TRUE(untouched.empty());
    EXPECT_TRUE(held.none());
    reader.shmClose(readerKnown);
    reader.shmClose(readerMeta);
}
