#include "platform/shm/SsmInterface.h"

#include "platform/jorn/testing/JornPeer.h"
#include "testsupport/TempDir.h"
#include "testsupport/TestIsolation.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

class SsmInterfaceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string prefix = "/ssm-" + zorv::test::isolatedSettings().objectTag + ".";
        ::setenv("SSM_SHM_PREFIX", prefix.c_str(), 1);
        ::setenv("SSM_PERSIST_DIR", mPersist.path().c_str(), 1);
    }
    void TearDown() override
    {
        ssm::removeBlock(ssmID::e_SSM_USB_CERT);
        ssm::removeBlock(ssmID::e_SSM_USB_CERT_PERSIST);
    }

    zorv::test::TempDir mPersist;
};

TEST_F(SsmInterfaceTest, MissingBlockFailsUntilWrittenThenReadsBack)
{
    ssmInterface ssm;
    std::array<char, 16> buffer{};
    EXPECT_EQ(ssm.read_ssm(ssmID::e_SSM_USB_CERT, buffer.data()), -1);
    EXPECT_EQ(ssm.set_notify(ssmID::e_SSM_USB_CERT, 12), -1);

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
    EXPECT_EQ(ssm.read_ssm(ssmID::e_SSM_USB_CERT, cert), -1);
}

} // namespace
