// Composition of the known-devices file after the record-version check.
#include "testsupport/LogMatchers.h"
#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>
#include <vector>

#include "platform/plumex/LogCapture.h"
#include "tarq/runtime/config/QlmConfig.h"
#include "tarq/storage/QlmSharedMemory.h"
#include "tarq/storage/tests/StorageTestSupport.h"
#include "testsupport/IsolatedCases.h"

using namespace storagetest;

namespace {

void writeFile(const std::string& path, const std::vector<unsigned char>& bytes)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<unsigned char> text(const std::string& value)
{
    return std::vector<unsigned char>(value.begin(), value.end());
}

std::string readText(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

DevShmInfo versionInfo()
{
    DevShmInfo info;
    info.name = QlmConfig::mVERSION_PATH;
    info.type = DEV_SHM_REGULAR_FILE;
    return info;
}

struct VersionCase : LabelledCase {
    const char* storedVersion;  // null: no version file
    long knownFileSize;         // -1: no known-devices file
    bool renewed;               // version rewritten and the old file discarded
    const char* logLine;
};

class StorageVersionCheck : public ::testing::TestWithParam<VersionCase> {};

} // namespace

// Its cases need a process of their own: the known-devices and version files are at the paths
// fixed when the program loads (this process's data directory), and each case starts from none.
ZORV_ISOLATED_CASES("StorageVersion/StorageVersionCheck.*");

TEST_P(StorageVersionCheck, StaleOrDamagedFileIsDiscardedAndTheVersionRenewed)
{
    const VersionCase& expected = GetParam();
    if (expected.storedVersion != nullptr) {
        writeFile(QlmConfig::mVERSION_PATH, text(expected.storedVersion));
    }
    if (expected.knownFileSize >= 0) {
        writeFile(QlmConfig::mKNOWN_DEVICES_PATH,
                  std::vector<unsigned char>(static_cast<std::size_t>(expected.knownFileSize), 0x77));
    }
    QlmSharedMemory writer(false);
    DevShmInfo known = knownFileInfo();
    DevShmInfo version = versionInfo();
    plumex::LogCapture capture;

    ASSERT_TRUE(writer.shmComposeDeviceInfoOnBoot(known, version, SHM_OPEN_RWCREATE));

    EXPECT_THAT(capture, zorv::test::Logged(expected.logLine)) << expected.logLine;
    EXPECT_EQ(readText(QlmConfig::mVERSION_PATH).substr(0, 4), "0022");
    EXPECT_EQ(fileSize(known.name), static_cast<long>(kKnownDevicesFileSize));
    const auto* bytes = static_cast<const unsigned char*>(known.address);
    const bool allZero = std::all_of(bytes, bytes + kKnownDevicesFileSize, [](unsigned char b) { return b == 0; });
    const bool hadContent = expected.knownFileSize > 0;
    EXPECT_EQ(allZero, expected.renewed || !hadContent);
    EXPECT_EQ(capture.contains("Try to write version file"), expected.renewed);
    if (!expected.renewed) {
        EXPECT_NE(fcntl(version.fd, F_GETFD), -1) << "an accepted version file stays open in its descriptor";
        close(version.fd);
    }
    if (expected.storedVersion == nullptr) {
        EXPECT_EQ(fileMode(QlmConfig::mVERSION_PATH), static_cast<mode_t>(0640));
    }
    EXPECT_EQ(fileMode(known.name), static_cast<mode_t>(0640));
}

INSTANTIATE_TEST_SUITE_P(
    StorageVersion, StorageVersionCheck,
    ::testing::Values(
        VersionCase {"OtherVersion", "0021", 125680, true, "DEVICE version NOT Same! old:0021, new:0022"},
        VersionCase {"WrongFileSize", "0022", 1000, true,
                     "Device List's size is not valid! Corrupted file size : 1000"},
        VersionCase {"NoVersionFile", nullptr, 125680, true, "Created a new version file. There was none before."},
        VersionCase {"NoFiles", nullptr, -1, true, "There was none before. New one was created now."},
        VersionCase {"BothRight", "0022", 125680, false, "Same version. OK ~ (ver:0022)"},
        VersionCase {"EmptyVersionFile", "", 125680, true, "DEVICE version NOT Same! old:, new:0022"},
        VersionCase {"ShortVersion", "002", 125680, true, "DEVICE version NOT Same! old:002, new:0022"},
        VersionCase {"RightVersionWithMoreBytes", "00221234", 125680, false, "Same version. OK ~ (ver:0022)"},
        VersionCase {"EmptyKnownFile", "0022", 0, true, "Device List's size is not valid! Corrupted file size : 0"},
        VersionCase {"KnownFileOneByteLong", "0022", 125681, true,
                     "Device List's size is not valid! Corrupted file size : 125681"}),
    CaseName());

TEST(StorageVersionCheckReader, ReadOnlyInstanceNeverRenewsTheStoredFiles)
{
    writeFile(QlmConfig::mVERSION_PATH, text("0021"));
    writeFile(QlmConfig::mKNOWN_DEVICES_PATH, std::vector<unsigned char>(kKnownDevicesFileSize, 0x42));
    QlmSharedMemory reader(true);
    DevShmInfo known = knownFileInfo();
    DevShmInfo version = versionInfo();

    EXPECT_TRUE(reader.shmComposeDeviceInfoOnBoot(known, version, SHM_OPEN_RD));

    EXPECT_EQ(readText(QlmConfig::mVERSION_PATH), "0021");
    EXPECT_EQ(static_cast<const unsigned char*>(known.address)[0], 0x42);
}

namespace {

struct StoredVersionCase : LabelledCase {
    std::string stored;
    std::string afterwards;
};

class StorageVersionBytes : public ::testing::TestWithParam<StoredVersionCase> {};

} // namespace

// The version is the text before the first zero byte among the first four; only those four
// bytes are ever rewritten.
TEST_P(StorageVersionBytes, OnlyTheFirstFourBytesAreComparedAndRewritten)
{
    writeFile(QlmConfig::mVERSION_PATH, std::vector<unsigned char>(GetParam().stored.begin(), GetParam().stored.end()));
    writeFile(QlmConfig::mKNOWN_DEVICES_PATH, std::vector<unsigned char>(kKnownDevicesFileSize, 0));
    QlmSharedMemory writer(false);
    DevShmInfo known = knownFileInfo();
    DevShmInfo version = versionInfo();

    ASSERT_TRUE(writer.shmComposeDeviceInfoOnBoot(known, version, SHM_OPEN_RWCREATE));

    EXPECT_EQ(readText(QlmConfig::mVERSION_PATH), GetParam().afterwards);
}

INSTANTIATE_TEST_SUITE_P(
    StorageVersion, StorageVersionBytes,
    ::testing::Values(StoredVersionCase {{"OtherVersionWithMoreBytes"}, "0021tail", "0022tail"},
                      StoredVersionCase {{"RightVersionWithMoreBytes"}, "0022tail", "0022tail"},
                      StoredVersionCase {{"ZeroByteInsideTheVersion"}, std::string("00\0" "2", 4), "0022"},
                      StoredVersionCase {{"ZeroByteAfterTheVersion"}, std::string("0022\0" "x", 6),
                                         std::string("0022\0" "x", 6)}),
    CaseName());
