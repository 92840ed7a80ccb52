// Tests of QlmConfig: paths and object names that the daemon and its client libraries agree on.
#include "tarq/runtime/config/QlmConfig.h"

#include "common/Settings.h"
#include "testsupport/TestIsolation.h"

#include <gtest/gtest.h>

#include <cstdlib>

TEST(QlmConfig, FilesLieInTheDataDirectoryWithOneSeparator)
{
    const std::string& dir = zorv::test::isolatedSettings().dataDir;
    EXPECT_EQ(QlmConfig::mQLM_PATH, dir);
    EXPECT_EQ(QlmConfig::mKNOWN_DEVICES_PATH, dir + "qlm.known_devices");
    EXPECT_EQ(QlmConfig::mVERSION_PATH, dir + "qlm.version");
    EXPECT_EQ(QlmConfig::mDB_PATH, dir + "tarq_known_devices.db");
    EXPECT_EQ(QlmConfig::mKNOWN_DEVICES_PATH.find("//"), std::string::npos);
}

TEST(QlmConfig, ObjectNamesComeFromTheSettings)
{
    const auto& settings = zorv::test::isolatedSettings();
    EXPECT_EQ(QlmConfig::mDISCOVERED_DEVICES_SHM, settings.discoveredShm);
    EXPECT_EQ(QlmConfig::mDISCOVERED_DEVICES_META_SHM, settings.discoveredMetaShm);
    EXPECT_EQ(QlmConfig::mBOOT_KPI_FILE, settings.bootKpiFile);
    EXPECT_EQ(QlmConfig::mDB_FILE, "tarq_known_devices.db");
    EXPECT_EQ(QlmConfig::mKNOWN_DEVICES_FILE, "qlm.known_devices");
    EXPECT_EQ(QlmConfig::mVERSION_FILE, "qlm.version");
}

TEST(Settings, UnsetOrEmptyVariableGivesTheDefault)
{
    ::unsetenv("ZORV_TEST_UNSET_SETTING");
    EXPECT_EQ(zorv::setting("ZORV_TEST_UNSET_SETTING", "/qlm.semaphore"), "/qlm.semaphore");
    ::setenv("ZORV_TEST_UNSET_SETTING", "", 1);
    EXPECT_EQ(zorv::setting("ZORV_TEST_UNSET_SETTING", "/qlm.semaphore"), "/qlm.semaphore");
    ::setenv("ZORV_TEST_UNSET_SETTING", "/other", 1);
    EXPECT_EQ(zorv::setting("ZORV_TEST_UNSET_SETTING", "/qlm.semaphore"), "/other");
    ::unsetenv("ZORV_TEST_UNSET_SETTING");
}

TEST(Settings, DirectoriesEndWithExactlyOneSlash)
{
    const struct {
        const char* value;
        const char* expected;
    } cases[] = {
        {"", "/data/zorv/qlm/"},
        {"/var/lib/x", "/var/lib/x/"},
        {"/var/lib/x/", "/var/lib/x/"},
        {"/var/lib/x///", "/var/lib/x/"},
        {"relative/dir", "relative/dir/"},
        {"/", "/"},
    };
    for (const auto& c : cases) {
        ::setenv("ZORV_TEST_DIR_SETTING", c.value, 1);
        EXPECT_EQ(zorv::directorySetting("ZORV_TEST_DIR_SETTING", "/data/zorv/qlm/"), c.expected)
            << "value '" << c.value << "'";
    }
    ::unsetenv("ZORV_TEST_DIR_SETTING");
}
