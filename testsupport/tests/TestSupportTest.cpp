#include "testsupport/ChildProcess.h"
#include "testsupport/FreePort.h"
#include "testsupport/LogMatchers.h"
#include "testsupport/NotifySocketListener.h"
#include "testsupport/PrivateDbus.h"
#include "testsupport/ScopedSetting.h"
#include "testsupport/TempDir.h"
#include "testsupport/TestIsolation.h"
#include "testsupport/ThreadState.h"
#include "testsupport/WaitFor.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <filesystem>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

TEST(TestIsolation, EveryProcessHasItsOwnSettings)
{
    const auto& settings = zorv::test::isolatedSettings();
    EXPECT_TRUE(std::filesystem::is_directory(settings.dataDir));
    EXPECT_EQ(settings.dataDir.back(), '/');
    EXPECT_STREQ(std::getenv("TARQ_DATA_DIR"), settings.dataDir.c_str());
    EXPECT_NE(settings.discoveredShm, "/qlm.discovered_devices");
    EXPECT_NE(settings.discoveredShm.find(std::to_string(::getpid())), std::string::npos);
    EXPECT_STREQ(std::getenv("JORN_NS"), settings.jornNamespace.c_str());
    EXPECT_NE(settings.jornNamespace.find(std::to_string(::getpid())), std::string::npos);
    // The USB device service of a daemon that a test starts looks only into this process's folder.
    for (const char* name : {"VORSK_SYS_ROOT", "VORSK_DEV_ROOT", "VORSK_MOUNT_ROOT", "VORSK_UEVENT_SOCKET",
                             "VORSK_ENG_POPUP"}) {
        const char* value = std::getenv(name);
        ASSERT_NE(value, nullptr) << name;
        EXPECT_EQ(std::string(value).rfind(settings.baseDir + "/", 0), 0u) << name;
    }
    EXPECT_STREQ(std::getenv("VORSK_UEVENT_SOCKET"), settings.ueventSocket.c_str());
}

TEST(TestIsolation, ChildProcessesInheritTheParentsSettings)
{
    zorv::test::ChildProcess child("/bin/sh", {"-c", "echo \"dir=$TARQ_DATA_DIR shm=$TARQ_DISCOVERED_DEVICES_SHM\""});
    ASSERT_TRUE(child.waitForExit().has_value());
    const auto& settings = zorv::test::isolatedSettings();
    EXPECT_TRUE(child.waitForLine("dir=" + settings.dataDir + " shm=" + settings.discoveredShm));
}

// A test process that starts removes the objects of test processes that have ended, whatever
// temporary folder they or it use, and leaves those of processes that still run.
TEST(TestIsolation, AStartingTestProcessRemovesTheObjectsOfEndedTestProcessesOnly)
{
    const pid_t ended = ::fork();
    ASSERT_GE(ended, 0);
    if (ended == 0) {
        ::_exit(0);
    }
    ASSERT_EQ(::waitpid(ended, nullptr, 0), ended);
    zorv::test::ChildProcess running("/bin/sleep", {"120"});
    const std::string endedObject = "/zorv-test." + std::to_string(ended) + ".Ended0.block";
    const std::string runningObject = "/zorv-test." + std::to_string(running.pid()) + ".Runnin.block";
    for (const std::string& name : {endedObject, runningObject}) {
        const int fd = ::shm_open(name.c_str(), O_CREAT | O_RDWR, 0600);
        ASSERT_GE(fd, 0) << name;
        ::close(fd);
    }

    zorv::test::TempDir otherTemporaryFolder;
    zorv::test::ChildProcess starting("/usr/bin/env", {"-u", "ZORV_TEST_ISOLATED", "TMPDIR=" + otherTemporaryFolder.path(),
                                                       "/proc/" + std::to_string(::getpid()) + "/exe",
                                                       "--gtest_filter=NoCase"});
    ASSERT_TRUE(starting.waitForExit().has_value());
    EXPECT_FALSE(std::filesystem::exists("/dev/shm" + endedObject));
    EXPECT_TRUE(std::filesystem::exists("/dev/shm" + runningObject));
    ::shm_unlink(runningObject.c_str());
}

TEST(TempDirectory, IsRemovedWithItsContents)
{
    std::string path;
    {
        zorv::test::TempDir dir;
        path = dir.path();
        std::filesystem::create_directories(dir.file("a/b"));
        EXPECT_TRUE(std::filesystem::is_directory(path));
    }
    EXPECT_FALSE(std::filesystem::exists(path));
}

// A benchmark waits for the other programs of its case to sleep before its time starts: a
// program that runs must never pass for asleep, and one that has ended must not be waited for.
TEST(ProcessAsleep, TellsASleepingProcessFromARunningOneAndTakesAnEndedOneForAsleep)
{
    zorv::test::ChildProcess sleeper("/bin/sleep", {"600"});
    zorv::test::ChildProcess spinner("/bin/sh", {"-c", "while :; do :; done"});
    EXPECT_TRUE(zorv::test::waitFor([&] { return zorv::test::processAsleep(sleeper.pid()); }));
    for (int look = 0; look < 50; ++look) {
        EXPECT_FALSE(zorv::test::processAsleep(spinner.pid()));
    }
    // Killed, it is a zombie until it is reaped, and then gone.
    const pid_t ended = spinner.pid();
    spinner.sendSignal(SIGKILL);
    EXPECT_TRUE(zorv::test::waitFor([&] { return zorv::test::processAsleep(ended); }));
    ASSERT_TRUE(spinner.waitForExit().has_value());
    EXPECT_TRUE(zorv::test::processAsleep(ended));
}

TEST(ChildProcessRun, ReportsOutputAndExitCode)
{
    zorv::test::ChildProcess child("/bin/sh", {"-c", "echo first; echo second >&2; exit 3"});
    const auto status = child.waitForExit();
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(status->exited);
    EXPECT_EQ(status->code, 3);
    EXPECT_TRUE(child.waitForLine("second"));
    EXPECT_EQ(child.countLines("first"), 1u);
}

TEST(ChildProcessRun, EveryLineIsThereOnceTheExitIsSeen)
{
    for (int round = 0; round < 20; ++round) {
        zorv::test::ChildProcess child("/bin/sh", {"-c", "seq 1 3000; echo last"});
        const auto status = child.waitForExit();
        ASSERT_TRUE(status.has_value());
        EXPECT_EQ(child.countLines("last"), 1u) << "round " << round;
        EXPECT_EQ(child.lines().size(), 3001u) << "round " << round;
    }
}

TEST(ChildProcessRun, ReportsTheEndingSignalAndPassesEnvironment)
{
    zorv::test::ChildProcess child("/bin/sh", {"-c", "echo value=$ZORV_EXTRA; exec sleep 30"},
                                   {"ZORV_EXTRA=given"});
    ASSERT_TRUE(child.waitForLine("value=given"));
    EXPECT_TRUE(child.running());
    EXPECT_FALSE(child.waitForExit(std::chrono::milliseconds(50)).has_value());
    child.sendSignal(SIGTERM);
    const auto status = child.waitForExit();
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(status->signaled);
    EXPECT_EQ(status->signal, SIGTERM);
}

TEST(ChildProcessRun, ItsOutputIsThereOnceTheExitIsSeenThoughAProcessItLeftHoldsThePipe)
{
    zorv::test::ChildProcess child("/bin/sh", {"-c", "sleep 3 & echo started; echo done"});
    const auto status = child.waitForExit();
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(status->code, 0);
    EXPECT_EQ(child.countLines("done"), 1u) << child.output();
}

// A sanitizer's report in a program's output fails the test that started it, though the program
// ran on or nothing looked at how it ended.
TEST(ChildProcessRun, ASanitizerReportInItsOutputFailsTheTest)
{
    EXPECT_NONFATAL_FAILURE(
        {
            zorv::test::ChildProcess child("/bin/sh", {"-c", "echo '==7==WARNING: ThreadSanitizer: data race (pid=7)'"});
            child.waitForExit();
        },
        "reported a fault: ==7==WARNING: ThreadSanitizer: data race");
    EXPECT_NONFATAL_FAILURE(
        {
            zorv::test::ChildProcess child("/bin/sh", {"-c", "echo 'Packet.cpp:12:5: runtime error: load of misaligned address'"});
            child.waitForExit();
        },
        "runtime error: load of misaligned address");
}

TEST(ChildProcessRun, ItsTailNamesTheProgramAndHoldsTheLastLinesOnly)
{
    zorv::test::ChildProcess child("/bin/sh", {"-c", "seq 1 100; exit 4"});
    ASSERT_TRUE(child.waitForExit().has_value());

    testing::internal::CaptureStdout();
    child.printTail();
    const std::string tail = testing::internal::GetCapturedStdout();

    EXPECT_NE(tail.find("/bin/sh (process " + std::to_string(child.pid()) +
                        "): the last 40 of its 100 output lines, ended with status 4"),
              std::string::npos)
        << tail;
    EXPECT_NE(tail.find("\n61\n"), std::string::npos) << tail;
    EXPECT_NE(tail.find("\n100\n"), std::string::npos) << tail;
    EXPECT_EQ(tail.find("\n60\n"), std::string::npos) << tail;
}

// The tail shown at a test's first failing check tells whether the program still runs, also of
// a program that has ended while the test had not yet looked at it; its status stays for the
// test's own checks.
TEST(ChildProcessRun, ItsTailTellsAnEndTheTestHasNotLookedAt)
{
    zorv::test::ChildProcess ended("/bin/sh", {"-c", "exit 1"});
    siginfo_t info{};
    ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(ended.pid()), &info, WEXITED | WNOWAIT), 0);
    zorv::test::ChildProcess running("/bin/sh", {"-c", "exec sleep 30"});

    testing::internal::CaptureStdout();
    ended.printTail();
    running.printTail();
    const std::string tail = testing::internal::GetCapturedStdout();

    EXPECT_NE(tail.find("(process " + std::to_string(ended.pid()) + "): all 0 lines of its output, ended with status 1 ---"),
              std::string::npos)
        << tail;
    EXPECT_NE(tail.find("(process " + std::to_string(running.pid()) + "): all 0 lines of its output, still running ---"),
              std::string::npos)
        << tail;
    const auto status = ended.waitForExit();
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(status->exited);
    EXPECT_EQ(status->code, 1);
    EXPECT_TRUE(running.running());
}

TEST(FreePort, IsBelowTheEphemeralRangeAndStaysFreeOfWhatTheKernelHandsOut)
{
    const uint16_t port = zorv::test::freeLoopbackPort();
    ASSERT_NE(port, 0);
    if (zorv::test::freeport::ephemeralStart() > 16384 + 1024) {
        EXPECT_LT(port, zorv::test::freeport::ephemeralStart());
    }
    // A server takes it, and a second draw meanwhile gives another port.
    const int server = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(server, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(server, 1), 0);
    EXPECT_EQ(zorv::test::freeport::bindable(port), 0);
    for (int i = 0; i < 50; ++i) {
        EXPECT_NE(zorv::test::freeLoopbackPort(), port);
    }
    ::close(server);
}

// A server outside the tests that listens on ::1 alone holds its port as well.
TEST(FreePort, APortHeldOnIpv6LoopbackIsNotFree)
{
    const int server = ::socket(AF_INET6, SOCK_STREAM, 0);
    ASSERT_GE(server, 0);
    const int only = 1;
    ASSERT_EQ(::setsockopt(server, IPPROTO_IPV6, IPV6_V6ONLY, &only, sizeof only), 0);
    sockaddr_in6 address{};
    address.sin6_family = AF_INET6;
    address.sin6_addr = in6addr_loopback;
    if (::bind(server, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(server);
        GTEST_SKIP() << "no IPv6 loopback on this machine";
    }
    socklen_t length = sizeof address;
    ASSERT_EQ(::getsockname(server, reinterpret_cast<sockaddr*>(&address), &length), 0);
    ASSERT_EQ(::listen(server, 1), 0);
    const uint16_t port = ntohs(address.sin6_port);
    EXPECT_TRUE(zorv::test::freeport::heldOnIpv6Loopback(port));
    EXPECT_EQ(zorv::test::freeport::bindable(port), 0);
    ::close(server);
    EXPECT_FALSE(zorv::test::freeport::heldOnIpv6Loopback(port));
}

// A test draws the ports of several servers before any of them listens.
TEST(FreePort, PortsDrawnOneAfterTheOtherAreDistinct)
{
    std::set<uint16_t> drawn;
    for (int i = 0; i < 500; ++i) {
        const uint16_t port = zorv::test::freeLoopbackPort();
        ASSERT_NE(port, 0);
        EXPECT_TRUE(drawn.insert(port).second) << port << " came twice";
    }
}

// Test programs run in parallel: a port one of them drew is not handed out by another meanwhile.
TEST(FreePort, APortDrawnHereIsRefusedToAnotherTestProcess)
{
    std::vector<uint16_t> mine;
    for (int i = 0; i < 20; ++i) {
        mine.push_back(zorv::test::freeLoopbackPort());
        ASSERT_NE(mine.back(), 0);
    }
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::size_t refused = 0;
        for (uint16_t port : mine) {
            refused += zorv::test::freeport::claimedAcrossProcesses(port) ? 0 : 1;
        }
        // A port nobody holds is claimed: one below the range ports are drawn from, after this
        // process's id, as another run of this case at the same time holds one after its own.
        const auto unheld = static_cast<uint16_t>(1 + ::getpid() % 16383);
        const bool another = zorv::test::freeport::claimedAcrossProcesses(unheld);
        ::_exit(refused == mine.size() && another ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
}

TEST(PrivateBus, AnswersOnTheSystemBusAddress)
{
    zorv::test::PrivateDbus bus;
    EXPECT_STREQ(std::getenv("DBUS_SYSTEM_BUS_ADDRESS"), bus.address().c_str());
    zorv::test::ChildProcess call("/usr/bin/dbus-send",
                                  {"--system", "--print-reply", "--dest=org.freedesktop.DBus",
                                   "/org/freedesktop/DBus", "org.freedesktop.DBus.GetId"});
    const auto status = call.waitForExit();
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(status->code, 0) << call.output();
    EXPECT_TRUE(call.waitForLine("string \""));
}

// A listener of a case inside one of its suite gives NOTIFY_SOCKET back to the suite's.
TEST(NotifyListener, AnInnerListenerLeavesTheOuterOnesSocketInPlace)
{
    zorv::test::NotifySocketListener outer;
    {
        zorv::test::NotifySocketListener inner;
        EXPECT_STREQ(std::getenv("NOTIFY_SOCKET"), inner.path().c_str());
    }
    EXPECT_STREQ(std::getenv("NOTIFY_SOCKET"), outer.path().c_str());
}

TEST(NotifyListener, ReceivesReadinessMessages)
{
    zorv::test::NotifySocketListener listener;
    EXPECT_STREQ(std::getenv("NOTIFY_SOCKET"), listener.path().c_str());
    int fd = ::socket(AF_UNIX, SOCK_DGRAM, 0);
    ASSERT_GE(fd, 0);
    struct sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, listener.path().c_str(), sizeof address.sun_path - 1);
    const std::string message = "READY=1";
    ASSERT_EQ(::sendto(fd, message.data(), message.size(), 0, reinterpret_cast<sockaddr*>(&address),
                       sizeof address),
              static_cast<ssize_t>(message.size()));
    ::close(fd);
    EXPECT_TRUE(listener.waitFor("READY=1"));
    EXPECT_EQ(listener.count("READY=1"), 1u);
    EXPECT_FALSE(listener.waitFor("STOPPING=1", std::chrono::milliseconds(50)));
}

namespace {

struct FakeCapture {
    std::vector<std::string> lines;
    std::vector<std::string> texts() const { return lines; }
};

} // namespace

TEST(LogMatchersTest, AFailedCheckShowsTheCapturedLines)
{
    const FakeCapture capture{{"first line", "[COMM] ready", "[COMM] ready again"}};
    EXPECT_THAT(capture, zorv::test::Logged("ready"));
    EXPECT_THAT(capture, ::testing::Not(zorv::test::Logged("ERROR")));
    EXPECT_THAT(capture, zorv::test::LoggedTimes("[COMM] ready", 2));
    EXPECT_NONFATAL_FAILURE(EXPECT_THAT(capture, zorv::test::Logged("missing")), "    [COMM] ready again");
    EXPECT_NONFATAL_FAILURE(EXPECT_THAT(capture, ::testing::Not(zorv::test::Logged("first"))),
                            "which has the line: first line");
    EXPECT_NONFATAL_FAILURE(EXPECT_THAT(capture, zorv::test::LoggedTimes("ready", 1)), "which has 2; whose 3");
}

namespace {

// A capture whose line comes only after it was looked at twice, as a line that another thread
// writes while the check waits.
struct LateCapture {
    std::string late;
    mutable int looks = 0;
    mutable std::vector<std::string> lines{"first line"};
    std::vector<std::string> texts() const { return lines; }
    bool contains(const std::string& needle) const
    {
        if (++looks == 3) {
            lines.push_back(late);
        }
        return lines.back().find(needle) != std::string::npos;
    }
};

// A capture whose look-up says yes at once while its lines say no: the answer after the wait is
// the lines'.
struct ContradictingCapture {
    std::vector<std::string> lines;
    std::vector<std::string> texts() const { return lines; }
    bool contains(const std::string&) const { return true; }
};

} // namespace

TEST(LogMatchersTest, AWaitingCheckTakesALineThatComesLater)
{
    const LateCapture capture{"[COMM] ready"};
    EXPECT_THAT(capture, zorv::test::EventuallyLogged("ready"));
    EXPECT_EQ(capture.looks, 3);
    const ContradictingCapture contradicting{{"first line", "last line"}};
    EXPECT_NONFATAL_FAILURE(EXPECT_THAT(contradicting, zorv::test::EventuallyLogged("ready")), "    last line");
}

TEST(LogMatchersTest, AHelpersAnswerCarriesTheLinesItLookedAt)
{
    const std::vector<std::string> lines{"first line", "second line"};
    EXPECT_TRUE(zorv::test::answerShowing(true, lines));
    EXPECT_NONFATAL_FAILURE(EXPECT_TRUE(zorv::test::answerShowing(false, lines)),
                            "whose 2 captured lines are:\n    first line");
    // A wait for such a check answers its last answer.
    int looks = 0;
    EXPECT_TRUE(zorv::test::eventually([&] { return zorv::test::answerShowing(++looks == 3, lines); }));
    EXPECT_EQ(looks, 3);
}

TEST(LogMatchersTest, AWaitForAValueShowsTheValueItSawLast)
{
    int reads = 0;
    EXPECT_TRUE(zorv::test::eventuallyMatches([&] { return ++reads; }, ::testing::Ge(3)));
    EXPECT_EQ(reads, 3);
    // A value that never comes: one look (no time to wait), and the failure names what was read.
    const std::vector<std::string> posted{"first", "second"};
    EXPECT_NONFATAL_FAILURE(EXPECT_TRUE(zorv::test::eventuallyMatches([&] { return posted.size(); }, ::testing::Eq(6u),
                                                                      std::chrono::milliseconds(0))),
                            "the value read last, 2, isn't equal to 6");
}

// A benchmark whose sides share one program waits, before its time starts, for the program's
// other threads to sleep: one that runs must never pass for asleep, one blocked in its wait must,
// and the thread that asks is not one of those it waits for.
TEST(OthersAsleep, TellsAnotherThreadThatRunsFromOneThatWaitsAndLeavesOutTheCaller)
{
    std::atomic<bool> spin{true};
    std::mutex mutex;
    std::condition_variable changed;
    bool stop = false;
    std::thread other([&] {
        while (spin.load()) {
        }
        std::unique_lock<std::mutex> hold(mutex);
        changed.wait(hold, [&] { return stop; });
    });
    for (int look = 0; look < 50; ++look) {
        EXPECT_FALSE(zorv::test::othersAsleep());
    }
    spin.store(false);
    EXPECT_TRUE(zorv::test::waitFor([] { return zorv::test::othersAsleep(); }));
    {
        std::lock_guard<std::mutex> hold(mutex);
        stop = true;
    }
    changed.notify_all();
    other.join();
}

// A scoped setting gives its value for its scope and puts back what was there before, set or
// unset; a collection of them puts back the first value of a setting set twice.
TEST(ScopedSetting, PutsBackThePreviousValueOrUnsetsAgain)
{
    const char* name = "ZORV_TEST_SCOPED_SETTING";
    ::unsetenv(name);
    {
        const zorv::test::ScopedSetting outer(name, "outer");
        EXPECT_STREQ(std::getenv(name), "outer");
        {
            const zorv::test::ScopedSetting inner(name, nullptr);
            EXPECT_EQ(std::getenv(name), nullptr);
        }
        EXPECT_STREQ(std::getenv(name), "outer");
        {
            zorv::test::ScopedSettings settings;
            settings.set(name, "first");
            settings.set(name, std::string("second"));
            EXPECT_STREQ(std::getenv(name), "second");
        }
        EXPECT_STREQ(std::getenv(name), "outer");
        {
            zorv::test::ScopedSettings settings;
            settings.keep(name);
            EXPECT_STREQ(std::getenv(name), "outer");
            ::setenv(name, "changed by the code under test", 1);
        }
        EXPECT_STREQ(std::getenv(name), "outer");
    }
    EXPECT_EQ(std::getenv(name), nullptr);
}
