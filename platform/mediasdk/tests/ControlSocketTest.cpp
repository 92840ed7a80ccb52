#include "platform/mediasdk/StandIn.h"
#include "platform/mediasdk/control/ControlClient.h"
#include "platform/mediasdk/control/ControlSocket.h"

#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

// What the last fired callback was given, written by the recording record below.
std::string gFired;

std::string text(const char* value)
{
    return value == nullptr ? "null" : value;
}

CinemoCarLifeCallbacks recordingCallbacks()
{
    CinemoCarLifeCallbacks made{};
    made.onConnectStatus = [](void*, int32_t status) {
        gFired = "connect " + std::to_string(status);
        return 0;
    };
    made.onBeginSession = [](void* context) {
        gFired = "begin " + std::to_string(*static_cast<int*>(context));
        return 0;
    };
    made.onDeviceInfo = [](void*, const CinemoCarLifeDeviceInfo& info) {
        gFired = "device " + text(info.os) + " " + text(info.model) + " " + std::to_string(info.sdk_int) + " " +
                 text(info.bt_address) + " " + text(info.bt_name);
        return 0;
    };
    made.onVideoEncoderEvent = [](void*, int32_t event, uint32_t a, uint32_t b, uint32_t c) {
        gFired = "video " + std::to_string(event) + " " + std::to_string(a) + " " + std::to_string(b) + " " +
                 std::to_string(c);
        return 0;
    };
    made.onModuleStatus = [](void*, const CinemoCarLifeModuleStatus& status) {
        gFired = "modules vr=" + std::to_string(status.vr.present) + "/" + std::to_string(status.vr.state) +
                 " mic=" + std::to_string(status.mic.present) + "/" + std::to_string(status.mic.state) +
                 " phone=" + std::to_string(status.phone.present);
        return 0;
    };
    made.onAudioVoiceSessionStatus = [](void*, int32_t status) {
        gFired = "voice " + std::to_string(status);
        return status == 0 ? 1 : 0;
    };
    made.onBTHFPRequest = [](void*, const CinemoCarlifeBTHFPRequest& request) {
        gFired = "hfp " + std::to_string(request.command) + " " + text(request.phoneNumber) + " " +
                 std::to_string(request.dtmfCode);
        return 0;
    };
    made.onBTOOBInfo = [](void*, const CinemoCarLifeBTPairInfo& info) {
        gFired = "oob " + text(info.address) + " " + text(info.name) + " " + std::to_string(info.status);
        return 0;
    };
    made.onMediaInfo = [](void*, const CinemoCarLifeMediaInfo& info) {
        gFired = "media " + text(info.song) + " " + std::to_string(info.albumArtSize) + " " +
                 std::to_string(info.duration);
        return 0;
    };
    made.onNavSubscribeDone = [](void*, const CinemoCarLifeNavDataSubscription& subscription) {
        gFired = "nav " + std::to_string(subscription.length) + " " +
                 (subscription.entries == nullptr ? "none" : std::to_string(subscription.entries[0].module));
        return 0;
    };
    made.onSensorStart = [](void*, const CinemoCarLifeSensorSubscription& subscription) {
        gFired = "sensor " + std::to_string(subscription.count) + " " +
                 (subscription.count == 0 ? "none" : std::to_string(subscription.entries[1].frequency));
        return 0;
    };
    return made;
}

// The stand-in of this process behind its control socket, as a test or a shell reaches it.
class MediaSdkControlSocket : public ::testing::Test {
protected:
    void SetUp() override
    {
        mediasdk::StandIn::instance().reset();
        ASSERT_TRUE(mediasdk::startControlSocket(mName));
        gFired.clear();
    }
    void TearDown() override
    {
        mediasdk::stopControlSocket();
        mediasdk::StandIn::instance().reset();
    }
    std::string send(const std::string& line) { return mediasdk::sendControlCommand(mName, line).value_or("none"); }

    std::string mName = "mediasdk-test-" + std::to_string(::getpid());
};

TEST_F(MediaSdkControlSocket, CallsAreListedInOrderAndFailuresSetWithTheirCode)
{
    CinemoAutoPtr<ICinemoCarLife> engine;
    ASSERT_EQ(CinemoCreateCarLife(engine.put()), CinemoNoError);
    EXPECT_EQ(send("fail CarLife.Connect 121"), "ok");
    EXPECT_EQ(engine->Connect("aoap://usb:///dev/bus/usb/001/005"), CinemoErrorAuthentication);
    EXPECT_EQ(send("fail CarLife.Connect 0"), "ok");
    EXPECT_EQ(engine->ModuleStatus(5, 1), CinemoNoError);
    EXPECT_EQ(send("calls"), "ok\nCinemoCreateCarLife\nCarLife.Connect aoap://usb:///dev/bus/usb/001/005\n"
                             "CarLife.ModuleStatus module=5 status=1");
    EXPECT_EQ(send("reset"), "ok");
    EXPECT_EQ(send("calls"), "ok");
}

TEST_F(MediaSdkControlSocket, WaitReturnsOnceTheCallIsMadeAndTimesOutOtherwise)
{
    CinemoAutoPtr<ICinemoCarLife> engine;
    ASSERT_EQ(CinemoCreateCarLife(engine.put()), CinemoNoError);
    EXPECT_EQ(send("wait CarLife.LaunchView 1 0"), "error timeout");
    std::thread caller([&] {
        // Made once the wait has begun or before it: either way the wait sees it.
        engine->LaunchView(2);
    });
    EXPECT_EQ(send("wait CarLife.LaunchView"), "ok");
    caller.join();
    EXPECT_EQ(send("wait CarLife.LaunchView 2 0"), "error timeout");
}

TEST_F(MediaSdkControlSocket, CallbacksAreFiredWithRecordsBuiltFromJson)
{
    CinemoAutoPtr<ICinemoCarLife> engine;
    ASSERT_EQ(CinemoCreateCarLife(engine.put()), CinemoNoError);
    const CinemoCarLifeCallbacks callbacks = recordingCallbacks();
    int context = 42;
    ASSERT_EQ(engine->RegisterCallbacks(&callbacks, &context), CinemoNoError);
    struct Case {
        const char* command;
        const char* answer;
        const char* fired;
    };
    const Case cases[] = {
        {"callback onConnectStatus 7", "ok 0", "connect 7"},
        {"callback onBeginSession", "ok 0", "begin 42"},
        {R"(callback onDeviceInfo {"os": "Android", "model": "P1", "sdk_int": 30, "bt_address": "a0:b1:c2:d3:e4:f5"})",
         "ok 0", "device Android P1 30 a0:b1:c2:d3:e4:f5 null"},
        {"callback onVideoEncoderEvent [0, 1280, 720, 30]", "ok 0", "video 0 1280 720 30"},
        {R"(callback onModuleStatus {"vr": 1, "mic": 0})", "ok 0", "modules vr=1/1 mic=1/0 phone=0"},
        {"callback onAudioVoiceSessionStatus 0", "ok 1", "voice 0"},
        {R"(callback onBTHFPRequest {"command": 1, "phoneNumber": "0123", "dtmfCode": 0})", "ok 0", "hfp 1 0123 0"},
        {R"(callback onBTOOBInfo {"address": "11:22:33:44:55:66", "name": "Phone", "status": 1})", "ok 0",
         "oob 11:22:33:44:55:66 Phone 1"},
        {R"(callback onMediaInfo {"song": "Song", "albumArt": "JFIF", "duration": 180000})", "ok 0",
         "media Song 4 180000"},
        {R"(callback onNavSubscribeDone {"entries": [{"module": 3, "supported": 1}]})", "ok 0", "nav 8 3"},
        {R"(callback onNavSubscribeDone {"length": 7})", "ok 0", "nav 7 none"},
        {R"(callback onSensorStart {"entries": [{"module": 1}, {"module": 2, "frequency": 10}]})", "ok 0",
         "sensor 2 10"},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.command);
        gFired.clear();
        EXPECT_EQ(send(item.command), item.answer);
        EXPECT_EQ(gFired, item.fired);
    }
}

TEST_F(MediaSdkControlSocket, WrongCommandsAreAnsweredWithTheirFault)
{
    struct Case {
        const char* command;
        const char* answer;
    };
    const Case beforeRegistration[] = {
        {"callback onBeginSession", "error no callbacks registered"},
        {"event 4098 120", "error no event queue"},
    };
    for (const Case& item : beforeRegistration) {
        EXPECT_EQ(send(item.command), item.answer) << item.command;
    }
    CinemoAutoPtr<ICinemoCarLife> engine;
    ASSERT_EQ(CinemoCreateCarLife(engine.put()), CinemoNoError);
    const CinemoCarLifeCallbacks callbacks = recordingCallbacks();
    ASSERT_EQ(engine->RegisterCallbacks(&callbacks, nullptr), CinemoNoError);
    const Case cases[] = {
        {"callback onSomething", "error unknown callback: onSomething"},
        {"callback onEndSession", "error callback not registered: onEndSession"},
        {"callback onDeviceInfo {os", "error not JSON:  {os"},
        {"fail CarLife.Connect x", "error usage: fail <call> <code>"},
        {"event 49 1 2 3", "error usage: event <code> [<param> [<left> <top> <right> <bottom> <left> <top> <right> "
                           "<bottom>]]"},
        {"dance", "error unknown command: dance"},
        {"", "error empty command"},
    };
    for (const Case& item : cases) {
        EXPECT_EQ(send(item.command), item.answer) << item.command;
    }
}

TEST_F(MediaSdkControlSocket, EventsReachThePlayersQueueWithTheirRectangles)
{
    CinemoAutoPtr<ICinemoEventQueue> queue;
    ASSERT_EQ(CinemoCreateEventQueue(queue.put()), CinemoNoError);
    mediasdk::StandIn::instance().setEventQueue(queue.get());
    EXPECT_EQ(send("event 15 121"), "ok");
    EXPECT_EQ(send("event 49 0 0 0 800 480 0 0 1000 480"), "ok");
    CinemoEvent event{};
    ASSERT_EQ(queue->Read(&event, 0), CinemoNoError);
    EXPECT_EQ(event.code, 15U);
    EXPECT_EQ(event.param, 121U);
    ASSERT_EQ(queue->Read(&event, 0), CinemoNoError);
    EXPECT_EQ(event.code, 49U);
    EXPECT_EQ(event.first[2], 800);
    EXPECT_EQ(event.first[3], 480);
    EXPECT_EQ(event.second[2], 1000);
}

} // namespace

namespace {

std::string gLogged;

TEST_F(MediaSdkControlSocket, EngineLogsThroughTheHookTheConfigurationWasGiven)
{
    mediasdk::StandIn::instance().setLogHook(nullptr, nullptr);
    EXPECT_EQ(send("log 4 early"), "error no log hook");
    CinemoAutoPtr<ICinemoConfig> config;
    ASSERT_EQ(CinemoCreateConfig(config.put()), CinemoNoError);
    const CinemoLogCallback hook = [](void* context, const CinemoLogItem& item) {
        gLogged = std::to_string(*static_cast<int*>(context)) + " " + std::to_string(item.level) + " " +
                  std::to_string(item.seconds) + "." + std::to_string(item.nanoseconds) + " T" +
                  std::to_string(item.thread) + " " + text(item.module) + " " + text(item.file) + ":" +
                  std::to_string(item.line) + " [" + text(item.text) + "]";
    };
    int context = 9;
    // A refused set-up keeps no hook.
    ASSERT_EQ(send("fail Config.SetLog 2"), "ok");
    EXPECT_NE(config->SetLog(6, 2, "/tmp/log", hook, &context), CinemoNoError);
    EXPECT_EQ(send("log 4 refused"), "error no log hook");
    ASSERT_EQ(send("fail Config.SetLog 0"), "ok");
    ASSERT_EQ(config->SetLog(6, 2, "/tmp/log", hook, &context), CinemoNoError);

    const struct {
        const char* command;
        const char* answer;
        const char* logged;
    } cases[] = {
        {"log 4 disk  full", "ok", "9 4 3723.456000000 T7 carlife engine.c:42 [disk  full]"},
        {"log -1", "ok", "9 -1 3723.456000000 T7 carlife engine.c:42 []"},
        {"log -2147483648 lowest", "ok", "9 -2147483648 3723.456000000 T7 carlife engine.c:42 [lowest]"},
        {"log 2147483648 x", "error usage: log <level> [<text>]", ""},
        {"log warn x", "error usage: log <level> [<text>]", ""},
        {"log", "error usage: log <level> [<text>]", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        gLogged.clear();
        EXPECT_EQ(send(c.command), c.answer);
        EXPECT_EQ(gLogged, c.logged);
    }
    // The configuration keeps its hook when the record is reset.
    ASSERT_EQ(send("reset"), "ok");
    EXPECT_EQ(send("log 1 again"), "ok");
    EXPECT_EQ(gLogged, "9 1 3723.456000000 T7 carlife engine.c:42 [again]");
    mediasdk::StandIn::instance().setLogHook(nullptr, nullptr);
}

} // namespace
