// The build installed into a temporary prefix works from there: the installed programs start
// (every shared library they need is installed, found through their run path), libqlm shows
// only its interface, and a client of each library offered to outside programs (libqlm, libquenta,
// libwhorl; libtamber's examples by their makefile) builds against it with pkg-config and runs.
#include "install/tests/ShellCommand.h"
#include "testsupport/ChildProcess.h"
#include "testsupport/PrivateDbus.h"
#include "testsupport/TempDir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using zorv::test::ChildProcess;
using zorv::test::runShell;

TEST(InstallTest, InstalledProgramsStartAndAClientOfEachLibraryBuildsWithPkgConfig)
{
    // Staged (DESTDIR), as a package build installs: files that go to fixed system folders
    // whatever the prefix, such as the bus policy, land in the stage too, never on this machine.
    zorv::test::TempDir prefixDir;
    const std::string stage = prefixDir.file("stage");
    const std::string prefix = stage + "/opt/zorv";
    const std::string bin = prefix + "/" ZORV_INSTALL_BINDIR;
    const std::string lib = prefix + "/" ZORV_INSTALL_LIBDIR;
    std::string output;
    ASSERT_TRUE(runShell("DESTDIR=" + stage + " " + ZORV_CMAKE + " --install " ZORV_BUILD_DIR " --prefix /opt/zorv", output));

    // Versioned names, and nothing the programs need is missing.
    for (const char* name : {
             "libqlm",
             "libmesquite",
             "libfarrow",
             "libvorsk",
             "libcindral",
             "libtamber",
             "libpavane",
             "libairplay",
             "libmorvin",
             "libgollan",
             "libhesper",
             "libtundra",
             "libwhorl",
             "libquenta",
             "libiap2service",
             "libsolvay",
             "libplatformsound",
             "libplatformsse",
             "libmorvinsse",
             "libbramble",
         }) {
        ASSERT_TRUE(runShell("test -f " + lib + "/" + name + ".so.1.0.0 && test -L " + lib + "/" + name + ".so.1", output))
            << name;
    }
    for (const char* program : {"tarq", "vorskd"}) {
        ASSERT_TRUE(runShell("env -u LD_LIBRARY_PATH ldd " + bin + "/" + program, output));
        EXPECT_EQ(output.find("not found"), std::string::npos) << output;
        EXPECT_NE(output.find("libmesquite.so.1 => " + prefix + "/"), std::string::npos) << output;
    }

    // The installed daemon and USB service start (a private bus, this test's settings).
    {
        zorv::test::PrivateDbus bus;
        ChildProcess tarq(bin + "/tarq", {}, {"DBUS_SYSTEM_BUS_ADDRESS=" + bus.address(), "PLUMEX_LOG_LEVEL=debug"});
        EXPECT_TRUE(tarq.waitForLine("TARQ is starting. version:", 60s)) << tarq.output();
        EXPECT_TRUE(tarq.waitForLine("vorsk ready", 60s)) << tarq.output();
        tarq.sendSignal(SIGTERM);
        const auto ended = tarq.waitForExit(60s);
        ASSERT_TRUE(ended.has_value()) << tarq.output();
    }
    {
        ChildProcess vorskd(bin + "/vorskd", {}, {"PLUMEX_LOG_LEVEL=debug"});
        EXPECT_TRUE(vorskd.waitForLine("vorsk ready", 60s)) << vorskd.output();
        vorskd.sendSignal(SIGTERM);
        ASSERT_TRUE(vorskd.waitForExit(60s).has_value()) << vorskd.output();
    }

    // libqlm exports its interface only: none of the code it carries inside.
    ASSERT_TRUE(runShell("nm -D -C --defined-only " + lib + "/libqlm.so.1", output));
    for (const char* inside : {"qlml::", "qlm::", "tarq::", "vosk::", "QlmLibShm", "QlmAgent", "RegisterBackoff",
                               "QlmTimer", "com_zorv_qlm_communicator"}) {
        EXPECT_EQ(output.find(inside), std::string::npos) << inside << " is exported";
    }
    for (const char* outside : {"QlmComProxyApp::getInstance", "QlmComProxyCoreEngine::getInstance",
                                "QlmComProxyController::getInstance", "QlmComProxy::setSignalNoForRecovery",
                                "typeinfo for QlmCallBackApp", "QlmLibUtil::getClientName"}) {
        EXPECT_NE(output.find(outside), std::string::npos) << outside << " is not exported";
    }

    // A client of each library offered to outside programs: built with the flags pkg-config gives,
    // run against the installed library.
    struct Client {
        const char* package;
        const char* compiler;
        const char* source;
        const char* arguments;
        const char* answer;
    };
    const std::string socket = prefixDir.file("iap2.sock");
    const Client clients[] = {
        {"libqlm", ZORV_CXX " -std=c++17", ZORV_CLIENT_SOURCE_DIR "/QlmClient.cpp", "", "client facade"},
        {"libquenta", ZORV_CC " -std=c99 -pedantic", ZORV_CLIENT_SOURCE_DIR "/QuentaClient.c " ZORV_CLIENT_C_LINK, "",
         "default settings read"},
        {"libwhorl", ZORV_CXX " -std=c++17", ZORV_CLIENT_SOURCE_DIR "/WhorlClient.cpp", socket.c_str(),
         "the switch served"},
    };
    for (const auto& client : clients) {
        SCOPED_TRACE(client.package);
        const std::string program = prefixDir.file(std::string(client.package) + "-client");
        ASSERT_TRUE(runShell("export PKG_CONFIG_PATH=" + lib + "/pkgconfig; " + client.compiler + " " ZORV_CLIENT_FLAGS " " +
                                 client.source + " -o " + program + " $(pkg-config --cflags --libs " + client.package +
                                 ") -Wl,-rpath," + lib,
                             output));
        ASSERT_TRUE(runShell("env -u LD_LIBRARY_PATH " + program + " " + client.arguments, output));
        EXPECT_NE(output.find(client.answer), std::string::npos) << output;
    }

    // libtamber's examples: built by their makefile with what pkg-config gives, in a folder of
    // their own, and run against the installed library over an empty profile directory.
    const std::string examples = prefixDir.file("examples");
    ASSERT_TRUE(runShell("mkdir -p " + examples + " && cd " + examples + " && PKG_CONFIG_PATH=" + lib +
                        "/pkgconfig LDLIBS='" ZORV_CLIENT_C_LINK "' make -f " ZORV_TAMBER_EXAMPLES "/Makefile CC=" ZORV_CC
                        " 'CFLAGS=-Wall -Wextra -Werror " + std::string(ZORV_CLIENT_FLAGS) + "' LDFLAGS=-Wl,-rpath," + lib,
                    output));
    ASSERT_TRUE(runShell("TAMBER_PROFILE_DIR=" + prefixDir.file("no-profiles") + "/ " + examples + "/tamber_profile_summary",
                    output));
    EXPECT_NE(output.find("profile count 0"), std::string::npos) << output;
    ASSERT_TRUE(runShell("env -u LD_LIBRARY_PATH ldd " + examples + "/tamber_profile_summary", output));
    EXPECT_NE(output.find("libtamber.so.1 => " + lib + "/"), std::string::npos) << output;
}

} // namespace
