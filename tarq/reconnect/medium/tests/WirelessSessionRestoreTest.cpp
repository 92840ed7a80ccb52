// First: its enumerations must come before the C library's NAME_MAX macro.
#include "testsupport/LogMatchers.h"
#include "common/Device.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/plumex/LogCapture.h"
#include "tarq/devices/lists/QlmKnownDeviceList.h"
#include "tarq/harness/ScenarioHarness.h"
#include "tarq/reconnect/medium/tests/MediumTestSupport.h"
#include "tarq/reconnect/technology/tests/ReconnectorFixture.h"
#include "tarq/runtime/event/EventCore.h"
#include "tarq/runtime/event/MessageNumbers.h"
#include "testsupport/WaitFor.h"

using mediumtest::reportAsStub;
using tarq::harness::DeviceSpec;
using tarq::harness::OutgoingEvent;

namespace {

constexpr uint8_t kConnected = SESSION_STATE_SUPPORTED | SESSION_STATE_CONNECTED | SESSION_STATE_LAST_CONNECTED;

std::vector<OutgoingEvent> ofMessage(const std::vector<OutgoingEvent>& _events, int _message)
{
    std::vector<OutgoingEvent> matching;
    for (const OutgoingEvent& event : _events) {
        if (event.message == _message) {
            matching.push_back(event);
        }
    }
    return matching;
}

// The daemon's decision core with its "PolicyMgr" and "ReconnectMgr" threads; the phone's core
// and the WLAN medium are played by the test.
class WirelessSessionRestoreTest : public ::testing::Test {
protected:
    WirelessSessionRestoreTest()
    {
        ReconnectWaitTime::setOverride([](int _seconds) { return _seconds; });
        reconnecttest::grantPermissions(true, true);
        mHarness.setClientsReady(PREPAREDITEM_CARPLAY, PREPAREDITEM_APP_CARPLAY);
        QlmUtil().setReconnectPreConditionComponent(PREPAREDITEM_USB);
    }
    // The media's reports and the access point's band are the process's: the next case, or this
    // one repeated, must find the WLAN medium not yet booted, as a new daemon does.
    ~WirelessSessionRestoreTest() override
    {
        ReconnectWaitTime::setOverride(nullptr);
        mediumtest::restoreMediaAsReportedNever();
        QlmUtil().setWifiAPBandType(WIFI_MODE_UNKNOWN);
    }

    bool reportFromCore(VOSK_REQUEST_e _request, int _result)
    {
        return mHarness.post(std::make_unique<EventInformFromCore>(COREINFO_ACTION_COMPLETE, _request, _result, "8",
                                                                   TECH_CARPLAY_WIRELESS, "", "", false)) &&
               mHarness.drain();
    }

    // Waits until the recorder has seen an event of the message; the events seen meanwhile.
    std::vector<OutgoingEvent> waitForOutgoing(int _message)
    {
        std::vector<OutgoingEvent> seen;
        zorv::test::waitFor([&] {
            const std::vector<OutgoingEvent> taken = mHarness.outgoing().take();
            seen.insert(seen.end(), taken.begin(), taken.end());
            return !ofMessage(seen, _message).empty();
        });
        return seen;
    }

    tarq::harness::ScenarioHarness mHarness;
};

// A wireless CarPlay session is lost. The reconnect thread restores it: the WLAN medium has not
// reported its boot yet, so the CarPlay reconnector asks it and waits; the medium answers, the
// answer ends the wait (and is not handed to "PolicyMgr"), and the connect request goes to the
// CarPlay core, whose success ends the reconnection with the session up again.
TEST_F(WirelessSessionRestoreTest, LostSessionIsRestoredAfterTheWLanMediumAnswers)
{
    reportAsStub(M_BT, MF_BOOT, FM_ON);
    reportAsStub(M_BT, MF_SWITCH, FM_ON);
    reportAsStub(M_WLAN, MF_AP_MODE, FM_ON);
    reportAsStub(M_WLAN, MF_AP_BAND, FM_ON, WIFI_MODE_5GHZ);
    QlmUtil().setWifiAPBandType(WIFI_MODE_5GHZ);
    mHarness.addKnownDevice(tarq::harness::makeDevice(
        DeviceSpec{"8", "AA:BB:CC:DD:EE:08", "", 0, {{TECH_CARPLAY_WIRELESS, kConnected}}}));
    {
        // A paired phone: only then is its lost wireless session restored.
        std::lock_guard<std::mutex> lock(QlmUtil::mMutexForKnownDeviceList);
        const unsigned char key[DEVICE_LINK_KEY_SIZE] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
        QlmKnownDeviceList::getInstance()->overwriteBTLinkkey("8", key);
    }
    mHarness.outgoing().take();
    plumex::LogCapture log;

    ASSERT_TRUE(reportFromCore(VOSK_REQ_SESSION_DISCONNECT, VOSKRES_SUCCESS));

    // The reconnector asks the WLAN medium whether it has booted.
    const std::vector<OutgoingEvent> beforeAnswer = waitForOutgoing(QLM_COMM_MSG_CHECK_TO_WLAN);
    ASSERT_EQ(ofMessage(beforeAnswer, QLM_COMM_MSG_CHECK_TO_WLAN).size(), 1u);
    EXPECT_TRUE(ofMessage(beforeAnswer, QLM_COMM_MSG_ACTION_TO_CORE).empty());
    EXPECT_FALSE(reportAsStub(M_WLAN, MF_BOOT, FM_ON)) << "the answer belongs to the waiting reconnector";

    // Then "PolicyMgr" connects the phone over the air, which begins on its Bluetooth side.
    const std::vector<OutgoingEvent> afterAnswer = waitForOutgoing(QLM_COMM_MSG_ACTION_TO_BT);
    const std::vector<OutgoingEvent> connects = ofMessage(afterAnswer, QLM_COMM_MSG_ACTION_TO_BT);
    ASSERT_EQ(connects.size(), 1u);
    EXPECT_EQ(connects[0].macAddress, "AA:BB:CC:DD:EE:08");
    EXPECT_EQ(connects[0].technology, TECH_CARPLAY_WIRELESS);

    ASSERT_TRUE(reportFromCore(VOSK_REQ_SESSION_CONNECT, VOSKRES_SUCCESS));
    EXPECT_TRUE(zorv::test::eventuallyMatches(
        [&] { return (mHarness.knownSessionState("8", TECH_CARPLAY_WIRELESS) & SESSION_STATE_CONNECTED); },
        ::testing::Ne(0)));
    EXPECT_THAT(log, zorv::test::Logged("(RECACT_START_WL_DISCON)"));
    // One attempt, answered by the connect's result, ends the reconnection with success.
    EXPECT_TRUE(zorv::test::waitFor(
        [&] { return log.contains("[RE_MGR][sendReconnectDone_l] _meetReconnectStopCondition:1, _result:1"); }));
    EXPECT_THAT(log, zorv::test::LoggedTimes("[RE_C][connect] Awaked now ~ (mResultOnRequestDone:0)", 1u));
    EXPECT_THAT(log, ::testing::Not(zorv::test::Logged("mUtil.wait() failed!")));
}

} // namespace
