#include "platform/airplay/CFValues.h"
#include "platform/airplay/H264.h"
#include "platform/airplay/SessionStreams.h"
#include "platform/airplay/StreamPlugin.h"
#include "platform/airplay/testing/Phone.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using airplay::testing::Phone;

// A media plug-in in the test program: it records every call the library makes, keeps a
// per-stream object as the stream's context and lets the test play its audio threads.
struct FakePlugin {
    std::mutex mutex;
    std::vector<std::string> calls;
    OSStatus prepareStatus = kNoErr;
    AudioStreamOutputCallback_f output = nullptr;
    void* outputContext = nullptr;
    AudioStreamInputCallback_f input = nullptr;
    void* inputContext = nullptr;
    std::vector<uint8_t> lastFrame; // Annex-B form of the last access unit
    size_t nalSize = 0;

    void record(const std::string& call)
    {
        std::lock_guard<std::mutex> lock(mutex);
        calls.push_back(call);
    }
};

FakePlugin* gPlugin = nullptr;
int gEngine = 0; // the address is the per-stream object

std::string typeOf(AudioStreamRef stream)
{
    return std::to_string(AudioStreamGetType(stream));
}

airplay::AudioStreamFunctions fakeAudioFunctions()
{
    airplay::AudioStreamFunctions f{};
    f.initialize = [](AudioStreamRef s) -> OSStatus {
        gPlugin->record("Initialize " + typeOf(s));
        AudioStreamSetContext(s, &gEngine);
        return kNoErr;
    };
    f.finalize = [](AudioStreamRef s) {
        gPlugin->record("Finalize " + typeOf(s) + (AudioStreamGetContext(s) == &gEngine ? " with context" : ""));
        AudioStreamSetContext(s, nullptr);
    };
    f.setInputCallback = [](AudioStreamRef, AudioStreamInputCallback_f callback, void* context) {
        gPlugin->record("SetInputCallback");
        gPlugin->input = callback;
        gPlugin->inputContext = context;
    };
    f.setOutputCallback = [](AudioStreamRef, AudioStreamOutputCallback_f callback, void* context) {
        gPlugin->record("SetOutputCallback");
        gPlugin->output = callback;
        gPlugin->outputContext = context;
    };
    f.setFormat = [](AudioStreamRef, const AudioStreamBasicDescription* format) {
        gPlugin->record("SetFormat " + std::to_string(format->mSampleRate) + "/" +
                        std::to_string(format->mChannelsPerFrame) + "/" + std::to_string(format->mBytesPerFrame));
    };
    f.setDelegateContext = [](AudioStreamRef, void*) {};
    f.copyProperty = [](CFTypeRef, CFStringRef, OSStatus* err) -> CFTypeRef {
        *err = kUnsupportedErr;
        return nullptr;
    };
    f.setProperty = [](CFTypeRef, CFStringRef key, CFTypeRef value) -> OSStatus {
        std::string text = CFStringGetCStringPtr(key, kCFStringEncodingUTF8);
        if (CFGetTypeID(value) == CFStringGetTypeID()) {
            text += "=" + std::string(CFStringGetCStringPtr(static_cast<CFStringRef>(value), kCFStringEncodingUTF8));
        } else {
            text += "=" + std::to_string(CFGetInt64(value, nullptr));
        }
        gPlugin->record("SetProperty " + text);
        return kNoErr;
    };
    f.prepare = [](AudioStreamRef) {
        gPlugin->record("Prepare");
        return gPlugin->prepareStatus;
    };
    f.start = [](AudioStreamRef) -> OSStatus {
        gPlugin->record("Start");
        return kNoErr;
    };
    f.stop = [](AudioStreamRef, bool drain) { gPlugin->record(drain ? "Stop drain" : "Stop"); };
    return f;
}

airplay::ScreenStreamFunctions fakeScreenFunctions()
{
    airplay::ScreenStreamFunctions f{};
    f.initialize = [](ScreenStreamRef s) -> OSStatus {
        gPlugin->record("ScreenInitialize");
        ScreenStreamSetContext(s, &gEngine);
        return kNoErr;
    };
    f.finalize = [](ScreenStreamRef s) {
        gPlugin->record(ScreenStreamGetContext(s) == &gEngine ? "ScreenFinalize with context" : "ScreenFinalize");
        ScreenStreamSetContext(s, nullptr);
    };
    f.setDelegateContext = [](ScreenStreamRef, void*) {};
    f.setWidthHeight = [](ScreenStreamRef, uint32_t width, uint32_t height) {
        gPlugin->record("SetWidthHeight " + std::to_string(width) + "x" + std::to_string(height));
    };
    f.setAVCC = [](ScreenStreamRef, const uint8_t* avcc, size_t length) {
        size_t headerLength = 0;
        const OSStatus status =
            H264ConvertAVCCtoAnnexBHeader(avcc, length, nullptr, 0, &headerLength, &gPlugin->nalSize);
        gPlugin->record("SetAVCC " + std::to_string(status));
        return status;
    };
    f.start = [](ScreenStreamRef) -> OSStatus {
        gPlugin->record("ScreenStart");
        return kNoErr;
    };
    f.stop = [](ScreenStreamRef) { gPlugin->record("ScreenStop"); };
    f.processData = [](ScreenStreamRef, const uint8_t* data, size_t length, uint64_t displayTicks, CFDictionaryRef,
                       ScreenStreamCompletion_f completion, void* context) {
        // What a plug-in does with a unit: length-prefixed NAL units to Annex B.
        gPlugin->lastFrame.clear();
        const uint8_t* src = data;
        const uint8_t* unit = nullptr;
        size_t unitLength = 0;
        OSStatus status;
        while ((status = H264GetNextNALUnit(src, data + length, gPlugin->nalSize, &unit, &unitLength, &src)) == kNoErr) {
            gPlugin->lastFrame.insert(gPlugin->lastFrame.end(), {0, 0, 0, 1});
            gPlugin->lastFrame.insert(gPlugin->lastFrame.end(), unit, unit + unitLength);
        }
        gPlugin->record("ProcessData at " + std::to_string(displayTicks));
        completion(context);
        return status == kEndingErr ? kNoErr : status;
    };
    return f;
}

const std::vector<uint8_t> kRecord = {1, 0x64, 0, 0x1F, 0xFD, 0xE1, 0, 1, 0x67, 1, 0, 1, 0x68};

class AirPlayStreams : public ::testing::Test {
protected:
    void SetUp() override
    {
        gPlugin = &mPlugin;
        const airplay::AudioStreamFunctions audio = fakeAudioFunctions();
        const airplay::ScreenStreamFunctions screen = fakeScreenFunctions();
        airplay::testing::setAudioStreamFunctions(&audio);
        airplay::testing::setScreenStreamFunctions(&screen);
        Phone::reset();
        ASSERT_EQ(AirPlayReceiverServerCreate(&mServer), kNoErr);
        ASSERT_EQ(Phone::startSession(kAirPlayTransportType_USB), kNoErr);
        mSession = Phone::session();
    }

    void TearDown() override
    {
        Phone::reset();
        CFRelease(mServer);
        airplay::testing::setAudioStreamFunctions(nullptr);
        airplay::testing::setScreenStreamFunctions(nullptr);
        gPlugin = nullptr;
    }

    std::vector<std::string> takeCalls()
    {
        std::lock_guard<std::mutex> lock(mPlugin.mutex);
        return std::move(mPlugin.calls);
    }

    FakePlugin mPlugin;
    AirPlayReceiverServerRef mServer = nullptr;
    AirPlayReceiverSessionRef mSession = nullptr;
};

TEST_F(AirPlayStreams, AudioStreamLifeDrivesThePluginInOrder)
{
    airplay::AudioStreamSetup setup;
    setup.streamType = kAirPlayStreamType_MainAudio;
    setup.audioType = "telephony";
    setup.input = true;
    setup.format = airplay::linearPCMFormat(16000, 1);
    ASSERT_EQ(airplay::setUpAudioStream(mSession, setup), kNoErr);
    EXPECT_EQ(airplay::setUpAudioStream(mSession, setup), kStateErr) << "one stream per type";
    ASSERT_EQ(airplay::startAudioStream(mSession, 100), kNoErr);
    EXPECT_EQ(airplay::startAudioStream(mSession, 100), kStateErr);
    AudioStreamRef stream = airplay::sessionAudioStream(mSession, 100);
    EXPECT_EQ(AudioStreamGetContext(stream), &gEngine);
    ASSERT_EQ(airplay::stopAudioStream(mSession, 100, true), kNoErr);
    EXPECT_EQ(airplay::stopAudioStream(mSession, 100, false), kStateErr) << "stopped once";
    ASSERT_EQ(airplay::tearDownAudioStream(mSession, 100), kNoErr);
    EXPECT_EQ(airplay::tearDownAudioStream(mSession, 100), kStateErr);
    EXPECT_EQ(takeCalls(), (std::vector<std::string>{
                               "Initialize 100", "SetOutputCallback", "SetInputCallback", "SetFormat 16000/1/2",
                               "SetProperty streamType=100", "SetProperty audioType=telephony",
                               "SetProperty input=1", "Prepare", "Start", "Stop drain", "Finalize 100 with context"}));
}

TEST_F(AirPlayStreams, FailedSetupFinalizesTheStream)
{
    mPlugin.prepareStatus = kTimeoutErr;
    airplay::AudioStreamSetup setup;
    setup.streamType = kAirPlayStreamType_AltAudio;
    setup.format = airplay::linearPCMFormat(48000, 2);
    EXPECT_EQ(airplay::setUpAudioStream(mSession, setup), kTimeoutErr);
    EXPECT_EQ(airplay::sessionAudioStream(mSession, 101), nullptr);
    EXPECT_EQ(takeCalls(), (std::vector<std::string>{"Initialize 101", "SetOutputCallback", "SetFormat 48000/2/4",
                                                     "SetProperty streamType=101", "SetProperty input=0", "Prepare",
                                                     "Finalize 101 with context"}));
    airplay::testing::setAudioStreamFunctions(nullptr);
    EXPECT_EQ(airplay::setUpAudioStream(mSession, setup), kNotFoundErr) << "no plug-in in this process";
}

TEST_F(AirPlayStreams, CallbacksCarryThePhoneAudioBothWays)
{
    airplay::AudioStreamSetup setup;
    setup.input = true;
    setup.format = airplay::linearPCMFormat(48000, 2);
    ASSERT_EQ(airplay::setUpAudioStream(mSession, setup), kNoErr);
    ASSERT_EQ(airplay::startAudioStream(mSession, 100), kNoErr);
    const uint8_t phoneAudio[] = {1, 2, 3, 4, 5, 6};
    ASSERT_EQ(airplay::sendAudio(mSession, 100, phoneAudio, sizeof phoneAudio), kNoErr);
    std::vector<uint8_t> tooMuch(64 * 1024);
    EXPECT_EQ(airplay::sendAudio(mSession, 100, tooMuch.data(), tooMuch.size()), kSizeErr);

    // The plug-in's playback and capture threads.
    uint8_t played[8];
    std::thread playback([&] { mPlugin.output(480, 5000, played, sizeof played, mPlugin.outputContext); });
    std::thread capture([&] {
        const uint8_t microphone[] = {9, 8, 7};
        mPlugin.input(0, 4000, microphone, sizeof microphone, mPlugin.inputContext);
    });
    playback.join();
    capture.join();
    EXPECT_EQ(std::vector<uint8_t>(played, played + 8), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 0, 0}))
        << "the phone's audio, then silence";
    airplay::AudioStreamCounters counters;
    ASSERT_EQ(airplay::copyAudioStreamCounters(mSession, 100, counters), kNoErr);
    EXPECT_EQ(counters.pulledBytes, 8u);
    EXPECT_EQ(counters.silentBytes, 2u);
    EXPECT_EQ(counters.capturedBytes, 3u);
    std::vector<uint8_t> captured;
    ASSERT_EQ(airplay::takeCapturedAudio(mSession, 100, captured), kNoErr);
    EXPECT_EQ(captured, (std::vector<uint8_t>{9, 8, 7}));
    ASSERT_EQ(airplay::takeCapturedAudio(mSession, 100, captured), kNoErr);
    EXPECT_TRUE(captured.empty());
}

TEST_F(AirPlayStreams, LastReleaseOnAPluginThreadFinalizes)
{
    airplay::AudioStreamSetup setup;
    setup.format = airplay::linearPCMFormat(48000, 2);
    ASSERT_EQ(airplay::setUpAudioStream(mSession, setup), kNoErr);
    ASSERT_EQ(airplay::startAudioStream(mSession, 100), kNoErr);
    AudioStreamRef stream = airplay::sessionAudioStream(mSession, 100);
    CFRetain(stream); // a playback thread holds the stream
    ASSERT_EQ(airplay::tearDownAudioStream(mSession, 100), kNoErr);
    takeCalls();
    EXPECT_EQ(CFGetRetainCount(stream), 1);
    std::thread([stream] { CFRelease(stream); }).join();
    EXPECT_EQ(takeCalls(), (std::vector<std::string>{"Finalize 100 with context"}));
}

TEST_F(AirPlayStreams, ScreenStreamTurnsUnitsOverToThePlugin)
{
    ASSERT_EQ(airplay::setUpScreenStream(mSession, 1280, 720, kRecord), kNoErr);
    EXPECT_EQ(airplay::setUpScreenStream(mSession, 1280, 720, kRecord), kStateErr);
    ASSERT_EQ(airplay::startScreenStream(mSession), kNoErr);
    ASSERT_EQ(airplay::sendScreenFrame(mSession, {0, 3, 0xAA, 0xBB, 0xCC}, 777), kNoErr);
    EXPECT_EQ(mPlugin.lastFrame, (std::vector<uint8_t>{0, 0, 0, 1, 0xAA, 0xBB, 0xCC}));
    EXPECT_EQ(airplay::sendScreenFrame(mSession, {0, 9, 0xAA}, 778), kFormatErr);
    airplay::ScreenStreamCounters counters;
    ASSERT_EQ(airplay::copyScreenStreamCounters(mSession, counters), kNoErr);
    EXPECT_EQ(counters.framesSent, 2u);
    EXPECT_EQ(counters.completions, 2u) << "every unit completes, a failed one too";
    ASSERT_EQ(airplay::stopScreenStream(mSession), kNoErr);
    ASSERT_EQ(airplay::tearDownScreenStream(mSession), kNoErr);
    EXPECT_EQ(takeCalls(), (std::vector<std::string>{"ScreenInitialize", "SetWidthHeight 1280x720", "SetAVCC 0",
                                                     "ScreenStart", "ProcessData at 777", "ProcessData at 778",
                                                     "ScreenStop", "ScreenFinalize with context"}));
    EXPECT_EQ(airplay::setUpScreenStream(mSession, 800, 480, {0, 1}), kFormatErr);
    EXPECT_EQ(airplay::sessionScreenStream(mSession), nullptr) << "a record the plug-in refuses ends the stream";
}

TEST_F(AirPlayStreams, SessionEndTearsDownItsStreamsFirst)
{
    airplay::AudioStreamSetup setup;
    setup.streamType = kAirPlayStreamType_MainHighAudio;
    setup.format = airplay::linearPCMFormat(48000, 2);
    ASSERT_EQ(airplay::setUpAudioStream(mSession, setup), kNoErr);
    ASSERT_EQ(airplay::startAudioStream(mSession, 102), kNoErr);
    ASSERT_EQ(airplay::setUpScreenStream(mSession, 800, 480, kRecord), kNoErr);
    takeCalls();
    ASSERT_EQ(Phone::endSession(), kNoErr);
    EXPECT_EQ(takeCalls(), (std::vector<std::string>{"ScreenFinalize with context", "Stop", "Finalize 102 with context"}))
        << "the screen was not started, so it is not stopped";
}

TEST_F(AirPlayStreams, ToolCommandsPlayTheStreams)
{
    struct Step {
        const char* command;
        const char* reply;
    };
    const Step steps[] = {
        {"audio setup 100 media 1 16000 1", "ok"},
        {"audio setup 100 media 1", "error -6709"},
        {"audio setup 101 - x", "error -6705"},
        {"audio start 100", "ok"},
        {"audio send 100 0a0b0c", "ok"},
        {"audio send 100 0a0", "error -6705"},
        {"audio counters 100", "ok pulled=0 silent=0 captured=0 sampleTime=0 hostTime=0"},
        {"audio captured 100", "ok"},
        {"audio stop 100 drain", "ok"},
        {"audio teardown 100", "ok"},
        {"audio counters 100", "error -6709"},
        {"screen setup 640 480 01640000fde10001670001 68", "error unknown command: screen setup 640 480 01640000fde10001670001 68"},
        {"screen setup 640 480 01640000fde1000167000168", "ok"},
        {"screen start", "ok"},
        {"screen frame 000101 42", "ok"},
        {"screen counters", "ok frames=1 completions=1"},
        {"screen stop", "ok"},
        {"screen teardown", "ok"},
        {"audio dance 100", "error unknown command: audio dance 100"},
    };
    for (const Step& step : steps) {
        EXPECT_EQ(Phone::execute(step.command), step.reply) << step.command;
    }
    ASSERT_EQ(Phone::endSession(), kNoErr);
    EXPECT_EQ(Phone::execute("audio setup 100 media 0"), "error -6709") << "no session";
}

TEST(AirPlayValues, PlainValuesAreReadFromObjects)
{
    CFNumberRef seven = CFNumberCreateInt64(7);
    const double half = 0.5;
    CFNumberRef real = CFNumberCreate(nullptr, kCFNumberDoubleType, &half);
    CFDataRef data = CFDataCreate(nullptr, reinterpret_cast<const uint8_t*>("abcd"), 4);
    struct Case {
        const char* name;
        CFTypeRef value;
        OSStatus intStatus;
        int64_t integer;
        OSStatus doubleStatus;
        double real;
    };
    const Case cases[] = {
        {"number", seven, kNoErr, 7, kNoErr, 7.0},
        {"double", real, kNoErr, 0, kNoErr, 0.5},
        {"true", kCFBooleanTrue, kNoErr, 1, kNoErr, 1.0},
        {"false", kCFBooleanFalse, kNoErr, 0, kNoErr, 0.0},
        {"hex text", CFSTR("0x10"), kNoErr, 16, kNoErr, 16.0},
        {"real text", CFSTR("2.5"), kUnsupportedDataErr, 0, kNoErr, 2.5},
        {"word", CFSTR("loud"), kUnsupportedDataErr, 0, kUnsupportedDataErr, 0.0},
        {"data", data, kUnsupportedDataErr, 0, kUnsupportedDataErr, 0.0},
        {"null", nullptr, kParamErr, 0, kParamErr, 0.0},
    };
    for (const Case& c : cases) {
        OSStatus err = kUnknownErr;
        EXPECT_EQ(CFGetInt64(c.value, &err), c.integer) << c.name;
        EXPECT_EQ(err, c.intStatus) << c.name;
        EXPECT_EQ(CFGetDouble(c.value, &err), c.real) << c.name;
        EXPECT_EQ(err, c.doubleStatus) << c.name;
    }
    uint8_t buffer[4];
    size_t length = 0;
    OSStatus err = kUnknownErr;
    EXPECT_EQ(CFGetData(data, buffer, sizeof buffer, &length, &err), buffer);
    EXPECT_EQ(err, kNoErr);
    EXPECT_EQ(length, 4u);
    EXPECT_EQ(CFGetData(data, buffer, 3, &length, &err), nullptr);
    EXPECT_EQ(err, kSizeErr);
    EXPECT_EQ(CFGetData(seven, buffer, sizeof buffer, &length, &err), nullptr);
    EXPECT_EQ(err, kUnsupportedDataErr);
    CFRelease(seven);
    CFRelease(real);
    CFRelease(data);
}

} // namespace
