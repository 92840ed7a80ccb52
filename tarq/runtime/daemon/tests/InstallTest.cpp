// Where an installation puts the daemon's bus policy: in the folder the system bus reads,
// whatever the install prefix.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "testsupport/ChildProcess.h"
#include "testsupport/TempDir.h"

namespace {

bool isFile(const std::string& _path)
{
    struct stat info {};
    return stat(_path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// The first output line of a program that must succeed.
std::string firstLine(const std::string& _program, const std::vector<std::string>& _args)
{
    zorv::test::ChildProcess child(_program, _args);
    const auto status = child.waitForExit(std::chrono::seconds(60));
    EXPECT_TRUE(status && status->exited && status->code == 0) << child.output();
    const std::vector<std::string> lines = child.lines();
    return lines.empty() ? std::string() : lines.front();
}

TEST(InstallTest, TheBusPolicyGoesWhereTheSystemBusReadsItWhateverThePrefix)
{
    const std::string datadir = firstLine("/usr/bin/pkg-config", {"--variable=datadir", "dbus-1"});
    ASSERT_FALSE(datadir.empty());
    zorv::test::TempDir stage;
    zorv::test::ChildProcess install(TARQ_CMAKE_COMMAND, {"-DCMAKE_INSTALL_PREFIX=/opt/zorv", "-P", TARQ_INSTALL_SCRIPT},
                                     {"DESTDIR=" + stage.path()});
    const auto status = install.waitForExit(std::chrono::seconds(60));
    ASSERT_TRUE(status && status->exited && status->code == 0) << install.output();

    EXPECT_TRUE(isFile(stage.path() + datadir + "/dbus-1/system.d/com.zorv.qlm_communicator.conf"))
        << install.output();
    EXPECT_FALSE(isFile(stage.path() + "/opt/zorv/share/dbus-1/system.d/com.zorv.qlm_communicator.conf"));
    EXPECT_TRUE(isFile(stage.path() + "/opt/zorv/bin/tarq"));

    // The group the policy lets call the daemon is made by the install, through the folder
    // systemd-sysusers reads.
    const std::string sysusers = firstLine("/usr/bin/pkg-config", {"--variable=sysusersdir", "systemd"});
    ASSERT_FALSE(sysusers.empty());
    std::ifstream groups(stage.path() + sysusers + "/tarq.conf");
    const std::string content{std::istreambuf_iterator<char>(groups), std::istreambuf_iterator<char>()};
    EXPECT_NE(content.find("\ng qlmclient -\n"), std::string::npos) << content;
}

} // namespace
