#pragma once
// A table row for the log lines of QlmUtil: what to do, and one whole line it must write.

#include <gmock/gmock.h>

#include <functional>
#include <ostream>
#include <string>

#include "platform/plumex/LogCapture.h"
#include "tarq/util/QlmUtil.h"

namespace util_test {

struct LineCase {
    const char* name;
    std::function<void(QlmUtil&)> act;
    const char* line;
    int level;
};

inline void PrintTo(const LineCase& c, std::ostream* os)
{
    *os << c.name;
}

inline std::string lineCaseName(const ::testing::TestParamInfo<LineCase>& info)
{
    return info.param.name;
}

// Runs the row's action on a fresh object and checks that its line was written whole, at its
// level.
inline void expectLineOf(const LineCase& c)
{
    QlmUtil util;
    plumex::LogCapture capture;
    c.act(util);
    EXPECT_THAT(capture.lines(),
                ::testing::Contains(::testing::AllOf(
                    ::testing::Field(&plumex::LogLine::text, std::string(c.line)),
                    ::testing::Field(&plumex::LogLine::level, c.level))));
}

} // namespace util_test
