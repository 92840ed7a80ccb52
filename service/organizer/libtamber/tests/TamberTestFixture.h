#pragma once

#include "service/organizer/libtamber/tests/ProfileFixtureWriter.h"

#include "platform/plumex/LogCapture.h"
#include "testsupport/TempDir.h"

#include <gtest/gtest.h>

#include <string>

namespace tamber::test {

// A profile directory of the test's own, set as the library's TAMBER_PROFILE_DIR, and the
// library's log lines. Each case leaves the library as it found it: nothing loaded, the log
// filter cleared, the settings unset.
class TamberTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Error lines (level 192) among the captured lines.
    std::vector<std::string> errorLines() const;

    zorv::test::TempDir mDir;
    ProfileFixtureWriter mWriter{mDir.path()};
    plumex::LogCapture mLog;
};

} // namespace tamber::test
