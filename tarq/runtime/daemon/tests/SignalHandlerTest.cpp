// Tests of SignalHandler.
#include "tarq/runtime/daemon/SigtermHandling.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <signal.h>

#include <cstdlib>
#include <memory>
#include <ostream>
#include <string>

#include "platform/plumex/LogCapture.h"
#include "platform/plumex/TraceLevels.h"
#include "tarq/communicator/QlmCommunicator.h"
#include "tarq/communicator/QlmCommunicatorStubImpl.h"
#include "tarq/runtime/daemon/DaemonState.h"
#include "testsupport/ScopedSetting.h"

namespace {

// Signals that the daemon's SIGTERM handling only logs: the process goes on and nothing
// else changes.
struct LoggedOnlyCase {
    const char* name;
    int signum;
    bool sigtermReceived;
    const char* line;  // after "[ENTRY][signalHandler] "
    int level;
};

void PrintTo(const LoggedOnlyCase& _case, std::ostream* _out)
{
    *_out << _case.name;
}

class LoggedOnlySignalTest : public ::testing::TestWithParam<LoggedOnlyCase> {};

TEST_P(LoggedOnlySignalTest, WritesOneErrorLineAndGoesOn)
{
    const LoggedOnlyCase& param = GetParam();
    gSigtermReceived = param.sigtermReceived;
    plumex::LogCapture capture;

    signalHandler(param.signum);

    EXPECT_THAT(capture.texts(), ::testing::ElementsAre(std::string("[ENTRY][signalHandler] ") + param.line));
    EXPECT_EQ(capture.levelOf(param.line), param.level);
    EXPECT_EQ(gSigtermReceived.load(), param.sigtermReceived);
}

INSTANTIATE_TEST_SUITE_P(
    Signals, LoggedOnlySignalTest,
    ::testing::Values(
        LoggedOnlyCase{"OtherSignal", SIGINT, false, "@@@ ERR. (signum == SIGTERM) is false", plumex::kTraceError},
        LoggedOnlyCase{"OtherSignalAfterSigterm", SIGHUP, true, "@@@ ERR. (signum == SIGTERM) is false",
                       plumex::kTraceError},
        // A stop asked for again is no error either.
        LoggedOnlyCase{"SecondSigterm", SIGTERM, true, "TARQ received SIGTERM (duplicated) !!!", plumex::kTraceInfo}),
    [](const ::testing::TestParamInfo<LoggedOnlyCase>& info) { return std::string(info.param.name); });

// Before "PolicyMgr" has built its policy manager only the communicator's loop is stopped.
TEST(SignalHandlerTest, FirstSigtermStopsTheCommunicatorsLoopAndEndsWithStatusZero)
{
    // The loop's state is a detail line.
    const zorv::test::ScopedSetting detailLines("PLUMEX_LOG_LEVEL", "debug");
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            gpQlmCommunicator = new QlmCommunicator(std::make_shared<QlmCommunicatorStubImpl>());
            signalHandler(SIGTERM);
        },
        ::testing::ExitedWithCode(0),
        "TARQ received SIGTERM !!!.*\\[COMM\\]\\[setPreparedState\\] _state:0");
}

} // namespace
