// Tests of the engine's API.

#include "morvin/API/kastrel_api.h"
#include "morvin/impl/EngineEvents.h"
#include "morvin/impl/EventManager.h"
#include "morvin/impl/SdkWrapper.h"
#include "morvin/tests/EngineRig.h"
#include "testsupport/IsolatedCases.h"
#include "testsupport/LogMatchers.h"
#include "testsupport/WaitFor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace morvin::test {
namespace {

using hicarsdk::Phone;
using hicarsdk::SdkCall;

// The engine starts once per process and cannot be started again.
ZORV_ISOLATED_CASES("HiCarApi.*");

class HiCarApi : public ::testing::Test {
protected:
    void TearDown() override { api().hiCarEngineRelease(); }

    static kastrel_api& api() { return *kastrel_api::getInstance(); }
    int init(std::int32_t flag = 1)
    {
        HiCar_SystemConfigInfo config;
        config.connectionFlag = flag;
        return api().hiCarEngineInit(config);
    }
    // The listener's lines that report connection states and disconnect reasons.
    std::vector<std::string> stateLines()
    {
        std::vector<std::string> lines;
        for (const std::string& line : rig.listener.log.lines()) {
            if (line.rfind("HiCarConnectStateChanged", 0) == 0 || line.rfind("HiCarDisconnectReason", 0) == 0) {
                lines.push_back(line);
            }
        }
        return lines;
    }
    ::testing::AssertionResult waitForStates(const std::vector<std::string>& expected)
    {
        const bool reached = zorv::test::waitFor([&] { return stateLines() == expected; });
        return zorv::test::answerShowing(reached, stateLines());
    }
    // From engine start to a connected phone, as the HiCar service and the phone go.
    void connectPhone()
    {
        ASSERT_EQ(init(), 0);
        ASSERT_TRUE(waitForStates({call("HiCarConnectStateChanged", {1})}));
        rig.bus->attach(0x12D1, 0x107E, "PHONE-1");
        ASSERT_TRUE(waitForStates({call("HiCarConnectStateChanged", {1}), call("HiCarConnectStateChanged", {2})}));
        ASSERT_EQ(api().hiCarEngineStartConnection("PHONE-1"), 0);
        Phone::setTrustedPhones({Phone::trustedPhone("P1", "Mate", "AA:BB:CC:DD:EE:FF", true)});
        ASSERT_TRUE(Phone::deviceChange(101));
        ASSERT_TRUE(waitForStates({call("HiCarConnectStateChanged", {1}), call("HiCarConnectStateChanged", {2}),
                                   call("HiCarConnectStateChanged", {3}), call("HiCarConnectStateChanged", {3}),
                                   call("HiCarConnectStateChanged", {4})}));
        rig.listener.log.clear();
        rig.media->log.clear();
    }

    EngineRig rig;
};

TEST_F(HiCarApi, InitStartsTheEngineOnce)
{
    EXPECT_EQ(init(), 0);
    CarConfig config{};
    EXPECT_TRUE(Phone::initialised(config));
    EXPECT_EQ(std::string(config.dayNight, config.dayNightLength), "night");
    EXPECT_EQ(init(), -1);
    EXPECT_EQ(Phone::callsOf("HiCarInit").size(), 1u);
    EXPECT_EQ(api().hiCarEngineGetEngineVersion(), "1.0");
}

// The release that the process's end runs: once, after which the SDK calls the engine no more.
TEST_F(HiCarApi, TheSdkIsReleasedOnceAndThenCallsTheEngineNoMore)
{
    ASSERT_EQ(init(), 0);
    ASSERT_TRUE(Phone::deviceChange(106));
    HicarSdkWrapper& wrapper = HicarSdkWrapper::getInstance();
    wrapper.releaseIfStarted();
    wrapper.releaseIfStarted();
    EXPECT_EQ(Phone::callsOf("HiCarRelease").size(), 1u);
    EXPECT_FALSE(Phone::deviceChange(101));
    EXPECT_FALSE(Phone::writeSecureFile("key.bin", "x").has_value());
}

TEST_F(HiCarApi, InitWithoutTheHiCarFunctionStartsNothing)
{
    EXPECT_EQ(init(0), 0);
    EXPECT_EQ(init(1), -1);
    EXPECT_TRUE(Phone::calls().empty());
    // Nothing runs: operations that post or set properties do nothing and still answer 0.
    EXPECT_EQ(api().hiCarEngineChangeDayNightState(HICAR_DAY), 0);
    EXPECT_EQ(CPropertyPool::getInstance().GetPropertyValueInt(HICAR_PROP_DAY_NIGHT_ENTITY), 0);
    EXPECT_EQ(api().hiCarEngineStartConnection("PHONE-1"), 1);
    EXPECT_EQ(api().hiCarEngineGetEngineVersion(), "1.0");
}

// Operations while no phone is connected.
TEST_F(HiCarApi, OperationsWithoutAConnectedPhone)
{
    ASSERT_EQ(init(), 0);
    ASSERT_TRUE(waitForStates({call("HiCarConnectStateChanged", {1})}));
    Phone::reset();
    HiCar_KeyEventDetails key;
    struct Row {
        const char* name;
        std::function<int()> operation;
        int result;
    };
    const Row rows[] = {
        {"start connection without a phone", [] { return api().hiCarEngineStartConnection("PHONE-1"); }, 1},
        {"connection type", [] { return api().hiCarEngineGetConnectionType(); }, 1},
        {"hard key", [&] { return api().hiCarEngineHardKey(key); }, 1},
        {"playback control", [] { return api().hiCarEngineAudioPlaybackControl(true); }, 1},
        {"voice recognition", [] { return api().hiCarEngineChangeVRState(true, HICAR_WAKE_BUTTON); }, 1},
        {"SDK version", [] { return api().hiCarEngineGetHiCarSDKVersion().empty() ? 1 : 0; }, 1},
        {"mute", [] { return api().hiCarEngineChangeSystemMuteState(true); }, 0},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(row.operation(), row.result) << row.name;
    }
    EXPECT_TRUE(Phone::calls().empty());
    EXPECT_TRUE(HicarSystemRunState::getInstance().getMute());
    EXPECT_TRUE(rig.media->log.lines().empty());  // a mute while not connected does not reach the audio part
}

TEST_F(HiCarApi, AudioSourceChanges)
{
    connectPhone();
    struct Row {
        int source;
        int focus;
        int audioEntity;
        std::vector<std::string> media;  // the audio part's calls, the focus change event's included
    };
    const Row rows[] = {
        {5, 0, 1, {}},
        {1, 0, 0, {"audioFocusChange(-1)"}},
        {1, 1, 0, {"setAudioFocus(1)", "audioFocusChange(1)"}},
        {1, 2, 0, {}},
        {1, -1, 0, {"setAudioFocus(-1)", "audioFocusChange(-1)"}},
    };
    for (const Row& row : rows) {
        rig.media->log.clear();
        EXPECT_EQ(api().hiCarEngineAudioSourceChanged(static_cast<HiCar_AudioSource>(row.source),
                                                      static_cast<HiCar_AudioFocus>(row.focus)),
                  0);
        // A marker behind the call's events on the same queue: they have been handled when it is.
        CEventManager::postWithValue(HICAR_EV_AUDIO_FOCUS_RESPONSE, 0, 0, true, "marker");
        ASSERT_TRUE(zorv::test::waitFor([&] {
            const auto lines = rig.media->log.lines();
            return !lines.empty() && lines.back() == "audioFocusResponse(marker,0,0)";
        }));
        std::vector<std::string> lines = rig.media->log.lines();
        lines.pop_back();
        EXPECT_EQ(lines, row.media) << row.source << "/" << row.focus;
        EXPECT_EQ(CPropertyPool::getInstance().GetPropertyValueInt(HICAR_PROP_AUDIO_ENTITY), row.audioEntity);
    }
}

TEST_F(HiCarApi, OperationsWithAConnectedPhone)
{
    connectPhone();
    Phone::reset();
    Phone::setConnectionType(3);
    EXPECT_EQ(api().hiCarEngineGetConnectionType(), 1);
    EXPECT_EQ(api().hiCarEngineGetHiCarSDKVersion(), "HiCarSDK 1.0.0");
    EXPECT_EQ(api().hiCarEngineAudioPlaybackControl(true), 0);
    const std::vector<SdkCall> keys = Phone::callsOf("HiCarPostEvent");
    ASSERT_EQ(keys.size(), 2u);
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const std::string& object = keys[i].data;
        ASSERT_EQ(object.size(), HicarSdkWrapper::kRemoteObjectSize);
        EXPECT_EQ(object[12], 1);                               // kind: key
        EXPECT_EQ(object[16], static_cast<char>(i));           // press, then release
        EXPECT_EQ(static_cast<unsigned char>(object[22]), 126); // play
    }
    EXPECT_EQ(api().hiCarEngineChangeSystemMuteState(true), 0);
    EXPECT_EQ(rig.media->log.lines(), std::vector<std::string>{"setMuteState()"});
    EXPECT_EQ(api().hiCarEngineGetCurrentDeviceBtMacAddress(), "AA:BB:CC:DD:EE:FF");
}

// The road of a phone from attach to a connected session and back, as the HiCar service
// hears it.
TEST_F(HiCarApi, PhoneConnectsAndDisconnects)
{
    connectPhone();
    const SdkCall night{"HiCarSendData", 501, "{\"dayNightMode\":\"night\"}"};
    // A change in a connected session goes to the phone through the engine's queue; it is
    // waited for, so that what follows the reset is the settled session's own send.
    api().hiCarEngineChangeDayNightState(HICAR_NIGHT);
    ASSERT_TRUE(zorv::test::waitFor([] { return !Phone::callsOf("HiCarSendData").empty(); }));
    EXPECT_EQ(Phone::callsOf("HiCarSendData"), std::vector<SdkCall>{night});
    // The day and night goes to the phone again once the session settled.
    Phone::reset();
    rig.clock.clock().fireTimers();
    ASSERT_TRUE(zorv::test::waitFor([] { return !Phone::callsOf("HiCarSendData").empty(); }));
    EXPECT_EQ(Phone::callsOf("HiCarSendData"), std::vector<SdkCall>{night});

    // The phone's question is answered on its own call.
    Phone::reset();
    ASSERT_TRUE(Phone::data(521, "{\"isSupportAbility\":1}"));
    EXPECT_EQ(Phone::callsOf("HiCarSendData"),
              (std::vector<SdkCall>{{"HiCarSendData", 521, "{\"isSupportAbility\":-1}"}}));

    ASSERT_TRUE(Phone::deviceChange(106));
    EXPECT_TRUE(waitForStates({call("HiCarConnectStateChanged", {5}), call("HiCarDisconnectReason", {6}),
                               call("HiCarConnectStateChanged", {2})}));
    EXPECT_EQ(api().hiCarEngineStartConnection("PHONE-1"), 0);  // the attached phone can connect again
}

TEST_F(HiCarApi, NativeDisconnectWithoutAReasonFromThePhone)
{
    connectPhone();
    EXPECT_EQ(api().hiCarEngineDisconnect(static_cast<HiCar_DisconnectReason>(3)), 0);
    EXPECT_TRUE(waitForStates({call("HiCarConnectStateChanged", {5}), call("HiCarDisconnectReason", {3}),
                               call("HiCarConnectStateChanged", {2})}));
    EXPECT_EQ(Phone::callsOf("HiCarDisconnectDevice"), (std::vector<SdkCall>{{"HiCarDisconnectDevice", 0, "P1"}}));
}

TEST_F(HiCarApi, DrivingSpeedText)
{
    ASSERT_EQ(init(), 0);
    struct Row {
        const char* text;
        std::int32_t speed;
    };
    const Row rows[] = {{"80.9", 80}, {"-3.5", -3}, {"fast", 0}, {"", 0}, {"1e20", 0}};
    for (const Row& row : rows) {
        HiCar_DrivingData data;
        data.fields[HiCar_DrivingData::kSpeed] = row.text;
        EXPECT_EQ(api().hiCarEngineChangeDriving(data), 0);
        std::lock_guard<std::mutex> lock(HicarSdkWrapper::mSensorMutex);
        EXPECT_EQ(HicarSdkWrapper::mCurrentSensorData.speed, row.speed) << row.text;
    }
}

// The engine clock's loops in their start order.
constexpr std::size_t kSensorLoop = 1;
constexpr std::size_t kDriveLoop = 2;

TEST_F(HiCarApi, SensorLoopSendsChangedRecordsOnceThePhoneAsks)
{
    ASSERT_EQ(init(), 0);
    // The SDK's start takes the location plug-in's delivery loop, then come the sensor and the
    // drive loop.
    ASSERT_EQ(rig.clock.clock().loopCount(), 3u);
    struct Row {
        const char* step;
        std::function<void()> input;
        std::int32_t speed;
        float accelerationX;
        bool sent;
        unsigned waitMicros;
    };
    auto none = [] {};
    auto phoneAsks = [] { ASSERT_TRUE(Phone::data(510, "{}")); };
    auto sessionEnds = [] { HicarSdkWrapper::getInstance().releaseResource(); };
    const Row rows[] = {
        {"before the phone asks nothing is sent", none, 100, 1.5F, false, HicarSdkWrapper::kSensorIdleMicros},
        {"the phone's request sends the record", phoneAsks, 100, 1.5F, true, HicarSdkWrapper::kSensorFastMicros},
        {"an identical record is not sent", none, 100, 1.5F, false, HicarSdkWrapper::kSensorFastMicros},
        {"80 km/h is the slow period", none, 80, 1.5F, true, HicarSdkWrapper::kSensorSlowMicros},
        {"81 km/h is the fast period", none, 81, 0.0F, true, HicarSdkWrapper::kSensorFastMicros},
        {"a zero's sign is a change", none, 81, -0.0F, true, HicarSdkWrapper::kSensorFastMicros},
        {"the session's end stops sending", sessionEnds, 20, 2.0F, false, HicarSdkWrapper::kSensorIdleMicros},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.step);
        {
            std::lock_guard<std::mutex> lock(HicarSdkWrapper::mSensorMutex);
            HicarSdkWrapper::mCurrentSensorData.speed = row.speed;
            HicarSdkWrapper::mCurrentSensorData.accelerationX = row.accelerationX;
        }
        row.input();
        const std::size_t before = Phone::callsOf("HiCarSendData").size();
        EXPECT_EQ(rig.clock.clock().runLoopRound(kSensorLoop), row.waitMicros);
        const std::vector<SdkCall> sent = Phone::callsOf("HiCarSendData");
        ASSERT_EQ(sent.size(), before + (row.sent ? 1 : 0));
        if (row.sent) {
            EXPECT_EQ(sent.back().type, HicarSdkWrapper::kDataSensor);
            EXPECT_NE(sent.back().data.find("\"service\":\"sensorData\""), std::string::npos) << sent.back().data;
        }
    }
}

TEST_F(HiCarApi, DriveLoopSendsEachDrivingModeThreeTimes)
{
    ASSERT_EQ(init(), 0);
    struct Row {
        std::int32_t drivingFlag;
        const char* text;
    };
    // The phone's words are the other way round: 0 means driving.
    const Row rows[] = {{1, "{\"drivingMode\":0}"}, {0, "{\"drivingMode\":1}"}};
    EXPECT_EQ(rig.clock.clock().runLoopRound(kDriveLoop), HicarSdkWrapper::kDriveRoundMicros);
    EXPECT_TRUE(Phone::callsOf("HiCarSendData").empty());  // nothing before a change
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        const std::size_t before = Phone::callsOf("HiCarSendData").size();
        HicarSystemRunState::getInstance().drivingMode.set(row.drivingFlag);
        HicarSdkWrapper::getInstance().changeDrivingMode(row.drivingFlag);
        for (int round = 0; round < 4; ++round) {
            EXPECT_EQ(rig.clock.clock().runLoopRound(kDriveLoop), HicarSdkWrapper::kDriveRoundMicros);
        }
        const SdkCall mode{"HiCarSendData", HicarSdkWrapper::kDataDrivingMode, row.text};
        const std::vector<SdkCall> sent = Phone::callsOf("HiCarSendData");
        EXPECT_EQ(std::vector<SdkCall>(sent.begin() + static_cast<std::ptrdiff_t>(before), sent.end()),
                  (std::vector<SdkCall>{mode, mode, mode}));
    }
}

} // namespace
} // namespace morvin::test
