// The shared library from processes that link it alone: the C test program and the example.
#include "service/organizer/libtamber/tests/ProfileFixtureWriter.h"

#include "testsupport/ChildProcess.h"
#include "testsupport/TempDir.h"

#include <gmock/gmock.h>

namespace tamber::test {
namespace {

using ::testing::Contains;

std::vector<std::string> runToEnd(const std::string& program, const std::string& directory)
{
    zorv::test::ChildProcess child(program, {}, {"TAMBER_PROFILE_DIR=" + directory});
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
