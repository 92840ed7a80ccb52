// A request whose peer stays silent or fails is still answered, whatever its kind, and the
// requests after it are served: the time-out or the failure ends the request that is open.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tarq/handlers/app/tests/AppScenarioSupport.h"
#include "tarq/runtime/event/EventApp.h"
#include "tarq/runtime/event/EventBT.h"
#include "tarq/runtime/event/EventCore.h"
#include "tarq/runtime/event/EventVorsk.h"
#include "testsupport/IsolatedCases.h"

namespace {

using namespace apptest;
using tarq::harness::OutgoingEvent;
using tarq::harness::ScenarioHarness;

class AppPeerFailureScenarioTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        mHarness.addKnownDevice(makeDevice(phone("1", {{TECH_HFP, kSupported}})));
        mHarness.addKnownDevice(makeDevice(phone("2", {{TECH_HFP, kSupported}})));
        mHarness.drain();
        mHarness.outgoing().take();
    }

    std::vector<OutgoingEvent> sent(int message)
    {
        mHarness.drain();
        return handlertest::ofMessage(mHarness.outgoing().take(), message);
    }

    bool request(APP_REQUEST_e request, const std::string& deviceId, TECHNOLOGY_e technology)
    {
        return mHarness.post(std::make_unique<EventActionFromApp>(request, deviceId, technology, ""));
    }

    ScenarioHarness mHarness;
};

// Its cases need a process of their own: the scenario harness runs the daemon's decision core
// on this process's data directory, and the device lists and the procedure it leaves stay for
// the process; each case meets them as a first start does.
ZORV_ISOLATED_CASES("AppPeerFailureScenarioTest.*");

// The Bluetooth application does not answer a removal: its time-out answers the removal (316),
// the phone stays known, and the next request, of another phone, is served.
TEST_F(AppPeerFailureScenarioTest, RemovalTheBluetoothApplicationLeavesUnansweredTimesOut)
{
    for (const TECHNOLOGY_e asked : {TECH_MAX, TECH_BT}) {
        SCOPED_TRACE(asked);
        ASSERT_TRUE(request(APPREQ_DEVICE_DELETE, "1", asked));
        const auto toBluetooth = sent(QLM_COMM_MSG_ACTION_TO_BT);
        ASSERT_EQ(toBluetooth.size(), 1u);
        EXPECT_EQ(toBluetooth[0].request, VOSK_REQ_DEVICE_REMOVE);
        const auto key = mHarness.armedTimer(QLM_COMM_MSG_TIMEOUT_BT);
        ASSERT_NE(key, 0u);

        ASSERT_TRUE(mHarness.fireTimer(key));

        const auto done = sent(QLM_COMM_MSG_REQUEST_DONE_TO_APP);
        ASSERT_EQ(done.size(), 1u);
        EXPECT_EQ(done[0].result, VOSKRES_TIMEOUT);
        EXPECT_EQ(done[0].deviceId, "1");
        EXPECT_EQ(done[0].request, APPREQ_DEVICE_DELETE);
        EXPECT_TRUE(mHarness.armedTimers().empty());
    }

    // The phone is served again, and so is another one.
    for (const std::string deviceId : {"2", "1"}) {
        ASSERT_TRUE(request(APPREQ_TECHNOLOGY_START, deviceId, TECH_HFP));
        const auto connect = sent(QLM_COMM_MSG_ACTION_TO_BT);
        ASSERT_EQ(connect.size(), 1u) << deviceId;
        EXPECT_EQ(connect[0].request, VOSK_REQ_SESSION_CONNECT);
        ASSERT_TRUE(mHarness.fireTimer(mHarness.armedTimer(QLM_COMM_MSG_TIMEOUT_BT)));
        const auto done = sent(QLM_COMM_MSG_REQUEST_DONE_TO_APP);
        ASSERT_EQ(done.size(), 1u);
        EXPECT_EQ(done[0].result, VOSKRES_TIMEOUT);
        EXPECT_EQ(done[0].deviceId, deviceId);
    }
}

// An iPhone in a CarPlay session, removed by the user: the session ends, and the port reset that
// follows fails, or the phone never comes back from it (it was unplugged meanwhile). The removal
// ends all the same: it is answered, the iPhone leaves the known list, and the next removal is
// served.
TEST_F(AppPeerFailureScenarioTest, RemovalWhosePortResetFailsEndsAndIsAnswered)
{
    mHarness.setClientsReady(PREPAREDITEM_CARPLAY, PREPAREDITEM_APP_CARPLAY);
    const std::string iPhones[] = {"3", "4"};
    for (const std::string& id : iPhones) {
        mHarness.addKnownDevice(makeDevice(DeviceSpec{
            id, "", "SER" + id, 1, {{TECH_CARPLAY_WIRED, kConnected}, {TECH_IAP2_WIRED, kConnected}}}));
    }
    mHarness.drain();
    mHarness.outgoing().take();
    for (const std::string& id : iPhones) {
        const bool resetFails = id == "3";
        SCOPED_TRACE(resetFails ? "the reset fails" : "the phone does not come back");
        ASSERT_TRUE(request(APPREQ_DEVICE_DELETE, id, TECH_MAX));
        const auto toCore = sent(QLM_COMM_MSG_ACTION_TO_CORE);
        ASSERT_EQ(toCore.size(), 1u);
        EXPECT_EQ(toCore[0].request, VOSK_REQ_SESSION_DISCONNECT);
        ASSERT_TRUE(mHarness.post(std::make_unique<EventInformFromCore>(COREINFO_ACTION_COMPLETE,
            VOSK_REQ_SESSION_DISCONNECT, VOSKRES_SUCCESS, id, TECH_CARPLAY_WIRED, "", "", false)));
        const auto reset = sent(QLM_COMM_MSG_ACTION_TO_VORSK);
        ASSERT_EQ(reset.size(), 1u);
        EXPECT_EQ(reset[0].request, USBREQ_PORT_RESET);
        EXPECT_TRUE(sent(QLM_COMM_MSG_REQUEST_DONE_TO_APP).empty()) << "the removal waits for the reset";

        if (resetFails) {
            USB_INFO_s usb;
            usb.pnum = 1;
            usb.serial = "SER" + id;
            ASSERT_TRUE(mHarness.post(
                std::make_unique<EventInformResultFromVorsk>(USBREQ_PORT_RESET, id, VOSKRES_FAIL, usb)));
        } else {
            ASSERT_TRUE(mHarness.post(
                std::make_unique<EventInformResultFromVorsk>(USBREQ_PORT_RESET, id, VOSKRES_SUCCESS, USB_INFO_s{})));
            mHarness.drain();
            ASSERT_TRUE(mHarness.fireTimer(mHarness.armedTimer(QLM_COMM_MSG_TIMEOUT_USB)));
        }

        const auto done = sent(QLM_COMM_MSG_REQUEST_DONE_TO_APP);
        ASSERT_EQ(done.size(), 1u);
        EXPECT_EQ(done[0].request, APPREQ_DEVICE_DELETE);
        EXPECT_EQ(done[0].deviceId, id);
        EXPECT_EQ(done[0].result, VOSKRES_SUCCESS);
        EXPECT_TRUE(mHarness.armedTimers().empty());
        EXPECT_FALSE(mHarness.inKnownList(id));
    }

    // A later removal, of a Bluetooth phone, is served.
    ASSERT_TRUE(request(APPREQ_DEVICE_DELETE, "2", TECH_MAX));
    const auto toBluetooth = sent(QLM_COMM_MSG_ACTION_TO_BT);
    ASSERT_EQ(toBluetooth.size(), 1u);
    EXPECT_EQ(toBluetooth[0].request, VOSK_REQ_DEVICE_REMOVE);
}

} // namespace
