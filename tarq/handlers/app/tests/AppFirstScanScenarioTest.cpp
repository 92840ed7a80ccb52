// The user asks for a phone's wired session just after the daemon started again, before the USB
// device service's first scan: the phone is known, its wired technology marked temporarily not
// available by the start-up reset only because nobody has looked at the port yet. The request
// waits for the scan and the reconnection of the phone that follows, and is then served; it is
// neither refused nor turned into a wireless connect. Everything enters as the stub posts it:
// the scan's notices, the attach, the boot reconnection the scan's end starts, the USB device
// service's and the core's answers.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/ClientRequests.h"
#include "tarq/handlers/app/tests/AppScenarioSupport.h"
#include "tarq/handlers/permission/QlmPermission.h"
#include "tarq/policy/QlmPolicyManager.h"
#include "tarq/reconnect/medium/QlmCMC_BT.h"
#include "tarq/runtime/event/EventApp.h"
#include "tarq/runtime/event/EventCore.h"
#include "tarq/runtime/event/EventReconnect.h"
#include "tarq/runtime/event/EventVorsk.h"
#include "tarq/runtime/event/QlmEventHandler.h"
#include "testsupport/IsolatedCases.h"
#include "testsupport/WaitFor.h"

namespace {

using namespace apptest;
using tarq::harness::OutgoingEvent;
using tarq::harness::ScenarioHarness;

// One wired technology of the table: how the USB device service and the clients know it.
struct WiredCase {
    const char* name;
    TECHNOLOGY_e technology;
    USB_SERVICE_REQUEST_e usbRequest;
    PREPARED_ITEM_t core;
    PREPARED_ITEM_t app;
};

void PrintTo(const WiredCase& c, std::ostream* os)
{
    *os << c.name;
}

// The known phone as the start-up reset leaves it: its wired session was up when the daemon
// ended, so it is supported, last connected and, until the phone is seen on the port again,
// temporarily not available.
constexpr auto kVerdictLimit = std::chrono::seconds(5);

constexpr uint8_t kAfterRestart =
    SESSION_STATE_SUPPORTED | SESSION_STATE_TEMP_NOT_AVAILABLE | SESSION_STATE_LAST_CONNECTED;

class AppFirstScanScenarioTest : public ::testing::TestWithParam<WiredCase> {
protected:
    void SetUp() override
    {
        // Every client of the daemon has registered, as after a restart beside a running head
        // unit: the boot reconnection waits for none.
        const std::pair<PREPARED_ITEM_t, PREPARED_ITEM_t> clients[] = {
            {PREPAREDITEM_ANDROIDAUTO, PREPAREDITEM_APP_ANDROIDAUTO},
            {PREPAREDITEM_CARPLAY, PREPAREDITEM_APP_CARPLAY},
            {PREPAREDITEM_MIRRORLINK, PREPAREDITEM_APP_MIRRORLINK},
            {PREPAREDITEM_CARLIFE, PREPAREDITEM_APP_CARLIFE},
            {PREPAREDITEM_HICAR, PREPAREDITEM_APP_HICAR},
        };
        for (const auto& client : clients) {
            mHarness.setClientsReady(client.first, client.second);
        }
        // The Bluetooth application is up with its radio on, as the stub learns it from its
        // reports.
        QlmCMC_BT::setStatus(MF_BOOT, FM_ON);
        QlmCMC_BT::setStatus(MF_SWITCH, FM_ON);
        // The user granted the technology its location and microphone before the restart.
        QlmPermission* permission = QlmPermission::getInstance();
        permission->setLocationMasterSwitch(true);
        permission->setMicMasterSwitch(true);
        permission->setPermission(GetParam().technology, PERM_TYPE_LOCATION, true);
        permission->setPermission(GetParam().technology, PERM_TYPE_MIC, true);
        mHarness.addKnownDevice(makeDevice(phone("5", {{GetParam().technology, kAfterRestart}})));
        mHarness.drain();
        mHarness.outgoing().take();
    }

    USB_INFO_s onThePort() const
    {
        USB_INFO_s usb;
        usb.vid = 6353;
        usb.pid = 11521;
        usb.pnum = 1;
        usb.serial = "SER5";
        return usb;
    }

    // Takes what has left the policy side since the last look into mSeen.
    void collect()
    {
        for (const OutgoingEvent& event : mHarness.outgoing().take()) {
            mSeen.push_back(event);
        }
    }

    // The events of the message that left the policy side and were not returned yet, once there is
    // one; it does not wait for the policy side to be idle, as a request waiting for another try
    // keeps it busy.
    std::vector<OutgoingEvent> awaitSent(int message)
    {
        std::vector<OutgoingEvent> found;
        zorv::test::waitFor([&] {
            collect();
            for (std::size_t i = mReturned[message]; i < mSeen.size(); ++i) {
                if (mSeen[i].message == message) {
                    found.push_back(mSeen[i]);
                }
            }
            return !found.empty();
        });
        mReturned[message] = mSeen.size();
        return found;
    }

    // True once the connect waits for another try; false when it was answered instead, or turned
    // into work that neither answers nor retries it before the scan (the verdict on a request is
    // given as it is taken, well within the bound).
    bool requestWaits()
    {
        bool answered = false;
        zorv::test::waitFor([&] {
            collect();
            for (const OutgoingEvent& event : mSeen) {
                answered |= event.message == QLM_COMM_MSG_REQUEST_DONE_TO_APP;
            }
            return answered || !QlmPolicyManager::getEventHandler()->mRetryEventQueue.empty();
        }, kVerdictLimit);
        return !answered && !QlmPolicyManager::getEventHandler()->mRetryEventQueue.empty();
    }

    ScenarioHarness mHarness;
    std::vector<OutgoingEvent> mSeen;
    std::map<int, std::size_t> mReturned;
};

// Each case needs a process of its own: the first scan is reported once per process, and the
// decision core's lists and QlmUtil's items stay for the process.
ZORV_ISOLATED_CASES("WiredPhones/AppFirstScanScenarioTest.*");

TEST_P(AppFirstScanScenarioTest, AConnectBeforeTheFirstScanWaitsForTheReconnectionAndIsServed)
{
    const WiredCase& wired = GetParam();
    ASSERT_TRUE(mHarness.post(std::make_unique<EventActionFromApp>(APPREQ_TECHNOLOGY_START, "5", wired.technology, "")));
    EXPECT_TRUE(requestWaits()) << "the connect waits for the first scan";

    // The USB device service scans: the phone is on its port. The scan's end starts the boot
    // reconnection, as the stub does once the scan is over.
    ASSERT_TRUE(mHarness.post(std::make_unique<EventNotifyFromVorsk>(DETECT_SCAN_PREPARED, TECH_MAX, USB_INFO_s())));
    ASSERT_TRUE(mHarness.post(std::make_unique<EventNotifyFromVorsk>(DETECT_ADD, wired.technology, onThePort())));
    ASSERT_TRUE(mHarness.post(std::make_unique<EventNotifyFromVorsk>(DETECT_SCAN_FINISHED, TECH_MAX, USB_INFO_s())));
    QlmReconnectInfo boot(RECACT_START_BOOT_ON);
    boot.mType = RECTYPE_ALL;
    ASSERT_TRUE(mHarness.post(std::make_unique<EventActionToReconnector>(boot)));

    // The reconnection switches the phone and has the core set up the session.
    const auto toUsb = awaitSent(QLM_COMM_MSG_ACTION_TO_VORSK);
    ASSERT_EQ(toUsb.size(), 1u) << "the phone's wired session is reconnected";
    EXPECT_EQ(toUsb[0].request, wired.usbRequest);
    EXPECT_EQ(toUsb[0].deviceId, "5");
    ASSERT_TRUE(mHarness.post(
        std::make_unique<EventInformResultFromVorsk>(wired.usbRequest, "5", VOSKRES_SUCCESS, onThePort())));
    const auto toCore = awaitSent(QLM_COMM_MSG_ACTION_TO_CORE);
    ASSERT_EQ(toCore.size(), 1u);
    EXPECT_EQ(toCore[0].technology, wired.technology);
    EXPECT_EQ(toCore[0].request, VOSK_REQ_SESSION_CONNECT);
    ASSERT_TRUE(mHarness.post(std::make_unique<EventInformFromCore>(COREINFO_ACTION_COMPLETE, VOSK_REQ_SESSION_CONNECT,
        VOSKRES_SUCCESS, "5", wired.technology, "", "", false)));

    // The user's connect is answered once, served: the session it asked for is up.
    mReturned[QLM_COMM_MSG_REQUEST_DONE_TO_APP] = 0;
    const auto done = awaitSent(QLM_COMM_MSG_REQUEST_DONE_TO_APP);
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].deviceId, "5");
    EXPECT_EQ(done[0].technology, wired.technology);
    EXPECT_EQ(done[0].result, VOSKRES_SUCCESS);
    EXPECT_TRUE(mHarness.drain());
    for (const OutgoingEvent& event : mHarness.outgoing().take()) {
        EXPECT_NE(event.message, QLM_COMM_MSG_REQUEST_DONE_TO_APP) << "a second answer";
    }
    EXPECT_TRUE(mHarness.knownSessionState("5", wired.technology) & SESSION_STATE_CONNECTED);
    for (const OutgoingEvent& action : mHarness.reconnectActions()) {
        EXPECT_NE(action.request, RECACT_START_ONE_FROM_APP) << "the connect was turned into the user's own attempt of "
                                                             << action.technology;
    }
}

INSTANTIATE_TEST_SUITE_P(WiredPhones, AppFirstScanScenarioTest,
    ::testing::Values(WiredCase{"CarLifeAndroid", TECH_BCL_ANDROID_WIRED, USBREQ_BCL_ANDROID_WIRED,
                                PREPAREDITEM_CARLIFE, PREPAREDITEM_APP_CARLIFE},
                      WiredCase{"HiCar", TECH_HICAR_WIRED, USBREQ_HICAR_WIRED, PREPAREDITEM_HICAR,
                                PREPAREDITEM_APP_HICAR}));

} // namespace
