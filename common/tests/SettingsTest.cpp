/*
 * Runs one setting through unset, empty, malformed and out-of-range texts, with 2000 as the
 * default to fall back on.
 */
#include "common/Settings.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// Durations and counts: a positive whole number is taken, anything else gives the default.
TEST(PositiveSetting, TakesAPositiveWholeNumberAndOtherwiseTheDefault)
{
    // 2147483647 is the largest int and still taken; one more gives the default. "12ms" is refused
    // whole, not read as 12.
    const struct {
        const char* value;  // nullptr: unset
        int expected;
    } cases[] = {
        {nullptr, 2000}, {"", 2000},        {"50", 50},    {"1", 1},          {"0", 2000},
        {"-5", 2000},    {"12ms", 2000},    {"ms", 2000},  {"2147483647", 2147483647},
        {"2147483648", 2000}, {"99999999999999999999", 2000},
    };
    for (const auto& c : cases) {
        // setenv needs a string, so a null case removes what the round before left.
        if (c.value == nullptr) {
            ::unsetenv("ZORV_TEST_POSITIVE_SETTING");
        } else {
            ::setenv("ZORV_TEST_POSITIVE_SETTING", c.value, 1);
        }
        EXPECT_EQ(zorv::positiveSetting("ZORV_TEST_POSITIVE_SETTING", 2000), c.expected)
            << "value '" << (c.value == nullptr ? "(unset)" : c.value) << "'";
    }
    ::unsetenv("ZORV_TEST_POSITIVE_SETTING");
}

} // namespace
