// Tests of the framework's log categories and formatting.

#include "libpavane/Sources/Core/LogUtils.h"
#include "libpavane/Sources/Core/OSStatusError.h"
#include "libpavane/tests/FrameworkLogRoute.h"

#include "platform/plumex/LogCapture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

class FrameworkLog : public ::testing::Test {
protected:
    void SetUp() override
    {
        mUtils = mRoute.utils();
        ASSERT_NE(mUtils, nullptr);
    }

    pavanetest::FrameworkLogRoute mRoute;
    plumex::LogCapture mCapture;
    ILogUtils* mUtils = nullptr;
};

TEST(FrameworkLogLevels, MapToTraceLevels)
{
    const struct {
        int level;
        int trace;
    } kCases[] = {{255, 224}, {95, 224}, {91, 224}, {90, 192}, {61, 192}, {60, 160}, {51, 160},
                  {50, 128},  {31, 128}, {30, 64},  {21, 64},  {20, 32},  {0, 32}};
    for (const auto& c : kCases) {
        EXPECT_EQ(VLogUtils::traceLevel(c.level), c.trace) << c.level;
    }
}

TEST_F(FrameworkLog, EachLineIsOneRecord)
{
    const struct {
        const char* name;
        std::string text;
        std::vector<std::string> records;
    } kCases[] = {
        {"three lines", "one\ntwo\nthree\n", {"one", "two", "three"}},
        {"no final newline", "one\ntwo", {"one", "two"}},
        {"empty line kept", "one\n\ntwo\n", {"one", "", "two"}},
        {"leading NULs skipped", std::string("\0\0one\n\0two", 10), {"one", "two"}},
    };
    for (const auto& c : kCases) {
        mCapture.clear();
        mUtils->writeLog(95, c.text);
        EXPECT_EQ(mCapture.texts(), c.records) << c.name;
        for (const plumex::LogLine& line : mCapture.lines()) {
            EXPECT_EQ(line.level, 224) << c.name;
            EXPECT_EQ(line.channel, 2048) << c.name;
        }
    }
}

TEST_F(FrameworkLog, PrintReachesTheTraceServiceAtTheMappedLevel)
{
    CPLOG(kLogLevelWarning, "%s: %d lines\nsecond\n", "printTest", 2);
    ASSERT_EQ(mCapture.lines().size(), 2u);
    EXPECT_NE(mCapture.lines()[0].text.find("printTest: 2 lines"), std::string::npos);
    EXPECT_EQ(mCapture.lines()[0].level, 160);
    EXPECT_EQ(mCapture.lines()[1].level, 160);
}

TEST_F(FrameworkLog, MessageBelowTheCategoryLevelIsNeverFormatted)
{
    // An argument that no formatting survives: a message that were formatted would crash.
    const char* poison = reinterpret_cast<const char*>(1);
    CPLOG(kLogLevelTrace, "%s", poison);
    SUPLOG(kLogLevelTrace, "%s", poison);
    EXPECT_TRUE(mCapture.lines().empty());
}

OSStatus failingOperation(OSStatus raised, bool silent, int& line)
{
    OSStatus status = kUnknownErr;
    try {
        line = __LINE__ + 1;
        throw OSStatusError(__LINE__, raised, silent ? 1 : 0, "inContext is null (%d)", 7);
    } catch (OSStatusError& error) {
        error.report(&gLogCategory_CarPlayReceiver, "/src/x\\Sources/Core/Operation.cpp", "failingOperation", status);
    }
    return status;
}

TEST_F(FrameworkLog, RaisedErrorIsReportedOnceWithFileLineAndStatusText)
{
    int line = 0;
    EXPECT_EQ(failingOperation(kParamErr, false, line), kParamErr);
    ASSERT_EQ(mCapture.lines().size(), 1u);
    EXPECT_EQ(mCapture.lines()[0].level, 192);
    EXPECT_NE(mCapture.lines()[0].text.find("### Operation.cpp:" + std::to_string(line) +
                                            " \"failingOperation\", \"inContext is null (7)\" (err=-6705/bad parameter)"),
              std::string::npos)
        << mCapture.lines()[0].text;

    mCapture.clear();
    EXPECT_EQ(failingOperation(kNotFoundErr, true, line), kNotFoundErr) << "a silent error still gives its status";
    EXPECT_TRUE(mCapture.lines().empty());

    OSStatus status = kUnknownErr;
    OSStatusError ok(1, kNoErr, "done");
    ok.report(&gLogCategory_CarPlayReceiver, "a/b.cpp", "f", status);
    EXPECT_EQ(ok.formatted(), "### b.cpp:1 \"f\", \"done\"\n") << "no status text for status 0";
}

TEST(OSStatusErrorMessage, KeepsAtMost127Characters)
{
    const std::string longText(300, 'x');
    OSStatusError error(1, kUnknownErr, 0, "%s", longText.c_str());
    EXPECT_EQ(error.message().size(), 127u);
    EXPECT_EQ(OSStatusError(2, kStateErr, "plain").status(), kStateErr);
}

TEST(SecuredString, IsTheBase64Form)
{
    EXPECT_EQ(LogFactory::getSecuredString(""), "");
    EXPECT_EQ(LogFactory::getSecuredString("AA:BB:CC:DD:EE:FF"), "QUE6QkI6Q0M6REQ6RUU6RkY=");
}

} // namespace
