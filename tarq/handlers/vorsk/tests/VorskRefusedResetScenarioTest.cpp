// A HiCar phone's wired session ends and its port is reset; the user removes the phone before
// the USB service's refusal of that reset is handled (the phone was unplugged, or its port reads
// empty while the phone switches its mode). A reset that holds no request open answers nothing
// when it is refused: the removal waiting then is answered by its own work, the Bluetooth
// application's removal, and the day's log has no warning or error of it.
#include "testsupport/LogMatchers.h"
#include <gtest/gtest.h>

#include <list>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

#include "common/ClientRequests.h"
#include "platform/plumex/LogCapture.h"
#include "platform/plumex/TraceLevels.h"
#include "tarq/handlers/vorsk/tests/VorskScenario.h"
#include "tarq/runtime/event/EventApp.h"
#include "tarq/runtime/event/EventBT.h"
#include "tarq/runtime/event/EventCore.h"
#include "tarq/runtime/event/EventVorsk.h"
#include "testsupport/IsolatedCases.h"

namespace {

using tarq::harness::DeviceSpec;
using tarq::harness::makeDevice;
using tarq::harness::OutgoingEvent;
using tarq::harness::ScenarioHarness;
using vorsktest::kConnected;
using vorsktest::kPort1;
using vorsktest::usbInfo;

constexpr const char* kPhone = "1";
constexpr const char* kSerial = "HC1";
constexpr const char* kMac = "AA:BB:CC:DD:EE:01";

struct SessionEnd {
    const char* what;
    // The user asked for the end (answered as the session ended); else the phone ended it.
    bool byTheUser;
};

void PrintTo(const SessionEnd& end, std::ostream* os)
{
    *os << end.what;
}

std::string sessionEndName(const ::testing::TestParamInfo<SessionEnd>& info)
{
    return info.param.what;
}

// The decision core with the real procedure: every request is answered as the daemon answers its
// clients, so what the user is told shows in the answers sent to the applications.
class VorskRefusedResetScenario : public ::testing::TestWithParam<SessionEnd> {
protected:
    std::vector<OutgoingEvent> sent(int message)
    {
        mHarness.drain();
        return vorsktest::ofMessage(mHarness.outgoing().take(), message);
    }

    bool post(std::unique_ptr<QlmEvent> event) { return mHarness.post(std::move(event)); }

    // Read as "PolicyMgr" reads it: idle, under the known-device-list lock.
    bool portUnderReset(unsigned port)
    {
        mHarness.drain();
        std::lock_guard<std::mutex> lock(QlmUtil::mMutexForKnownDeviceList);
        return QlmUtil().getPreConditionOnUSBPort(QlmConfig::getPortLocation(static_cast<int>(port)));
    }

    ScenarioHarness mHarness;
};

// Its cases need a process of their own: the scenario harness runs the daemon's decision core
// on this process's data directory, and the device lists and the procedure it leaves stay for
// the process.
ZORV_ISOLATED_CASES("Vorsk/VorskRefusedResetScenario.*");

TEST_P(VorskRefusedResetScenario, RemovalDuringARefusedResetIsAnsweredByItsOwnWork)
{
    mHarness.setClientsReady(PREPAREDITEM_HICAR, PREPAREDITEM_APP_HICAR);
    mHarness.addKnownDevice(makeDevice(DeviceSpec{
        kPhone, kMac, kSerial, kPort1, {{TECH_HICAR_WIRED, kConnected}, {TECH_HFP, SESSION_STATE_SUPPORTED}}}));
    mHarness.drain();
    mHarness.outgoing().take();

    if (GetParam().byTheUser) {
        ASSERT_TRUE(post(std::make_unique<EventActionFromApp>(APPREQ_TECHNOLOGY_STOP, kPhone, TECH_HICAR_WIRED, "")));
        const auto toCore = sent(QLM_COMM_MSG_ACTION_TO_CORE);
        ASSERT_EQ(toCore.size(), 1u);
        EXPECT_EQ(toCore[0].request, VOSK_REQ_SESSION_DISCONNECT);
    }
    ASSERT_TRUE(post(std::make_unique<EventInformFromCore>(COREINFO_ACTION_COMPLETE, VOSK_REQ_SESSION_DISCONNECT,
                                                           VOSKRES_SUCCESS, kPhone, TECH_HICAR_WIRED, "", "",
                                                           false)));
    mHarness.drain();
    const auto afterEnd = mHarness.outgoing().take();
    const auto reset = vorsktest::ofMessage(afterEnd, QLM_COMM_MSG_ACTION_TO_VORSK);
    ASSERT_EQ(reset.size(), 1u);
    EXPECT_EQ(reset[0].request, USBREQ_PORT_RESET);
    const auto disconnectDone = vorsktest::ofMessage(afterEnd, QLM_COMM_MSG_REQUEST_DONE_TO_APP);
    if (GetParam().byTheUser) {
        ASSERT_EQ(disconnectDone.size(), 1u) << "the disconnect is answered as the session ends";
        EXPECT_EQ(disconnectDone[0].request, APPREQ_TECHNOLOGY_STOP);
        EXPECT_EQ(disconnectDone[0].result, VOSKRES_SUCCESS);
    } else {
        EXPECT_TRUE(disconnectDone.empty());
    }

    plumex::LogCapture capture;
    ASSERT_TRUE(post(std::make_unique<EventActionFromApp>(APPREQ_DEVICE_DELETE, kPhone, TECH_MAX, "")));
    const auto toBluetooth = sent(QLM_COMM_MSG_ACTION_TO_BT);
    ASSERT_EQ(toBluetooth.size(), 1u);
    EXPECT_EQ(toBluetooth[0].request, VOSK_REQ_DEVICE_REMOVE);

    // The USB service's refusal of the reset, handled while the removal waits for the Bluetooth
    // application.
    ASSERT_TRUE(post(std::make_unique<EventInformResultFromVorsk>(USBREQ_PORT_RESET, kPhone, VOSKRES_FAIL,
                                                                  usbInfo(kSerial, kPort1))));
    EXPECT_TRUE(sent(QLM_COMM_MSG_REQUEST_DONE_TO_APP).empty()) << "the refusal answers no request";

    ASSERT_TRUE(post(std::make_unique<EventInformFromBT>(BTINFO_ACTION_COMPLETE, std::list<DEVICE_BT>(),
                                                         VOSK_REQ_DEVICE_REMOVE, VOSKRES_SUCCESS, kMac, TECH_MAX)));
    const auto done = sent(QLM_COMM_MSG_REQUEST_DONE_TO_APP);
    ASSERT_EQ(done.size(), 1u) << "the removal is answered once, by its own work";
    EXPECT_EQ(done[0].request, APPREQ_DEVICE_DELETE);
    EXPECT_EQ(done[0].deviceId, kPhone);
    EXPECT_EQ(done[0].result, VOSKRES_SUCCESS);
    EXPECT_FALSE(mHarness.inKnownList(kPhone));
    EXPECT_FALSE(portUnderReset(kPort1)) << "the port is free for the next phone";
    for (const plumex::LogLine& line : capture.lines()) {
        EXPECT_LT(line.level, plumex::kTraceWarning) << line.text;
    }
}

INSTANTIATE_TEST_SUITE_P(Vorsk, VorskRefusedResetScenario,
                         ::testing::Values(SessionEnd{"EndedByTheUser", true}, SessionEnd{"EndedByThePhone", false}),
                         sessionEndName);

} // namespace
