// Tests of QlmUtilCommand.
#include "testsupport/LogMatchers.h"
#include "tarq/util/QlmUtil.h"

#include <gmock/gmock.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

#include "platform/plumex/LogCapture.h"
#include "platform/plumex/TraceLevels.h"
#include "testsupport/TempDir.h"
#include "testsupport/ScopedSetting.h"

namespace {

bool isDirectory(const std::string& path)
{
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

mode_t permissions(const std::string& path)
{
    struct stat info {};
    stat(path.c_str(), &info);
    return info.st_mode & 07777;
}

std::string readFile(const std::string& path)
{
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class MakeTargetDirectories : public ::testing::TestWithParam<const char*> {};

TEST_P(MakeTargetDirectories, CreatesTheDirectoryWithItsMissingParents)
{
    zorv::test::TempDir dir;
    QlmUtil util;
    const std::string path = dir.path() + GetParam();
    EXPECT_FALSE(util.makeTargetDirectories(path.c_str()));
    EXPECT_TRUE(isDirectory(path));
}

INSTANTIATE_TEST_SUITE_P(QlmUtil, MakeTargetDirectories,
                         ::testing::Values("/qlm", "/qlm/", "/data/zorv/qlm/", "/a//b/c"));

TEST(QlmUtilCommand, ExistingDirectoryIsAnsweredFalse)
{
    zorv::test::TempDir dir;
    QlmUtil util;
    EXPECT_FALSE(util.makeTargetDirectories(dir.path().c_str()));
    EXPECT_FALSE(util.makeTargetDirectories((dir.path() + "/").c_str()));
}

// The directory is made by the daemon itself: with an empty search path no program could be
// started, and the created directories carry an explicit mode.
TEST(QlmUtilCommand, DirectoryIsCreatedWithoutAnOutsideProgram)
{
    zorv::test::TempDir dir;
    QlmUtil util;
    plumex::LogCapture capture;
    const std::string path = dir.path() + "/data/qlm/";
    bool missing = true;
    {
        const zorv::test::ScopedSetting noSearchPath("PATH", "");
        const mode_t oldMask = umask(0);
        missing = util.makeTargetDirectories(path.c_str());
        umask(oldMask);
    }

    EXPECT_FALSE(missing);
    EXPECT_TRUE(isDirectory(path));
    EXPECT_EQ(permissions(dir.path() + "/data"), QlmUtil::kDirectoryMode);
    EXPECT_EQ(permissions(path), QlmUtil::kDirectoryMode);
    EXPECT_THAT(capture, ::testing::Not(zorv::test::Logged("[UTIL][run_cmd]")));
}

TEST(QlmUtilCommand, PathBelowAFileStaysMissing)
{
    zorv::test::TempDir dir;
    QlmUtil util;
    std::ofstream(dir.file("plain")) << "x";
    const std::string path = dir.file("plain") + "/qlm/";
    errno = 0;
    EXPECT_TRUE(util.makeTargetDirectories(path.c_str()));
    EXPECT_NE(errno, 0);
    EXPECT_FALSE(isDirectory(path));
}

// A file where the directory should be is no directory: the path counts as missing.
TEST(QlmUtilCommand, FileInPlaceOfTheDirectoryStaysMissing)
{
    zorv::test::TempDir dir;
    QlmUtil util;
    std::ofstream(dir.file("qlm")) << "x";
    for (const std::string& path : {dir.file("qlm"), dir.file("qlm") + "/"}) {
        errno = 0;
        EXPECT_TRUE(util.makeTargetDirectories(path.c_str())) << path;
        EXPECT_EQ(errno, ENOTDIR) << path;
    }
}

// Links left by an earlier run: one to a directory serves, a dangling one leaves the path
// missing.
TEST(QlmUtilCommand, LinkInPlaceOfTheDirectoryServesOnlyWhenItLeadsToADirectory)
{
    zorv::test::TempDir dir;
    QlmUtil util;
    ASSERT_EQ(mkdir(dir.file("real").c_str(), 0700), 0);
    ASSERT_EQ(symlink(dir.file("real").c_str(), dir.file("linked").c_str()), 0);
    ASSERT_EQ(symlink(dir.file("gone").c_str(), dir.file("dangling").c_str()), 0);
    EXPECT_FALSE(util.makeTargetDirectories(dir.file("linked").c_str()));
    EXPECT_FALSE(util.makeTargetDirectories((dir.file("linked") + "/qlm").c_str()));
    EXPECT_TRUE(isDirectory(dir.file("real") + "/qlm"));
    EXPECT_TRUE(util.makeTargetDirectories(dir.file("dangling").c_str()));
    EXPECT_FALSE(isDirectory(dir.file("gone")));
}

TEST(QlmUtilCommand, PathThatCannotBeCreatedStaysMissing)
{
    zorv::test::TempDir dir;
    QlmUtil util;
    // Longer than any file name may be: refused whoever asks.
    const std::string path = dir.path() + "/" + std::string(300, 'q') + "/qlm";
    EXPECT_TRUE(util.makeTargetDirectories(path.c_str()));
    EXPECT_FALSE(isDirectory(path));
}

// The path is logged on entry, and a directory that cannot be made names itself in an
// error line.
TEST(QlmUtilCommand, FailedCreationIsAnErrorLine)
{
    zorv::test::TempDir dir;
    QlmUtil util;
    plumex::LogCapture capture;
    const std::string blocked = dir.path() + "/" + std::string(300, 'q');
    const std::string path = blocked + "/qlm";
    EXPECT_TRUE(util.makeTargetDirectories(path.c_str()));
    EXPECT_EQ(capture.levelOf("[UTIL][makeTargetDirectories] :" + path),
              plumex::kTraceInfo);
    EXPECT_EQ(capture.levelOf("@@@ ERR. mkdir() failed! path:" + blocked + ", errno:" +
                                              std::to_string(ENAMETOOLONG)),
              plumex::kTraceError);
}

TEST(QlmUtilCommand, RunCmdPassesEveryArgumentUnchanged)
{
    zorv::test::TempDir dir;
    QlmUtil util;
    const std::string out = dir.file("args");
    const std::string tricky[] = {"two words", "'quoted' \"too\"", "a;rm -rf /", "$HOME `id`", "*"};
    std::vector<std::string> argv = {"sh", "-c", "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$0\"",
                                     out};
    argv.insert(argv.end(), std::begin(tricky), std::end(tricky));
    EXPECT_EQ(util.run_cmd(argv), 0);
    std::string expected;
    for (const std::string& arg : tricky) {
        expected += arg + "\n";
    }
    EXPECT_EQ(readFile(out), expected);
}

// The daemon's threads block SIGTERM and the real-time signals; a started program must not
// inherit that, or it could not be stopped with SIGTERM.
TEST(QlmUtilCommand, RunCmdStartsTheProgramWithNoSignalBlocked)
{
    zorv::test::TempDir dir;
    QlmUtil util;
    sigset_t daemonMask;
    sigemptyset(&daemonMask);
    sigaddset(&daemonMask, SIGTERM);
    for (int signo = SIGRTMIN; signo <= SIGRTMAX; ++signo) {
        sigaddset(&daemonMask, signo);
    }
    sigset_t oldMask;
    ASSERT_EQ(pthread_sigmask(SIG_BLOCK, &daemonMask, &oldMask), 0);
    const std::string out = dir.file("status");
    const int result =
        util.run_cmd({"sh", "-c", "exec grep SigBlk /proc/self/status > \"$0\"", out});
    pthread_sigmask(SIG_SETMASK, &oldMask, nullptr);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(readFile(out), "SigBlk:\t0000000000000000\n");
}

TEST(QlmUtilCommand, RunCmdAnswersZeroForAProgramThatFails)
{
    QlmUtil util;
    plumex::LogCapture capture;
    EXPECT_EQ(util.run_cmd({"sh", "-c", "exit 3"}), 0);
    // The raw wait status of exit code 3.
    EXPECT_THAT(capture, zorv::test::Logged("Child exited with status(768)"));
    EXPECT_THAT(capture, zorv::test::Logged("[UTIL][run_cmd] _cmd:sh -c exit 3"));
}

TEST(QlmUtilCommand, RunCmdAnswersMinusOneForAProgramThatCannotStart)
{
    QlmUtil util;
    plumex::LogCapture capture;
    EXPECT_EQ(util.run_cmd({"/nonexistent/program-that-is-not-there"}), -1);
    EXPECT_EQ(util.run_cmd({}), -1);
    EXPECT_THAT(capture, zorv::test::LoggedTimes("@@@ ERR. posix_spawn() failed! err:", 2u));
}

// One argument longer than the system passes to a program: the start fails, nothing runs.
TEST(QlmUtilCommand, RunCmdAnswersMinusOneForAnArgumentTooLongToPass)
{
    QlmUtil util;
    plumex::LogCapture capture;
    EXPECT_EQ(util.run_cmd({"true", std::string(256 * 1024, 'a')}), -1);
    EXPECT_THAT(capture, zorv::test::Logged("@@@ ERR. posix_spawn() failed! err:" +
                                 std::string(strerror(E2BIG))));
    EXPECT_THAT(capture, ::testing::Not(zorv::test::Logged("Child pid:")));
}

// A program that is killed ends all the same: only the raw status shows the signal.
TEST(QlmUtilCommand, RunCmdAnswersZeroForAProgramKilledByASignal)
{
    QlmUtil util;
    plumex::LogCapture capture;
    EXPECT_EQ(util.run_cmd({"sh", "-c", "kill -9 $$"}), 0);
    EXPECT_THAT(capture, zorv::test::Logged("Child exited with status(9)"));
}

// Two starts creating the same tree at once: whichever creates a level first, both find the
// whole tree there.
TEST(QlmUtilCommand, ConcurrentCreationOfOneTreeSucceedsForBoth)
{
    zorv::test::TempDir dir;
    for (int round = 0; round < 20; ++round) {
        const std::string path =
            dir.path() + "/r" + std::to_string(round) + "/a/b/c/d/e/f/g/h";
        std::atomic<int> missing{0};
        auto create = [&] {
            QlmUtil util;
            if (util.makeTargetDirectories(path.c_str())) {
                ++missing;
            }
        };
        std::thread first(create);
        std::thread second(create);
        first.join();
        second.join();
        ASSERT_EQ(missing, 0) << "round " << round;
        ASSERT_TRUE(isDirectory(path));
    }
}

// With SIGCHLD ignored the kernel reaps the child itself, so its end cannot be awaited.
TEST(QlmUtilCommand, RunCmdAnswersMinusOneWhenTheChildCannotBeAwaited)
{
    QlmUtil util;
    plumex::LogCapture capture;
    struct sigaction ignore {};
    struct sigaction previous {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGCHLD, &ignore, &previous);
    const int result = util.run_cmd({"true"});
    sigaction(SIGCHLD, &previous, nullptr);
    EXPECT_EQ(result, -1);
    EXPECT_THAT(capture, zorv::test::Logged("[UTIL][run_cmd] @@@ ERR. waitpid() failed!"));
    EXPECT_THAT(capture, ::testing::Not(zorv::test::Logged("Child exited with status(")));
}

// A path component may have 255 characters, the longest name a directory can have.
struct NameLengthCase {
    size_t length;
    bool missing;
};

void PrintTo(const NameLengthCase& c, std::ostream* os)
{
    *os << c.length << "_characters";
}

class DirectoryNameLength : public ::testing::TestWithParam<NameLengthCase> {};

TEST_P(DirectoryNameLength, LongestNameIsCreatedAndOneMoreStaysMissing)
{
    zorv::test::TempDir dir;
    QlmUtil util;
    const std::string path = dir.path() + "/" + std::string(GetParam().length, 'd') + "/data";
    EXPECT_EQ(util.makeTargetDirectories(path.c_str()), GetParam().missing);
    EXPECT_EQ(isDirectory(path), !GetParam().missing);
}

INSTANTIATE_TEST_SUITE_P(QlmUtil, DirectoryNameLength,
                         ::testing::Values(NameLengthCase{255, false}, NameLengthCase{256, true}));

} // namespace
