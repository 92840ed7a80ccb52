// Tests of QlmLibUtil.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "QlmLibUtil.h"
#include "libqlm/src/RegisterBackoff.h"
#include "testsupport/ScopedSetting.h"

namespace {

TEST(QlmLibUtilTest, EachFilterTakesItsThreeServices)
{
    struct Case {
        uint32_t filter;
        uint32_t service;
        bool matched;
    };
    const Case cases[] = {{0, 1, true}, {0, 4, true}, {0, 7, true}, {0, 2, false}, {0, 8, false}, {0, 0, false},
                          {1, 2, true}, {1, 5, true}, {1, 8, true}, {1, 4, false}, {1, 9, false}, {2, 1, false},
                          {2, 2, false}, {7, 4, false}};
    for (const Case& c : cases) {
        EXPECT_EQ(QlmLibUtil::isServiceMatched(static_cast<DEV_FILTER_TYPE_e>(c.filter),
                                               static_cast<SERVICE_e>(c.service)),
                  c.matched)
            << c.filter << "/" << c.service;
    }
}

TEST(QlmLibUtilTest, TextsBecomeValidUtf8)
{
    struct Case {
        std::string text;
        std::string valid;
    };
    const Case cases[] = {
        {"", ""},
        {"plain 1234", "plain 1234"},
        {"K\xC3\xB6ln", "K\xC3\xB6ln"},
        {std::string("a\xFF" "b", 3), "a\xEF\xBF\xBD" "b"},
        {std::string("cut\xC3", 4), "cut\xEF\xBF\xBD"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(QlmLibUtil::toValidUtf8(c.text), c.valid);
    }
}

TEST(QlmLibUtilTest, TheProcessNameIsTheKernelsName)
{
    const std::string name = QlmLibUtil::getClientName();
    EXPECT_FALSE(name.empty());
    EXPECT_LE(name.size(), 15u);
    EXPECT_EQ(name.find('\n'), std::string::npos);
}

// The pause before each new registration doubles from the first one up to the cap, and starts
// again from the first after a success.
TEST(RegisterBackoffTest, PausesDoubleUpToTheCap)
{
    zorv::test::ScopedSettings retrySettings;
    retrySettings.set("QLML_REGISTER_RETRY_MS", "100");
    retrySettings.set("QLML_REGISTER_RETRY_MAX_MS", "1000");
    qlml::RegisterBackoff backoff;
    std::vector<unsigned> pauses;
    for (int i = 0; i < 7; ++i) {
        pauses.push_back(backoff.next());
    }
    EXPECT_EQ(pauses, (std::vector<unsigned> {100, 200, 400, 800, 1000, 1000, 1000}));
    backoff.reset();
    EXPECT_EQ(backoff.next(), 100u);

    // Unusable settings give the defaults.
    retrySettings.set("QLML_REGISTER_RETRY_MS", "-5");
    retrySettings.set("QLML_REGISTER_RETRY_MAX_MS", "lots");
    qlml::RegisterBackoff defaults;
    EXPECT_EQ(defaults.next(), 100u);
    for (int i = 0; i < 10; ++i) {
        defaults.next();
    }
    EXPECT_EQ(defaults.next(), 5000u);
}

} // namespace
