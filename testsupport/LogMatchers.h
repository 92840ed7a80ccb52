#pragma once
// Matchers over a log capture (anything whose texts() gives its lines, e.g. plumex::LogCapture):
// a failed check prints the lines that were captured instead of a bare "false".
//
//   EXPECT_THAT(capture, zorv::test::Logged("[COMM] ready"));
//   EXPECT_THAT(capture, ::testing::Not(zorv::test::Logged("ERROR")));
//   EXPECT_THAT(capture, zorv::test::LoggedTimes("dropped", 2));
//   ASSERT_THAT(capture, zorv::test::EventuallyLogged("[COMM] ready"));  // waits for the line
//   return zorv::test::answerShowing(found, lines);  // a test's own bool check, with what it saw
//   ASSERT_TRUE(zorv::test::eventually([&] { return check(); }));  // waits for such a check
//   ASSERT_TRUE(zorv::test::eventuallyMatches([&] { return posted().size(); }, Eq(6u)));  // a value

#include "testsupport/WaitFor.h"

#include <gmock/gmock.h>

#include <chrono>
#include <cstddef>
#include <optional>
#include <sstream>
#include <string>
#include <type_traits>

namespace zorv::test {

// The lines a failure shows: the last ones when there are many, as the newest tell most.
template <typename Texts>
void printCapturedLines(const Texts& texts, ::testing::MatchResultListener* listener)
{
    constexpr std::size_t kShown = 40;
    *listener << "whose " << texts.size() << " captured lines are";
    const std::size_t first = texts.size() > kShown ? texts.size() - kShown : 0;
    if (first > 0) {
        *listener << " (the last " << kShown << ")";
    }
    *listener << ":";
    for (std::size_t i = first; i < texts.size(); ++i) {
        *listener << "\n    " << texts[i];
    }
}

// The answer of a test's own check over lines (a capture's, a recorder's, a double's): the lines
// it looked at go with it, so that a failed EXPECT_TRUE(check(...)) prints them, not a bare "false".
template <typename Texts>
::testing::AssertionResult answerShowing(bool holds, const Texts& texts)
{
    ::testing::StringMatchResultListener listener;
    printCapturedLines(texts, &listener);
    return (holds ? ::testing::AssertionSuccess() : ::testing::AssertionFailure()) << listener.str();
}

// Waits (up to the event limit) until a test's own check holds; answers its last answer, so that
// a check that answers with what it saw (answerShowing) shows it when the wait ends in vain.
template <typename Check>
::testing::AssertionResult eventually(Check check)
{
    ::testing::AssertionResult answer = ::testing::AssertionResult(check());
    waitFor([&] {
        answer = ::testing::AssertionResult(check());
        return static_cast<bool>(answer);
    });
    return answer;
}

// Waits (up to `limit`) until the value that `read` gives matches `matcher`; answers with the last
// value read, so that a wait that ends in vain shows what it saw instead of a bare "false".
template <typename Read, typename M>
::testing::AssertionResult eventuallyMatches(Read read, M matcher, std::chrono::milliseconds limit = kEventLimit)
{
    using Value = std::decay_t<decltype(read())>;
    const ::testing::Matcher<const Value&> expected = ::testing::SafeMatcherCast<const Value&>(matcher);
    // Read exactly as often as a plain waitFor would call its check: a read may take something.
    std::optional<Value> seen;
    waitFor(
        [&] {
            seen = read();
            return expected.Matches(*seen);
        },
        limit);
    ::testing::StringMatchResultListener explanation;
    const bool holds = expected.MatchAndExplain(*seen, &explanation);
    std::ostringstream description;
    if (holds) {
        expected.DescribeTo(&description);
    } else {
        expected.DescribeNegationTo(&description);
    }
    const std::string why = explanation.str();
    return (holds ? ::testing::AssertionSuccess() : ::testing::AssertionFailure())
           << "the value read last, " << ::testing::PrintToString(*seen) << ", " << description.str()
           << (why.empty() ? "" : " (" + why + ")");
}

MATCHER_P(Logged, needle,
          std::string(negation ? "has no line holding " : "has a line holding ") +
              ::testing::PrintToString(std::string(needle)))
{
    const auto texts = arg.texts();
    for (const auto& text : texts) {
        if (text.find(needle) != std::string::npos) {
            *result_listener << "which has the line: " << text;
            return true;
        }
    }
    printCapturedLines(texts, result_listener);
    return false;
}

MATCHER_P2(LoggedTimes, needle, times,
           std::string(negation ? "has not " : "has ") + ::testing::PrintToString(std::size_t(times)) +
               " lines holding " + ::testing::PrintToString(std::string(needle)))
{
    const auto texts = arg.texts();
    std::size_t found = 0;
    for (const auto& text : texts) {
        found += text.find(needle) != std::string::npos ? 1 : 0;
    }
    if (found == static_cast<std::size_t>(times)) {
        return true;
    }
    *result_listener << "which has " << found << "; ";
    printCapturedLines(texts, result_listener);
    return false;
}

// Waits until the capture has a line holding `needle` (up to the event limit, a bound against a
// hang only), then answers as Logged does. A line that must not come is checked with
// Not(Logged(...)) once what does come was waited for, not with this matcher's negation.
MATCHER_P(EventuallyLogged, needle,
          "has, once waited for, a line holding " + ::testing::PrintToString(std::string(needle)))
{
    waitFor([&] { return arg.contains(needle); });
    return ::testing::ExplainMatchResult(Logged(needle), arg, result_listener);
}

} // namespace zorv::test
