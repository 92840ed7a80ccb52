#pragma once

// The outcome of a check for a log line that prints what the log held when it fails, for the
// captures of the library's tests (their lines as texts, or anything with texts()).

#include "testsupport/LogMatchers.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace quenta::test {

// A copy of the log lines a test captured, for the log matchers:
//   EXPECT_THAT(lib().logView(), zorv::test::Logged("Assert failed"));
struct LogView {
    std::vector<std::string> lines;
    const std::vector<std::string>& texts() const { return lines; }
};

// A check that fails prints the lines through the matcher; the value itself only counts them.
inline void PrintTo(const LogView& view, std::ostream* os)
{
    *os << view.lines.size() << " log lines";
}

// Success when `found`; either way the message names the part, and a failure lists the lines.
inline ::testing::AssertionResult logOutcome(bool found, const std::string& part,
                                             const std::vector<std::string>& texts)
{
    ::testing::AssertionResult result = found ? ::testing::AssertionSuccess() : ::testing::AssertionFailure();
    result << "the log " << (found ? "has a" : "has no") << " line holding \"" << part << "\"";
    if (!found) {
        ::testing::StringMatchResultListener listener;
        zorv::test::printCapturedLines(texts, &listener);
        result << ", " << listener.str();
    }
    return result;
}

} // namespace quenta::test
