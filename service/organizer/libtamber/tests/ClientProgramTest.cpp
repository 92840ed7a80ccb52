// The shared library from processes that link it alone: the C test program and the example.
#include "service/organizer/libtamber/tests/ProfileFixtureWriter.h"

#include "testsupport/ChildProcess.h"
#include "testsupport/TempDir.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <filesystem>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace tamber::test {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;

std::vector<std::string> runToEnd(const std::string& program, const std::string& directory,
                                  std::vector<std::string> environment = {}, std::vector<std::string> launcher = {})
{
    environment.push_back("TAMBER_PROFILE_DIR=" + directory);
    // A launcher (a command that then runs the program) goes first.
    const std::string first = launcher.empty() ? program : launcher.front();
    std::vector<std::string> arguments;
    if (!launcher.empty()) {
        arguments.assign(launcher.begin() + 1, launcher.end());
        arguments.push_back(program);
    }
    zorv::test::ChildProcess child(first, arguments, environment);
    const std::optional<zorv::test::ExitStatus> status = child.waitForExit();
    EXPECT_TRUE(status.has_value());
    if (status) {
        EXPECT_TRUE(status->exited && status->code == 0) << child.output();
    }
    return child.lines();
}

TEST(ClientProgramTest, CProgramUsesTheWholeInterface)
{
    zorv::test::TempDir dir;
    ProfileFixtureWriter writer(dir.path());
    writer.writeBase(0, pixelBase());
    writer.writePhonebook(0, annPhonebook());
    writer.writePhotos(0, {{0, "ph-ann", "http://photos/ann.jpg"}});
    CallLists calls;
    calls.calls[static_cast<int>(CallListKind::Missed)] = {{"Bob", "Ray", "+1 555", "20261218T091500"}};
    writer.writeCallLists(0, calls);
    ProfileBase empty = pixelBase();
    empty.address = {};
    writer.writeBase(1, empty);
    writer.writeActiveIndex(0);

    EXPECT_THAT(runToEnd(TAMBER_C_CLIENT_TEST, dir.path()), Contains("all checks passed"));
}

TEST(ClientProgramTest, ExamplePrintsTheSamplePhone)
{
    zorv::test::TempDir dir;
    ProfileFixtureWriter writer(dir.path());
    writer.writeBase(0, pixelBase());
    writer.writePhonebook(0, annPhonebook());

    const std::vector<std::string> lines = runToEnd(TAMBER_EXAMPLE, dir.path());
    EXPECT_THAT(lines, Contains("profile count 1"));
    EXPECT_THAT(lines, Contains("file version 0x22"));
    EXPECT_THAT(lines, Contains("first name Ann"));
    EXPECT_THAT(lines, Contains("profile index 0"));
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

// A client process whose allocations above 8 MiB fail: the address sanitizer's own bound where
// it runs (it reserves far more address space than any limit would leave it), else a limit of
// the data segment, which anonymous mappings count against.
struct SmallHeap {
    std::vector<std::string> environment;
    std::vector<std::string> launcher;
};

SmallHeap smallHeap()
{
    if (kAddressSanitizer) {
        const char* inherited = std::getenv("ASAN_OPTIONS");
        return {{std::string("ASAN_OPTIONS=") + (inherited != nullptr ? inherited : "") +
                 ":allocator_may_return_null=1:max_allocation_size_mb=8"},
                {}};
    }
    return {{}, {"/usr/bin/prlimit", "--data=16777216:16777216", "--"}};
}

// A client reads a slot whose phonebook is not a file it can take: the phonebook is refused
// with one error line, the rest of the slot is read, and the client carries on.
TEST(ClientProgramTest, ExampleSkipsAPhonebookThatIsNoFileOrTooLarge)
{
    struct Case {
        const char* name;
        std::function<void(const std::string&)> make;  // null: the phonebook file itself
        std::vector<std::string> environment;
        const char* line;
        std::vector<std::string> launcher = {};
    };
    const auto unixSocket = [](const std::string& path) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        ASSERT_GE(fd, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        ASSERT_LT(path.size(), sizeof address.sun_path);
        std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
        EXPECT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
        ::close(fd);
    };
    // 24 MiB, all of it a hole: within the bound, beyond what the small heap gives.
    const auto largeFile = [](const std::string& path) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(fd, 0);
        EXPECT_EQ(::ftruncate(fd, 24 << 20), 0);
        ::close(fd);
    };
    const SmallHeap heap = smallHeap();
    const Case cases[] = {
        {"directory", [](const std::string& path) { std::filesystem::create_directory(path); }, {},
         "is not a regular file"},
        {"named pipe", [](const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }, {},
         "is not a regular file"},
        {"device", [](const std::string& path) { std::filesystem::create_symlink("/dev/null", path); }, {},
         "is not a regular file"},
        {"Unix socket", unixSocket, {}, "is not a regular file"},
        {"above the bound", nullptr, {"TAMBER_PHONEBOOK_MAX_BYTES=3587"},
         "orgLib phonebook size[3588] above the limit[3587]"},
        // A setting cannot lift the bound past its cap.
        {"above the capped bound", [](const std::string& path) {
             const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
             ASSERT_GE(fd, 0);
             EXPECT_EQ(::ftruncate(fd, (off_t{256} << 20) + 1), 0);
             ::close(fd);
         },
         {"TAMBER_PHONEBOOK_MAX_BYTES=18446744073709551615"}, "orgLib phonebook size[268435457] above the limit[268435456]"},
        {"allocation fails", largeFile, heap.environment, "orgLib phonebook of 25165824 bytes: allocation failed",
         heap.launcher},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        zorv::test::TempDir dir;
        ProfileFixtureWriter writer(dir.path());
        writer.writeBase(0, pixelBase());
        writer.writePhonebook(0, annPhonebook());
        if (c.make) {
            writer.remove(FileKind::PhonebookData, 0);
            c.make(writer.path(FileKind::PhonebookData, 0));
        }
        const std::vector<std::string> lines = runToEnd(TAMBER_EXAMPLE, dir.path(), c.environment, c.launcher);
        EXPECT_THAT(lines, Contains("profile count 1"));
        EXPECT_THAT(lines, Contains("file version 0x22"));
        EXPECT_THAT(lines, Contains("phonebook count 0"));
        EXPECT_THAT(lines, Contains("first name (none)"));
        // The accessors' lines for what is not there are not the loader's.
        const auto isError = [](const std::string& line) {
            return line.find(" ERROR ") != std::string::npos && line.find(":load_profile_from_file:") != std::string::npos;
        };
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(), isError), 1) << ::testing::PrintToString(lines);
        EXPECT_THAT(lines, Contains(HasSubstr(c.line)));
    }
}

TEST(ClientProgramTest, ExampleOverAnEmptyDirectory)
{
    zorv::test::TempDir dir;
    const std::vector<std::string> lines = runToEnd(TAMBER_EXAMPLE, dir.path());
    EXPECT_THAT(lines, Contains("active index -1"));
    EXPECT_THAT(lines, Contains("file version 0xFFFFFFFF"));
    EXPECT_THAT(lines, Contains("profile count 0"));
    EXPECT_THAT(lines, Contains("missed count -1"));
}

} // namespace
} // namespace tamber::test
