#include "testsupport/TestIsolation.h"

#include <gmock/gmock.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <utility>

extern char** environ;

namespace {

using Environment = std::map<std::string, std::string>;

Environment currentEnvironment()
{
    Environment settings;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        const char* equals = std::strchr(*entry, '=');
        if (equals != nullptr) {
            settings.emplace(std::string(*entry, static_cast<std::size_t>(equals - *entry)), std::string(equals + 1));
        }
    }
    return settings;
}

std::string shown(const std::optional<std::string>& value)
{
    return value ? "'" + *value + "'" : std::string("(unset)");
}

// ZORV_TEST_SETTINGS_CHECK=1 (or a file, to which the lines are appended): every case (and every
// suite, for what its SetUpTestSuite and TearDownTestSuite leave) that ends with a setting
// changed says which, on standard error or in the file:
//     zorv-test: <program> Suite.Case left NAME changed: 'before' -> 'after'
// A setting a case gives must be put back when it ends (testsupport/ScopedSetting.h); the lines
// name what a later case of the process would meet instead of its own settings.
class SettingsCheck : public ::testing::EmptyTestEventListener {
public:
    SettingsCheck(std::FILE* out, std::string program) : mOut(out), mProgram(std::move(program)) {}

    void OnTestSuiteStart(const ::testing::TestSuite&) override { mSuiteStart = currentEnvironment(); }
    void OnTestSuiteEnd(const ::testing::TestSuite& suite) override
    {
        report(std::string(suite.name()) + " (suite)", mSuiteStart);
    }
    void OnTestStart(const ::testing::TestInfo&) override { mCaseStart = currentEnvironment(); }
    void OnTestEnd(const ::testing::TestInfo& test) override
    {
        report(std::string(test.test_suite_name()) + "." + test.name(), mCaseStart);
    }

private:
    void report(const std::string& who, const Environment& before) const
    {
        const Environment after = currentEnvironment();
        Environment names = before;
        names.insert(after.begin(), after.end());
        for (const auto& [name, ignored] : names) {
            (void)ignored;
            const auto was = before.find(name);
            const auto is = after.find(name);
            const std::optional<std::string> old =
                was != before.end() ? std::optional<std::string>(was->second) : std::nullopt;
            const std::optional<std::string> now = is != after.end() ? std::optional<std::string>(is->second) : std::nullopt;
            if (old != now) {
                std::fprintf(mOut, "zorv-test: %s %s left %s changed: %s -> %s\n", mProgram.c_str(), who.c_str(),
                             name.c_str(), shown(old).c_str(), shown(now).c_str());
                std::fflush(mOut);
            }
        }
    }

    std::FILE* mOut;
    std::string mProgram;
    Environment mSuiteStart;
    Environment mCaseStart;
};

} // namespace

int main(int argc, char** argv)
{
    // Referencing the isolated settings keeps their load-time initialiser in every test program.
    (void)zorv::test::isolatedSettings();
    ::testing::InitGoogleMock(&argc, argv);
    const char* check = std::getenv("ZORV_TEST_SETTINGS_CHECK");
    if (check != nullptr && *check != '\0') {
        std::FILE* out = std::strcmp(check, "1") == 0 ? stderr : std::fopen(check, "a");
        const char* slash = std::strrchr(argv[0], '/');
        if (out != nullptr) {
            ::testing::UnitTest::GetInstance()->listeners().Append(
                new SettingsCheck(out, slash != nullptr ? slash + 1 : argv[0]));
        }
    }
    return RUN_ALL_TESTS();
}
