// Admission of application requests: pending requests x new request -> verdict, immediate
// answer and the list afterwards; and the reconnector's connect requests (704 -> 705).
#include "testsupport/LogMatchers.h"
#include "tarq/procedure/tests/ProcedureTestSupport.h"
#include "tarq/procedure/tests/RecordingThread.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "platform/plumex/LogCapture.h"
#include "tarq/handlers/list/QlmHandlerList.h"
#include "tarq/runtime/event/Events.h"
#include "tarq/util/QlmUtil.h"

namespace {

using tarq::test::PendingRequest;
using tarq::test::RecordingThread;

constexpr uint8_t kConnected = SESSION_STATE_CONNECTED;
constexpr auto kInvalid = static_cast<EVT_DONE_TYPE_e>(3);

class QlmProcedureTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        mCommunicator.confirmListNotices();
        tarq::test::addKnown(tarq::test::makeDevice("1", {{TECH_CARPLAY_WIRED, kConnected}}, "AA:BB:CC:DD:EE:01"));
        tarq::test::addKnown(tarq::test::makeDevice("2"));
        mProcedure = QlmProcedure::getInstance(mPolicy.handler());
        mCommunicator.clear();
    }
    // The known list and the handler's lists are the process's, and outlive the case: it takes
    // its phones and the requests it left pending out again, so that the next case, in any
    // order, meets only its own.
    void TearDown() override
    {
        QlmProcedure::destroy();
        QlmKnownDeviceList::getInstance()->mDevices.clear();
        QlmHandlerList::clearAllLists();
    }

    RecordingThread mCommunicator{THREAD_COMMUNICATOR};
    RecordingThread mPolicy{THREAD_POLICY_MANAGER};
    QlmProcedure* mProcedure = nullptr;
};

struct AdmissionCase {
    const char* name;
    std::function<void(QlmProcedure&)> pending;
    bool reconnectMode;
    APP_REQUEST_e request;
    std::string deviceId;
    TECHNOLOGY_e technology;
    std::string deviceIdToReplace;
    EVT_DONE_TYPE_e verdict;
    // The answer the new request gets at once: its code and result; an empty result leaves it
    // unanswered (retry).
    int answerResult;
    std::vector<PendingRequest> pendingAfter;
};

QlmReqClient* client(APP_REQUEST_e _request, const std::string& _deviceId, TECHNOLOGY_e _technology = TECH_CARPLAY_WIRED)
{
    return new QlmReqClient(_deviceId, _technology, _request);
}

constexpr int kNoAnswer = -1;

TEST_F(QlmProcedureTest, AdmissionTable)
{
    const auto none = [](QlmProcedure&) {};
    const auto pendingStart = [](QlmProcedure& _p) {
        QlmProcedureTestPeer::push(_p, client(APPREQ_TECHNOLOGY_START, "2"));
    };
    const auto pendingReconnector = [](QlmProcedure& _p) {
        QlmProcedureTestPeer::push(_p, new QlmReqReconnector(REC_REQ_START, "2", TECH_CARPLAY_WIRED, false));
    };
    const auto pendingController = [](QlmProcedure& _p) {
        QlmProcedureTestPeer::push(_p, new QlmReqController("2", TECH_CARPLAY_WIRED, CON_REQ_STOP));
    };
    const PendingRequest start2{REQ_TYPE_CLIENT, APPREQ_TECHNOLOGY_START, "2"};
    const PendingRequest reconnector2{REQ_TYPE_RECONNECTOR, REC_REQ_START, "2"};
    const PendingRequest controller2{REQ_TYPE_CONTROLLER, CON_REQ_STOP, "2"};

    const std::vector<AdmissionCase> cases = {
        {"connected technology is answered success", none, false, APPREQ_TECHNOLOGY_START, "1", TECH_CARPLAY_WIRED, "",
         EVT_DONE_OK, VOSKRES_SUCCESS, {}},
        {"duplicate start is answered 304 and not queued", pendingStart, false, APPREQ_TECHNOLOGY_START, "2",
         TECH_CARPLAY_WIRED, "", EVT_DONE_OK, VOSKRES_DUPLICATED_REQUEST, {start2}},
        {"start of another technology of the same phone waits", pendingStart, false, APPREQ_TECHNOLOGY_START, "2",
         TECH_ANDROIDAUTO_WIRED, "", EVT_DONE_RETRY, kNoAnswer, {start2}},
        {"start of another phone waits", pendingStart, false, APPREQ_TECHNOLOGY_START, "1", TECH_ANDROIDAUTO_WIRED, "",
         EVT_DONE_RETRY, kNoAnswer, {start2}},
        {"invalid device id is answered 301", none, false, APPREQ_TECHNOLOGY_STOP, "1a", TECH_CARPLAY_WIRED, "",
         kInvalid, VOSKRES_INVALID_DEVICE_ID, {}},
        {"invalid device id to replace is answered 301", none, false, APPREQ_TECHNOLOGY_START, "2",
         TECH_CARPLAY_WIRED, "x", kInvalid, VOSKRES_INVALID_DEVICE_ID, {}},
        {"a start without a device id is answered 301 at once in reconnect mode", none, true,
         APPREQ_TECHNOLOGY_START, "", TECH_MAX, "", kInvalid, VOSKRES_INVALID_DEVICE_ID, {}},
        {"a reject of an invalid device id before a pending start leaves the start", pendingStart, false,
         APPREQ_DEVICE_REJECT, "x", TECH_MAX, "", kInvalid, VOSKRES_INVALID_DEVICE_ID, {start2}},
        {"stop waits in reconnect mode", none, true, APPREQ_TECHNOLOGY_STOP, "1", TECH_CARPLAY_WIRED, "",
         EVT_DONE_RETRY, kNoAnswer, {}},
        {"prioritise is taken in reconnect mode", none, true, APPREQ_PRIORITIZEDDEVICE_SET, "2", TECH_MAX, "",
         EVT_DONE_OK, VOSKRES_SUCCESS, {}},
        {"abort goes in front of a pending start", pendingStart, false, APPREQ_TECHNOLOGY_ABORT, "AA:BB", TECH_HFP,
         "", EVT_DONE_OK, VOSKRES_FAIL, {start2}},
        {"abort goes in front of a pending reconnector request", pendingReconnector, false, APPREQ_TECHNOLOGY_ABORT,
         "AA:BB", TECH_HFP, "", EVT_DONE_OK, VOSKRES_FAIL, {reconnector2}},
        {"reject waits behind a reconnector request", pendingReconnector, false, APPREQ_DEVICE_REJECT, "1",
         TECH_CARPLAY_WIRED, "", EVT_DONE_RETRY, kNoAnswer, {reconnector2}},
        {"abort waits behind a controller request", pendingController, false, APPREQ_TECHNOLOGY_ABORT, "AA:BB",
         TECH_HFP, "", EVT_DONE_RETRY, kNoAnswer, {controller2}},
        {"an unserved request is answered fail at once", pendingStart, false, APPREQ_SUSPEND, "1", TECH_CARPLAY_WIRED,
         "", EVT_DONE_INVALID, VOSKRES_FAIL, {start2}},
        {"a delete-from-Bluetooth request is answered fail at once", none, false, APPREQ_DEVICE_DELETE_FROM_BT, "1",
         TECH_HFP, "", EVT_DONE_INVALID, VOSKRES_FAIL, {}},
    };
    QlmUtil().setReorderMode(true);
    for (const AdmissionCase& c : cases) {
        SCOPED_TRACE(c.name);
        QlmProcedureTestPeer::clear(*mProcedure);
        mProcedure->setOpMode(c.reconnectMode ? OPMODE_RECONNECT : OPMODE_NORMAL);
        mCommunicator.clear();
        c.pending(*mProcedure);

        EXPECT_EQ(mProcedure->handleAppReq(c.request, c.deviceId, c.technology, c.deviceIdToReplace), c.verdict);

        const auto answers = tarq::test::appAnswers(mCommunicator);
        if (c.answerResult == kNoAnswer) {
            EXPECT_TRUE(answers.empty());
        } else {
            ASSERT_EQ(answers.size(), 1u);
            EXPECT_EQ(answers[0].request, static_cast<int>(c.request));
            if (c.request != APPREQ_TECHNOLOGY_ABORT) {
                // What the Bluetooth side makes of an abort is the application handler's.
                EXPECT_EQ(answers[0].result, c.answerResult);
            }
        }
        EXPECT_EQ(tarq::test::pendingRequests(*mProcedure), c.pendingAfter);
    }
}

// A request without a device id changes nothing: its answer is all it posts, with no known-list
// notice to the applications.
TEST_F(QlmProcedureTest, ARefusalForItsDeviceIdPostsItsAnswerAndNoListNotice)
{
    EXPECT_EQ(mProcedure->handleAppReq(APPREQ_TECHNOLOGY_START, "", TECH_MAX, ""), kInvalid);

    const auto answers = tarq::test::appAnswers(mCommunicator);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].result, static_cast<int>(VOSKRES_INVALID_DEVICE_ID));
    EXPECT_EQ(mCommunicator.count(QLM_COMM_MSG_NOTICE_TO_APP), 0u);
    EXPECT_TRUE(tarq::test::pendingRequests(*mProcedure).empty());
}

TEST_F(QlmProcedureTest, ReconnectorRequestsAreAnsweredWithTheirSequence)
{
    struct Case {
        const char* name;
        std::function<void(QlmProcedure&)> pending;
        RECONNECTOR_REQUEST_e request;
        std::string deviceId;
        EVT_DONE_TYPE_e verdict;
        int result;  // of the 705 posted; kNoAnswer for none
    };
    const std::vector<Case> cases = {
        {"connected technology answers success", [](QlmProcedure&) {}, REC_REQ_START, "1", EVT_DONE_OK,
         VOSKRES_SUCCESS},
        {"a start waits behind a client request",
         [](QlmProcedure& _p) { QlmProcedureTestPeer::push(_p, client(APPREQ_TECHNOLOGY_STOP, "2")); }, REC_REQ_START,
         "1", EVT_DONE_RETRY, kNoAnswer},
        {"a start for an application with no application request fails", [](QlmProcedure&) {},
         REC_REQ_START_FROM_APP, "1", EVT_DONE_OK, VOSKRES_FAIL},
        {"an unknown reconnector request is not served", [](QlmProcedure&) {}, REC_REQ_MAX, "1", EVT_DONE_INVALID,
         kNoAnswer},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QlmProcedureTestPeer::clear(*mProcedure);
        mPolicy.clear();
        c.pending(*mProcedure);

        EXPECT_EQ(mProcedure->handleReconnectorReq(c.request, c.deviceId, TECH_CARPLAY_WIRED, false, 7), c.verdict);

        const auto done = mPolicy.events(REC_MSG_REQUEST_DONE_TO_RECONNECTOR);
        if (c.result == kNoAnswer) {
            EXPECT_TRUE(done.empty());
            continue;
        }
        ASSERT_EQ(done.size(), 1u);
        int request = REC_REQ_MAX;
        int result = 0;
        std::string deviceId;
        int technology = TECH_MAX;
        done[0]->getRequestDoneToReconnector(request, result, deviceId, technology);
        EXPECT_EQ(request, static_cast<int>(c.request));
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(deviceId, c.deviceId);
        EXPECT_EQ(technology, static_cast<int>(TECH_CARPLAY_WIRED));
        EXPECT_EQ(static_cast<EventRequestDoneToReconnector*>(done[0])->getSequence(), 7u);
        EXPECT_TRUE(tarq::test::pendingRequests(*mProcedure).empty());
    }
}

TEST_F(QlmProcedureTest, ReconnectorRequestWaitsWhileACoreDisablesBluetoothOnTheDevice)
{
    QlmHandlerList().addCoreReqList(COREREQTYPE_DISABLE_BT, "1", "AA:BB:CC:DD:EE:01", CLIENT_CORE_ANDROIDAUTO);
    plumex::LogCapture capture;

    EXPECT_EQ(mProcedure->handleReconnectorReq(REC_REQ_START, "1", TECH_CARPLAY_WIRED, false, 1), EVT_DONE_RETRY);

    EXPECT_THAT(capture, zorv::test::Logged("DisableBT is ongoing! Return!"));
    EXPECT_TRUE(tarq::test::pendingRequests(*mProcedure).empty());
}

} // namespace
