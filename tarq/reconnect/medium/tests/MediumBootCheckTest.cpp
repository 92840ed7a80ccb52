// Tests of MediumBootCheck.
#include "testsupport/LogMatchers.h"
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/plumex/LogCapture.h"
#include "platform/plumex/TraceLevels.h"
#include "tarq/procedure/tests/RecordingThread.h"
#include "tarq/reconnect/medium/QlmCMC_BT.h"
#include "tarq/reconnect/medium/QlmCMC_WLAN.h"
#include "tarq/reconnect/medium/tests/MediumTestSupport.h"
#include "tarq/runtime/event/MessageNumbers.h"
#include "testsupport/IsolatedCases.h"
#include "testsupport/WaitFor.h"

using mediumtest::reportAsStub;
using mediumtest::WaitBounds;
using tarq::test::RecordingThread;

namespace {

// One medium with its controller's blocking boot check.
struct Medium {
    const char* name;
    VOSK_MEDIUM_e medium;
    int checkMessage;
    // Makes a controller and runs its checkFullyBootedUp.
    std::function<bool()> checkFullyBootedUp;
    std::function<bool()> isBootedUp;
    const char* receivedLine;
    // The level of its line when no answer comes: no Bluetooth application up is a state (it
    // starts after the daemon or restarts), a silent Wi-Fi service an error.
    int noAnswerLevel;
};

const std::vector<Medium>& media()
{
    static const std::vector<Medium> kMedia = {
        {"BT", M_BT, QLM_COMM_MSG_CHECK_TO_BT, [] { return QlmCMC_BT().checkFullyBootedUp(); },
         [] { return QlmCMC_BT::isBootedUp(); }, "[CMCB][checkFullyBootedUp] Received! mBTStatus.fullyBootedUp:1",
         plumex::kTraceInfo},
        {"WLAN", M_WLAN, QLM_COMM_MSG_CHECK_TO_WLAN, [] { return QlmCMC_WLAN().checkFullyBootedUp(); },
         [] { return QlmCMC_WLAN::isBootedUp(); },
         "[CMCW][checkFullyBootedUp] Received! mWLANStatus.fullyBootedUp:1", plumex::kTraceError},
    };
    return kMedia;
}

// The items of the checks that reached the communicator thread.
std::vector<int> checkedItems(const RecordingThread& _communicator, int _message)
{
    std::vector<int> items;
    for (QlmEvent* event : _communicator.events(_message)) {
        int item = -1;
        event->getMediumCheck(item);
        items.push_back(item);
    }
    return items;
}

class MediumBootCheckTest : public ::testing::Test {
protected:
    RecordingThread mCommunicator{THREAD_COMMUNICATOR};
    plumex::LogCapture mLog;
};

// Its cases need a process of their own: the medium controllers' statuses are static, with no
// reset.
ZORV_ISOLATED_CASES("MediumBootCheckTest.*");

// Already booted: the answer comes from the record, nothing is asked and nobody waits.
TEST_F(MediumBootCheckTest, RecordedBootIsAnsweredWithoutAsking)
{
    for (const Medium& medium : media()) {
        for (VOSK_FUNC_MODE_e mode : {FM_ON, FM_ON_USER}) {
            SCOPED_TRACE(std::string(medium.name) + " mode " + std::to_string(mode));
            reportAsStub(medium.medium, MF_BOOT, mode);
            WaitBounds bounds(0);
            EXPECT_TRUE(medium.checkFullyBootedUp());
            EXPECT_TRUE(bounds.asked().empty());
            EXPECT_TRUE(checkedItems(mCommunicator, medium.checkMessage).empty());
        }
    }
}

// The medium answers the check while the reconnect thread waits: the answer ends the wait, and
// the report that woke the controller is not passed on to the policy thread.
TEST_F(MediumBootCheckTest, LateAnswerEndsTheWait)
{
    for (const Medium& medium : media()) {
        SCOPED_TRACE(medium.name);
        mCommunicator.clear();
        mLog.clear();
        std::atomic<bool> forwarded{true};
        std::thread mediumService([&] {
            if (zorv::test::waitFor([&] { return mCommunicator.count(medium.checkMessage) == 1; })) {
                forwarded = reportAsStub(medium.medium, MF_BOOT, FM_ON);
            }
        });
        WaitBounds bounds(QlmConnectionMediumController::kMediumResponseWaitSec);
        EXPECT_TRUE(medium.checkFullyBootedUp());
        mediumService.join();
        EXPECT_FALSE(forwarded);
        EXPECT_EQ(checkedItems(mCommunicator, medium.checkMessage), std::vector<int>{MF_BOOT});
        EXPECT_EQ(bounds.asked(), std::vector<int>{15});
        EXPECT_THAT(mLog, zorv::test::Logged(medium.receivedLine));
        EXPECT_THAT(mLog, ::testing::Not(zorv::test::Logged("mUtil.wait() failed!")));
        // The controller has gone and the next boot report reaches the policy thread again.
        EXPECT_TRUE(reportAsStub(medium.medium, MF_BOOT, FM_ON_USER));
    }
}

// The answer comes after the check was sent but before the reconnect thread began to wait:
// it is not lost, the wait ends at once instead of running into its time-out.
TEST_F(MediumBootCheckTest, EarlyAnswerIsNotLost)
{
    for (const Medium& medium : media()) {
        SCOPED_TRACE(medium.name);
        mLog.clear();
        bool forwarded = true;
        WaitBounds bounds(QlmConnectionMediumController::kMediumResponseWaitSec,
                          [&](int) { forwarded = reportAsStub(medium.medium, MF_BOOT, FM_ON); });
        EXPECT_TRUE(medium.checkFullyBootedUp());
        EXPECT_FALSE(forwarded);
        EXPECT_THAT(mLog, zorv::test::Logged(medium.receivedLine));
        EXPECT_THAT(mLog, ::testing::Not(zorv::test::Logged("mUtil.wait() failed!")));
    }
}

// No answer: the wait ends at its bound, the answer is the record (not booted), the wake-up is
// withdrawn so a later boot report goes to the policy thread as usual.
TEST_F(MediumBootCheckTest, NoAnswerEndsAtTheBoundWithTheRecordedState)
{
    struct Case {
        VOSK_FUNC_MODE_e recorded;
        bool bootedUp;
    };
    for (const Medium& medium : media()) {
        // FM_UNKNOWN counts as booted for the plain query, but the blocking check asks.
        for (const Case& c : {Case{FM_OFF, false}, Case{FM_UNKNOWN, true}}) {
            SCOPED_TRACE(std::string(medium.name) + " recorded " + std::to_string(c.recorded));
            mCommunicator.clear();
            mLog.clear();
            reportAsStub(medium.medium, MF_BOOT, c.recorded);
            EXPECT_EQ(medium.isBootedUp(), c.bootedUp);
            WaitBounds bounds(0);
            EXPECT_FALSE(medium.checkFullyBootedUp());
            EXPECT_EQ(checkedItems(mCommunicator, medium.checkMessage), std::vector<int>{MF_BOOT});
            EXPECT_EQ(bounds.asked(), std::vector<int>{15});
            EXPECT_EQ(mLog.levelOf("mUtil.wait() failed!"), medium.noAnswerLevel);
            EXPECT_FALSE(QlmUtil().wakeUpOnReconnectSuspend(medium.medium));
        }
    }
}

// A suspension that stops the medium waits ends a boot wait at once; the answer is still the
// recorded state.
TEST_F(MediumBootCheckTest, SuspendEndsTheWaitWithTheRecordedState)
{
    for (const Medium& medium : media()) {
        SCOPED_TRACE(medium.name);
        mCommunicator.clear();
        mLog.clear();
        std::thread suspender([&] {
            if (zorv::test::waitFor([&] { return mCommunicator.count(medium.checkMessage) == 1; })) {
                QlmUtil().wakeUpOnReconnectSuspend(M_MAX);
            }
        });
        WaitBounds bounds(QlmConnectionMediumController::kMediumResponseWaitSec);
        EXPECT_FALSE(medium.checkFullyBootedUp());
        suspender.join();
        EXPECT_THAT(mLog, ::testing::Not(zorv::test::Logged("mUtil.wait() failed!")));
        EXPECT_THAT(mLog, zorv::test::Logged("Received!"));
    }
}

} // namespace
