// Every service of the system, as a package installs it: its systemd unit passes
// `systemd-analyze verify`, is sandboxed to an exposure of at most 5.0 (`systemd-analyze
// security`), and its program, started from the staged prefix as the unit starts it, reaches
// ready (READY=1 for a notify unit, its ready line otherwise) and ends on SIGTERM.
#include "install/tests/ShellCommand.h"
#include "testsupport/ChildProcess.h"
#include "testsupport/FreePort.h"
#include "testsupport/NotifySocketListener.h"
#include "testsupport/PrivateDbus.h"
#include "testsupport/SemaphoreSet.h"
#include "testsupport/TempDir.h"
#include "testsupport/TestIsolation.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using zorv::test::ChildProcess;
using zorv::test::runShell;

struct Service {
    const char* unit;
    const char* program;
    const char* readyLine;  // nullptr: a notify unit, ready at READY=1
};

// The units installed, one per service; a unit added to the build without a line here fails the
// test (every unit must be checked).
const Service kServices[] = {
    {"tarq.service", "tarq", nullptr},
    {"vorskd.service", "vorskd", "vorsk ready"},
    {"vynd.service", "vynd", nullptr},
    {"dravo.service", "dravo", nullptr},
    {"selkra.service", "selkra", nullptr},
    {"whorl-host.service", "whorl-host", "iAP2 Receiver thread started"},
};

std::string readFile(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The unit's value of a key ("Type"), or "" when it sets none.
std::string unitValue(const std::string& unit, const std::string& key)
{
    std::istringstream lines(unit);
    std::string value;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind(key + "=", 0) == 0) {
            value = line.substr(key.size() + 1);
        }
    }
    return value;
}

// The Environment= assignments of a unit, as the program gets them.
std::vector<std::string> unitEnvironment(const std::string& unit)
{
    std::vector<std::string> environment;
    std::istringstream lines(unit);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("Environment=", 0) == 0) {
            std::istringstream words(line.substr(12));
            for (std::string word; words >> word;) {
                environment.push_back(word);
            }
        }
    }
    return environment;
}

std::set<std::string> split(const std::string& list)
{
    std::set<std::string> items;
    std::istringstream in(list);
    for (std::string item; std::getline(in, item, ',');) {
        if (!item.empty()) {
            items.insert(item);
        }
    }
    return items;
}

TEST(InstalledServicesTest, EveryUnitIsVerifiedAndSandboxedAndItsProgramReachesReadyFromTheStage)
{
    std::set<std::string> listed;
    for (const auto& service : kServices) {
        listed.insert(service.unit);
    }
    EXPECT_EQ(listed, split(ZORV_INSTALLED_UNITS)) << "every installed unit is checked here, and only those";

    zorv::test::TempDir prefixDir;
    const std::string stage = prefixDir.file("stage");
    const std::string prefix = stage + "/opt/zorv";
    const std::string bin = prefix + "/" ZORV_INSTALL_BINDIR;
    std::string output;
    ASSERT_TRUE(runShell("DESTDIR=" + stage + " " + ZORV_CMAKE + " --install " ZORV_BUILD_DIR " --prefix /opt/zorv", output));

    zorv::test::PrivateDbus bus;
    // The iAP lock the services share, of this test alone: cleared first, removed at the end.
    zorv::test::SemaphoreSet iapLock{0x200};
    const auto& settings = zorv::test::isolatedSettings();
    // The services' fixed ports and folders, moved for this test.
    const std::vector<std::string> moved{
        "DBUS_SYSTEM_BUS_ADDRESS=" + bus.address(),
        "BRAX_PORT_MAP=49531=" + std::to_string(zorv::test::freeLoopbackPort()) +
            ",49533=" + std::to_string(zorv::test::freeLoopbackPort()),
        "WHORL_SOCKET_PATH=" + settings.baseDir + "/iap2.sock",
        "HICAR_DATA_DIR=" + settings.baseDir + "/hicar/",
        "DRAVO_COVERART_DIR=" + settings.baseDir + "/hicar-art/",
        "SELKRA_COVER_ART_DIR=" + settings.baseDir + "/carlife-art/",
        "SELKRA_ENGINE_LOG_FILE=" + settings.baseDir + "/cprojection.1",
        "IAP_SEMAPHORE_KEY=" + std::to_string(iapLock.key()),
    };

    for (const auto& service : kServices) {
        SCOPED_TRACE(service.unit);
        const std::string unitPath = prefix + "/lib/systemd/system/" + service.unit;
        const std::string unit = readFile(unitPath);
        ASSERT_FALSE(unit.empty()) << unitPath << " is not installed";
        const std::string execStart = unitValue(unit, "ExecStart");
        EXPECT_EQ(execStart, "/opt/zorv/" ZORV_INSTALL_BINDIR "/" + std::string(service.program));
        EXPECT_EQ(unitValue(unit, "Type"), service.readyLine == nullptr ? "notify" : "simple");
        // A descriptor limit of its own that fits its bounds, not whatever the system gives.
        EXPECT_FALSE(unitValue(unit, "LimitNOFILE").empty());

        // Checked where the staged program is: the unit names its place after installation.
        const std::string checked = prefixDir.file(service.unit);
        {
            std::string moved = unit;
            moved.replace(moved.find(execStart), execStart.size(), bin + "/" + service.program);
            std::ofstream(checked) << moved;
        }
        EXPECT_TRUE(runShell("systemd-analyze verify " + checked, output));
        EXPECT_TRUE(runShell("systemd-analyze security --offline=true --threshold=50 " + checked, output));

        std::vector<std::string> environment = unitEnvironment(unit);
        environment.insert(environment.end(), moved.begin(), moved.end());
        std::unique_ptr<zorv::test::NotifySocketListener> notify;
        if (service.readyLine == nullptr) {
            notify = std::make_unique<zorv::test::NotifySocketListener>();
        }
        ChildProcess program(bin + "/" + service.program, {}, environment);
        if (notify) {
            EXPECT_TRUE(notify->waitFor("READY=1", 60s)) << program.output();
        } else {
            EXPECT_TRUE(program.waitForLine(service.readyLine, 60s)) << program.output();
        }
        program.sendSignal(SIGTERM);
        const auto ended = program.waitForExit(60s);
        EXPECT_TRUE(ended.has_value()) << program.output();
    }
}

} // namespace
