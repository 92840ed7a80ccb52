// The bounded waits of the reconnect side across both threads: connect answers and their
// time-outs, the readiness of clients and of the USB scan, the link-loss passes and the
// wireless retries with their rest. Time-outs run through the wait-time seam, never in real time.
#include "testsupport/LogMatchers.h"
#include "tarq/reconnect/tests/ReconnectScenario.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "common/DeviceBt.h"
#include "platform/plumex/LogCapture.h"
#include "platform/plumex/TraceLevels.h"
#include "tarq/handlers/diag/QlmDiagChecker.h"
#include "tarq/handlers/reconnect/ReconnectorWakeUps.h"
#include "tarq/reconnect/ReconnectWaitTime.h"
#include "tarq/util/QlmUtil.h"
#include "testsupport/IsolatedCases.h"
#include "testsupport/WaitFor.h"

namespace reconnecttest {
namespace {

class ReconnectWaits : public ::testing::Test {
protected:
    ReconnectWaits()
    {
        useScriptedReconnectors();
        QlmUtil().setReconnectStartSignal(true);
    }
    ~ReconnectWaits() override { ReconnectWaitTime::setOverride(nullptr); }

    PolicyStandIn mPolicy;
    ReconnectThread mReconnect;
};

// Its cases need a process of their own: the diagnostic checker and the known-device list are singletons of the process, made on first use and never
// reset, and each case must meet them as a new process has them.
ZORV_ISOLATED_CASES("ReconnectWaits.*");

TEST_F(ReconnectWaits, ConnectTimesOutPerTechnologyAndDropsThePendingRequest)
{
    reportAllClientsReady();
    std::vector<int> asked;
    std::mutex askedMutex;
    // Every bound ends at once; the specified bound is recorded.
    ReconnectWaitTime::setOverride([&](int _seconds) {
        std::lock_guard<std::mutex> lock(askedMutex);
        asked.push_back(_seconds);
        return 0;
    });
    plumex::LogCapture capture;
    struct Case {
        TECHNOLOGY_e technology;
        int seconds;
    };
    const Case cases[] = {{TECH_HICAR_WIRED, 65},       {TECH_CARPLAY_WIRED, 115}, {TECH_ANDROIDAUTO_WIRED, 60},
                          {TECH_MIRRORLINK_WIRED, 60},  {TECH_HICAR_WIRELESS, 154}, {TECH_BCL_ANDROID_WIRED, 154}};
    size_t reportsSeen = 0;
    for (const Case& c : cases) {
        PolicyStandIn::Answer silent;
        silent.answered = false;
        mPolicy.script(silent);
        setKnownDevices({knownDevice("7", {{c.technology, SESSION_STATE_SUPPORTED}})});
        postAction(action(RECACT_START_ONE_FROM_APP, RECTYPE_ONCE, "7", c.technology));
        const std::vector<QlmReconnectInfo> reports = mPolicy.waitForReports(++reportsSeen);
        ASSERT_EQ(reports.size(), reportsSeen);
        EXPECT_FALSE(reports.back().mResult) << c.technology;
        std::lock_guard<std::mutex> lock(askedMutex);
        EXPECT_THAT(asked, ::testing::Contains(c.seconds)) << c.technology;
        asked.clear();
    }
    EXPECT_THAT(capture, zorv::test::LoggedTimes("[RE_P][connect] @@@ ERR. mUtil.wait() failed! Clean request!", std::size(cases)));
    EXPECT_THAT(capture, zorv::test::Logged("[RE_P][getTimerTime_l] @@@ WARN. Unexpected _technology!"));
    EXPECT_THAT(ScriptedReconnector::results(), ::testing::Each(VOSKRES_FAIL));
}

TEST_F(ReconnectWaits, TheLateAnswerOfATimedOutRequestIsIgnored)
{
    reportAllClientsReady();
    setKnownDevices({knownDevice("8", {{TECH_ANDROIDAUTO_WIRED, SESSION_STATE_SUPPORTED}})});
    // The first connect times out at once; the second waits its real bound.
    std::atomic<int> connects{0};
    ReconnectWaitTime::setOverride([&](int _seconds) { return (_seconds == 60 && connects++ == 0) ? 0 : _seconds; });
    plumex::LogCapture capture;
    PolicyStandIn::Answer silent;
    silent.answered = false;
    mPolicy.script(silent);
    postAction(action(RECACT_START_ONE, RECTYPE_ONCE, "8", TECH_ANDROIDAUTO_WIRED));
    ASSERT_EQ(mPolicy.waitForReports(1).size(), 1u);

    // The answer to the first request comes only now, ahead of the answer to the second.
    PolicyStandIn::Answer answer;
    answer.result = VOSKRES_SUCCESS;
    answer.staleFirst = true;
    mPolicy.script(answer);
    postAction(action(RECACT_START_ONE, RECTYPE_ONCE, "8", TECH_ANDROIDAUTO_WIRED));
    const std::vector<QlmReconnectInfo> reports = mPolicy.waitForReports(2);
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_FALSE(reports[0].mResult);
    EXPECT_TRUE(reports[1].mResult);
    EXPECT_THAT(capture, zorv::test::Logged("Stale answer of a request that has timed out! Ignore."));
    const std::vector<ConnectRequest> requests = mPolicy.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].sequence, requests[0].sequence + 1);
}

TEST_F(ReconnectWaits, AnAnswerBeforeTheWaitBeginsStillEndsIt)
{
    reportAllClientsReady();
    setKnownDevices({knownDevice("9", {{TECH_ANDROIDAUTO_WIRED, SESSION_STATE_SUPPORTED}})});
    // The connect's bound is asked for after the request was posted: the answer is delivered
    // right there, before the reconnector begins to wait.
    ReconnectWaitTime::setOverride([](int _seconds) {
        if (_seconds == 60) {
            EXPECT_TRUE(zorv::test::waitFor(
                [] { return ReconnectorWakeUps::callRequestDone(VOSKRES_SUCCESS, 0); }));
        }
        return _seconds;
    });
    PolicyStandIn::Answer silent;
    silent.answered = false;
    mPolicy.script(silent);
    postAction(action(RECACT_START_ONE, RECTYPE_ONCE, "9", TECH_ANDROIDAUTO_WIRED));
    const std::vector<QlmReconnectInfo> reports = mPolicy.waitForReports(1);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_TRUE(reports[0].mResult);
}

TEST_F(ReconnectWaits, MissingClientsAndScanEndTheAttemptAsATimeOut)
{
    ReconnectWaitTime::setOverride([](int) { return 0; });
    plumex::LogCapture capture;
    setKnownDevices({knownDevice("10", {{TECH_ANDROIDAUTO_WIRED, SESSION_STATE_SUPPORTED}})});
    postAction(action(RECACT_START_ONE, RECTYPE_ONCE, "10", TECH_ANDROIDAUTO_WIRED));
    ASSERT_EQ(mPolicy.waitForReports(1).size(), 1u);
    EXPECT_THAT(capture, zorv::test::Logged("@@@ ERR. checkReliabilityOnUSB_l() is false! Return timeout!"));

    QlmUtil().setReconnectPreConditionComponent(PREPAREDITEM_USB);
    postAction(action(RECACT_START_ONE, RECTYPE_ONCE, "10", TECH_ANDROIDAUTO_WIRED));
    const std::vector<QlmReconnectInfo> reports = mPolicy.waitForReports(2);
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_FALSE(reports[1].mResult);
    EXPECT_THAT(capture, zorv::test::Logged("@@@ ERR. waitForRegisterFinishedFromClient_l(coreType) is false!"));
    EXPECT_THAT(capture, ::testing::Not(zorv::test::Logged("waitForRegisterFinishedFromClient_l(appType)")));
    EXPECT_TRUE(mPolicy.requests().empty());
}

// The user's own one-device attempt is answered at once when a client of its technology has
// not registered, the core client or only the application client: the client wait, whose bound
// is never asked, stays the reconnections' own. No attempt is made and the report says it failed.
TEST_F(ReconnectWaits, TheUsersAttemptWithAMissingClientEndsWithoutTheClientWait)
{
    QlmUtil util;
    util.setReconnectPreConditionComponent(PREPAREDITEM_USB);
    util.setReconnectPreConditionComponent(PREPAREDITEM_HICAR);
    std::atomic<int> clientWaits{0};
    ReconnectWaitTime::setOverride([&](int _seconds) {
        clientWaits += _seconds == QlmReconnectManager::kClientWaitSec ? 1 : 0;
        return _seconds;
    });
    plumex::LogCapture capture;
    struct Case {
        TECHNOLOGY_e technology;
        const char* missing; // the client type whose wait is skipped
    };
    // CarLife has neither client, HiCar its core client only.
    const Case cases[] = {{TECH_BCL_ANDROID_WIRED, "_type:204"}, {TECH_HICAR_WIRED, "_type:105"}};
    size_t reportsSeen = 0;
    for (const Case& c : cases) {
        setKnownDevices({knownDevice("14", {{c.technology, SESSION_STATE_SUPPORTED}})});
        postAction(action(RECACT_START_ONE_FROM_APP, RECTYPE_ONCE, "14", c.technology));
        const std::vector<QlmReconnectInfo> reports = mPolicy.waitForReports(++reportsSeen);
        ASSERT_EQ(reports.size(), reportsSeen);
        EXPECT_FALSE(reports.back().mResult) << c.technology;
        EXPECT_THAT(capture, zorv::test::Logged(std::string("the user's request is answered now, without the client "
                                                            "wait. ") + c.missing))
            << c.technology;
    }
    EXPECT_EQ(clientWaits.load(), 0);
    EXPECT_THAT(capture, ::testing::Not(zorv::test::Logged("[RE_MGR][waitForRegisterFinishedFromClient_l] _type:")));
    EXPECT_TRUE(mPolicy.requests().empty()) << "no attempt was made";
}

TEST_F(ReconnectWaits, AClientThatRegistersDuringTheWaitEndsItAtOnce)
{
    QlmUtil util;
    util.setReconnectPreConditionComponent(PREPAREDITEM_USB);
    util.setReconnectPreConditionComponentOnApp(PREPAREDITEM_APP_HICAR);
    setKnownDevices({knownDevice("13", {{TECH_HICAR_WIRED, SESSION_STATE_SUPPORTED}})});
    PolicyStandIn::Answer ok;
    ok.result = VOSKRES_SUCCESS;
    mPolicy.script(ok);
    plumex::LogCapture capture;
    postAction(action(RECACT_START_ONE, RECTYPE_ONCE, "13", TECH_HICAR_WIRED));
    ASSERT_THAT(capture, zorv::test::EventuallyLogged("[RE_MGR][waitForRegisterFinishedFromClient_l] _type:205"));
    util.setReconnectPreConditionComponent(PREPAREDITEM_HICAR);
    const std::vector<QlmReconnectInfo> reports = mPolicy.waitForReports(1);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_TRUE(reports[0].mResult);
    EXPECT_THAT(capture, zorv::test::Logged("Reliability on app was set already."));
}

TEST_F(ReconnectWaits, AClientThatRegistersAfterThePreConditionsClosedStillEndsTheWait)
{
    QlmUtil util;
    plumex::LogCapture capture;
    // HiCar is switched off by diagnosis, so the pre-condition latch closes without its
    // client, which registers only while a HiCar attempt waits for it.
    for (uint32_t hiCar : {0x10100u, 0x10200u}) {
        ASSERT_TRUE(QlmDiagChecker::getInstance().checkProcessControlModeOnDiag(0x10, hiCar, FUNC_DIAG));
    }
    for (PREPARED_ITEM_t item : {PREPAREDITEM_USB, PREPAREDITEM_ANDROIDAUTO, PREPAREDITEM_CARPLAY,
                                 PREPAREDITEM_MIRRORLINK, PREPAREDITEM_CARLIFE}) {
        util.setReconnectPreConditionComponent(item);
    }
    ASSERT_THAT(capture, zorv::test::Logged("All core clients are registered."));
    util.setReconnectPreConditionComponentOnApp(PREPAREDITEM_APP_HICAR);
    // The wait's bound stays shorter than the report wait, so a wait that is not woken shows as
    // a failed attempt rather than as a missing report.
    ReconnectWaitTime::setOverride(
        [](int _seconds) { return _seconds == QlmReconnectManager::kClientWaitSec ? 20 : _seconds; });
    setKnownDevices({knownDevice("12", {{TECH_HICAR_WIRED, SESSION_STATE_SUPPORTED}})});
    PolicyStandIn::Answer ok;
    ok.result = VOSKRES_SUCCESS;
    mPolicy.script(ok);
    postAction(action(RECACT_START_ONE, RECTYPE_ONCE, "12", TECH_HICAR_WIRED));
    ASSERT_TRUE(zorv::test::waitFor(
        [&] { return capture.contains("[RE_MGR][waitForRegisterFinishedFromClient_l] _type:205"); }));
    util.setReconnectPreConditionComponent(PREPAREDITEM_HICAR);
    EXPECT_THAT(capture, zorv::test::Logged("Already set pre-condition for reconnect. Return~"));
    const std::vector<QlmReconnectInfo> reports = mPolicy.waitForReports(1);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_TRUE(reports[0].mResult);
    EXPECT_THAT(capture, ::testing::Not(zorv::test::Logged("waitForRegisterFinishedFromClient_l(coreType) is false!")));
}

TEST_F(ReconnectWaits, LinkLossTriesEachDeviceThreeTimesThenClearsItsReason)
{
    DEVICE lost = knownDevice("14", {{TECH_HFP, SESSION_STATE_SUPPORTED}});
    lost.mDisconnectReason[TECH_HFP] = 2;
    setKnownDevices({lost, knownDevice("15", {{TECH_HFP, SESSION_STATE_SUPPORTED}})});
    QlmReconnectInfo record = action(RECACT_START_BT_LINKLOSS, RECTYPE_REPEAT);
    plumex::LogCapture capture;
    for (uint32_t pass = 1; pass <= 3; ++pass) {
        record = mPolicy.runPass(record);
        EXPECT_EQ(record.mItCount, pass);
        EXPECT_TRUE(record.mResult);
        EXPECT_EQ(record.mMeetStopCondition, pass == 3) << pass;
    }
    // The later passes find no phone newly lost, the usual case of a phone out of range.
    EXPECT_THAT(capture, zorv::test::LoggedTimes("checkNewLinkLoss_l() is false.", 2u));
    EXPECT_EQ(capture.levelOf("checkNewLinkLoss_l() is false."), plumex::kTraceDebug);
    EXPECT_EQ(disconnectReason("14", TECH_HFP), 0u);
    const std::vector<ConnectRequest> requests = mPolicy.requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_THAT(requests, ::testing::Each(::testing::Field(&ConnectRequest::deviceId, "14")));
}

TEST_F(ReconnectWaits, ALinkLossDuringAPassJoinsTheNextPass)
{
    DEVICE first = knownDevice("16", {{TECH_HFP, SESSION_STATE_SUPPORTED}});
    first.mDisconnectReason[TECH_A2DP_AVRCP] = 2;
    setKnownDevices({first, knownDevice("17", {{TECH_HFP, SESSION_STATE_SUPPORTED}})});
    PolicyStandIn::Answer lossOfAnother;
    lossOfAnother.effect = [](const ConnectRequest&) {
        // Runs under the known-list lock like every policy event.
        QlmKnownDeviceList::getInstance()->overwriteDisconnectReason("17", TECH_HFP, 2, nullptr);
    };
    mPolicy.script(lossOfAnother);
    plumex::LogCapture capture;
    postAction(action(RECACT_START_BT_LINKLOSS, RECTYPE_REPEAT));
    std::vector<QlmReconnectInfo> reports = mPolicy.waitForReports(1);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_FALSE(reports[0].mMeetStopCondition);
    EXPECT_THAT(capture, zorv::test::Logged("New Link Loss Detected."));
    postAction(reports[0]);
    ASSERT_EQ(mPolicy.waitForReports(2).size(), 2u);
    const std::vector<ConnectRequest> requests = mPolicy.requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[1].deviceId, "16");
    EXPECT_EQ(requests[2].deviceId, "17");
}

TEST_F(ReconnectWaits, APhoneBackFromALinkLossThatItsUserThenEndsIsNotReconnected)
{
    DEVICE lost = knownDevice("19", {{TECH_HFP, kLastConnectedSupported}, {TECH_A2DP_AVRCP, kLastConnectedSupported}},
                              "AA:BB:CC:00:00:19");
    lost.mDisconnectReason[TECH_HFP] = 2;
    lost.mDisconnectReason[TECH_A2DP_AVRCP] = 2;
    setKnownDevices({lost});
    // The Bluetooth application's list as it tells the phone: back with both services, then
    // ended by its user (0x13, disconnection 3).
    const auto trusted = [](uint8_t _state, uint8_t _disconnection) {
        DEVICE_BT entry{};
        entry.service = 0x03;
        entry.connected_svc = _state == BT_CONN_STATUS_CONNECTED ? 0x03 : 0;
        entry.device_HFP_status = _state;
        entry.device_A2DP_status = _state;
        entry.disconnect_reason = _disconnection;
        return entry;
    };
    // The pass's hands-free request is answered only after the phone came back by itself, and
    // its user ended the link right after.
    PolicyStandIn::Answer backThenEnded;
    backThenEnded.effect = [&](const ConnectRequest&) {
        QlmKnownDeviceList* known = QlmKnownDeviceList::getInstance();
        known->updateOnTrustedDeviceBT(trusted(BT_CONN_STATUS_CONNECTED, 0), "19");
        known->updateOnTrustedDeviceBT(trusted(BT_CONN_STATUS_DISCONNECTED, 3), "19");
    };
    mPolicy.script(backThenEnded);
    plumex::LogCapture capture;
    QlmReconnectInfo record = mPolicy.runPass(action(RECACT_START_BT_LINKLOSS, RECTYPE_REPEAT));
    EXPECT_TRUE(record.mMeetStopCondition);
    // A next pass, were one asked for, would find nothing to try either.
    record.mMeetStopCondition = false;
    record = mPolicy.runPass(record);
    EXPECT_TRUE(record.mMeetStopCondition);
    EXPECT_EQ(mPolicy.requests().size(), 1u);
    EXPECT_EQ(disconnectReason("19", TECH_HFP), 0u);
    EXPECT_THAT(capture, zorv::test::Logged("The phone is back. Remove this from mBTLinkLossList!"));
}

TEST_F(ReconnectWaits, WirelessRetryMakesTenAttemptsWithARestBetween)
{
    reportAllClientsReady();
    setKnownDevices({knownDevice("18", {{TECH_ANDROIDAUTO_WIRELESS, SESSION_STATE_SUPPORTED}})});
    std::atomic<int> rests{0};
    ReconnectWaitTime::setOverride([&](int _seconds) {
        if (_seconds == QlmReconnectManager::kWirelessRetryRestSec) {
            ++rests;
            return 0;
        }
        return _seconds;
    });
    QlmReconnectInfo record = action(RECACT_START_WL_DISCON, RECTYPE_REPEAT, "18", TECH_ANDROIDAUTO_WIRELESS);
    for (uint32_t attempt = 1; attempt <= 10; ++attempt) {
        record = mPolicy.runPass(record);
        EXPECT_EQ(record.mMeetStopCondition, attempt == 10) << attempt;
        EXPECT_FALSE(record.mResult);
    }
    EXPECT_EQ(mPolicy.requests().size(), 10u);
    EXPECT_EQ(rests.load(), 9);
    // A record already over the limit tries nothing.
    record.mItCount = 11;
    record = mPolicy.runPass(record);
    EXPECT_TRUE(record.mMeetStopCondition);
    EXPECT_EQ(mPolicy.requests().size(), 10u);
}

TEST_F(ReconnectWaits, ASuspendDuringTheRestEndsItAndTheRetryReportsSuspended)
{
    reportAllClientsReady();
    setKnownDevices({knownDevice("19", {{TECH_ANDROIDAUTO_WIRELESS, SESSION_STATE_SUPPORTED}})});
    plumex::LogCapture capture;
    QlmReconnectInfo record = action(RECACT_START_WL_DISCON, RECTYPE_REPEAT, "19", TECH_ANDROIDAUTO_WIRELESS);
    record.mItCount = 1; // a rest comes first
    postAction(record);
    ASSERT_THAT(capture, zorv::test::EventuallyLogged("Enter sleep for rest before next try!"));
    // What the reconnect handler does on a suspend: start signal off, then the rest's wake-up.
    QlmUtil().setReconnectStartSignal(false);
    EXPECT_TRUE(ReconnectorWakeUps::callWakeLinkLossTryRest());
    const std::vector<QlmReconnectInfo> reports = mPolicy.waitForReports(1);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_TRUE(reports[0].mSuspended);
    EXPECT_FALSE(reports[0].mMeetStopCondition);
    EXPECT_FALSE(reports[0].mResult);
    EXPECT_TRUE(mPolicy.requests().empty());
}

TEST_F(ReconnectWaits, ASuspendThatCameBeforeTheRestSkipsIt)
{
    reportAllClientsReady();
    setKnownDevices({knownDevice("20", {{TECH_ANDROIDAUTO_WIRELESS, SESSION_STATE_SUPPORTED}})});
    // The rest keeps a bound far beyond the report wait: only skipping it ends the retry in time.
    ReconnectWaitTime::setOverride(
        [](int _seconds) { return _seconds == QlmReconnectManager::kWirelessRetryRestSec ? 600 : _seconds; });
    plumex::LogCapture capture;
    QlmReconnectInfo record = action(RECACT_START_WL_DISCON, RECTYPE_REPEAT, "20", TECH_ANDROIDAUTO_WIRELESS);
    record.mItCount = 1; // a rest comes first
    {
        // The retry has passed its start checks and waits for the device list, which
        // "PolicyMgr" holds while it suspends: the start signal goes off, and the rest's
        // wake-up finds no rest to end.
        std::lock_guard<std::mutex> lists(QlmUtil::mMutexForKnownDeviceList);
        postAction(record);
        ASSERT_THAT(capture, zorv::test::EventuallyLogged("[RE_MGR][checkTryAgainCondition_l] _action:4"));
        QlmUtil().setReconnectStartSignal(false);
        ReconnectorWakeUps::callWakeLinkLossTryRest();
    }
    const std::vector<QlmReconnectInfo> reports = mPolicy.waitForReports(1);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_TRUE(reports[0].mSuspended);
    EXPECT_FALSE(reports[0].mMeetStopCondition);
    EXPECT_FALSE(reports[0].mResult);
    EXPECT_THAT(capture, zorv::test::Logged("Enter sleep for rest before next try!"));
    EXPECT_THAT(capture, ::testing::Not(zorv::test::Logged("Reconnect try rest time passed! Go on ~")));
    EXPECT_TRUE(mPolicy.requests().empty());
}

} // namespace
} // namespace reconnecttest
