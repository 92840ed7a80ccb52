// Tests of the engine's machine over one phone connection.

#include "morvin/impl/EngineEvents.h"
#include "morvin/impl/EventHook.h"
#include "morvin/impl/EventManagerImpl.h"
#include "morvin/impl/HiCarStateMachine.h"
#include "morvin/impl/HiCarStates.h"
#include "morvin/impl/SdkCallbacks.h"
#include "morvin/impl/SdkWrapper.h"
#include "morvin/tests/EngineRig.h"
#include "testsupport/LogMatchers.h"
#include "testsupport/WaitFor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>

namespace morvin::test {
namespace {

using hicarsdk::Phone;
using hicarsdk::SdkCall;

// Counts every event the machine receives, before the state sees it.
class CountingHook : public CEventHook {
public:
    int onHookEvent(CEvent&) override
    {
        ++count;
        return 1;
    }
    std::atomic<int> count{0};
};

// Told when a marker event has been through the machine.
class MarkerListener : public IEventListenerIF {
public:
    void notify(unsigned) override { ++seen; }
    std::atomic<int> seen{0};
};

// The engine's event manager with a hook on its machine, set before the loop runs.
class HookedEventManager : public CEventManagerImpl {
public:
    explicit HookedEventManager(CEventHook& hook) : mHook(hook) {}

protected:
    void CreateStateMachine() override
    {
        CEventManagerImpl::CreateStateMachine();
        stateMachine()->RegisterHook(&mHook);
    }

private:
    CEventHook& mHook;
};

class HiCarMachine : public ::testing::Test {
protected:
    void SetUp() override
    {
        CPropertyPool::getInstance().Initialize();
        CHiCarConnectManager::getInstance().Initialize();
        HiCarRegisterListener(&sdkListenerTable());  // the SDK's handle
        mManager.Initialize();
        mManager.registerEventListener(HICAR_TEST_EV_COMMON, &mMarkers);
        rig.startUsb();
        settle();
    }
    void TearDown() override
    {
        mManager.Release();
        CHiCarConnectManager::getInstance().Release();
        CPropertyPool::getInstance().Release();
        HicarSystemRunState::getInstance().callState.set(0);
    }

    // Waits until the machine has handled every event that is due, the ones that handlers
    // posted included.
    void settle()
    {
        for (;;) {
            ASSERT_TRUE(rig.bus->settled());
            const int before = mHook.count;
            const int marker = mMarkers.seen + 1;
            CEventManager::post(HICAR_TEST_EV_COMMON, 0, true);
            ASSERT_TRUE(zorv::test::eventuallyMatches([&] { return mMarkers.seen.load(); }, ::testing::Ge(marker)));
            if (mHook.count == before + 1) {
                return;
            }
        }
    }
    void post(unsigned id, unsigned parameter = 0)
    {
        CEventManager::post(id, parameter, false);
        settle();
    }
    int state() { return mManager.stateMachine()->GetActiveState()->getStateID(); }

    void attachPhone()
    {
        mPhone = rig.bus->attach(0x12D1, 0x107E, "PHONE-1");
        settle();
    }
    void detachPhoneAndWaitOut()
    {
        rig.bus->detach(mPhone);
        ASSERT_TRUE(rig.bus->settled());
        rig.clock.clock().fireTimers();  // the unplug delay
        settle();
    }
    static void phoneConnectedInSdk() { Phone::setTrustedPhones({Phone::trustedPhone("P1", "Mate", "AA:BB:CC:DD:EE:FF", true)}); }

    // Drives the machine from its first state to `target` by the ordinary road.
    void reach(int target)
    {
        if (target >= HICAR_STATE_DISCONNECTED_WITH_DEVICE) {
            attachPhone();
        }
        if (target >= HICAR_STATE_CONNECTING) {
            post(HICAR_EV_START_CONNECT);
        }
        if (target >= HICAR_STATE_CONNECTED) {
            phoneConnectedInSdk();
            post(HICAR_EV_CONNECTED);
        }
        if (target >= HICAR_STATE_DISCONNECTING) {
            post(HICAR_EV_HICAR_DISCONNECTED);
        }
        ASSERT_EQ(state(), target);
        EngineRig::reportedStates();
        Phone::reset();
        rig.media->log.clear();
        rig.listener.log.clear();
    }

    EngineRig rig;
    std::shared_ptr<ScriptedPhone> mPhone;

private:
    CountingHook mHook;
    MarkerListener mMarkers;
    HookedEventManager mManager{mHook};
};

class HiCarMachineScenarios;

struct Scenario {
    const char* name;
    int from;
    std::function<void(HiCarMachineScenarios&)> input;
    int to;
    std::vector<int> reported;
    std::vector<SdkCall> sdk;
    std::vector<std::string> listener;
    std::vector<std::string> media;
};

class HiCarMachineScenarios : public HiCarMachine, public ::testing::WithParamInterface<Scenario> {
public:
    using HiCarMachine::attachPhone;
    using HiCarMachine::detachPhoneAndWaitOut;
    using HiCarMachine::phoneConnectedInSdk;
    using HiCarMachine::post;
    using HiCarMachine::rig;
    void run(const Scenario& scenario)
    {
        SCOPED_TRACE(scenario.name);
        reach(scenario.from);
        scenario.input(*this);
        EXPECT_EQ(state(), scenario.to);
        EXPECT_EQ(EngineRig::reportedStates(), scenario.reported);
        EXPECT_EQ(Phone::calls(), scenario.sdk);
        EXPECT_EQ(rig.listener.log.lines(), scenario.listener);
        EXPECT_EQ(rig.media->log.lines(), scenario.media);
    }
};

std::string bytes(const char* text)
{
    return std::string(text);
}

const Scenario kScenarios[] = {
    {"a HiCar phone attached", 1, [](HiCarMachineScenarios& t) { t.attachPhone(); }, 2, {2}, {}, {}, {}},
    {"a phone of another vendor attached", 1,
     [](HiCarMachineScenarios& t) { t.rig.bus->attach(0x1234, 0x0001, "OTHER"); }, 1, {}, {}, {}, {}},
    {"start of the connection", 2, [](HiCarMachineScenarios& t) { t.post(HICAR_EV_START_CONNECT); }, 3, {3, 3}, {}, {}, {}},
    {"the SDK reports the phone connected", 3,
     [](HiCarMachineScenarios& t) {
         t.phoneConnectedInSdk();
         t.post(HICAR_EV_CONNECTED);
     },
     4, {4}, {{"HiCarGetTrustDeviceList", 1, ""}}, {}, {}},
    {"disconnect while connecting", 3, [](HiCarMachineScenarios& t) { t.post(HICAR_EV_DISCONNECT); }, 2, {2}, {}, {}, {}},
    {"unplug while the phone's interface exists", 3,
     [](HiCarMachineScenarios& t) {
         t.rig.setInterfacePresent(true);
         t.detachPhoneAndWaitOut();
         t.rig.setInterfacePresent(false);
     },
     3, {}, {}, {}, {}},
    {"unplug without the phone's interface", 3, [](HiCarMachineScenarios& t) { t.detachPhoneAndWaitOut(); }, 1, {1, 1}, {}, {}, {}},
    {"unplug of the waiting phone", 2, [](HiCarMachineScenarios& t) { t.detachPhoneAndWaitOut(); }, 1, {1}, {}, {}, {}},
    {"the phone disconnects", 4, [](HiCarMachineScenarios& t) { t.post(HICAR_EV_HICAR_DISCONNECTED); }, 5, {5}, {}, {},
     {"releaseAudioSource()", "releaseVideo()"}},
    {"the head unit disconnects the phone", 4,
     [](HiCarMachineScenarios& t) {
         t.phoneConnectedInSdk();
         t.post(HICAR_EV_DISCONNECT);
     },
     5, {5}, {{"HiCarGetTrustDeviceList", 16, ""}, {"HiCarDisconnectDevice", 0, bytes("P1")}}, {},
     {"releaseAudioSource()", "releaseVideo()"}},
    {"disconnect with no phone in the SDK's list", 4, [](HiCarMachineScenarios& t) { t.post(HICAR_EV_DISCONNECT); }, 5,
     {5}, {{"HiCarGetTrustDeviceList", 16, ""}}, {}, {"releaseAudioSource()", "releaseVideo()"}},
    {"disconnected with the phone still attached", 5,
     [](HiCarMachineScenarios& t) { t.post(HICAR_EV_SWITCH_DISCONNECT_STATE); }, 2, {2}, {}, {}, {}},
    {"disconnected with the phone gone", 5,
     [](HiCarMachineScenarios& t) {
         t.detachPhoneAndWaitOut();
         t.post(HICAR_EV_SWITCH_DISCONNECT_STATE);
     },
     1, {1}, {}, {}, {}},
    {"a surface while disconnecting is dropped", 5,
     [](HiCarMachineScenarios& t) { t.post(HICAR_EV_SURFACE_ID_CHANGED, 7); }, 5, {}, {}, {}, {}},
    {"a start of connection while connected is dropped", 4,
     [](HiCarMachineScenarios& t) { t.post(HICAR_EV_START_CONNECT); }, 4, {}, {}, {}, {}},
    {"a surface without a phone", 1, [](HiCarMachineScenarios& t) { t.post(HICAR_EV_SURFACE_ID_CHANGED, 7); }, 1, {}, {},
     {}, {"configVideo(7,2240,1260)"}},
    {"microphone delay during a VoIP call", 4,
     [](HiCarMachineScenarios& t) {
         HicarSystemRunState::getInstance().callState.set(HICAR_CALL_VOIP);
         t.post(HICAR_EV_MIC_STATE_DELAY);
     },
     4, {}, {}, {"HiCarMicStateChanged(268)"}, {}},
    {"microphone delay during a call on the phone", 4,
     [](HiCarMachineScenarios& t) {
         HicarSystemRunState::getInstance().callState.set(HICAR_CALL_OFFHOOK);
         t.post(HICAR_EV_MIC_STATE_DELAY);
     },
     4, {}, {}, {"HiCarMicStateChanged(267)"}, {}},
    {"HiCar's own navigation focus is not sent", 4,
     [](HiCarMachineScenarios& t) { t.post(HICAR_EV_NATIVE_NAVI_FOCUS_CHANGED, 1); }, 4, {}, {}, {}, {}},
    {"native navigation focus", 4, [](HiCarMachineScenarios& t) { t.post(HICAR_EV_NATIVE_NAVI_FOCUS_CHANGED, 2); }, 4,
     {}, {{"HiCarSendData", 503, bytes("{\"navFocus\":\"NATIVE\"}")}}, {}, {}},
    {"native navigation stopped", 4, [](HiCarMachineScenarios& t) { t.post(HICAR_EV_NATIVE_NAVI_FOCUS_CHANGED, 3); },
     4, {}, {{"HiCarSendData", 503, bytes("{\"navFocus\":\"NATIVE_STOP\"}")}}, {}, {}},
    {"the screen shows the projection", 4, [](HiCarMachineScenarios& t) { t.post(HICAR_EV_SCREEN_ENTITY_CHANGED, 1); },
     4, {}, {{"HiCarStartProjection", 0, ""}}, {}, {"startProjection()"}},
    {"the phone's voice and call states", 4,
     [](HiCarMachineScenarios& t) {
         t.post(HICAR_EV_VOICE_STATE_NOTIFY, 1);
         t.post(HICAR_EV_CALL_STATE_NOTIFY, 3);
         t.post(HICAR_EV_NAVI_STATE_NOTIFY, 0);
     },
     4, {}, {}, {"HiCarVoiceStateChanged(1)", "HiCarCallStateChanged(3)", "HiCarNaviStateChanged(0)"}, {}},
    {"audio requests go to the audio part", 4,
     [](HiCarMachineScenarios& t) {
         CEventManager::postWithValue(HICAR_EV_AUDIO_FOCUS_RESPONSE, 263, 1, false, "req-1");
         t.post(HICAR_TEST_EV_COMMON);
         CEventManager::postWithValue(HICAR_EV_MIC_STATE_CHANGED, 267, 1, true);
         t.post(HICAR_TEST_EV_COMMON);
         t.post(HICAR_EV_AUDIO_PROMPT_STOPPED);
     },
     4, {}, {}, {}, {"audioFocusResponse(req-1,1,263)", "onMicStateChanged(267,1)", "onAudioPromptClose()"}},
};

TEST_P(HiCarMachineScenarios, StepsFromStateToState)
{
    run(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Steps, HiCarMachineScenarios, ::testing::ValuesIn(kScenarios),
                         [](const ::testing::TestParamInfo<Scenario>& info) { return "row" + std::to_string(info.index); });

TEST_F(HiCarMachine, ConnectedStateSendsDayAndNightAndDriveModeAfterItSettles)
{
    CPropertyPool::getInstance().SetProperty(HICAR_PROP_DAY_NIGHT_ENTITY, 1);
    reach(HICAR_STATE_CONNECTED);
    // Entering the connected state started the two delays (the link's interface polls before).
    const std::vector<unsigned> delays = rig.clock.clock().timerDelays();
    ASSERT_GE(delays.size(), 2u);
    EXPECT_EQ(std::vector<unsigned>(delays.end() - 2, delays.end()),
              (std::vector<unsigned>{CHiCarStateConnected::kSessionSettleMicros, CHiCarStateConnected::kSessionSettleMicros}));
    rig.clock.clock().fireTimers();
    settle();
    EXPECT_EQ(Phone::callsOf("HiCarSendData"),
              (std::vector<SdkCall>{{"HiCarSendData", 501, "{\"dayNightMode\":\"night\"}"}}));
    EXPECT_EQ(HicarSdkWrapper::mDrivingModeCount, 0);  // the drive loop sends the mode three times
}

TEST_F(HiCarMachine, ConnectingRecordsThePhoneAndDisconnectingStoresItNotConnected)
{
    reach(HICAR_STATE_CONNECTED);
    CHiCarDeviceManager& devices = CHiCarDeviceManager::getInstance();
    ASSERT_EQ(devices.getDeviceNum(), 1);
    const std::uint8_t id[] = {'P', '1'};
    EXPECT_EQ(devices.getDeviceById(id, 2).connectStatus, 1);
    EXPECT_EQ(devices.getCurrentDeviceMacAddress(), "AA:BB:CC:DD:EE:FF");

    post(HICAR_EV_HICAR_DISCONNECTED);
    post(HICAR_EV_SWITCH_DISCONNECT_STATE);
    EXPECT_EQ(devices.getDeviceById(id, 2).connectStatus, 0);
    EXPECT_FALSE(devices.hasCurrentDevice());
}

// The phone is pulled and plugged back at once; it answers only after the unplug's second has
// passed, while it is being connected. The delayed unplug belongs to the phone that left: the
// one attached since is connected, every time.
TEST_F(HiCarMachine, PhonePluggedBackWithinTheUnplugsSecondIsConnected)
{
    reach(HICAR_STATE_CONNECTED);
    for (int cycle = 0; cycle < 20; ++cycle) {
        SCOPED_TRACE("re-plug " + std::to_string(cycle));
        rig.bus->detach(mPhone);
        ASSERT_TRUE(rig.bus->settled());
        post(HICAR_EV_HICAR_DISCONNECTED);  // the SDK's 106
        post(HICAR_EV_SWITCH_DISCONNECT_STATE);
        attachPhone();
        ASSERT_EQ(state(), HICAR_STATE_DISCONNECTED_WITH_DEVICE);
        post(HICAR_EV_START_CONNECT);
        rig.clock.clock().fireTimers();  // the unplug's second ends
        settle();
        ASSERT_EQ(state(), HICAR_STATE_CONNECTING);
        phoneConnectedInSdk();
        post(HICAR_EV_CONNECTED);
        ASSERT_EQ(state(), HICAR_STATE_CONNECTED);
    }
}

TEST_F(HiCarMachine, ConnectedWithoutAConnectedPhoneInTheSdkKeepsTheList)
{
    reach(HICAR_STATE_CONNECTING);
    post(HICAR_EV_CONNECTED);
    EXPECT_EQ(state(), HICAR_STATE_CONNECTED);
    EXPECT_EQ(CHiCarDeviceManager::getInstance().getDeviceNum(), 0);
}

// Which events each state takes: the rest are dropped without effect.
TEST(HiCarStates, EventsTakenPerState)
{
    struct Row {
        int state;
        unsigned event;
        int result;  // 0 taken, 1 dropped
    };
    const Row rows[] = {
        {HICAR_STATE_BOOT, HICAR_EV_SURFACE_ID_CHANGED, 1},
        {HICAR_STATE_BOOT, USB_EV_PLUGIN, 1},
        {HICAR_STATE_BOOT, HICAR_TEST_EV_COMMON, 0},
        {HICAR_STATE_DISCONNECTED_WITHOUT_DEVICE, HICAR_EV_START_CONNECT, 1},
        {HICAR_STATE_DISCONNECTED_WITHOUT_DEVICE, HICAR_EV_WITHOUT_DEVICE_ENTRY, 0},
        {HICAR_STATE_DISCONNECTED_WITH_DEVICE, HICAR_EV_CONNECTED, 1},
        {HICAR_STATE_CONNECTING, USB_EV_PLUGIN, 1},
        {HICAR_STATE_CONNECTED, USB_EV_UNPLUG, 1},
        {HICAR_STATE_DISCONNECTING, HICAR_EV_SURFACE_ID_CHANGED, 1},
        {HICAR_STATE_DISCONNECTING, HICAR_EV_DISCONNECT, 1},
        {HICAR_STATE_DISCONNECTING, HICAR_EV_DISCONNECT_REASON, 1},
    };
    for (const Row& row : rows) {
        class Factory : public CHiCarStateFactory {
        public:
            using CHiCarStateFactory::CreateState;
        } factory;
        std::unique_ptr<CState> state(factory.CreateState(row.state));
        CEvent event(row.event, 7, false);
        EXPECT_EQ(state->ProcEvent(event), row.result) << row.state << " " << std::hex << row.event;
    }
}

} // namespace
} // namespace morvin::test
