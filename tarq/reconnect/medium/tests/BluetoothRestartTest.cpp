// Tests of BluetoothRestart.
#include "testsupport/LogMatchers.h"
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/plumex/LogCapture.h"
#include "platform/plumex/TraceLevels.h"
#include "tarq/procedure/tests/RecordingThread.h"
#include "tarq/reconnect/medium/QlmCMC_BT.h"
#include "tarq/reconnect/medium/tests/MediumTestSupport.h"
#include "tarq/runtime/event/MessageNumbers.h"
#include "testsupport/IsolatedCases.h"

using mediumtest::reportAsStub;
using mediumtest::WaitBounds;
using tarq::test::RecordingThread;

namespace {

struct OpModeReport {
    int medium;
    int item;
    int mode;
    unsigned wifiType;
    bool operator==(const OpModeReport& _other) const
    {
        return medium == _other.medium && item == _other.item && mode == _other.mode && wifiType == _other.wifiType;
    }
};

std::vector<OpModeReport> opModeReports(const RecordingThread& _policy)
{
    std::vector<OpModeReport> reports;
    for (QlmEvent* event : _policy.events(QLM_COMM_MSG_INFORM_MEDIUM_OPMODE)) {
        OpModeReport report{};
        event->getInformMediumOpMode(report.medium, report.item, report.mode, report.wifiType);
        reports.push_back(report);
    }
    return reports;
}

class BluetoothRestartTest : public ::testing::Test {
protected:
    QlmUtil mUtil;
    RecordingThread mCommunicator{THREAD_COMMUNICATOR};
    RecordingThread mPolicy{THREAD_POLICY_MANAGER};
    plumex::LogCapture mLog;
};

// Its cases need a process of their own: the medium controllers' statuses are static, with no
// reset.
ZORV_ISOLATED_CASES("BluetoothRestartTest.*");

// Bluetooth boots again after the restart of a country-code change: the restart wait ends, and
// only a switch that was on (not switched on by the user) is handed to the policy thread as the
// user switching Bluetooth on, so that reconnection starts again. A repeated boot report with the
// restart pending again does the same.
TEST_F(BluetoothRestartTest, BootReportAfterRestartHandsTheSwitchOnToThePolicyThread)
{
    struct Case {
        VOSK_FUNC_MODE_e switchedOnUI;
        bool reportsSwitchOn;
    };
    const OpModeReport switchOnByUser{M_BT, MF_SWITCH, FM_ON_USER, WIFI_MODE_UNKNOWN};
    for (const Case& c : {Case{FM_ON, true}, Case{FM_ON_USER, false}, Case{FM_OFF, false}}) {
        SCOPED_TRACE("switch " + std::to_string(c.switchedOnUI));
        mPolicy.clear();
        QlmCMC_BT::setStatus(MF_SWITCH, c.switchedOnUI);
        for (int report = 0; report < 2; ++report) {
            mUtil.setBtRestartWaitState(true);
            QlmCMC_BT::setStatus(MF_BOOT, FM_ON);
            EXPECT_FALSE(mUtil.getBtRestartWaitState());
        }
        const std::vector<OpModeReport> expected =
            c.reportsSwitchOn ? std::vector<OpModeReport>{switchOnByUser, switchOnByUser} : std::vector<OpModeReport>{};
        EXPECT_EQ(opModeReports(mPolicy), expected);
        QlmCMC_BT::setStatus(MF_BOOT, FM_OFF);
    }
}

// Without a restart pending a boot report changes only the record.
TEST_F(BluetoothRestartTest, BootReportWithoutRestartPostsNothing)
{
    QlmCMC_BT::setStatus(MF_SWITCH, FM_ON);
    QlmCMC_BT::setStatus(MF_BOOT, FM_ON);
    EXPECT_TRUE(opModeReports(mPolicy).empty());
    EXPECT_TRUE(QlmCMC_BT::isBootedUp());
}

// While Bluetooth restarts, the check first waits for the medium's own boot report without
// asking; when it comes, nothing is asked at all.
TEST_F(BluetoothRestartTest, RestartPendingWaitsForTheUnsolicitedBootReport)
{
    mUtil.setBtRestartWaitState(true);
    WaitBounds bounds(QlmConnectionMediumController::kMediumResponseWaitSec,
                      [](int) { reportAsStub(M_BT, MF_BOOT, FM_ON); });
    EXPECT_TRUE(QlmCMC_BT().checkFullyBootedUp());
    EXPECT_EQ(bounds.asked(), std::vector<int>{15});
    EXPECT_EQ(mCommunicator.count(QLM_COMM_MSG_CHECK_TO_BT), 0u);
    EXPECT_FALSE(mUtil.getBtRestartWaitState());
}

// No report during the restart: the check then asks and waits once more, so the reconnect
// thread waits at most twice the bound; the answer is the record.
TEST_F(BluetoothRestartTest, RestartPendingWithoutReportAsksAndWaitsOnceMore)
{
    mUtil.setBtRestartWaitState(true);
    WaitBounds bounds(0);
    EXPECT_FALSE(QlmCMC_BT().checkFullyBootedUp());
    EXPECT_EQ(bounds.asked(), (std::vector<int>{15, 15}));
    EXPECT_EQ(mCommunicator.count(QLM_COMM_MSG_CHECK_TO_BT), 1u);
    EXPECT_THAT(mLog, zorv::test::LoggedTimes("[CMCB][checkFullyBootedUp] mUtil.wait() failed!", 2u));
    EXPECT_EQ(mLog.levelOf("mUtil.wait() failed!"), plumex::kTraceInfo) << "no application up is a state";
}

// A suspension during the restart wait ends it and clears the restart state through the
// controller's wake-up; Bluetooth has not booted, so the check asks once more.
TEST_F(BluetoothRestartTest, SuspendDuringRestartWaitClearsTheRestartState)
{
    mUtil.setBtRestartWaitState(true);
    int waits = 0;
    WaitBounds bounds(0, [&](int) {
        if (++waits == 1) {
            QlmUtil().wakeUpOnReconnectSuspend(M_MAX);
        }
    });
    EXPECT_FALSE(QlmCMC_BT().checkFullyBootedUp());
    EXPECT_FALSE(mUtil.getBtRestartWaitState());
    EXPECT_THAT(mLog, zorv::test::LoggedTimes("Received! mBTStatus.fullyBootedUp:0", 1u));
    EXPECT_EQ(mCommunicator.count(QLM_COMM_MSG_CHECK_TO_BT), 1u);
}

} // namespace
