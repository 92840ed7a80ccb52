// Completion of requests: a report marks the request it belongs to, the finished work
// completes the request of its device and technology, and the answer goes to whoever asked.
#include "tarq/procedure/tests/ProcedureTestSupport.h"
#include "tarq/procedure/tests/RecordingThread.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <list>

#include "common/DeviceBt.h"
#include "tarq/handlers/base/QlmHandler.h"
#include "tarq/handlers/list/QlmHandlerList.h"
#include "tarq/runtime/event/Events.h"
#include "tarq/util/QlmUtil.h"
#include "platform/plumex/LogCapture.h"
#include "testsupport/IsolatedCases.h"
#include "testsupport/LogMatchers.h"

namespace {

using tarq::test::PendingRequest;
using tarq::test::RecordingThread;

constexpr uint8_t kConnecting = SESSION_STATE_CONNECTING;

class QlmProcedureCompletionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A case before may have left a list notice that no communicator confirmed: this one
        // starts as if the clients had, instead of waiting for that confirmation.
        QlmUtil().resetLogicStatus_l();
        mCommunicator.confirmListNotices();
        tarq::test::addKnown(tarq::test::makeDevice("1", {{TECH_CARPLAY_WIRED, kConnecting}}, "AA:BB:CC:DD:EE:01"));
        tarq::test::addKnown(tarq::test::makeDevice("2", {{TECH_ANDROIDAUTO_WIRED, kConnecting}}, "AA:BB:CC:DD:EE:02"));
        mProcedure = QlmProcedure::getInstance(mPolicy.handler());
        mHandler = std::make_unique<QlmHandler>();
        QlmUtil().setBtSwitchStatus(true);
        mCommunicator.clear();
    }
    void TearDown() override
    {
        mHandler.reset();
        QlmProcedure::destroy();
    }

    void push(QlmRequest* _request, bool _front = false) { QlmProcedureTestPeer::push(*mProcedure, _request, _front); }

    // A Bluetooth action-complete report for a session connect of a device address; the
    // Bluetooth handler finishes the request it answers.
    void reportBluetoothConnect(const std::string& _address, TECHNOLOGY_e _technology, VOSK_RESULT_e _result)
    {
        mProcedure->handleBTInfo(BTINFO_ACTION_COMPLETE, std::list<DEVICE_BT>(), VOSK_REQ_SESSION_CONNECT, _result,
                                 _address, _technology);
    }

    // The one answer posted to the applications: (request, result, device id, technology).
    std::tuple<int, int, std::string, int> onlyAnswer() const
    {
        const auto answers = tarq::test::appAnswers(mCommunicator);
        EXPECT_EQ(answers.size(), 1u);
        if (answers.empty()) {
            return {-1, -1, "", -1};
        }
        return {answers[0].request, answers[0].result, answers[0].deviceId, answers[0].technology};
    }

    RecordingThread mCommunicator{THREAD_COMMUNICATOR};
    RecordingThread mPolicy{THREAD_POLICY_MANAGER};
    QlmProcedure* mProcedure = nullptr;
    std::unique_ptr<QlmHandler> mHandler;
};

// Its cases need a process of their own: the procedure is a process-wide singleton, bound to the
// handler of the first case that asks for it.
ZORV_ISOLATED_CASES("QlmProcedureCompletionTest.*");

TEST_F(QlmProcedureCompletionTest, AStoredResultStandsUnlessTheFinishedWorkFailed)
{
    struct Case {
        const char* name;
        bool marked;
        VOSK_RESULT_e mark;
        VOSK_RESULT_e passed;
        VOSK_RESULT_e answered;
    };
    const Case cases[] = {
        {"no mark: the passed result", false, VOSKRES_SUCCESS, VOSKRES_SUCCESS, VOSKRES_SUCCESS},
        {"a failure mark stands", true, VOSKRES_FAIL, VOSKRES_SUCCESS, VOSKRES_FAIL},
        {"a time-out mark stands", true, VOSKRES_TIMEOUT, VOSKRES_SUCCESS, VOSKRES_TIMEOUT},
        {"a failure at completion overrides a success mark", true, VOSKRES_SUCCESS, VOSKRES_FAIL, VOSKRES_FAIL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        push(new QlmReqClient("2", TECH_ANDROIDAUTO_WIRED, APPREQ_TECHNOLOGY_START));
        if (c.marked) {
            // Marked by Bluetooth address: the request of the device with that address.
            EXPECT_TRUE(QlmProcedureTestPeer::mark(*mProcedure, "AA:BB:CC:DD:EE:02", VOSK_REQ_SESSION_CONNECT,
                                                   TECH_ANDROIDAUTO_WIRED, c.mark));
        }

        EXPECT_TRUE(mHandler->sendEventRequestDone(c.passed, "2", TECH_ANDROIDAUTO_WIRED));

        EXPECT_EQ(onlyAnswer(),
                  std::make_tuple(static_cast<int>(APPREQ_TECHNOLOGY_START), static_cast<int>(c.answered),
                                  std::string("2"), static_cast<int>(TECH_ANDROIDAUTO_WIRED)));
        EXPECT_TRUE(tarq::test::pendingRequests(*mProcedure).empty());
        mCommunicator.clear();
    }
}

TEST_F(QlmProcedureCompletionTest, TheFinishedWorkCompletesTheRequestOfItsDeviceAndTechnology)
{
    push(new QlmReqClient("1", TECH_CARPLAY_WIRED, APPREQ_TECHNOLOGY_STOP));
    push(new QlmReqClient("2", TECH_ANDROIDAUTO_WIRED, APPREQ_TECHNOLOGY_START));

    // Reported for the wireless twin of the requested technology.
    EXPECT_TRUE(mHandler->sendEventRequestDone(VOSKRES_SUCCESS, "2", TECH_ANDROIDAUTO_WIRELESS));

    EXPECT_EQ(std::get<0>(onlyAnswer()), static_cast<int>(APPREQ_TECHNOLOGY_START));
    EXPECT_EQ(std::get<2>(onlyAnswer()), "2");
    const std::vector<PendingRequest> left{{REQ_TYPE_CLIENT, APPREQ_TECHNOLOGY_STOP, "1"}};
    EXPECT_EQ(tarq::test::pendingRequests(*mProcedure), left);
}

// A client request is answered by the work the daemon did for it, whatever technology that work
// ran or reported under: the CarLife variant the daemon changed a CarLife request to (the phone's
// other system, the unknown wireless one it announced), the wired/wireless twin, and the system an
// unknown CarLife phone told in its session. The report marks the request (its result stands) and
// the end of the work answers it, under the technology the client asked for.
TEST_F(QlmProcedureCompletionTest, ARequestIsAnsweredByItsWorkWhateverTechnologyTheWorkReports)
{
    struct Case {
        const char* name;
        APP_REQUEST_e request;
        TECHNOLOGY_e requested;
        TECHNOLOGY_e reported;
    };
    const Case cases[] = {
        {"connect changed by the daemon to the unknown wireless CarLife", APPREQ_TECHNOLOGY_START,
         TECH_BCL_ANDROID_WIRED, TECH_BCL_UNKNOWN_WIRELESS},
        {"connect changed by the daemon, the phone told iOS", APPREQ_TECHNOLOGY_START, TECH_BCL_ANDROID_WIRED,
         TECH_BCL_IOS_WIRELESS},
        {"connect changed by the daemon to the phone's wired system", APPREQ_TECHNOLOGY_START, TECH_BCL_ANDROID_WIRED,
         TECH_BCL_IOS_WIRED},
        {"connect reported under the twin", APPREQ_TECHNOLOGY_START, TECH_CARPLAY_WIRED, TECH_CARPLAY_WIRELESS},
        {"connect of an unknown CarLife resolved to Android", APPREQ_TECHNOLOGY_START, TECH_BCL_UNKNOWN_WIRELESS,
         TECH_BCL_ANDROID_WIRELESS},
        {"connect of an unknown CarLife resolved to iOS", APPREQ_TECHNOLOGY_START, TECH_BCL_UNKNOWN_WIRELESS,
         TECH_BCL_IOS_WIRELESS},
        {"disconnect changed by the daemon to the session's variant", APPREQ_TECHNOLOGY_STOP, TECH_BCL_ANDROID_WIRED,
         TECH_BCL_ANDROID_WIRELESS},
        {"disconnect reported under the twin", APPREQ_TECHNOLOGY_STOP, TECH_BCL_IOS_WIRED, TECH_BCL_IOS_WIRELESS},
        {"disconnect of an unknown CarLife resolved to iOS", APPREQ_TECHNOLOGY_STOP, TECH_BCL_UNKNOWN_WIRELESS,
         TECH_BCL_IOS_WIRELESS},
        {"abort of a CarLife connect that runs as the unknown wireless one", APPREQ_TECHNOLOGY_ABORT,
         TECH_BCL_ANDROID_WIRED, TECH_BCL_UNKNOWN_WIRELESS},
    };
    tarq::test::addKnown(tarq::test::makeDevice("3"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Another phone's request before it is not the one.
        push(new QlmReqClient("2", TECH_ANDROIDAUTO_WIRED, APPREQ_TECHNOLOGY_START));
        push(new QlmReqClient("3", c.requested, c.request));
        VOSK_RESULT_e answered = VOSKRES_SUCCESS;
        if (c.request != APPREQ_TECHNOLOGY_ABORT) {
            // A session report marks the request; an abort has no session report of its own.
            const VOSK_REQUEST_e report =
                c.request == APPREQ_TECHNOLOGY_START ? VOSK_REQ_SESSION_CONNECT : VOSK_REQ_SESSION_DISCONNECT;
            EXPECT_TRUE(QlmProcedureTestPeer::mark(*mProcedure, "3", report, c.reported, VOSKRES_TIMEOUT));
            answered = VOSKRES_TIMEOUT;
        }

        // The recorded events stay (their list notices are confirmed by count): the answer is the
        // one added.
        const std::size_t before = tarq::test::appAnswers(mCommunicator).size();

        EXPECT_TRUE(mHandler->sendEventRequestDone(VOSKRES_SUCCESS, "3", c.reported));

        const auto answers = tarq::test::appAnswers(mCommunicator);
        ASSERT_EQ(answers.size(), before + 1);
        EXPECT_EQ(answers.back().request, static_cast<int>(c.request));
        EXPECT_EQ(answers.back().result, static_cast<int>(answered));
        EXPECT_EQ(answers.back().deviceId, "3");
        EXPECT_EQ(answers.back().technology, static_cast<int>(c.requested));
        const std::vector<PendingRequest> left{{REQ_TYPE_CLIENT, APPREQ_TECHNOLOGY_START, "2"}};
        EXPECT_EQ(tarq::test::pendingRequests(*mProcedure), left);
        QlmProcedureTestPeer::clear(*mProcedure);
    }
}

// Work of another technology than CarLife's of the same phone is not a CarLife request's work.
TEST_F(QlmProcedureCompletionTest, WorkOfAnotherTechnologyOfThePhoneDoesNotAnswerACarLifeRequest)
{
    tarq::test::addKnown(tarq::test::makeDevice("3"));
    push(new QlmReqClient("3", TECH_BCL_ANDROID_WIRED, APPREQ_TECHNOLOGY_START));

    EXPECT_FALSE(QlmProcedureTestPeer::mark(*mProcedure, "3", VOSK_REQ_SESSION_CONNECT, TECH_HICAR_WIRED,
                                            VOSKRES_FAIL));
    EXPECT_FALSE(mHandler->sendEventRequestDone(VOSKRES_FAIL, "3", TECH_ANDROIDAUTO_WIRED));

    EXPECT_TRUE(tarq::test::appAnswers(mCommunicator).empty());
    const std::vector<PendingRequest> left{{REQ_TYPE_CLIENT, APPREQ_TECHNOLOGY_START, "3"}};
    EXPECT_EQ(tarq::test::pendingRequests(*mProcedure), left);
}

TEST_F(QlmProcedureCompletionTest, TheBluetoothAnswerToARemovalAnswersNoSessionRequestAndIsNoFault)
{
    push(new QlmReqClient("1", TECH_MAX, APPREQ_DEVICE_DELETE));
    plumex::LogCapture capture;
    mProcedure->handleBTInfo(BTINFO_ACTION_COMPLETE, std::list<DEVICE_BT>(), VOSK_REQ_DEVICE_REMOVE, VOSKRES_SUCCESS,
                             "AA:BB:CC:DD:EE:01", TECH_MAX);
    EXPECT_THAT(capture, ::testing::Not(zorv::test::Logged("Unexpected _srcReq!")));
    EXPECT_THAT(capture, ::testing::Not(zorv::test::Logged("convertRequest_l() failed!")));
}

TEST_F(QlmProcedureCompletionTest, AReportMarksOnlyTheRequestItBelongsTo)
{
    push(new QlmReqClient("1", TECH_CARPLAY_WIRED, APPREQ_TECHNOLOGY_START));
    push(new QlmReqClient("2", TECH_ANDROIDAUTO_WIRED, APPREQ_TECHNOLOGY_START));
    // A failed core report for device 1 marks device 1's request; the core-engine handler
    // first resets the phone's USB port, so the request stays pending.
    mProcedure->handleCoreInfo(COREINFO_ACTION_COMPLETE, VOSK_REQ_SESSION_CONNECT, VOSKRES_FAIL, "1",
                               TECH_CARPLAY_WIRED, "", "", false);
    EXPECT_TRUE(tarq::test::appAnswers(mCommunicator).empty());

    // A Bluetooth failure for device 2's address: the Bluetooth handler has no request of its
    // own for it, so device 2's request ends with the failure.
    reportBluetoothConnect("AA:BB:CC:DD:EE:02", TECH_ANDROIDAUTO_WIRED, VOSKRES_FAIL);
    EXPECT_EQ(onlyAnswer(), std::make_tuple(static_cast<int>(APPREQ_TECHNOLOGY_START),
                                            static_cast<int>(VOSKRES_FAIL), std::string("2"),
                                            static_cast<int>(TECH_ANDROIDAUTO_WIRED)));
    mCommunicator.clear();
    // An address that belongs to no device marks and ends nothing.
    reportBluetoothConnect("AA:BB:CC:DD:EE:09", TECH_CARPLAY_WIRED, VOSKRES_FAIL);
    EXPECT_TRUE(tarq::test::appAnswers(mCommunicator).empty());

    // Device 1's work ends well after all: its request keeps the failure its report marked.
    EXPECT_TRUE(mHandler->sendEventRequestDone(VOSKRES_SUCCESS, "1", TECH_CARPLAY_WIRED));
    EXPECT_EQ(onlyAnswer(), std::make_tuple(static_cast<int>(APPREQ_TECHNOLOGY_START),
                                            static_cast<int>(VOSKRES_FAIL), std::string("1"),
                                            static_cast<int>(TECH_CARPLAY_WIRED)));
    EXPECT_TRUE(tarq::test::pendingRequests(*mProcedure).empty());
}

TEST_F(QlmProcedureCompletionTest, AReconnectorRequestServingAnApplicationIsCompletedForTheReconnector)
{
    push(new QlmReqClient("1", TECH_CARPLAY_WIRED, APPREQ_TECHNOLOGY_START));
    push(new QlmReqReconnector(REC_REQ_START_FROM_APP, "1", TECH_CARPLAY_WIRED, false, 3), true);

    EXPECT_TRUE(mHandler->sendEventRequestDone(VOSKRES_FAIL));

    EXPECT_TRUE(mCommunicator.events(QLM_COMM_MSG_REQUEST_DONE_TO_APP).empty());
    ASSERT_EQ(mPolicy.events(REC_MSG_REQUEST_DONE_TO_RECONNECTOR).size(), 1u);
    auto* done = static_cast<EventRequestDoneToReconnector*>(mPolicy.events(REC_MSG_REQUEST_DONE_TO_RECONNECTOR)[0]);
    int request = REC_REQ_MAX;
    int result = 0;
    std::string deviceId;
    int technology = TECH_MAX;
    done->getRequestDoneToReconnector(request, result, deviceId, technology);
    EXPECT_EQ(request, static_cast<int>(REC_REQ_START_FROM_APP));
    EXPECT_EQ(result, static_cast<int>(VOSKRES_FAIL));
    EXPECT_EQ(done->getSequence(), 3u);
    const std::vector<PendingRequest> left{{REQ_TYPE_CLIENT, APPREQ_TECHNOLOGY_START, "1"}};
    EXPECT_EQ(tarq::test::pendingRequests(*mProcedure), left);
}

TEST_F(QlmProcedureCompletionTest, AControllerRequestIsCompletedWithoutAnEvent)
{
    push(new QlmReqController("2", TECH_ANDROIDAUTO_WIRED, CON_REQ_STOP));

    EXPECT_TRUE(mHandler->sendEventRequestDone(VOSKRES_SUCCESS, "2", TECH_ANDROIDAUTO_WIRED));

    EXPECT_TRUE(mCommunicator.events(QLM_COMM_MSG_REQUEST_DONE_TO_APP).empty());
    EXPECT_TRUE(mPolicy.events(REC_MSG_REQUEST_DONE_TO_RECONNECTOR).empty());
    EXPECT_TRUE(tarq::test::pendingRequests(*mProcedure).empty());
}

// A client's START and the controller's disconnect of the same phone and technology (the
// controller's recorded in front): the end of the controller's disconnect completes the
// controller's request only; the client's request stays for its own work, which answers it.
TEST_F(QlmProcedureCompletionTest, TheControllersDisconnectCompletesOnlyTheControllersRequest)
{
    push(new QlmReqClient("1", TECH_CARPLAY_WIRED, APPREQ_TECHNOLOGY_START));
    push(new QlmReqController("1", TECH_CARPLAY_WIRED, CON_REQ_STOP), true);

    EXPECT_TRUE(mHandler->handleTechDisconnectDoneByAppReq("1", TECH_CARPLAY_WIRED, DisconnectDone().FromController()));

    EXPECT_TRUE(mCommunicator.events(QLM_COMM_MSG_REQUEST_DONE_TO_APP).empty()) << "the client is not answered";
    const std::vector<PendingRequest> left{{REQ_TYPE_CLIENT, APPREQ_TECHNOLOGY_START, "1"}};
    EXPECT_EQ(tarq::test::pendingRequests(*mProcedure), left);

    // The client's own work ends: its request is answered with that work's result.
    EXPECT_TRUE(mHandler->sendEventRequestDone(VOSKRES_FAIL, "1", TECH_CARPLAY_WIRED));
    EXPECT_EQ(onlyAnswer(), std::make_tuple(static_cast<int>(APPREQ_TECHNOLOGY_START),
                                            static_cast<int>(VOSKRES_FAIL), std::string("1"),
                                            static_cast<int>(TECH_CARPLAY_WIRED)));
    EXPECT_TRUE(tarq::test::pendingRequests(*mProcedure).empty());
}

// Work started for one kind of request never completes another kind's.
TEST_F(QlmProcedureCompletionTest, CompletionOfAKindAsksOnlyThatKind)
{
    push(new QlmReqClient("2", TECH_ANDROIDAUTO_WIRED, APPREQ_TECHNOLOGY_START));

    TARQ_REQUEST_TYPE_e completed = REQ_TYPE_MAX;
    EXPECT_FALSE(mHandler->sendEventRequestDone(VOSKRES_SUCCESS, "2", TECH_ANDROIDAUTO_WIRED, REQ_TYPE_CONTROLLER,
                                                &completed));
    EXPECT_EQ(completed, REQ_TYPE_MAX);
    EXPECT_TRUE(mCommunicator.events(QLM_COMM_MSG_REQUEST_DONE_TO_APP).empty());

    EXPECT_TRUE(mHandler->sendEventRequestDone(VOSKRES_SUCCESS, "2", TECH_ANDROIDAUTO_WIRED, REQ_TYPE_CLIENT,
                                               &completed));
    EXPECT_EQ(completed, REQ_TYPE_CLIENT);
    EXPECT_EQ(std::get<2>(onlyAnswer()), "2");
}

TEST_F(QlmProcedureCompletionTest, OngoingMarksAreClearedOnlyForTheCompletedRequest)
{
    push(new QlmReqClient("1", TECH_CARPLAY_WIRED, APPREQ_TECHNOLOGY_START));

    EXPECT_TRUE(mHandler->sendEventRequestDone(VOSKRES_FAIL, "1", TECH_CARPLAY_WIRED));

    EXPECT_EQ(tarq::test::knownState("1", TECH_CARPLAY_WIRED) & kConnecting, 0);
    EXPECT_EQ(tarq::test::knownState("2", TECH_ANDROIDAUTO_WIRED) & kConnecting, kConnecting);
}

TEST_F(QlmProcedureCompletionTest, NothingPendingCompletesNothing)
{
    EXPECT_FALSE(mHandler->sendEventRequestDone(VOSKRES_SUCCESS, "1", TECH_CARPLAY_WIRED));
    EXPECT_TRUE(mCommunicator.events(QLM_COMM_MSG_REQUEST_DONE_TO_APP).empty());
}

} // namespace

namespace {

TEST_F(QlmProcedureCompletionTest, ACoreReportTakesOnlyItsOwnDevicesHandlerRequest)
{
    QlmHandlerList list;
    list.addAppReqList(APPREQ_DISCONN_LASTCONNECTED_OFF, "1", "", TECH_CARPLAY_WIRED, TECH_MAX, false);
    list.addAppReqList(APPREQ_DISCONN_LASTCONNECTED_OFF, "2", "", TECH_ANDROIDAUTO_WIRED, TECH_MAX, false);

    mProcedure->handleCoreInfo(COREINFO_ACTION_COMPLETE, VOSK_REQ_SESSION_DISCONNECT, VOSKRES_TIMEOUT, "1",
                               TECH_CARPLAY_WIRED, "", "", false);

    EXPECT_EQ(list.checkAppReqList("1"), APPREQ_MAX);
    EXPECT_EQ(list.checkAppReqList("2"), APPREQ_DISCONN_LASTCONNECTED_OFF);
}

TEST_F(QlmProcedureCompletionTest, ACoreReportMarksTheRequestItAnswers)
{
    push(new QlmReqClient("1", TECH_CARPLAY_WIRED, APPREQ_TECHNOLOGY_STOP));

    mProcedure->handleCoreInfo(COREINFO_ACTION_COMPLETE, VOSK_REQ_SESSION_DISCONNECT, VOSKRES_TIMEOUT, "1",
                               TECH_CARPLAY_WIRED, "", "", false);

    // Completed by the core-engine handler, or else here: with the marked result.
    if (tarq::test::appAnswers(mCommunicator).empty()) {
        EXPECT_TRUE(mHandler->sendEventRequestDone(VOSKRES_SUCCESS, "1", TECH_CARPLAY_WIRED));
    }
    EXPECT_EQ(std::get<1>(onlyAnswer()), static_cast<int>(VOSKRES_TIMEOUT));
}

} // namespace
