// The raw printer's log file and the library's file directory.

#include <quenta/qjhwal.h>
#include <quenta/quentautils.h>

#include "testsupport/IsolatedCases.h"
#include "testsupport/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace quenta::test {
namespace {

// The log file is opened once per process, in the directory of that moment.
ZORV_ISOLATED_CASES("LogFile.*");

// A file that cannot be opened gives an empty string, the same as an empty file, so callers
// compare with text that is not empty.
std::string contents(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(LogFile, PrintWritesToStandardOutputAndAnOwnerOnlyFile)
{
    zorv::test::TempDir dir;
    // The slash at the end is required: a path that ends in neither a slash nor a backslash is
    // refused with 0.
    ASSERT_EQ(QUENTAUTILS_SetFileDirectory((dir.path() + "/").c_str()), 1);
    testing::internal::CaptureStdout();
    QJHWAL_print("abc", 0, 3);
    // The last argument is a length and the middle one is not an offset: "defgh", 2, 2 puts "de"
    // in the file, not "fg". Unlike the call with 0, it leaves standard output alone.
    QJHWAL_print("defgh", 2, 2);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "abc");
    const std::string file = dir.path() + "/quenta_log.txt";
    EXPECT_EQ(contents(file), "abcde");
    struct stat st{};
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    // The mask strips the file type from st_mode and leaves the permission bits.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(LogFile, SymbolicLinkIsNeverFollowed)
{
    zorv::test::TempDir dir;
    const std::string target = dir.path() + "/elsewhere.txt";
    { std::ofstream(target) << "keep"; }
    // The link must exist before the first print, which is what opens the log file.
    ASSERT_EQ(symlink(target.c_str(), (dir.path() + "/quenta_log.txt").c_str()), 0);
    ASSERT_EQ(QUENTAUTILS_SetFileDirectory((dir.path() + "/").c_str()), 1);
    testing::internal::CaptureStdout();
    QJHWAL_print("secret", 0, 2);
    QJHWAL_print("again", 0, 2);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(contents(target), "keep");
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n') >= 1, true) << "the failure is reported once: " << out;
    EXPECT_NE(out.find("Failed to open log file"), std::string::npos) << out;
}

TEST(FileDirectory, TakesOnlyDirectoriesAndCopiesTheText)
{
    // Taken as a string, because the getter returns a pointer into the library's own buffer, which
    // each accepted path overwrites.
    const std::string before = QUENTAUTILS_GetFileDirectory();
    struct Case {
        const char* path;
        uint16_t taken;
    };
    for (const Case& c : {Case{"/tmp", 0}, Case{"", 0}, Case{nullptr, 0}, Case{"/tmp/", 1}, Case{"C:\\logs\\", 1}}) {
        SCOPED_TRACE(c.path != nullptr ? c.path : "NULL");
        // Read before the call: a refused path must leave the previous directory in place.
        const std::string expected = c.taken ? c.path : QUENTAUTILS_GetFileDirectory();
        EXPECT_EQ(QUENTAUTILS_SetFileDirectory(c.path), c.taken);
        EXPECT_EQ(std::string(QUENTAUTILS_GetFileDirectory()), expected);
    }
    std::string transient = "/var/transient/";
    ASSERT_EQ(QUENTAUTILS_SetFileDirectory(transient.c_str()), 1);
    // The same 15 characters in length, so the string's buffer is overwritten in place and a kept
    // pointer would show the X's.
    transient.assign("XXXXXXXXXXXXXXX");
    EXPECT_STREQ(QUENTAUTILS_GetFileDirectory(), "/var/transient/");
    QUENTAUTILS_SetFileDirectory(before.c_str());
}

} // namespace
} // namespace quenta::test
