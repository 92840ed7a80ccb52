// The USB device service's answers to mode changes and port resets.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/plumex/LogCapture.h"
#include "platform/plumex/TraceLevels.h"
#include "tarq/handlers/base/tests/HandlerScenarioSupport.h"
#include "tarq/handlers/vorsk/QlmHandlerVorsk.h"
#include "tarq/handlers/vorsk/tests/VorskScenario.h"
#include "tarq/runtime/event/MessageNumbers.h"
#include "tarq/util/device/QlmConfigUsbPort.h"
#include "testsupport/IsolatedCases.h"
#include "testsupport/LogMatchers.h"

namespace {

using handlertest::Completion;
using handlertest::ofMessage;
using tarq::harness::DeviceSpec;
using tarq::harness::makeDevice;

using vorsktest::kPort2;

// The cases start from one known phone, id 1 with serial SER1 on kPort2, whose wired CarPlay
// session is already connecting. answer() plays the service's reply into the handler and drains
// the harness; sent() and the scenario's completions() then show what came out. The reset mark of
// the port is set through QlmUtil and held requests through mList, both inside inEvent.
class VorskResultTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The CONNECTING bit matters: a failed mode change has to clear it, and an answer that
        // cannot be acted on has to leave it, so both outcomes can be told apart from the starting
        // state.
        mScenario.mHarness.addKnownDevice(makeDevice(
            DeviceSpec{"1", "", "SER1", kPort2,
                       {{TECH_CARPLAY_WIRED, SESSION_STATE_SUPPORTED | SESSION_STATE_CONNECTING}}}));
        // Throws away whatever adding the phone put in the outgoing record, so that a case counts
        // its own events.
        mScenario.mHarness.outgoing().take();
    }

    // Port and serial repeat those of the phone added in SetUp, so the record describes that same
    // phone. usbID is not filled in here.
    static USB_INFO_s usbInfo()
    {
        USB_INFO_s info;
        info.pnum = kPort2;
        info.vid = 1452;
        info.pid = 4776;
        info.serial = "SER1";
        return info;
    }

    void answer(USB_SERVICE_REQUEST_e request, const std::string& deviceId, VOSK_RESULT_e result)
    {
        // The result and the USB record are fresh local variables for each call, so nothing the
        // handler may write into them reaches the caller or the next answer.
        mScenario.inEvent([&](QlmHandler&) {
            VOSK_RESULT_e answered = result;
            USB_INFO_s info = usbInfo();
            mVorsk.onInformResult(request, deviceId, answered, info);
        });
        // Events the handler posted while it ran are worked off here, before the case looks at
        // sent() or completions().
        mScenario.mHarness.drain();
    }

    bool portUnderReset()
    {
        // The mark is kept by port location, not by port number, so reading it needs the same
        // getPortLocation conversion as setting it.
        return mScenario.inEvent([&](QlmHandler&) {
            return QlmUtil().getPreConditionOnUSBPort(QlmConfig::getPortLocation(static_cast<int>(kPort2)));
        });
    }

    std::vector<tarq::harness::OutgoingEvent> sent(int message)
    {
        // take() hands over the whole outgoing record and the filter comes after it, so events
        // with another message number are gone once this returns. Ask once per step and keep the
        // result.
        return ofMessage(mScenario.mHarness.outgoing().take(), message);
    }

    handlertest::HandlerScenario mScenario;
    QlmHandlerVorsk mVorsk;
    // A separate object from mVorsk, yet requests added through it are the ones mVorsk drops or
    // releases: the held requests are shared between instances.
    QlmHandlerList mList;
};

// Its cases need a process of their own: the scenario harness runs the daemon's decision core
// (policy manager, procedure, controller, handlers, reconnect manager) on this process's data
// directory, and the device lists, the procedure and QlmUtil's items it leaves stay for the
// process; each case meets them as a first start does.
ZORV_ISOLATED_CASES("VorskResultTest.*");

TEST_F(VorskResultTest, SuccessfulModeChangeAsksTheCoreForTheSessionOfThatTechnology)
{
    answer(USBREQ_CARPLAY_WIRED, "1", VOSKRES_SUCCESS);

    const auto toCore = sent(QLM_COMM_MSG_ACTION_TO_CORE);
    ASSERT_EQ(toCore.size(), 1u);
    EXPECT_EQ(toCore[0].deviceId, "1");
    EXPECT_EQ(toCore[0].technology, static_cast<int>(TECH_CARPLAY_WIRED));
    EXPECT_EQ(toCore[0].request, static_cast<int>(VOSK_REQ_SESSION_CONNECT));
    EXPECT_TRUE(mScenario.completions().empty()) << "the core's answer completes the connect";
}

TEST_F(VorskResultTest, FailedModeChangeClearsConnectingAndFailsTheRequestOfThatDevice)
{
    answer(USBREQ_CARPLAY_WIRED, "1", VOSKRES_FAIL);

    // Compared for equality, not by a mask: SUPPORTED | CONNECTING has to become exactly
    // SUPPORTED, with no other bit set on the way.
    EXPECT_EQ(mScenario.mHarness.knownSessionState("1", TECH_CARPLAY_WIRED), SESSION_STATE_SUPPORTED);
    EXPECT_TRUE(sent(QLM_COMM_MSG_ACTION_TO_CORE).empty());
    const auto done = mScenario.completions();
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].result, VOSKRES_FAIL);
    EXPECT_EQ(done[0].deviceId, "1");
    EXPECT_EQ(done[0].technology, TECH_CARPLAY_WIRED);
}

// Answers that the handler cannot act on still end the request that waited for them.
TEST_F(VorskResultTest, AnswersThatCannotBeActedOnStillFailTheRequest)
{
    struct Case {
        const char* what;
        USB_SERVICE_REQUEST_e request;
        const char* deviceId;
    };
    // The first row fails on the device id, as 1 is the known one; the second names the known
    // phone but gives no technology whose session could be looked up.
    const std::vector<Case> cases = {
        {"unknown device", USBREQ_CARPLAY_WIRED, "9"},
        {"request of no technology", static_cast<USB_SERVICE_REQUEST_e>(6), "1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Completions pile up over the rows, so each row is measured against the count before it:
        // 0 to 1 for the first, 1 to 2 for the second.
        const size_t before = mScenario.completions().size();
        answer(c.request, c.deviceId, VOSKRES_FAIL);
        const auto done = mScenario.completions();
        ASSERT_EQ(done.size(), before + 1);
        EXPECT_EQ(done.back().result, VOSKRES_FAIL);
        EXPECT_EQ(done.back().deviceId, c.deviceId);
        EXPECT_TRUE(sent(QLM_COMM_MSG_ACTION_TO_CORE).empty());
    }
    // Both bits are still there, although the same VOSKRES_FAIL clears CONNECTING when the request
    // does name a technology of a known device.
    EXPECT_EQ(mScenario.mHarness.knownSessionState("1", TECH_CARPLAY_WIRED),
              SESSION_STATE_SUPPORTED | SESSION_STATE_CONNECTING)
        << "a request of no technology changes no session";
}

TEST_F(VorskResultTest, FailedPortResetDropsTheHeldRequestAndReopensThePort)
{
    // Builds the state of a mode change that came while the port was resetting: the port is marked
    // and the request waits in its list.
    mScenario.inEvent([&](QlmHandler&) {
        QlmUtil().setPreConditionOnUSBPort(QlmConfig::getPortLocation(static_cast<int>(kPort2)), true);
        mList.addUsbPortReqList(kPort2, USBREQ_CARPLAY_WIRED, "1");
    });

    answer(USBREQ_PORT_RESET, "1", VOSKRES_FAIL);

    EXPECT_FALSE(portUnderReset());
    EXPECT_TRUE(sent(QLM_COMM_MSG_ACTION_TO_VORSK).empty()) << "the held request is dropped, not sent";
    // The returned bool is what counts here; USBREQ_MAX is just a starting value for the output
    // argument.
    USB_SERVICE_REQUEST_e held = USBREQ_MAX;
    EXPECT_FALSE(mScenario.inEvent([&](QlmHandler&) { return mList.checkUsbPortReqList(kPort2, held); }));
    // The failed reset and the dropped CarPlay request together give one completion, not one each.
    const auto done = mScenario.completions();
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].result, VOSKRES_FAIL);
}

// A refused reset is a port the phone left as its session ended, whose removal follows (the
// service warns of any other cause itself); a refused mode change is the daemon's to warn of.
TEST_F(VorskResultTest, ARefusedResetIsInformationAndARefusedModeChangeAWarning)
{
    struct Case {
        const char* what;
        USB_SERVICE_REQUEST_e request;
        const char* line;
        int level;
    };
    const std::vector<Case> cases = {
        {"port reset", USBREQ_PORT_RESET, "[HD_U][onInformResult] (_result == VOSK_RESULT_e::VOSKRES_SUCCESS) is false!",
         plumex::kTraceInfo},
        {"CarPlay mode", USBREQ_CARPLAY_WIRED,
         "[HD_U][onInformResult] @@@ WARN. (_result == VOSK_RESULT_e::VOSKRES_SUCCESS) is false!",
         plumex::kTraceWarning},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Marked anew for each row, because the refused reset of the first row opens the port
        // again.
        mScenario.inEvent([&](QlmHandler&) {
            QlmUtil().setPreConditionOnUSBPort(QlmConfig::getPortLocation(static_cast<int>(kPort2)), true);
        });
        // Created after the preparation and once per row, so the count of 1 covers this answer
        // alone.
        plumex::LogCapture capture;
        answer(c.request, "1", VOSKRES_FAIL);
        EXPECT_THAT(capture, zorv::test::LoggedTimes(c.line, 1u));
        // Looks up the level by the text both lines share, since the warning has its marker in
        // front of it.
        EXPECT_EQ(capture.levelOf("(_result == VOSK_RESULT_e::VOSKRES_SUCCESS) is false!"), c.level);
    }
}

TEST_F(VorskResultTest, ReturnedPortReleasesOneHeldRequestPerCall)
{
    mScenario.inEvent([&](QlmHandler&) {
        QlmUtil().setPreConditionOnUSBPort(QlmConfig::getPortLocation(static_cast<int>(kPort2)), true);
        // The order of these two calls decides the result: CarPlay, added first, goes out first,
        // and Android Auto stays behind.
        mList.addUsbPortReqList(kPort2, USBREQ_CARPLAY_WIRED, "1");
        mList.addUsbPortReqList(kPort2, USBREQ_ANDROIDAUTO_WIRED, "1");
    });

    // Called directly instead of through answer(), so the case has to drain the harness itself
    // before it reads what was sent.
    mScenario.inEvent([&](QlmHandler&) { mVorsk.handleUnfinishedUsbRequest_l(usbInfo(), "1", false); });
    mScenario.mHarness.drain();

    EXPECT_FALSE(portUnderReset());
    const auto toVorsk = sent(QLM_COMM_MSG_ACTION_TO_VORSK);
    ASSERT_EQ(toVorsk.size(), 1u);
    EXPECT_EQ(toVorsk[0].request, static_cast<int>(USBREQ_CARPLAY_WIRED));
    USB_SERVICE_REQUEST_e held = USBREQ_MAX;
    // The second request is still held although the port is already open; it takes another call to
    // release it.
    EXPECT_TRUE(mScenario.inEvent([&](QlmHandler&) { return mList.checkUsbPortReqList(kPort2, held); }));
    EXPECT_EQ(held, USBREQ_ANDROIDAUTO_WIRED);
}

TEST(VorskUsbId, IsDecimalVendorAndProductThenSerial)
{
    USB_INFO_s info;
    info.vid = 1452;
    info.pid = 4776;
    info.serial = "ABC";
    QlmHandlerVorsk::retrieveUsbId_l(info);
    // The numbers are joined without separator or padding: 1452, 4776 and ABC give 14524776ABC,
    // written back into the record that was passed in.
    EXPECT_EQ(info.usbID, "14524776ABC");
}

} // namespace
