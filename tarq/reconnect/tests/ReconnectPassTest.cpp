// Reconnect actions across both threads: the manager on its own thread, a stand-in for
// "PolicyMgr" that answers each connect request (704) as scripted, and scripted reconnectors.
#include "testsupport/LogMatchers.h"
#include "tarq/reconnect/tests/ReconnectScenario.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/plumex/LogCapture.h"
#include "tarq/runtime/event/EventReconnect.h"
#include "tarq/runtime/event/QlmUtilEvent.h"
#include "tarq/reconnect/ReconnectWaitTime.h"
#include "tarq/util/QlmUtil.h"
#include "testsupport/IsolatedCases.h"

namespace reconnecttest {
namespace {

class ReconnectPass : public ::testing::Test {
protected:
    // The members are complete before this body runs, so the calls below reach a live manager. The
    // start signal is down on a new manager; left so, each action would end at once as suspended.
    ReconnectPass()
    {
        useScriptedReconnectors();
        reportAllClientsReady();
        QlmUtil().setReconnectStartSignal(true);
    }

    PolicyStandIn mPolicy;
    ReconnectThread mReconnect;
};

// Its cases need a process of their own: the reconnect manager's signals, readiness flags and
// published instance are static, with no reset.
ZORV_ISOLATED_CASES("ReconnectPass.*");

TEST_F(ReconnectPass, ThreeFailingPassesCountUpAndTheThirdMeetsTheStopCondition)
{
    setKnownDevices({knownDevice("11", {{TECH_ANDROIDAUTO_WIRED, kLastConnectedSupported}}),
                     knownDevice("12", {{TECH_ANDROIDAUTO_WIRED, kLastConnectedSupported}})});
    QlmReconnectInfo record = action(RECACT_START_BOOT_ON, RECTYPE_ALL);
    for (uint32_t pass = 1; pass <= 3; ++pass) {
        record = mPolicy.runPass(record);
        EXPECT_EQ(record.mItCount, pass);
        EXPECT_EQ(record.mAction, RECACT_START);
        EXPECT_TRUE(record.mResult); // a pass without a preset device always succeeds
        EXPECT_EQ(record.mMeetStopCondition, pass == 3) << pass;
        EXPECT_FALSE(record.mSuspended);
    }
    // Each pass asked both devices once; every failed answer counts as 107.
    EXPECT_EQ(mPolicy.requests().size(), 6u);
    EXPECT_THAT(ScriptedReconnector::results(), ::testing::Each(static_cast<VOSK_RESULT_e>(107)));
    // A record counted beyond the last pass is refused in its preparation and still reports its end.
    record.mItCount = 4;
    record = mPolicy.runPass(record);
    EXPECT_TRUE(record.mMeetStopCondition);
    // A refused preparation reports false, in contrast to the passes above, which ran and reported
    // true although no device connected.
    EXPECT_FALSE(record.mResult);
}

TEST_F(ReconnectPass, AnEmptyKnownListEndsAtOnceAndUnsetsTheRecord)
{
    plumex::LogCapture capture;
    // No known devices were set, so the list of this fresh process is empty and the preparation
    // fails before any device is tried.
    postAction(action(RECACT_START, RECTYPE_ALL));
    const std::vector<QlmReconnectInfo> reports = mPolicy.waitForReports(1);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_TRUE(reports[0].mMeetStopCondition);
    EXPECT_FALSE(reports[0].mResult);
    EXPECT_THAT(capture, zorv::test::Logged("[RE_MGR][reconnectLoop_l] prepare_l() failed! Finish reconnect!"));
    QlmReconnectInfo out;
    // The end report went out with the record's contents, but the manager itself keeps no record
    // afterwards.
    EXPECT_FALSE(QlmUtil().getReconnectObject(out));
}

TEST_F(ReconnectPass, ProjectionSuccessStopsOtherProjectionAttemptsAndBluetoothFollows)
{
    // Both phones have a Bluetooth address; without one the Bluetooth attempts expected below
    // would be skipped.
    setKnownDevices({knownDevice("21", {{TECH_ANDROIDAUTO_WIRED, kLastConnectedSupported}}, "AA:BB:CC:00:00:21"),
                     knownDevice("22", {{TECH_ANDROIDAUTO_WIRED, kLastConnectedSupported}}, "AA:BB:CC:00:00:22")});
    PolicyStandIn::Answer connected;
    connected.result = VOSKRES_SUCCESS;
    // The result alone does not touch the device records. The effect marks the session connected,
    // and that state is what keeps device 22 from getting a projection attempt.
    connected.effect = [](const ConnectRequest& _request) {
        setSessionState_l(_request.deviceId, TECH_ANDROIDAUTO_WIRED, kLastConnectedSupported | SESSION_STATE_CONNECTED);
    };
    // Only the first request has a scripted answer; the two Bluetooth requests after it get the
    // default failing one.
    mPolicy.script(connected);
    postAction(action(RECACT_START, RECTYPE_ALL));
    ASSERT_EQ(mPolicy.waitForReports(1).size(), 1u);

    // Device 21: projection, then Bluetooth (wired Android Auto leaves HFP free); device 22:
    // the projection condition fails on the connected session, so Bluetooth only.
    const std::vector<ConnectRequest> requests = mPolicy.requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].deviceId, "21");
    EXPECT_EQ(requests[0].technology, TECH_ANDROIDAUTO_WIRED);
    EXPECT_EQ(requests[1].deviceId, "21");
    EXPECT_EQ(requests[1].technology, TECH_A2DP_AVRCP);
    EXPECT_EQ(requests[2].deviceId, "22");
    EXPECT_EQ(requests[2].technology, TECH_A2DP_AVRCP);
}

TEST_F(ReconnectPass, DisablingDuringAnAttemptHaltsThePass)
{
    plumex::LogCapture capture;
    setKnownDevices({knownDevice("31", {{TECH_ANDROIDAUTO_WIRED, kLastConnectedSupported}}),
                     knownDevice("32", {{TECH_ANDROIDAUTO_WIRED, kLastConnectedSupported}})});
    PolicyStandIn::Answer disable;
    // Runs while the manager waits for the answer to its request for device 31, so the signal
    // falls in the middle of an attempt and not between two.
    disable.effect = [](const ConnectRequest&) { QlmUtil().setReconnectEnableSignal(false); };
    mPolicy.script(disable);
    postAction(action(RECACT_START, RECTYPE_ALL));
    const std::vector<QlmReconnectInfo> reports = mPolicy.waitForReports(1);
    ASSERT_EQ(reports.size(), 1u);
    // The attempt under way is finished, but device 32 is never asked.
    EXPECT_EQ(mPolicy.requests().size(), 1u);
    EXPECT_THAT(capture, zorv::test::Logged("[RE_MGR][reconnectLoop_l] halt the Reconnection Loop."));
    // Halted without a preset device: the loop passes false, disabling marks the stop.
    EXPECT_TRUE(reports[0].mMeetStopCondition);
    // The position of device 31, the last one tried before the halt.
    EXPECT_EQ(reports[0].mLastPosition, 1u);
}

TEST_F(ReconnectPass, SuspensionKeepsThePositionAndTheResumedPassGoesOnBehindIt)
{
    setKnownDevices({knownDevice("41", {{TECH_ANDROIDAUTO_WIRED, kLastConnectedSupported}}),
                     knownDevice("42", {{TECH_ANDROIDAUTO_WIRED, kLastConnectedSupported}}),
                     knownDevice("43", {{TECH_ANDROIDAUTO_WIRED, kLastConnectedSupported}})});
    PolicyStandIn::Answer suspend;
    // Answers are used in the order they are scripted: this plain failure goes to device 41 and
    // the suspending answer below to device 42.
    mPolicy.script(PolicyStandIn::Answer{});
    suspend.effect = [](const ConnectRequest&) { QlmUtil().setReconnectStartSignal(false); };
    mPolicy.script(suspend);
    postAction(action(RECACT_START, RECTYPE_ALL));
    std::vector<QlmReconnectInfo> reports = mPolicy.waitForReports(1);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_TRUE(reports[0].mSuspended);
    EXPECT_FALSE(reports[0].mMeetStopCondition);
    // Position 2 is device 42, whose attempt was under way when the start signal fell. A
    // suspension keeps this place and leaves the stop condition unmet, so the pass can be resumed.
    EXPECT_EQ(reports[0].mLastPosition, 2u);

    // The signal has to be up before the record is posted again; otherwise the action would end at
    // once as suspended.
    QlmUtil().setReconnectStartSignal(true);
    // The reported record is posted unchanged, because its position 2 is what makes the resumed
    // pass begin at device 43.
    postAction(reports[0]);
    reports = mPolicy.waitForReports(2);
    ASSERT_EQ(reports.size(), 2u);
    // The suspended run counted as pass 1, so the resumed one ends as pass 2. Reports add up over
    // the test, which is why the new one is at index 1.
    EXPECT_EQ(reports[1].mItCount, 2u);
    const std::vector<ConnectRequest> requests = mPolicy.requests();
    // Two requests from the suspended run and one from the resumed run: devices 41 and 42 are not
    // asked again.
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[2].deviceId, "43");
}

TEST_F(ReconnectPass, SecondStopConditionAfterThePositionThree)
{
    // Two telephony devices connected, no A2DP: after the third position the pass ends.
    setKnownDevices({knownDevice("51", {{TECH_HFP, SESSION_STATE_CONNECTED}}),
                     knownDevice("52", {{TECH_HFP, SESSION_STATE_CONNECTED}}),
                     knownDevice("53", {{TECH_ANDROIDAUTO_WIRED, kLastConnectedSupported}}),
                     knownDevice("54", {{TECH_ANDROIDAUTO_WIRED, kLastConnectedSupported}})});
    plumex::LogCapture capture;
    postAction(action(RECACT_START, RECTYPE_ALL));
    const std::vector<QlmReconnectInfo> reports = mPolicy.waitForReports(1);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_THAT(capture, zorv::test::Logged("checkReconnectStopCondition2nd_l() is true."));
    EXPECT_FALSE(reports[0].mMeetStopCondition); // pass 1: the count check decides
    EXPECT_EQ(reports[0].mLastPosition, 3u);
    // The telephony slots are full, so device 53 gets no projection attempt; 54 is not visited.
    EXPECT_THAT(capture, zorv::test::Logged("DeviceId to try reconnect : 53"));
    EXPECT_THAT(capture, ::testing::Not(zorv::test::Logged("DeviceId to try reconnect : 54")));
    // Device 53 was visited but not asked for anything: projection is ruled out by the full
    // telephony slots, and it has no Bluetooth address for a Bluetooth attempt.
    EXPECT_TRUE(mPolicy.requests().empty());
}

TEST_F(ReconnectPass, TheSecondStopConditionIsCheckedAtTheThirdPositionOnly)
{
    // Two phones hold the telephony slots and nothing plays A2DP; the connected phones are
    // passed over without the stop checks.
    struct Case {
        const char* name;
        // The digit becomes the device id behind an 8, so "1c" is the connected phone 81 and "3"
        // the unconnected phone 83. The list order is the order of positions.
        std::vector<std::string> order; // "c" marks a connected phone
        std::vector<std::string> visited;
        // In the last case positions 1 and 2 are attempts (83, 84) and position 3 is the connected
        // phone 81, which is passed over before the check. Position 4 is passed over too, and the
        // pass goes on to 85 at position 5, so a check missed at position 3 is not made up for
        // later.
        bool secondStop;
        uint32_t lastPosition;
    };
    const Case cases[] = {
        {"ThirdPositionIsAnAttempt", {"1c", "2c", "3", "4"}, {"3"}, true, 3},
        {"ThirdPositionBetweenAttempts", {"3", "1c", "4", "2c", "5"}, {"3", "4"}, true, 3},
        {"ThirdPositionIsAConnectedPhone", {"3", "4", "1c", "2c", "5"}, {"3", "4", "5"}, false, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<DEVICE> devices;
        for (const std::string& entry : c.order) {
            const bool connected = entry.back() == 'c';
            // Takes one character as the number, so the entries above must keep to single digits.
            const std::string id = "8" + entry.substr(0, 1);
            devices.push_back(connected ? knownDevice(id, {{TECH_HFP, SESSION_STATE_SUPPORTED | SESSION_STATE_CONNECTED}})
                                        : knownDevice(id, {{TECH_ANDROIDAUTO_WIRED, kLastConnectedSupported}}));
        }
        setKnownDevices(devices);
        // A new capture for each case; the ids repeat between cases, and an earlier visit to 83
        // would otherwise count for the next one.
        plumex::LogCapture capture;
        const QlmReconnectInfo report = mPolicy.runPass(action(RECACT_START, RECTYPE_ALL));
        EXPECT_EQ(capture.contains("checkReconnectStopCondition2nd_l() is true."), c.secondStop);
        EXPECT_EQ(report.mLastPosition, c.lastPosition);
        for (const char* id : {"3", "4", "5"}) {
            // Phones that are not expected are checked as well: their visit line must be absent. A
            // phone that the case does not list at all, such as 5 in the first one, passes in the
            // same way.
            const bool expected = std::find(c.visited.begin(), c.visited.end(), id) != c.visited.end();
            EXPECT_EQ(capture.contains(std::string("DeviceId to try reconnect : 8") + id), expected) << id;
        }
    }
}

TEST_F(ReconnectPass, NoBluetoothAttemptFollowsAWirelessAndroidAutoSuccess)
{
    struct Case {
        TECHNOLOGY_e technology;
        std::vector<TECHNOLOGY_e> requested;
    };
    // Wired Android Auto leaves Bluetooth to follow; the wireless session brings its own.
    const Case cases[] = {
        {TECH_ANDROIDAUTO_WIRED, {TECH_ANDROIDAUTO_WIRED, TECH_A2DP_AVRCP}},
        {TECH_ANDROIDAUTO_WIRELESS, {TECH_ANDROIDAUTO_WIRELESS}},
    };
    size_t seen = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(getTechnologyName(c.technology));
        // HFP is supported and an address is present, so nothing in the record rules out
        // Bluetooth. Its absence in the wireless case is then due to the session that was just
        // connected.
        setKnownDevices({knownDevice("91", {{c.technology, kLastConnectedSupported}, {TECH_HFP, SESSION_STATE_SUPPORTED}},
                                     "AA:BB:CC:00:00:91")});
        PolicyStandIn::Answer connected;
        connected.result = VOSKRES_SUCCESS;
        // The technology is copied into the lambda, because the answer is given later on another
        // thread and should not depend on the loop's variable.
        connected.effect = [technology = c.technology](const ConnectRequest& _request) {
            setSessionState_l(_request.deviceId, technology, kLastConnectedSupported | SESSION_STATE_CONNECTED);
        };
        mPolicy.script(connected);
        mPolicy.runPass(action(RECACT_START, RECTYPE_ALL));
        const std::vector<ConnectRequest> requests = mPolicy.requests();
        std::vector<TECHNOLOGY_e> technologies;
        for (size_t i = seen; i < requests.size(); ++i) {
            technologies.push_back(requests[i].technology);
        }
        seen = requests.size();
        EXPECT_EQ(technologies, c.requested);
    }
}

TEST_F(ReconnectPass, APhoneWithoutABluetoothAddressIsNeverHandedToABluetoothReconnection)
{
    // A wireless CarLife phone, known over Wi-Fi only, after its session's end.
    struct Case {
        const char* name;
        QlmReconnectInfo record;
    };
    // Three ways to a Bluetooth attempt: through the full list, for a named device with Bluetooth
    // as a whole, and for a named device with a single service.
    const Case cases[] = {
        {"FullPass", action(RECACT_START, RECTYPE_ALL)},
        {"SingleDevice", action(RECACT_START_ONE, RECTYPE_ONCE, "71", TECH_BT)},
        {"SingleService", action(RECACT_START_ONE, RECTYPE_ONCE, "71", TECH_HFP)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // No address argument is given. HFP is marked as last connected, so the missing address is
        // what has to stop the Bluetooth reconnection.
        setKnownDevices({knownDevice("71", {{TECH_BCL_ANDROID_WIRELESS, kLastConnectedSupported},
                                            {TECH_HFP, kLastConnectedSupported}})});
        plumex::LogCapture capture;
        mPolicy.runPass(c.record);
        EXPECT_THAT(capture, zorv::test::Logged("No Bluetooth address. No Bluetooth reconnection."));
        // Skipping such a phone is a normal outcome, so the pass must not log an error for it.
        EXPECT_THAT(capture, ::testing::Not(zorv::test::Logged("@@@ ERR.")));
    }
    EXPECT_TRUE(mPolicy.requests().empty());
}

TEST_F(ReconnectPass, SingleDeviceActionOnAConnectedDeviceReportsSuccessWithoutAttempt)
{
    setKnownDevices({knownDevice("61", {{TECH_ANDROIDAUTO_WIRED, SESSION_STATE_CONNECTED},
                                        {TECH_HFP, SESSION_STATE_CONNECTED}})});
    // The requested technology is already connected. The action therefore ends with success before
    // any request goes to the policy side.
    postAction(action(RECACT_START_ONE, RECTYPE_ONCE, "61", TECH_ANDROIDAUTO_WIRED));
    const std::vector<QlmReconnectInfo> reports = mPolicy.waitForReports(1);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_TRUE(reports[0].mMeetStopCondition);
    EXPECT_TRUE(reports[0].mResult);
    EXPECT_TRUE(mPolicy.requests().empty());
    // Every end report leaves the manager without a record.
    QlmReconnectInfo out;
    EXPECT_FALSE(QlmUtil().getReconnectObject(out));
}

TEST_F(ReconnectPass, SingleDeviceActionForAnApplicationCarriesTheRequestKind)
{
    setKnownDevices({knownDevice("62", {{TECH_ANDROIDAUTO_WIRED, SESSION_STATE_SUPPORTED}})});
    // There is no effect, so the device record stays unconnected. The single-device result still
    // becomes true, which shows that it follows the answer and not the session state.
    PolicyStandIn::Answer ok;
    ok.result = VOSKRES_SUCCESS;
    mPolicy.script(ok);
    postAction(action(RECACT_START_ONE_FROM_APP, RECTYPE_ONCE, "62", TECH_ANDROIDAUTO_WIRED));
    const std::vector<QlmReconnectInfo> reports = mPolicy.waitForReports(1);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_TRUE(reports[0].mResult);
    ASSERT_EQ(mPolicy.requests().size(), 1u);
    // The action for an application takes the same path as a plain single-device start; the kind
    // in the request is what lets the policy side tell the two apart.
    EXPECT_EQ(mPolicy.requests()[0].request, static_cast<int>(REC_REQ_START_FROM_APP));
}

TEST_F(ReconnectPass, AnHfpSkippedForLackOfPermissionNeverCountsAsASingleDeviceSuccess)
{
    // The address is given on purpose: a phone without one would be skipped for that reason, and
    // the missing permission would not be reached. This fixture grants no permissions.
    setKnownDevices({knownDevice("63", {{TECH_HFP, SESSION_STATE_SUPPORTED}}, "AA:BB:CC:00:00:63")});
    plumex::LogCapture capture;
    postAction(action(RECACT_START_ONE, RECTYPE_ONCE, "63", TECH_HFP));
    const std::vector<QlmReconnectInfo> reports = mPolicy.waitForReports(1);
    ASSERT_EQ(reports.size(), 1u);
    // Skipping HFP is no failure of an attempt, since nothing was requested, yet a single-device
    // action has nothing else to succeed with and must report false.
    EXPECT_FALSE(reports[0].mResult);
    EXPECT_TRUE(mPolicy.requests().empty());
    EXPECT_THAT(capture, zorv::test::Logged("BT.HFP is not permitted. A single-device reconnection fails!"));
}

TEST_F(ReconnectPass, AStartWhileADeviceIsConnectingIsPostponedAndListedOnce)
{
    // The connecting bit marks an earlier connection as unfinished, and it stays set for the whole
    // test, so the start remains postponed.
    setKnownDevices({knownDevice("64", {{TECH_HFP, SESSION_STATE_SUPPORTED | SESSION_STATE_CONNECTING}})});
    plumex::LogCapture capture;
    postAction(action(RECACT_START_BOOT_ON, RECTYPE_ALL));
    // The first action goes into the list of postponed ones; this equal one is recognised there
    // and not added a second time.
    postAction(action(RECACT_START_BOOT_ON, RECTYPE_ALL));
    // Both actions are handled on the manager's thread. Waiting for this line makes sure that the
    // second has been dealt with before the reports are looked at.
    ASSERT_THAT(capture, zorv::test::EventuallyLogged("Same action is already in the list."));
    EXPECT_THAT(capture, zorv::test::Logged("[RE_MGR][isPreviousConnectionDone_l] HFP is ongoing. deviceId:64"));
    // Asking for zero reports returns what has arrived so far. A postponed action has not ended,
    // so there must be none.
    EXPECT_TRUE(mPolicy.waitForReports(0).empty());
}

TEST_F(ReconnectPass, ActionsWhileSuspendedOrDisabledEndAtOnce)
{
    QlmUtil util;
    util.setReconnectStartSignal(false);
    postAction(action(RECACT_START_WL_CONN_FAILED, RECTYPE_REPEAT, "1", TECH_ANDROIDAUTO_WIRELESS));
    // The first report is awaited before reconnection is disabled; otherwise the first action
    // could be judged under the second condition.
    ASSERT_EQ(mPolicy.waitForReports(1).size(), 1u);
    util.setReconnectEnableSignal(false);
    postAction(action(RECACT_START_ONE, RECTYPE_ONCE, "1", TECH_HFP));
    const std::vector<QlmReconnectInfo> reports = mPolicy.waitForReports(2);
    ASSERT_EQ(reports.size(), 2u);
    // Suspended but still enabled: the action is forced to finish without meeting the stop
    // condition, so it can be taken up again later.
    EXPECT_TRUE(reports[0].mSuspended);
    EXPECT_TRUE(reports[0].mForcedFinish);
    EXPECT_FALSE(reports[0].mMeetStopCondition);
    // Disabled: this one meets the stop condition and is over. It also reads as suspended, because
    // the start signal has stayed down since the first action.
    EXPECT_TRUE(reports[1].mMeetStopCondition);
    EXPECT_TRUE(reports[1].mSuspended);
    EXPECT_FALSE(reports[1].mResult);
}

TEST_F(ReconnectPass, UnexpectedActionsStillReportTheirEnd)
{
    plumex::LogCapture capture;
    // Each event pairs an action with the wrong message: a single-device action goes out without a
    // message argument and lands in the handling of repeated passes, and a full pass is sent with
    // the single-device message.
    QlmReconnectInfo once = action(RECACT_START_ONE, RECTYPE_ONCE, "1", TECH_HFP);
    QlmUtilEvent().pushAndNotify(THREAD_RECONNECT_MANAGER, std::make_unique<EventActionToReconnector>(once), false);
    QlmUtilEvent().pushAndNotify(
        THREAD_RECONNECT_MANAGER,
        std::make_unique<EventActionToReconnector>(action(RECACT_START, RECTYPE_ALL), REC_MSG_ACTION_TO_RECONNECTOR_ONCE),
        false);
    // Both mismatches must still produce an end report, since the policy side learns of an
    // action's end through it. The events are handled in the order they were pushed, so index 0
    // belongs to the single-device action.
    const std::vector<QlmReconnectInfo> reports = mPolicy.waitForReports(2);
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_THAT(capture, zorv::test::Logged("[RE_MGR][checkTryAgainCondition_l] @@@ ERR. Unexpected _action!"));
    EXPECT_THAT(capture, zorv::test::Logged("Unexpected info.mAction! Finish!"));
    EXPECT_THAT(capture, zorv::test::Logged("[RE_MGR][executeActionForReconnectorOnce_l] @@@ ERR. Unexpected info.mAction!"));
    EXPECT_TRUE(reports[0].mMeetStopCondition);
    EXPECT_FALSE(reports[0].mResult);
    EXPECT_TRUE(reports[1].mMeetStopCondition);
    EXPECT_FALSE(reports[1].mResult);
}

} // namespace
} // namespace reconnecttest
