// The Bluetooth handler inside the running decision core: request results, the profile
// follow-up, the trusted and discovered lists, the medium's switch, link loss, serial-port
// channels and out-of-band pairing.
#include "testsupport/LogMatchers.h"
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <list>
#include <string>
#include <vector>

#include "platform/plumex/LogCapture.h"
#include "platform/plumex/TraceLevels.h"
#include "tarq/communicator/QlmCommunicatorStubImpl.h"
#include "tarq/devices/lists/QlmDiscoverdDeviceList.h"
#include "tarq/devices/lists/QlmKnownDeviceList.h"
#include "tarq/handlers/base/tests/HandlerScenarioSupport.h"
#include "tarq/handlers/bluetooth/QlmHandlerBluetooth.h"
#include "tarq/handlers/list/QlmHandlerList.h"
#include "tarq/runtime/event/MessageNumbers.h"
#include "tarq/runtime/timer/RequestTimers.h"
#include "testsupport/IsolatedCases.h"

namespace {

using handlertest::Completion;
using handlertest::ofMessage;
using tarq::harness::DeviceSpec;
using tarq::harness::makeDevice;

constexpr uint8_t kSupported = SESSION_STATE_SUPPORTED;
constexpr uint8_t kConnecting = SESSION_STATE_SUPPORTED | SESSION_STATE_CONNECTING;
constexpr uint8_t kConnected = SESSION_STATE_SUPPORTED | SESSION_STATE_CONNECTED;

DEVICE_BT btEntry(const char* address, uint32_t services)
{
    DEVICE_BT entry{};
    std::memcpy(entry.dev_addr, address, std::min(std::strlen(address), sizeof(entry.dev_addr) - 1));
    std::memcpy(entry.device_name, "Phone", 5);
    entry.service = services;
    entry.link_key[0] = 0x5A;
    return entry;
}

// The handler scenario with a Bluetooth handler to drive; the completions are recorded by
// the scenario's request-done slot, which all handlers share.
class BluetoothScenario : public handlertest::HandlerScenario {
public:
    template <typename Body>
    auto inEvent(Body body)
    {
        return HandlerScenario::inEvent([&](QlmHandler&) { return body(mBluetooth); });
    }

    // Sends a Bluetooth connect as a requester would, and forgets what it sent.
    void requestConnect(const std::string& deviceId, TECHNOLOGY_e technology, const std::string& mac)
    {
        ASSERT_TRUE(inEvent([&](QlmHandlerBluetooth& h) {
            return h.sendEventActionToBT(APPREQ_BT_CONN, VOSK_REQ_SESSION_CONNECT, deviceId, technology, mac, false);
        }));
        sent();
    }

    bool connectResult(const std::string& mac, TECHNOLOGY_e technology, VOSK_RESULT_e result)
    {
        return inEvent([&](QlmHandlerBluetooth& h) {
            return h.onRequestDone(VOSK_REQ_SESSION_CONNECT, result, {}, mac, technology);
        });
    }

    std::vector<tarq::harness::OutgoingEvent> sent()
    {
        mHarness.drain();
        return mHarness.outgoing().take();
    }

    std::vector<Completion> completions()
    {
        mHarness.drain();
        return HandlerScenario::completions();
    }

    QlmHandlerBluetooth mBluetooth{nullptr};
};

const std::string kMac = "AA:BB:CC:DD:EE:01";

bool discovered(const std::string& mac)
{
    std::string deviceId;
    return QlmDiscoverdDeviceList::getInstance()->findDeviceWithMacBT(mac, deviceId);
}

// HFP and A2DP answers for a requested phone: success, failure and no answer at all.
// One harness per test process: each case is a test of its own.
struct ConnectResultCase {
    const char* name;
    TECHNOLOGY_e technology;
    VOSK_RESULT_e result;
    uint8_t stateAfter;
};

class BluetoothConnectResultTest : public ::testing::TestWithParam<ConnectResultCase> {};

TEST_P(BluetoothConnectResultTest, AnswersTheRequestedPhone)
{
    const ConnectResultCase& c = GetParam();
    BluetoothScenario scenario;
    scenario.mHarness.addKnownDevice(makeDevice(DeviceSpec{"1", kMac, "", 0, {{c.technology, kConnecting}}}));
    scenario.requestConnect("1", c.technology, kMac);
    EXPECT_TRUE(scenario.connectResult(kMac, c.technology, c.result));
    const int linkBits = SESSION_STATE_CONNECTING | SESSION_STATE_CONNECTED | SESSION_STATE_LAST_CONNECTED;
    EXPECT_EQ(scenario.mHarness.knownSessionState("1", c.technology) & linkBits, c.stateAfter & linkBits);
    const auto completions = scenario.completions();
    ASSERT_EQ(completions.size(), 1u);
    EXPECT_EQ(completions[0].result, c.result);
    EXPECT_EQ(scenario.mHarness.armedTimer(QLM_COMM_MSG_TIMEOUT_BT), 0u) << "the answer stops its timer";
    EXPECT_FALSE(ofMessage(scenario.sent(), QLM_COMM_MSG_NOTICE_TO_APP).empty()) << "the known list is told";
}

INSTANTIATE_TEST_SUITE_P(Results, BluetoothConnectResultTest,
                         ::testing::Values(ConnectResultCase{"A2dpSuccess", TECH_A2DP_AVRCP, VOSKRES_SUCCESS, 0x2A},
                                           ConnectResultCase{"HfpFailure", TECH_HFP, VOSKRES_FAIL, 0}),
                         [](const ::testing::TestParamInfo<ConnectResultCase>& info) { return info.param.name; });

// Its cases need a process of their own: the discovered-device list, the known-device list and the request timers are singletons of the process, made on first use and never
// reset, and each case must meet them as a new process has them.
ZORV_ISOLATED_CASES("BluetoothHandlerScenarioTest.*");

TEST(BluetoothHandlerScenarioTest, ConnectThatGetsNoAnswerTimesOut)
{
    BluetoothScenario timedOut;
    timedOut.mHarness.addKnownDevice(makeDevice(DeviceSpec{"1", kMac, "", 0, {{TECH_HFP, kConnecting}}}));
    timedOut.requestConnect("1", TECH_HFP, kMac);
    ASSERT_TRUE(timedOut.mHarness.fireTimer(timedOut.mHarness.armedTimer(QLM_COMM_MSG_TIMEOUT_BT)));
    const auto completions = timedOut.completions();
    ASSERT_EQ(completions.size(), 1u);
    EXPECT_EQ(completions[0].result, VOSKRES_TIMEOUT);
}

// HFP up on a phone that also supports audio: audio is connected next, the request waits.
TEST(BluetoothHandlerScenarioTest, HfpSuccessConnectsAudioBeforeAnswering)
{
    BluetoothScenario scenario;
    scenario.mHarness.addKnownDevice(
        makeDevice(DeviceSpec{"1", kMac, "", 0, {{TECH_HFP, kConnecting}, {TECH_A2DP_AVRCP, kSupported}}}));
    scenario.requestConnect("1", TECH_HFP, kMac);
    // The answer carries the paired list with HFP connected.
    DEVICE_BT paired = btEntry("AABBCCDDEE01", 0x03);
    paired.connected_svc = 0x01;
    paired.device_HFP_status = 4;
    EXPECT_TRUE(scenario.inEvent([&](QlmHandlerBluetooth& h) {
        return h.onRequestDone(VOSK_REQ_SESSION_CONNECT, VOSKRES_SUCCESS, {paired}, kMac, TECH_HFP);
    }));
    EXPECT_EQ(scenario.mHarness.knownSessionState("1", TECH_HFP), 0x2A);
    EXPECT_EQ(scenario.mHarness.knownSessionState("1", TECH_A2DP_AVRCP), kConnecting);
    const auto actions = ofMessage(scenario.sent(), QLM_COMM_MSG_ACTION_TO_BT);
    ASSERT_EQ(actions.size(), 1u);
    EXPECT_EQ(actions[0].technology, TECH_A2DP_AVRCP);
    EXPECT_EQ(actions[0].request, VOSK_REQ_SESSION_CONNECT);
    EXPECT_TRUE(scenario.completions().empty()) << "answered when the audio connect reports";

    EXPECT_TRUE(scenario.connectResult(kMac, TECH_A2DP_AVRCP, VOSKRES_SUCCESS));
    const auto completions = scenario.completions();
    ASSERT_EQ(completions.size(), 1u);
    EXPECT_EQ(completions[0].result, VOSKRES_SUCCESS);
}

// The IPC frame asks for the telephony slots on its own thread (a Bluetooth incoming
// connection, a replace request): the stub holds the known-list lock for the handler's answer.
TEST(BluetoothHandlerScenarioTest, TelephonySlotQuestionThroughTheStubIsAnswered)
{
    BluetoothScenario scenario;
    scenario.mHarness.addKnownDevice(makeDevice(DeviceSpec{"1", kMac, "", 0, {{TECH_HFP, kConnected}}}));
    scenario.mHarness.addKnownDevice(
        makeDevice(DeviceSpec{"2", "AA:BB:CC:DD:EE:02", "", 0, {{TECH_HFP, kConnected}}}));
    auto stub = std::make_shared<QlmCommunicatorStubImpl>();
    scenario.mBluetooth.setCallbackOnCheckBTMax(stub);
    scenario.mHarness.drain();
    EXPECT_TRUE(handlertest::callFromAnotherThread([&] { return stub->checkBTMax(TECH_HFP); }))
        << "two phones hold the telephony slots";
    EXPECT_FALSE(handlertest::callFromAnotherThread([&] { return stub->checkBTMax(TECH_A2DP_AVRCP); }));
}

// Answers that belong to no timed request (a phone no list holds, the removal of an unknown
// phone, an enable of incoming connections) leave another phone's wait and request alone; the
// phone's own answer still ends them.
TEST(BluetoothHandlerScenarioTest, AnswersOfNoRequestLeaveAnotherPhonesWaitRunning)
{
    BluetoothScenario scenario;
    scenario.mHarness.addKnownDevice(makeDevice(DeviceSpec{"1", kMac, "", 0, {{TECH_HFP, kConnecting}}}));
    scenario.requestConnect("1", TECH_HFP, kMac);
    const auto connectWait = scenario.mHarness.armedTimer(QLM_COMM_MSG_TIMEOUT_BT);
    ASSERT_NE(connectWait, 0u);
    EXPECT_EQ(scenario.mHarness.armedTimers()[0].ms, 40000);

    plumex::LogCapture log;
    EXPECT_FALSE(scenario.connectResult("AA:BB:CC:DD:EE:99", TECH_HFP, VOSKRES_SUCCESS));
    EXPECT_THAT(log, zorv::test::Logged("Both of appReqType and coreReqType is MAX! Return false!"));
    EXPECT_TRUE(scenario.inEvent([&](QlmHandlerBluetooth& h) {
        return !h.onRequestDone(VOSK_REQ_DEVICE_REMOVE, VOSKRES_SUCCESS, {}, "AA:BB:CC:DD:EE:98", TECH_BT);
    }));
    EXPECT_TRUE(scenario.inEvent([&](QlmHandlerBluetooth& h) {
        return h.onRequestDone(VOSK_REQ_SESSION_ENABLE, VOSKRES_SUCCESS, {}, "", TECH_BT);
    }));
    EXPECT_TRUE(scenario.completions().empty());
    EXPECT_TRUE(RequestTimers::getInstance().isArmed(connectWait)) << "the phone's 40 s wait runs on";

    EXPECT_TRUE(scenario.connectResult(kMac, TECH_HFP, VOSKRES_FAIL));
    const auto completions = scenario.completions();
    ASSERT_EQ(completions.size(), 1u);
    EXPECT_EQ(completions[0].result, VOSKRES_FAIL);
    EXPECT_FALSE(RequestTimers::getInstance().isArmed(connectWait));
}

// Two phones connect at once: each answer stops its own phone's wait, whatever the order.
TEST(BluetoothHandlerScenarioTest, EachAnswerStopsItsOwnPhonesWait)
{
    const std::string otherMac = "AA:BB:CC:DD:EE:02";
    BluetoothScenario scenario;
    scenario.mHarness.addKnownDevice(makeDevice(DeviceSpec{"1", kMac, "", 0, {{TECH_HFP, kConnecting}}}));
    scenario.mHarness.addKnownDevice(makeDevice(DeviceSpec{"2", otherMac, "", 0, {{TECH_HFP, kConnecting}}}));
    scenario.requestConnect("1", TECH_HFP, kMac);
    scenario.requestConnect("2", TECH_HFP, otherMac);
    const auto armed = scenario.mHarness.armedTimers();
    ASSERT_EQ(armed.size(), 2u);

    EXPECT_TRUE(scenario.connectResult(otherMac, TECH_HFP, VOSKRES_FAIL));
    EXPECT_TRUE(RequestTimers::getInstance().isArmed(armed[0].key)) << "the first phone still waits";
    EXPECT_FALSE(RequestTimers::getInstance().isArmed(armed[1].key));
    EXPECT_EQ(scenario.completions().size(), 1u);
    EXPECT_EQ(scenario.mHarness.knownSessionState("2", TECH_HFP) & SESSION_STATE_CONNECTING, 0);
    EXPECT_EQ(scenario.mHarness.knownSessionState("1", TECH_HFP) & SESSION_STATE_CONNECTING, SESSION_STATE_CONNECTING)
        << "the first phone still connects";
}

// The user switches Bluetooth off: every profile state of the phone goes, the list is told.
TEST(BluetoothHandlerScenarioTest, SwitchedOffByTheUser)
{
    BluetoothScenario scenario;
    scenario.mHarness.addKnownDevice(makeDevice(DeviceSpec{
        "1", kMac, "", 0, {{TECH_HFP, kConnected}, {TECH_A2DP_AVRCP, kConnected}, {TECH_PBAP, kConnecting}}}));
    EXPECT_TRUE(scenario.inEvent([](QlmHandlerBluetooth& h) { return h.onOpMode(MF_SWITCH, FM_OFF); }));
    EXPECT_EQ(scenario.mHarness.knownSessionState("1", TECH_HFP), kSupported);
    EXPECT_EQ(scenario.mHarness.knownSessionState("1", TECH_A2DP_AVRCP), kSupported);
    EXPECT_EQ(scenario.mHarness.knownSessionState("1", TECH_PBAP), kSupported);
    EXPECT_EQ(ofMessage(scenario.sent(), QLM_COMM_MSG_NOTICE_TO_APP).size(), 1u);
    EXPECT_FALSE(QlmUtil().getBtSwitchStatus());

    // Nothing left to clear: nothing is stored or told.
    EXPECT_TRUE(scenario.inEvent([](QlmHandlerBluetooth& h) { return h.onOpMode(MF_SWITCH, FM_OFF); }));
    EXPECT_TRUE(ofMessage(scenario.sent(), QLM_COMM_MSG_NOTICE_TO_APP).empty());
}

// The frame reports the stack down at every emergency call's begin: no fault. A mode no item
// has is one.
TEST(BluetoothHandlerScenarioTest, ABootOffReportIsNoFaultAnUnknownModeIs)
{
    struct Case {
        VOSK_MEDIUM_FUNC_ITEM_e item;
        VOSK_FUNC_MODE_e mode;
        int level;
    };
    for (const Case& c : {Case{MF_BOOT, FM_OFF, plumex::kTraceDebug}, Case{MF_BOOT, FM_UNKNOWN, plumex::kTraceError},
                          Case{MF_SWITCH, FM_UNKNOWN, plumex::kTraceError}}) {
        SCOPED_TRACE(std::to_string(c.item) + " " + std::to_string(c.mode));
        BluetoothScenario scenario;
        plumex::LogCapture log;
        EXPECT_TRUE(scenario.inEvent([&](QlmHandlerBluetooth& h) { return !h.onOpMode(c.item, c.mode); }));
        EXPECT_EQ(log.levelOf("Unexpected _mode!"), c.level);
    }
}

// A link loss of a known phone asks the reconnect manager for it; an unknown one is refused.
TEST(BluetoothHandlerScenarioTest, LinkLossTriggersTheReconnect)
{
    BluetoothScenario scenario;
    scenario.mHarness.addKnownDevice(makeDevice(DeviceSpec{"1", kMac, "", 0, {{TECH_HFP, kSupported}}}));
    EXPECT_TRUE(
        scenario.inEvent([](QlmHandlerBluetooth& h) { return h.onBTTriggerReconnect(kMac, BTINFO_LINK_LOSS); }));
    plumex::LogCapture log;
    EXPECT_FALSE(scenario.inEvent(
        [](QlmHandlerBluetooth& h) { return h.onBTTriggerReconnect("AA:BB:CC:DD:EE:77", BTINFO_LINK_LOSS); }));
    EXPECT_THAT(log, zorv::test::Logged("Mac Address Not Found!"));
}

// An inquiry report replaces the discovered Bluetooth devices and is announced once.
TEST(BluetoothHandlerScenarioTest, DiscoveredListIsReplacedAndNoticed)
{
    BluetoothScenario scenario;
    const std::list<DEVICE_BT> first{btEntry("AABBCCDDEE10", 0x01), btEntry("AABBCCDDEE11", 0x41)};
    EXPECT_TRUE(scenario.inEvent([&](QlmHandlerBluetooth& h) { return h.onDiscovered(first); }));
    auto notices = ofMessage(scenario.sent(), QLM_COMM_MSG_NOTICE_TO_APP);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].notice, UPDATED_DISCOVERED_LIST);

    EXPECT_TRUE(scenario.inEvent([](QlmHandlerBluetooth&) { return discovered("AA:BB:CC:DD:EE:10"); }));

    const std::list<DEVICE_BT> second{btEntry("AABBCCDDEE11", 0x01)};
    EXPECT_TRUE(scenario.inEvent([&](QlmHandlerBluetooth& h) { return h.onDiscovered(second); }));
    EXPECT_EQ(ofMessage(scenario.sent(), QLM_COMM_MSG_NOTICE_TO_APP).size(), 1u);
    EXPECT_FALSE(scenario.inEvent([](QlmHandlerBluetooth&) { return discovered("AA:BB:CC:DD:EE:10"); }))
        << "a device no longer seen is gone";
    EXPECT_TRUE(scenario.inEvent([](QlmHandlerBluetooth&) { return discovered("AA:BB:CC:DD:EE:11"); }));
}

// A newly paired phone while the known list is full: the last known phone is unpaired.
TEST(BluetoothHandlerScenarioTest, TrustedPhoneOnAFullKnownList)
{
    BluetoothScenario scenario;
    for (std::size_t i = 0; i < QlmKnownDeviceList::kMaxDevices; ++i) {
        const std::string id = std::to_string(i + 1);
        scenario.mHarness.addKnownDevice(
            makeDevice(DeviceSpec{id, "AA:BB:CC:DD:00:" + std::string(i < 9 ? "0" : "") + id, "", 0,
                                  {{TECH_HFP, kSupported}}}));
    }
    const std::string lastMac = scenario.inEvent([](QlmHandlerBluetooth&) {
        std::string deviceId;
        std::string mac;
        QlmKnownDeviceList::getInstance()->getLastDeviceId(deviceId);
        QlmKnownDeviceList::getInstance()->findMacBTWithDeviceId(deviceId, mac);
        return mac;
    });
    ASSERT_FALSE(lastMac.empty());
    const std::list<DEVICE_BT> trusted{btEntry("AABBCCDDEEFF", 0x03)};
    EXPECT_TRUE(scenario.inEvent([&](QlmHandlerBluetooth& h) { return h.onTrusted(trusted, true); }));
    const auto sent = scenario.sent();
    const auto actions = ofMessage(sent, QLM_COMM_MSG_ACTION_TO_BT);
    ASSERT_EQ(actions.size(), 1u);
    EXPECT_EQ(actions[0].request, VOSK_REQ_DEVICE_REMOVE);
    EXPECT_EQ(actions[0].macAddress, lastMac);
    EXPECT_EQ(ofMessage(sent, QLM_COMM_MSG_NOTICE_TO_APP).size(), 1u);

    // The unpairing answer is the daemon's own: nobody is answered.
    EXPECT_TRUE(scenario.inEvent([&](QlmHandlerBluetooth& h) {
        return h.onRequestDone(VOSK_REQ_DEVICE_REMOVE, VOSKRES_SUCCESS, {}, lastMac, TECH_BT);
    }));
    EXPECT_TRUE(scenario.completions().empty());
}

// Hands-free is up for wireless Android Auto but its serial port is not: the wait for the
// port runs twenty seconds on the Bluetooth timers' signal, and its expiry answers the request.
TEST(BluetoothHandlerScenarioTest, AndroidAutoWaitsTwentySecondsForTheSerialPort)
{
    BluetoothScenario scenario;
    scenario.mHarness.addKnownDevice(
        makeDevice(DeviceSpec{"1", kMac, "", 0, {{TECH_HFP, kConnected}, {TECH_SPP, kSupported}}}));
    ASSERT_TRUE(scenario.inEvent([](QlmHandlerBluetooth& h) { return h.requestDoneOnAASpp_l(kMac, VOSKRES_SUCCESS); }));
    const auto armed = scenario.mHarness.armedTimers();
    ASSERT_EQ(armed.size(), 1u);
    EXPECT_EQ(armed[0].message, QLM_COMM_MSG_TIMEOUT_BT);
    EXPECT_EQ(armed[0].signo, 38);
    EXPECT_EQ(armed[0].ms, 20000);

    ASSERT_TRUE(scenario.mHarness.fireTimer(armed[0].key));
    EXPECT_TRUE(scenario.mHarness.armedTimers().empty());
    const auto completions = scenario.completions();
    ASSERT_EQ(completions.size(), 1u);
    EXPECT_EQ(completions[0].result, VOSKRES_TIMEOUT);
}

// Serial-port channels of wireless CarPlay and Android Auto.
TEST(BluetoothHandlerScenarioTest, SerialPortConnectAndDisconnect)
{
    BluetoothScenario scenario;
    scenario.mHarness.addKnownDevice(makeDevice(DeviceSpec{"1", kMac, "", 0, {{TECH_SPP, kSupported}}}));

    // CarPlay: marked supported, SPP connected; the disconnect tells no core.
    EXPECT_TRUE(scenario.inEvent(
        [](QlmHandlerBluetooth& h) { return h.onSerialPortStatusChange(kMac, "", UUID_CP, CONNECTION_CONNECTED); }));
    EXPECT_TRUE(scenario.mHarness.knownSessionState("1", TECH_CARPLAY_WIRELESS) & SESSION_STATE_SUPPORTED);
    EXPECT_TRUE(scenario.mHarness.knownSessionState("1", TECH_SPP) & SESSION_STATE_CONNECTED);
    EXPECT_EQ(ofMessage(scenario.sent(), QLM_COMM_MSG_NOTICE_TO_APP).size(), 2u);
    EXPECT_TRUE(scenario.inEvent(
        [](QlmHandlerBluetooth& h) { return h.onSerialPortStatusChange(kMac, "", UUID_CP, CONNECTION_DISCONNECTED); }));
    EXPECT_FALSE(scenario.mHarness.knownSessionState("1", TECH_SPP) & SESSION_STATE_CONNECTED);
    EXPECT_TRUE(ofMessage(scenario.sent(), QLM_COMM_MSG_ACTION_TO_CORE_WIRELESS).empty());

    // Android Auto: the disconnect goes to the Android Auto core as a session disconnect of SPP.
    EXPECT_TRUE(scenario.inEvent([](QlmHandlerBluetooth& h) {
        return h.onSerialPortStatusChange(kMac, "rfcomm0", UUID_AA, CONNECTION_DISCONNECTED);
    }));
    const auto toCore = ofMessage(scenario.sent(), QLM_COMM_MSG_ACTION_TO_CORE_WIRELESS);
    ASSERT_EQ(toCore.size(), 1u);
    EXPECT_EQ(toCore[0].technology, TECH_SPP);
    EXPECT_EQ(toCore[0].request, VOSK_REQ_SESSION_DISCONNECT);

    // A report for a channel that is already running keeps its port and still goes on.
    EXPECT_TRUE(scenario.inEvent([](QlmHandlerBluetooth& h) {
        QlmKnownDeviceList::Iterator it;
        QlmKnownDeviceList::getInstance()->findDevice("1", it);
        it->mUuid[UUID_AA].mState = BT_CONN_STATUS_CONNECTED;
        return h.onSerialPortStatusChange(kMac, "rfcomm1", UUID_AA, static_cast<CONNECTION_e>(0));
    }));
    EXPECT_EQ(ofMessage(scenario.sent(), QLM_COMM_MSG_NOTICE_TO_APP).size(), 1u);

    plumex::LogCapture log;
    EXPECT_FALSE(scenario.inEvent(
        [](QlmHandlerBluetooth& h) {
            return h.onSerialPortStatusChange(kMac, "rfcomm0", UUID_ML, CONNECTION_CONNECTED);
        }));
    EXPECT_THAT(log, zorv::test::Logged("generateSerialPort_l() failed! Return!"));
}

// Out-of-band pairing marks wireless CarPlay and is stored before it is reported.
TEST(BluetoothHandlerScenarioTest, OutOfBandPairing)
{
    BluetoothScenario scenario;
    scenario.mHarness.addKnownDevice(makeDevice(DeviceSpec{"1", kMac, "", 0, {{TECH_HFP, kSupported}}}));
    EXPECT_TRUE(scenario.inEvent([](QlmHandlerBluetooth& h) { return h.onOobPaired(kMac); }));
    EXPECT_EQ(scenario.mHarness.knownSessionState("1", TECH_CARPLAY_WIRELESS),
              SESSION_STATE_SUPPORTED | SESSION_STATE_LAST_CONNECTED);
    EXPECT_FALSE(scenario.inEvent([](QlmHandlerBluetooth& h) { return h.onOobPaired("AA:BB:CC:DD:EE:55"); }));
}

} // namespace

namespace {

// The user aborted a Bluetooth connect: Bluetooth's answer to the abort ends that connect as
// failed, once; an abort answer with no abort recorded ends nothing.
TEST(BluetoothHandlerScenarioTest, AnAbortAnswerFailsTheAbortedConnectOnce)
{
    BluetoothScenario scenario;
    scenario.mHarness.addKnownDevice(makeDevice(DeviceSpec{"1", kMac, "", 0, {{TECH_HFP, kConnecting}}}));
    scenario.requestConnect("1", TECH_HFP, kMac);
    const auto abortAnswer = [&] {
        return scenario.inEvent([&](QlmHandlerBluetooth& h) {
            return h.onRequestDone(VOSK_REQ_CONNECT_ABORT, VOSKRES_SUCCESS, {}, kMac, TECH_HFP);
        });
    };

    EXPECT_TRUE(abortAnswer());
    EXPECT_TRUE(scenario.completions().empty()) << "nothing was aborted";
    EXPECT_NE(scenario.mHarness.armedTimer(QLM_COMM_MSG_TIMEOUT_BT), 0u) << "the connect still waits";

    scenario.inEvent([&](QlmHandlerBluetooth&) {
        QlmHandlerList().addAppReqListBT(APPREQ_ABORT, kMac, "1", TECH_HFP, false, TECH_HFP, "", TECH_MAX);
        return true;
    });
    EXPECT_TRUE(abortAnswer());
    EXPECT_TRUE(abortAnswer());

    const auto completions = scenario.completions();
    ASSERT_EQ(completions.size(), 1u);
    EXPECT_EQ(completions[0].result, VOSKRES_FAIL);
    EXPECT_EQ(completions[0].deviceId, "1");
    EXPECT_EQ(completions[0].technology, TECH_HFP);
    EXPECT_EQ(scenario.mHarness.armedTimer(QLM_COMM_MSG_TIMEOUT_BT), 0u);
    EXPECT_EQ(scenario.mHarness.knownSessionState("1", TECH_HFP) & SESSION_STATE_CONNECTING, 0);
    EXPECT_FALSE(scenario.inEvent([&](QlmHandlerBluetooth&) { return QlmHandlerList().checkAppReqListBT(kMac, APPREQ_BT_CONN); }));
}

} // namespace
