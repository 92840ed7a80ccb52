// Time-outs through the real path: a fired request timer reaches "PolicyMgr" as an emergency
// event, the procedure hands it to the handler base, and exactly the request that timer
// guarded is answered while a second request of the same kind stays pending.
#include "testsupport/LogMatchers.h"
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <ostream>
#include <string>
#include <thread>

#include "platform/plumex/LogCapture.h"
#include "tarq/handlers/base/tests/HandlerScenarioSupport.h"
#include "tarq/devices/lists/QlmKnownDeviceList.h"
#include "tarq/handlers/list/QlmHandlerList.h"
#include "tarq/runtime/timer/RequestTimers.h"
#include "testsupport/IsolatedCases.h"

namespace {

using handlertest::Completion;
using handlertest::HandlerScenario;
using tarq::harness::DeviceSpec;
using tarq::harness::makeDevice;

struct KindCase {
    const char* name;
    int durationMs;
    // The device state the request works on.
    TECHNOLOGY_e stateTechnology;
    uint8_t state;
    // Sends one guarded request for a device.
    std::function<bool(QlmHandler&, const std::string&)> send;
    // Whether the device still has a pending entry of the kind (read without taking it).
    std::function<bool(const std::string&)> pending;
};

void PrintTo(const KindCase& kind, std::ostream* os)
{
    *os << kind.name;
}

USB_INFO_s usbOn(unsigned port, const std::string& serial)
{
    USB_INFO_s info;
    info.pnum = port;
    info.serial = serial;
    return info;
}

class TimeoutKindTest : public ::testing::TestWithParam<KindCase> {};

// Its cases need a process of their own: the known-device list and the request timers are singletons of the process, made on first use and never
// reset, and each case must meet them as a new process has them.
ZORV_ISOLATED_CASES("EachKind/TimeoutKindTest.*");

TEST_P(TimeoutKindTest, TimeoutAnswersOnlyItsOwnDeviceWhileTheOtherWaits)
{
    const KindCase& c = GetParam();
    HandlerScenario scenario;
    for (const std::string id : {"1", "2"}) {
        scenario.mHarness.addKnownDevice(makeDevice(
            DeviceSpec{id, "AA:0" + id, "S" + id, static_cast<unsigned>(std::stoi(id)), {{c.stateTechnology, c.state}}}));
    }
    ASSERT_TRUE(scenario.inEvent([&](QlmHandler& h) { return c.send(h, "1") && c.send(h, "2"); }));
    const auto armed = scenario.mHarness.armedTimers();
    ASSERT_EQ(armed.size(), 2u);
    EXPECT_EQ(armed[0].ms, c.durationMs);

    ASSERT_TRUE(scenario.mHarness.fireTimer(armed[0].key));

    const auto completions = scenario.completions();
    ASSERT_EQ(completions.size(), 1u);
    EXPECT_EQ(completions[0].result, VOSKRES_TIMEOUT);
    EXPECT_EQ(completions[0].deviceId, "1");
    const auto stillArmed = scenario.mHarness.armedTimers();
    ASSERT_EQ(stillArmed.size(), 1u);
    EXPECT_EQ(stillArmed[0].key, armed[1].key);
    EXPECT_TRUE(scenario.inEvent([&](QlmHandler&) { return c.pending("2"); })) << "the second request waits on";
    EXPECT_FALSE(scenario.inEvent([&](QlmHandler&) { return c.pending("1"); }));
}

// Its cases need a process of their own: the known-device list and the request timers are singletons of the process, made on first use and never
// reset, and each case must meet them as a new process has them.
ZORV_ISOLATED_CASES("HandlerTimeoutScenarioTest.*");

// A fired timer whose request was answered first changes nothing.
TEST(HandlerTimeoutScenarioTest, ExpiryAfterTheAnswerIsDropped)
{
    HandlerScenario scenario;
    scenario.mHarness.addKnownDevice(makeDevice(DeviceSpec{"1", "AA:01", "S1", 1, {}}));
    ASSERT_TRUE(scenario.inEvent([&](QlmHandler& h) {
        return h.sendEventActionToVorsk(USBREQ_CARPLAY_WIRED, "1", usbOn(1, "S1"), true, kPortStateDefault);
    }));
    const auto key = scenario.mHarness.armedTimer(QLM_COMM_MSG_TIMEOUT_USB);
    ASSERT_NE(key, 0u);
    // The answer and the expiry cross: the entry is gone when the expiry is handled.
    ASSERT_TRUE(scenario.inEvent([&](QlmHandler&) { return QlmHandlerList().checkUSBTimeoutList("1", USBREQ_CARPLAY_WIRED); }));
    plumex::LogCapture log;
    ASSERT_TRUE(scenario.mHarness.fireTimer(key));
    EXPECT_TRUE(scenario.completions().empty());
    EXPECT_THAT(log, zorv::test::Logged("Expiry of an answered request. Drop it!"));
}

// The reconnector that waits for the Android Auto wireless capability is woken, the mark of
// the check is cleared and the request answered.
TEST(HandlerTimeoutScenarioTest, AndroidAutoCapabilityTimeoutWakesTheWaitingReconnector)
{
    HandlerScenario scenario;
    scenario.mHarness.addKnownDevice(makeDevice(DeviceSpec{"1", "AA:01", "", 0, {}}));
    std::atomic<int> wakeUps{0};
    QlmHandler::setCallbackOnWakeUpCheckCapaWait([&] { ++wakeUps; });
    ASSERT_TRUE(scenario.inEvent([&](QlmHandler& h) {
        QlmHandlerList().addCapaReqList("1", TECH_ANDROIDAUTO_WIRELESS, true);
        return h.sendEventCheckCapability("1", TECH_ANDROIDAUTO_WIRELESS, "bt0", "AA:01", {}, true);
    }));
    const auto key = scenario.mHarness.armedTimer(QLM_COMM_MSG_TIMEOUT_SESSION);
    ASSERT_NE(key, 0u);
    EXPECT_EQ(scenario.mHarness.armedTimers()[0].ms, 32000);
    EXPECT_TRUE(scenario.inEvent([&](QlmHandler&) {
        return QlmKnownDeviceList::getInstance()->isCheckCapabilityOnWirelessOngoing("1", TECH_ANDROIDAUTO_WIRELESS) != 0;
    }));

    ASSERT_TRUE(scenario.mHarness.fireTimer(key));

    EXPECT_EQ(wakeUps.load(), 1);
    const auto completions = scenario.completions();
    ASSERT_EQ(completions.size(), 1u);
    EXPECT_EQ(completions[0].result, VOSKRES_TIMEOUT);
    EXPECT_EQ(completions[0].deviceId, "1");
    EXPECT_FALSE(scenario.inEvent([&](QlmHandler&) {
        return QlmKnownDeviceList::getInstance()->isCheckCapabilityOnWirelessOngoing("1", TECH_ANDROIDAUTO_WIRELESS) != 0;
    }));
}

// The reconnector empties the slot as it goes: that must wait for a wake-up that is running,
// or the wake-up would reach a destroyed reconnector.
TEST(HandlerTimeoutScenarioTest, ClearingTheCapabilityWakeUpWaitsForARunningWakeUp)
{
    HandlerScenario scenario;
    std::atomic<bool> cleared{false};
    std::atomic<bool> clearedDuringWakeUp{false};
    std::thread clearer;
    QlmHandler::setCallbackOnWakeUpCheckCapaWait([&] {
        clearer = std::thread([&] {
            QlmHandler::setCallbackClear();
            cleared = true;
        });
        // A clear that does not wait for this call ends at once; give it a moment to show.
        for (int i = 0; i < 100 && !cleared; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        clearedDuringWakeUp = cleared.load();
    });
    EXPECT_TRUE(scenario.inEvent([&](QlmHandler& h) { return h.wakeUpCheckCapaWait(); }));
    clearer.join();
    EXPECT_TRUE(cleared);
    EXPECT_FALSE(clearedDuringWakeUp);
}

// A mode change held back while its port is reset keeps its device and goes out when the
// reset's wait runs out.
TEST(HandlerTimeoutScenarioTest, ModeChangeHeldForAResettingPortIsSentWhenTheResetTimesOut)
{
    HandlerScenario scenario;
    scenario.mHarness.addKnownDevice(makeDevice(DeviceSpec{"1", "AA:01", "S1", 1, {}}));
    ASSERT_TRUE(scenario.inEvent([&](QlmHandler& h) {
        return h.sendEventActionToVorsk(USBREQ_PORT_RESET, "1", usbOn(1, "S1"), true, kPortStateDefault) &&
               h.sendEventActionToVorsk(USBREQ_CARPLAY_WIRED, "1", usbOn(1, "S1"), true,
                                        kPortStateDefault);
    }));
    scenario.mHarness.drain();
    auto sent = scenario.mHarness.outgoing().take();
    ASSERT_EQ(sent.size(), 1u) << "the mode change is held back";
    EXPECT_EQ(sent[0].request, USBREQ_PORT_RESET);
    const auto reset = scenario.mHarness.armedTimer(QLM_COMM_MSG_TIMEOUT_USB);

    ASSERT_TRUE(scenario.mHarness.fireTimer(reset));

    sent = handlertest::ofMessage(scenario.mHarness.outgoing().take(), QLM_COMM_MSG_ACTION_TO_VORSK);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].message, QLM_COMM_MSG_ACTION_TO_VORSK);
    EXPECT_EQ(sent[0].request, USBREQ_CARPLAY_WIRED);
    EXPECT_EQ(sent[0].deviceId, "1");
    const auto armed = scenario.mHarness.armedTimers();
    ASSERT_EQ(armed.size(), 1u);
    EXPECT_EQ(armed[0].ms, 25000);
    ASSERT_EQ(scenario.completions().size(), 1u);
    EXPECT_EQ(scenario.completions()[0].result, VOSKRES_TIMEOUT);
}

// A time-out whose device left the known list meanwhile still answers its request.
TEST(HandlerTimeoutScenarioTest, TimeoutOfAVanishedDeviceIsStillAnswered)
{
    HandlerScenario scenario;
    ASSERT_TRUE(scenario.inEvent([&](QlmHandler& h) {
        return h.sendEventActionToVorsk(USBREQ_CARPLAY_WIRED, "8", usbOn(2, "S8"), true, kPortStateDefault);
    }));
    ASSERT_TRUE(scenario.mHarness.fireTimer(scenario.mHarness.armedTimer(QLM_COMM_MSG_TIMEOUT_USB)));
    ASSERT_EQ(scenario.completions().size(), 1u);
    EXPECT_EQ(scenario.completions()[0].result, VOSKRES_TIMEOUT);
    EXPECT_EQ(scenario.completions()[0].deviceId, "8");
}

// Time-outs of requests made for the controller (a USB mode change, a capability check, a
// media release) answer the controller's request and let its control mode go on.
struct ControllerTimeoutCase {
    const char* name;
    int message;
    std::function<bool(QlmHandler&)> send;
};

void PrintTo(const ControllerTimeoutCase& c, std::ostream* os)
{
    *os << c.name;
}

class ControllerTimeoutTest : public ::testing::TestWithParam<ControllerTimeoutCase> {};

// The controller's slots are the process's: when the case ends they get callbacks that touch
// nothing, so that a later case's time-out never calls into this case's ended frame.
class HarmlessControllerSlotsAtTheEnd {
public:
    explicit HarmlessControllerSlotsAtTheEnd(QlmHandler& handler) : mHandler(handler) {}
    ~HarmlessControllerSlotsAtTheEnd()
    {
        mHandler.setCallbackOnRequestDone(REQ_DONE_CB_TO_CONTROLLER,
                                          [](VOSK_RESULT_e, QlmReqInfo&) { return CB_DONE_NOT_FOUND; });
        mHandler.setCallbackOnProcessControlMode([] {});
    }
    HarmlessControllerSlotsAtTheEnd(const HarmlessControllerSlotsAtTheEnd&) = delete;
    HarmlessControllerSlotsAtTheEnd& operator=(const HarmlessControllerSlotsAtTheEnd&) = delete;

private:
    QlmHandler& mHandler;
};

TEST_P(ControllerTimeoutTest, TheControllerGoesOnAfterItsRequestTimedOut)
{
    const ControllerTimeoutCase& c = GetParam();
    HandlerScenario scenario;
    scenario.mHarness.addKnownDevice(makeDevice(DeviceSpec{"1", "AA:01", "S1", 1, {}}));
    std::atomic<int> controllerDone{0};
    std::atomic<int> resumed{0};
    const HarmlessControllerSlotsAtTheEnd harmlessAtTheEnd(scenario.mHandler);
    // The controller holds the pending request; the application has none.
    scenario.mHandler.setCallbackOnRequestDone(REQ_DONE_CB_TO_APP,
                                               [](VOSK_RESULT_e, QlmReqInfo&) { return CB_DONE_NOT_FOUND; });
    scenario.mHandler.setCallbackOnRequestDone(REQ_DONE_CB_TO_RECONNECTOR,
                                               [](VOSK_RESULT_e, QlmReqInfo&) { return CB_DONE_NOT_FOUND; });
    scenario.mHandler.setCallbackOnRequestDone(REQ_DONE_CB_TO_CONTROLLER, [&](VOSK_RESULT_e result, QlmReqInfo& info) {
        EXPECT_EQ(result, VOSKRES_TIMEOUT);
        info.mControllerReq = CON_REQ_STOP;
        ++controllerDone;
        return CB_DONE_OK;
    });
    scenario.mHandler.setCallbackOnProcessControlMode([&] { ++resumed; });
    ASSERT_TRUE(scenario.inEvent([&](QlmHandler& h) { return c.send(h); }));
    const auto key = scenario.mHarness.armedTimer(c.message);
    ASSERT_NE(key, 0u);

    ASSERT_TRUE(scenario.mHarness.fireTimer(key));

    EXPECT_EQ(controllerDone.load(), 1);
    EXPECT_EQ(resumed.load(), 1);
}

const ControllerTimeoutCase kControllerTimeouts[] = {
    {"UsbModeChange", QLM_COMM_MSG_TIMEOUT_USB,
     [](QlmHandler& h) {
         return h.sendEventActionToVorsk(USBREQ_CARPLAY_WIRED, "1", usbOn(1, "S1"), true, kPortStateDefault);
     }},
    {"CapabilityCheck", QLM_COMM_MSG_TIMEOUT_SESSION,
     [](QlmHandler& h) {
         QlmHandlerList().addCapaReqList("1", TECH_ANDROIDAUTO_WIRELESS, true);
         return h.sendEventCheckCapability("1", TECH_ANDROIDAUTO_WIRELESS, "bt0", "AA:01", {}, true);
     }},
    {"MediaRelease", QLM_COMM_MSG_TIMEOUT_MEDIA,
     [](QlmHandler& h) {
         QlmHandlerList().addAppReqListMedia("1", APPREQTYPE_MEDIA_RELEASE_FOR_PONTILO, TECH_HICAR_WIRED,
                                             usbOn(1, "S1"));
         return h.sendEventActionToMedia(MEDIAREQ_RELEASE, TECH_HICAR_WIRED, usbOn(1, "S1"), "1");
     }},
};

INSTANTIATE_TEST_SUITE_P(EachKind, ControllerTimeoutTest, ::testing::ValuesIn(kControllerTimeouts),
                         [](const ::testing::TestParamInfo<ControllerTimeoutCase>& info) {
                             return std::string(info.param.name);
                         });

// The durations of the guards, as the head unit's timing asks for them.
TEST(HandlerTimeoutScenarioTest, GuardsRunForTheirDurations)
{
    struct Case {
        const char* name;
        std::function<bool(QlmHandler&)> start;
        int message;
        int ms;
    };
    const Case cases[] = {
        {"wireless Android Auto session connect",
         [](QlmHandler& h) { return h.setCoreTimer("1", TECH_ANDROIDAUTO_WIRELESS, VOSK_REQ_SESSION_CONNECT); },
         QLM_COMM_MSG_TIMEOUT_SESSION, 47000},
        {"wireless Android Auto capability check",
         [](QlmHandler& h) { return h.setCoreTimer("1", TECH_ANDROIDAUTO_WIRELESS, VOSK_REQ_CHECK_CAPABILITY); },
         QLM_COMM_MSG_TIMEOUT_SESSION, 32000},
        {"wired CarPlay session connect",
         [](QlmHandler& h) { return h.setCoreTimer("1", TECH_CARPLAY_WIRED, VOSK_REQ_SESSION_CONNECT); },
         QLM_COMM_MSG_TIMEOUT_SESSION, 20000},
        {"session disconnect",
         [](QlmHandler& h) { return h.setCoreTimer("1", TECH_CARPLAY_WIRED, VOSK_REQ_SESSION_DISCONNECT); },
         QLM_COMM_MSG_TIMEOUT_SESSION, 10000},
        {"wait for a reset port", [](QlmHandler& h) { return h.startPortResetWait("1"); }, QLM_COMM_MSG_TIMEOUT_USB,
         10000},
        {"Bluetooth session disconnect",
         [](QlmHandler& h) {
             return h.sendEventActionToBT(APPREQ_BT_DISCONN_LASTCONNECTED_OFF, VOSK_REQ_SESSION_DISCONNECT, "1",
                                          TECH_HFP, "", false);
         },
         QLM_COMM_MSG_TIMEOUT_BT, 10000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HandlerScenario scenario;
        scenario.mHarness.addKnownDevice(
            makeDevice(DeviceSpec{"1", "AA:01", "S1", 1, {{TECH_HFP, SESSION_STATE_SUPPORTED | SESSION_STATE_CONNECTED}}}));
        scenario.inEvent([&](QlmHandler& h) { return c.start(h); });
        const auto armed = scenario.mHarness.armedTimers();
        ASSERT_EQ(armed.size(), 1u);
        EXPECT_EQ(armed[0].message, c.message);
        EXPECT_EQ(armed[0].ms, c.ms);
        RequestTimers::getInstance().eraseAll();
    }
}

// A request whose guard cannot be started is not sent: no entry waits for an answer that no
// timer would ever end.
TEST(HandlerTimeoutScenarioTest, ARequestWhoseTimerCannotStartIsNotSent)
{
    HandlerScenario scenario;
    scenario.mHarness.addKnownDevice(makeDevice(DeviceSpec{"1", "AA:01", "S1", 1, {{TECH_HFP, SESSION_STATE_SUPPORTED}}}));
    scenario.mHarness.outgoing().take();
    RequestTimers::getInstance().setStartsRefused(true);
    const bool sent = scenario.inEvent([&](QlmHandler& h) {
        return h.sendEventActionToBT(APPREQ_BT_CONN, VOSK_REQ_SESSION_CONNECT, "1", TECH_HFP, "", false);
    });
    RequestTimers::getInstance().setStartsRefused(false);
    EXPECT_FALSE(sent);
    scenario.mHarness.drain();
    EXPECT_TRUE(handlertest::ofMessage(scenario.mHarness.outgoing().take(), QLM_COMM_MSG_ACTION_TO_BT).empty());
    EXPECT_TRUE(scenario.mHarness.armedTimers().empty());
    EXPECT_FALSE(scenario.inEvent([&](QlmHandler&) { return QlmHandlerList().checkAppReqListBT("AA:01", APPREQ_BT_CONN); }));
}

const KindCase kKinds[] = {
    {"UsbModeChange", 25000, TECH_CARPLAY_WIRED, SESSION_STATE_CONNECTING,
     [](QlmHandler& h, const std::string& id) {
         return h.sendEventActionToVorsk(USBREQ_CARPLAY_WIRED, id, usbOn(std::stoi(id), "S" + id), true,
                                         kPortStateDefault);
     },
     [](const std::string& id) { return QlmHandlerList().checkUSBTimeoutList(id, USBREQ_CARPLAY_WIRED); }},
    {"SessionDisconnect", 10000, TECH_CARPLAY_WIRED, SESSION_STATE_CONNECTED,
     [](QlmHandler& h, const std::string& id) {
         return h.disconnectTechnology(id, TECH_CARPLAY_WIRED, CONNCOND_NONE, VOSK_DISCONN_REASON_NONE);
     },
     [](const std::string& id) { return QlmHandlerList().checkSessionTimeoutList(id, TECH_CARPLAY_WIRED); }},
    {"BluetoothConnect", 40000, TECH_HFP, SESSION_STATE_CONNECTING,
     [](QlmHandler& h, const std::string& id) {
         return h.sendEventActionToBT(APPREQ_BT_CONN, VOSK_REQ_SESSION_CONNECT, id, TECH_HFP, "", false);
     },
     [](const std::string& id) { return QlmHandlerList().checkAppReqListBT("AA:0" + id, APPREQ_BT_CONN); }},
    {"MediaRelease", 5000, TECH_HICAR_WIRED, SESSION_STATE_CONNECTING,
     [](QlmHandler& h, const std::string& id) {
         QlmHandlerList().addAppReqListMedia(id, APPREQTYPE_MEDIA_RELEASE_FOR_PONTILO, TECH_HICAR_WIRED,
                                             usbOn(1, "S" + id));
         return h.sendEventActionToMedia(MEDIAREQ_RELEASE, TECH_HICAR_WIRED, usbOn(1, "S" + id), id);
     },
     [](const std::string& id) { return QlmHandlerList().checkMediaTimeoutList(id, MEDIAREQ_RELEASE); }},
};

INSTANTIATE_TEST_SUITE_P(EachKind, TimeoutKindTest, ::testing::ValuesIn(kKinds),
                         [](const ::testing::TestParamInfo<KindCase>& info) { return std::string(info.param.name); });

} // namespace
