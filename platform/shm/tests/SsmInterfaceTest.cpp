#include "platform/shm/SsmInterface.h"

#include "platform/jorn/testing/JornPeer.h"
#include "platform/plumex/LogCapture.h"
#include "testsupport/TempDir.h"
#include "testsupport/TestIsolation.h"
#include "testsupport/LogMatchers.h"
#include "testsupport/ScopedSetting.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace {

class SsmInterfaceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        mPrefix = "/ssm-" + zorv::test::isolatedSettings().objectTag + ".";
        mSettings.set("SSM_SHM_PREFIX", mPrefix);
        mSettings.set("SSM_PERSIST_DIR", mPersist.path());
    }
    void TearDown() override
    {
        ssm::removeBlock(ssmID::e_SSM_USB_CERT);
        ssm::removeBlock(ssmID::e_SSM_USB_CERT_PERSIST);
        ssm::removeBlock(ssmID::e_SSM_HICAR_VERSION);
    }

    // The whole object of a block as another process sees it.
    std::vector<unsigned char> objectBytes(const char* blockName) const
    {
        const int fd = ::shm_open((mPrefix + blockName).c_str(), O_RDONLY, 0);
        std::vector<unsigned char> bytes(256);
        const ssize_t size = fd >= 0 ? ::read(fd, bytes.data(), bytes.size()) : -1;
        bytes.resize(size > 0 ? static_cast<std::size_t>(size) : 0);
        if (fd >= 0) {
            ::close(fd);
        }
        return bytes;
    }
    // Overwrites part of a block's object, or sets its size, as a foreign writer would.
    void spoil(const char* blockName, std::size_t offset, const void* bytes, std::size_t length) const
    {
        const int fd = ::shm_open((mPrefix + blockName).c_str(), O_RDWR, 0);
        ASSERT_GE(fd, 0);
        EXPECT_EQ(::pwrite(fd, bytes, length, static_cast<off_t>(offset)), static_cast<ssize_t>(length));
        ::close(fd);
    }
    void resize(const char* blockName, off_t size) const
    {
        const int fd = ::shm_open((mPrefix + blockName).c_str(), O_RDWR, 0);
        ASSERT_GE(fd, 0);
        EXPECT_EQ(::ftruncate(fd, size), 0);
        ::close(fd);
    }

    std::string mPrefix;
    zorv::test::TempDir mPersist;
    // The blocks' names and persistent folder of this case, for this case only.
    zorv::test::ScopedSettings mSettings;
};

std::uint32_t word(const std::vector<unsigned char>& bytes, std::size_t offset)
{
    std::uint32_t value = 0;
    std::memcpy(&value, bytes.data() + offset, sizeof value);
    return value;
}

TEST_F(SsmInterfaceTest, BlockNeverWrittenReadsAsSuchEvenAfterRegistrationThenReadsBack)
{
    ssmInterface ssm;
    std::array<char, 16> buffer{};
    EXPECT_EQ(ssm.read_ssm(ssmID::e_SSM_USB_CERT, buffer.data()), ssm::kNeverWritten);
    // A reader registers for a block's notices before its writer ever wrote it.
    EXPECT_EQ(ssm.set_notify(ssmID::e_SSM_USB_CERT, 12), 0);
    EXPECT_EQ(ssm.read_ssm(ssmID::e_SSM_USB_CERT, buffer.data()), ssm::kNeverWritten);
    EXPECT_EQ(ssm.sync_data(ssmID::e_SSM_USB_CERT_PERSIST), -1);

    const std::array<char, 16> written{1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0};
    ASSERT_EQ(ssm.write_ssm(ssmID::e_SSM_USB_CERT, written.data(), 16), 0);
    ASSERT_EQ(ssm.read_ssm(ssmID::e_SSM_USB_CERT, buffer.data()), 16);
    EXPECT_EQ(buffer, written);

    // A second interface (another process would do the same) sees the same bytes.
    ssmInterface other;
    std::array<char, 16> seen{};
    ASSERT_EQ(other.read_ssm(ssmID::e_SSM_USB_CERT, seen.data()), 16);
    EXPECT_EQ(seen, written);
}

TEST_F(SsmInterfaceTest, TheObjectHoldsTheHeaderThenTheBlockAndAForeignObjectIsRefused)
{
    ssmInterface ssm;
    std::array<char, 16> written{};
    for (std::size_t i = 0; i < written.size(); ++i) {
        written[i] = static_cast<char>(i + 1);
    }
    ASSERT_EQ(ssm.write_ssm(ssmID::e_SSM_USB_CERT, written.data(), 16), 0);
    ASSERT_EQ(ssm.set_notify(ssmID::e_SSM_USB_CERT, 12), 0);
    ASSERT_EQ(ssm.set_notify(ssmID::e_SSM_USB_CERT, 42), 0);

    // magic "SSM1", block size, count of registered ids, 16 id slots, the written flag, then the
    // block's bytes.
    const std::vector<unsigned char> object = objectBytes("shm_usb_cert");
    ASSERT_EQ(object.size(), 12u + 2u * ssm::kMaxNotifyIds + 4u + 16u);
    EXPECT_EQ(word(object, 0), 0x53534d31u);
    EXPECT_EQ(word(object, 4), 16u);
    EXPECT_EQ(word(object, 8), 2u);
    EXPECT_EQ(object[12] | object[13] << 8, 12);
    EXPECT_EQ(object[14] | object[15] << 8, 42);
    for (std::size_t i = 16; i < 44; ++i) {
        EXPECT_EQ(object[i], 0u) << "byte " << i;
    }
    EXPECT_EQ(word(object, 44), 1u);
    EXPECT_EQ(std::memcmp(object.data() + 48, written.data(), written.size()), 0);

    // An object that is not one of this library's blocks is neither read nor written.
    plumex::LogCapture log;
    const std::uint32_t foreign = 0x12345678;
    spoil("shm_usb_cert", 0, &foreign, sizeof foreign);
    std::array<char, 16> buffer{};
    EXPECT_EQ(ssm.read_ssm(ssmID::e_SSM_USB_CERT, buffer.data()), -1);
    EXPECT_EQ(ssm.write_ssm(ssmID::e_SSM_USB_CERT, written.data(), 16), -1);
    EXPECT_EQ(ssm.set_notify(ssmID::e_SSM_USB_CERT, 43), -1);
    EXPECT_EQ(log.count("has no valid header"), 3u);
    EXPECT_EQ(word(objectBytes("shm_usb_cert"), 8), 2u);

    resize("shm_usb_cert", 10);
    EXPECT_EQ(ssm.read_ssm(ssmID::e_SSM_USB_CERT, buffer.data()), -1);
    EXPECT_THAT(log, zorv::test::Logged("has size 10, not 64"));
}

TEST_F(SsmInterfaceTest, RefusesUnknownBlocksAndOversizedWrites)
{
    ssmInterface ssm;
    char buffer[32] = {};
    EXPECT_EQ(ssm.read_ssm(static_cast<ssmID::e_SsmID>(7), buffer), -1);
    EXPECT_EQ(ssm.write_ssm(ssmID::e_SSM_USB_CERT_PERSIST, buffer, 5), -1);
    EXPECT_EQ(ssm.write_ssm(ssmID::e_SSM_USB_CERT, buffer, 17), -1);
    EXPECT_EQ(ssm.sync_data(ssmID::e_SSM_USB_CERT), -1);  // not persistent
}

TEST_F(SsmInterfaceTest, WriteAnnouncesTheBlockNameFrom6003ToEveryRegisteredId)
{
    jorn::test::Peer service(12);
    jorn::test::Peer other(42);
    ASSERT_TRUE(service.isOpen());
    ssmInterface ssm;
    const char zero[16] = {};
    ASSERT_EQ(ssm.write_ssm(ssmID::e_SSM_USB_CERT, zero, 16), 0);  // nobody registered yet
    ASSERT_EQ(ssm.set_notify(ssmID::e_SSM_USB_CERT, 12), 0);
    ASSERT_EQ(ssm.set_notify(ssmID::e_SSM_USB_CERT, 42), 0);
    ASSERT_EQ(ssm.set_notify(ssmID::e_SSM_USB_CERT, 12), 0);  // once is enough

    const char one[16] = {1};
    ASSERT_EQ(ssm.write_ssm(ssmID::e_SSM_USB_CERT, one, 16), 0);
    for (jorn::test::Peer* peer : {&service, &other}) {
        auto notice = peer->next();
        ASSERT_TRUE(notice.has_value());
        EXPECT_EQ(notice->source, 6003);
        EXPECT_EQ(notice->bytes, "shm_usb_cert");
    }
    EXPECT_EQ(service.waiting(), 0u);
}

TEST_F(SsmInterfaceTest, SyncedPersistentBlockSurvivesTheLossOfSharedMemory)
{
    ssmInterface ssm;
    const char value[4] = {1, 0, 0, 0};
    ASSERT_EQ(ssm.write_ssm(ssmID::e_SSM_USB_CERT_PERSIST, value, 4), 0);
    ASSERT_EQ(ssm.sync_data(ssmID::e_SSM_USB_CERT_PERSIST), 0);
    ssm::removeBlock(ssmID::e_SSM_USB_CERT_PERSIST);

    char read[4] = {};
    ASSERT_EQ(ssm.read_ssm(ssmID::e_SSM_USB_CERT_PERSIST, read), 4);
    EXPECT_EQ(read[0], 1);

    // Without a sync a block is gone with its shared memory.
    ASSERT_EQ(ssm.write_ssm(ssmID::e_SSM_USB_CERT, value, 4), 0);
    ssm::removeBlock(ssmID::e_SSM_USB_CERT);
    char cert[16] = {};
    EXPECT_EQ(ssm.read_ssm(ssmID::e_SSM_USB_CERT, cert), ssm::kNeverWritten);
}

TEST_F(SsmInterfaceTest, TableIndexNamesEachBlock)
{
    struct Row {
        ssmID::e_SsmID id;
        const char* name;
        unsigned int size;
        bool persistent;
    };
    const Row rows[] = {
        {ssmID::e_SSM_USB_CERT, "shm_usb_cert", 16, false},
        {ssmID::e_SSM_USB_CERT_PERSIST, "shm_usb_cert_persist", 4, true},
        {ssmID::e_SSM_HICAR_VERSION, "shm_hicar_version", 40, true},
    };
    for (const Row& row : rows) {
        const ssm::BlockInfo* block = shm::get_table_index(row.id);
        ASSERT_NE(block, nullptr) << row.name;
        EXPECT_STREQ(block->name, row.name);
        EXPECT_EQ(block->size, row.size);
        EXPECT_EQ(block->persistent, row.persistent);
    }
    EXPECT_EQ(shm::get_table_index(static_cast<ssmID::e_SsmID>(365)), nullptr);
}

} // namespace
