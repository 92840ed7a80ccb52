// The library's own log output (its printer, when the application installs no log handler) under
// a flood of one cause, in a fresh process: the lines past the repeat limit are held back and
// counted, and the count is written at the process's end, to standard output and the log file.

#include "testsupport/ChildProcess.h"
#include "testsupport/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace quenta::test {
namespace {

using zorv::test::ChildProcess;

std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

size_t countWith(const std::vector<std::string>& lines, const std::string& part)
{
    return static_cast<size_t>(
        std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(part) != std::string::npos; }));
}

struct FloodCase {
    const char* name;
    const char* mode;
    const char* setting; // PLUMEX_LOG_REPEATS
    size_t written;      // lines of the flood's cause written as they came
    const char* count;   // the end's count line, after the last line's text; empty for none
};

class LogFlood : public ::testing::TestWithParam<FloodCase> {};

TEST_P(LogFlood, LinesPastTheRepeatLimitAreCountedAndTheCountIsWrittenAtTheEnd)
{
    const FloodCase& c = GetParam();
    constexpr int kLines = 25;
    zorv::test::TempDir dir;
    ChildProcess writer(QUENTA_LOG_FLOOD_WRITER, {dir.path() + "/", std::to_string(kLines), c.mode},
                        {std::string("PLUMEX_LOG_REPEATS=") + c.setting});
    const auto status = writer.waitForExit();
    ASSERT_TRUE(status.has_value());
    ASSERT_TRUE(status->exited);
    ASSERT_EQ(status->code, 0);

    std::ifstream file(dir.file("quenta_log.txt"));
    const std::string fileText{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    const std::vector<std::pair<const char*, std::vector<std::string>>> outputs = {
        {"standard output", writer.lines()}, {"log file", linesOf(fileText)}};
    for (const auto& [where, lines] : outputs) {
        SCOPED_TRACE(where);
        EXPECT_EQ(countWith(lines, "of the phone is full"), c.written + (*c.count != '\0' ? 1 : 0));
        EXPECT_EQ(countWith(lines, "the flood is over"), 1u) << "another cause is not held back";
        const std::string counted = std::string("queue 24 of the phone is full (") + c.count;
        if (*c.count != '\0') {
            ASSERT_FALSE(lines.empty());
            EXPECT_NE(lines.back().find(counted), std::string::npos) << lines.back();
            EXPECT_NE(lines.back().find(" s ago)"), std::string::npos) << lines.back();
        } else {
            EXPECT_EQ(countWith(lines, " more over "), 0u);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Settings, LogFlood,
    ::testing::Values(FloodCase{"BeforeTheStartByDefault", "before-start", "", 10, "15 more over "},
                      FloodCase{"RunningWithItsDefaultOutput", "started", "", 10, "15 more over "},
                      FloodCase{"RunningAsItsTimeStampsWiden", "started-slowly", "", 10, "15 more over "},
                      FloodCase{"ThreeAllowed", "before-start", "3", 3, "22 more over "},
                      FloodCase{"NoLimit", "before-start", "0", 25, ""}),
    [](const ::testing::TestParamInfo<FloodCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace quenta::test
