// Tests of the frames' libraries loaded at run time: a library or start function that cannot
// be found leaves its part out with an error line instead of ending the daemon.
#include "tarq/frame/FrameLibraries.h"

#include "platform/plumex/LogCapture.h"
#include "testsupport/LogMatchers.h"

#include <gtest/gtest.h>

namespace {

struct MissingCase {
    const char* soname;
    const char* function;
    const char* line;
};

class FrameLibraryFunction : public ::testing::TestWithParam<MissingCase> {};

TEST_P(FrameLibraryFunction, AMissingLibraryOrFunctionGivesNoneAndAnErrorLine)
{
    plumex::LogCapture capture;
    EXPECT_EQ(qlm::frameLibraryFunction(GetParam().soname, GetParam().function), nullptr);
    EXPECT_THAT(capture, zorv::test::Logged(GetParam().line));
}

INSTANTIATE_TEST_SUITE_P(
    Missing, FrameLibraryFunction,
    ::testing::Values(MissingCase{"libno-such-frame.so.1", "vorsk_start_usb_service",
                                  "no vorsk_start_usb_service from libno-such-frame.so.1: "},
                      MissingCase{"libc.so.6", "no_such_frame_start", "no no_such_frame_start from libc.so.6: "}));

TEST(FrameLibraryFunctionFound, AFunctionOfALoadableLibraryIsFound)
{
    EXPECT_NE(qlm::frameLibraryFunction("libc.so.6", "getpid"), nullptr);
}

} // namespace
