// The worker's verdict on each kind of event, and the bound on busy retries.
#include "testsupport/LogMatchers.h"
#include "tarq/policy/tests/PolicyScenario.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/plumex/LogCapture.h"
#include "tarq/runtime/event/Events.h"

namespace {

using tarq::test::RecordingThread;

// Feeds hand-made events straight into the policy manager's worker() on the test's own thread and
// checks the returned verdict together with the log line written on the way. A recording thread
// takes the communicator's place, so the answers sent to applications can be counted and read
// back. Tests that need a busy procedure put a request into its pending list or switch its
// operation mode before they call the worker. The communicator is declared before the policy
// scenario, so it is built first and destroyed last, and SetUp() runs once both exist.
class QlmPolicyDispatchTest : public ::testing::Test {
protected:
    void SetUp() override { mCommunicator.confirmListNotices(); }

    RecordingThread mCommunicator{THREAD_COMMUNICATOR};
    tarq::test::PolicyScenario mPolicy;
};

TEST_F(QlmPolicyDispatchTest, WorkerVerdicts)
{
    // The event comes from a factory, not a ready object, so each one is built inside its own
    // iteration, after the log capture has begun.
    struct Case {
        const char* name;
        std::function<QlmEvent*()> make;
        EVT_DONE_TYPE_e verdict;
        const char* logged;
    };
    // The "wrong class" rows send a plain QlmEvent under a number that belongs to a derived class.
    // Message 100 of the application group therefore gets past the number check and fails on the
    // class, while 150 already fails as an unknown number. 13 is the first group value above the
    // valid range.
    const std::vector<Case> cases = {
        {"group outside 0..12", [] { return new QlmEvent(static_cast<VOSK_MESSAGE_GROUP_e>(13), 1300); },
         EVT_DONE_INVALID, "Unexpected message group. msgGrp:13"},
        {"unknown general message", [] { return new QlmEvent(MSG_GRP_GENERAL, 2); }, EVT_DONE_OK,
         "Unexpected message. message:2"},
        {"QVT group", [] { return new QlmEvent(MSG_GRP_QVT, 500); }, EVT_DONE_OK, "Need to implement!"},
        {"unknown application message", [] { return new QlmEvent(MSG_GRP_APP, 150); }, EVT_DONE_NOT_OK,
         "Unexpected message. message:150"},
        {"application request of the wrong class", [] { return new QlmEvent(MSG_GRP_APP, 100); }, EVT_DONE_NOT_OK,
         "EventActionFromApp* pEvent is nullptr! return EVT_DONE_NOT_OK"},
        {"core report of the wrong class", [] { return new QlmEvent(MSG_GRP_CORE, 200); }, EVT_DONE_OK,
         "EventInformFromCore* pEvent is nullptr! return EVT_DONE_NOT_OK"},
        {"Bluetooth report of the wrong class", [] { return new QlmEvent(MSG_GRP_BT, 300); }, EVT_DONE_OK,
         "EventInformFromBT* pEvent is nullptr! return EVT_DONE_NOT_OK"},
        {"reconnector request of the wrong class", [] { return new QlmEvent(MSG_GRP_RECONNECT, 704); },
         EVT_DONE_NOT_OK, "EventActionFromReconnector* pEvent is nullptr! return EVT_DONE_NOT_OK"},
        {"unknown reconnect message", [] { return new QlmEvent(MSG_GRP_RECONNECT, 799); }, EVT_DONE_NOT_OK,
         "Unexpected message"},
        {"control mode of the wrong class", [] { return new QlmEvent(MSG_GRP_CONTROLLER, 800); }, EVT_DONE_NOT_OK,
         "EventControlMode* pEvent is nullptr! return EVT_DONE_NOT_OK"},
        {"media result of the wrong class", [] { return new QlmEvent(MSG_GRP_MEDIA, 904); }, EVT_DONE_NOT_OK,
         "EventInformResultFromMedia* pEvent is nullptr! return EVT_DONE_NOT_OK"},
        {"operation mode message", [] { return new QlmEvent(MSG_GRP_MISC, 1200); }, EVT_DONE_NOT_OK,
         "Unexpected message"},
        {"reorder mode", [] { return new EventReorderModeToPolicyManager(true); }, EVT_DONE_OK, "_mode:"},
        {"USB scan prepared", [] { return new EventNotifyFromVorsk(DETECT_SCAN_PREPARED, TECH_MAX, USB_INFO_s()); },
         EVT_DONE_OK, "case DETECT_SCAN_PREPARED:"},
        {"unserved application request", [] { return new EventActionFromApp(APPREQ_SUSPEND, "1", TECH_HFP, ""); },
         EVT_DONE_INVALID, "Unknown _request!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh capture for each row keeps the lines of earlier rows out. Several rows expect
        // "Unexpected message", so a shared capture would let one row pass on another row's line.
        plumex::LogCapture capture;
        // The test keeps ownership and hands the worker a bare pointer, so the worker must not
        // delete the event.
        std::unique_ptr<QlmEvent> event(c.make());

        EXPECT_EQ(mPolicy.manager().worker(event.get()), c.verdict);

        EXPECT_THAT(capture, zorv::test::Logged(c.logged));
    }
    EXPECT_EQ(mPolicy.manager().worker(nullptr), EVT_DONE_INVALID);
}

// A request waits while another kind of request runs, or while the reconnection runs (reconnect
// mode); either way it is answered with a failure in the end, and its line names the cause.
TEST_F(QlmPolicyDispatchTest, ABusyRequestIsRetriedAFewTimesThenAnsweredWithAFailure)
{
    struct Case {
        const char* name;
        bool reconnecting;
        bool saysReconnection;
    };
    // The second case switches the procedure to reconnect mode, so the mode found here is put back
    // at the end.
    const OP_MODE_e mode = mPolicy.procedure().getOpMode();
    for (const Case& c : {Case{"behind the controller's request", false, false},
                          Case{"during the reconnection", true, true}}) {
        SCOPED_TRACE(c.name);
        // Both cases share one recording communicator, so answers are counted relative to this
        // value. If the first case starts from 0, the second starts from 1 and must end at 2.
        const std::size_t answeredBefore = tarq::test::appAnswers(mCommunicator).size();
        mPolicy.procedure().setOpMode(c.reconnecting ? OPMODE_RECONNECT : OPMODE_NORMAL);
        if (!c.reconnecting) {
            // The pending stop is for phone "2" while the request under test is for phone "1", so
            // it is not a duplicate that could be answered at once.
            QlmProcedureTestPeer::push(mPolicy.procedure(), new QlmReqController("2", TECH_CARPLAY_WIRED, CON_REQ_STOP));
        }
        plumex::LogCapture capture;
        EventActionFromApp request(APPREQ_TECHNOLOGY_STOP, "1", TECH_CARPLAY_WIRED, "");

        // The same event object is passed on every attempt. With a limit of 3, calls one to three
        // would return EVT_DONE_RETRY and the fourth, after the loop, EVT_DONE_NOT_OK.
        for (unsigned retry = 0; retry < QlmPolicyManager::kMaxBusyRetries; ++retry) {
            ASSERT_EQ(mPolicy.manager().worker(&request), EVT_DONE_RETRY);
        }
        // No answer may go out while retries are left, or the application would be told twice.
        EXPECT_EQ(tarq::test::appAnswers(mCommunicator).size(), answeredBefore);

        EXPECT_EQ(mPolicy.manager().worker(&request), EVT_DONE_NOT_OK);

        EXPECT_THAT(capture, zorv::test::Logged("Retry limit reached! Give up."));
        // Comparing with the flag checks both directions: the reconnection is named in the second
        // case and must not be named in the first.
        EXPECT_EQ(capture.contains("the request waited for the reconnection to end"), c.saysReconnection);
        const auto answers = tarq::test::appAnswers(mCommunicator);
        // This has to be an ASSERT, because back() on an empty list of answers is undefined.
        ASSERT_EQ(answers.size(), answeredBefore + 1);
        EXPECT_EQ(answers.back().request, static_cast<int>(APPREQ_TECHNOLOGY_STOP));
        EXPECT_EQ(answers.back().result, static_cast<int>(VOSKRES_FAIL));
    }
    mPolicy.procedure().setOpMode(mode);
}

} // namespace

namespace {

TEST_F(QlmPolicyDispatchTest, AControllerDisconnectDoesNotWaitBehindPendingRequests)
{
    tarq::test::addKnown(tarq::test::makeDevice("1", {{TECH_CARPLAY_WIRED, SESSION_STATE_CONNECTED}}));
    QlmProcedureTestPeer::push(mPolicy.procedure(), new QlmReqClient("2", TECH_CARPLAY_WIRED, APPREQ_TECHNOLOGY_START));
    plumex::LogCapture capture;
    EventActionFromController disconnect(VOSK_ACT_DISCONNECT, "1", TECH_CARPLAY_WIRED);
    EventActionFromController connect(VOSK_ACT_CONNECT, "1", TECH_ANDROIDAUTO_WIRED);

    // Just the absence of a retry is required here; which final verdict the disconnect gets is
    // left open.
    EXPECT_NE(mPolicy.manager().worker(&disconnect), EVT_DONE_RETRY);
    // This check must come before the connect, which writes the same line into the same capture.
    EXPECT_THAT(capture, ::testing::Not(zorv::test::Logged("mReqList is not empty! Try again laster!")));

    // The list is as busy as before, so the different outcome comes from the action: a connect
    // waits where a disconnect does not.
    EXPECT_EQ(mPolicy.manager().worker(&connect), EVT_DONE_RETRY);
    EXPECT_THAT(capture, zorv::test::Logged("mReqList is not empty! Try again laster!"));
}

} // namespace

namespace {

// An application request whose payload cannot be read.
class BrokenActionFromApp : public EventActionFromApp {
public:
    BrokenActionFromApp() : EventActionFromApp(APPREQ_TECHNOLOGY_START, "1", TECH_HFP, "") {}
    void getActionFromApp(int&, std::string&, int&, std::string&) override { throw std::runtime_error("broken"); }
};

TEST_F(QlmPolicyDispatchTest, AnExceptionDropsOnlyItsOwnEvent)
{
    plumex::LogCapture capture;
    BrokenActionFromApp broken;
    EventReorderModeToPolicyManager next(true);

    // The exception is thrown while the worker reads the payload. It must come back as a verdict
    // and not leave worker(), otherwise the next event would never be handled.
    EXPECT_EQ(mPolicy.manager().worker(&broken), EVT_DONE_NOT_OK);
    EXPECT_EQ(mPolicy.manager().worker(&next), EVT_DONE_OK);

    EXPECT_THAT(capture, zorv::test::Logged("Exception occurred! ex.what():broken"));
}

} // namespace
