// The host's device and link-key records of a writer killed at random points of its work.
#include "device_storage.h"

#include "testsupport/KillLoop.h"
#include "testsupport/TempDir.h"

#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace {

constexpr int kKills = 200;

void setAddress(bdAddr& address)
{
    const uint8_t bytes[7] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x00};
    std::memcpy(address.addr, bytes, sizeof bytes);
}

// The n-th records of one phone: its name carries n, its link key is made from n.
QJDB_DeviceRecord_t deviceOf(long n)
{
    QJDB_DeviceRecord_t record{};
    setAddress(record.bdAddr);
    record.nameValid = 1;
    std::snprintf(record.name, sizeof record.name, "phone %ld", n);
    record.classOfDevice = static_cast<uint32_t>(n);
    return record;
}

QJDB_CoreRecord_t coreOf(long n)
{
    QJDB_CoreRecord_t record{};
    setAddress(record.bdAddr);
    record.trusted = 1;
    for (std::size_t i = 0; i < sizeof record.linkKey; ++i) {
        record.linkKey[i] = static_cast<uint8_t>(n * 7 + static_cast<long>(i));
    }
    record.keyType = static_cast<uint8_t>(n);
    return record;
}

bool writeBoth(long n)
{
    const QJDB_DeviceRecord_t device = deviceOf(n);
    const QJDB_CoreRecord_t core = coreOf(n);
    return quenta::host::writeRecord(QJDB_RECORD_DEVICE, &device, FALSE) == TRUE &&
           quenta::host::writeRecord(QJDB_RECORD_CORE, &core, FALSE) == TRUE;
}

// Which write a stored record is: the one among `last` and `last + 1` it equals, else -1.
template <typename Record>
long whichOf(const Record& stored, long last, Record (*make)(long))
{
    for (long n : {last, last + 1}) {
        const Record expected = make(n);
        if (std::memcmp(&stored, &expected, sizeof stored) == 0) {
            return n;
        }
    }
    return -1;
}

// A phone's name and link key are read back after the host was killed at any point: the
// records reported written, or the ones under way, whole; never a half record, never none.
TEST(DeviceStorageKill, KilledWriterLeavesTheOldOrTheNewRecordsWhole)
{
    zorv::test::TempDir folder;
    ASSERT_TRUE(quenta::host::openDeviceStorage(folder.path() + "/records"));
    ASSERT_TRUE(writeBoth(0));

    const zorv::test::KillLoopResult result = zorv::test::killWriterRepeatedly(kKills, writeBoth, [](long last) {
        QJDB_DeviceRecord_t device{};
        setAddress(device.bdAddr);
        QJDB_CoreRecord_t core{};
        setAddress(core.bdAddr);
        if (quenta::host::readRecord(QJDB_RECORD_DEVICE, &device) != TRUE) {
            return std::string("no device record");
        }
        if (quenta::host::readRecord(QJDB_RECORD_CORE, &core) != TRUE) {
            return std::string("no link-key record");
        }
        if (whichOf(device, last, deviceOf) < 0) {
            return "device record named \"" + std::string(device.name) + "\"";
        }
        if (whichOf(core, last, coreOf) < 0) {
            return "link-key record of key type " + std::to_string(core.keyType);
        }
        bdAddr key{};
        if (quenta::host::enumerateRecords(0, &key) != TRUE || quenta::host::enumerateRecords(1, &key) == TRUE) {
            return std::string("the records are not listed as one phone");
        }
        return std::string();
    });
    EXPECT_EQ("", result.failure);
    EXPECT_GT(result.reportedWrites, kKills / 2) << "random seed " << result.seed;
}

// A damaged record file (cut short, grown, empty) is read as no record, with a line naming it.
TEST(DeviceStorageKill, DamagedRecordIsReadAsAbsent)
{
    zorv::test::TempDir folder;
    const std::string directory = folder.path() + "/records/";
    ASSERT_TRUE(quenta::host::openDeviceStorage(directory));
    const QJDB_DeviceRecord_t whole = deviceOf(5);
    const std::string path = directory + "device-66554433221100.rec";
    for (std::size_t size : {std::size_t{0}, sizeof whole / 2, sizeof whole + 1}) {
        SCOPED_TRACE(size);
        std::string bytes(reinterpret_cast<const char*>(&whole), sizeof whole);
        bytes.resize(size, '\x5a');
        std::FILE* file = std::fopen(path.c_str(), "wb");
        ASSERT_NE(nullptr, file);
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
        QJDB_DeviceRecord_t read{};
        setAddress(read.bdAddr);
        testing::internal::CaptureStderr();
        EXPECT_EQ(FALSE, quenta::host::readRecord(QJDB_RECORD_DEVICE, &read));
        EXPECT_NE(std::string::npos, testing::internal::GetCapturedStderr().find(path + " is not a record of 436 bytes"));
        // The next write replaces it.
        EXPECT_EQ(TRUE, quenta::host::writeRecord(QJDB_RECORD_DEVICE, &whole, FALSE));
        EXPECT_EQ(TRUE, quenta::host::readRecord(QJDB_RECORD_DEVICE, &read));
        EXPECT_STREQ("phone 5", read.name);
    }
}

} // namespace
