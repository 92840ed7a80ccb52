// Tests of the stream-start handshake with the host.

#include "libpavane/Sources/Core/CarPlayPlatformControlImp.h"
#include "libpavane/Sources/Core/CarPlayStreamControls.h"
#include "libpavane/tests/SessionFixture.h"

#include "platform/plumex/TraceLevels.h"
#include "testsupport/TempDir.h"
#include "testsupport/WaitFor.h"
#include "testsupport/LogMatchers.h"

#include <fstream>
#include <thread>

namespace {

using pavanetest::SessionFixture;

// Follows a stream's set-up from the library's callback to the host's listener and back. A
// listener that answers 0 lets the set-up go on at once; an answer of 1 holds it until the host
// posts ready or not allowed for the pending stream type, or until one second has passed. The
// tests call the static handlers directly and answer through CarPlayPlatformControlImp, while the
// manager keeps the pending type that links the two. The remaining tests cover type translation,
// the choice of listener, tuning-file checksums and the plug-in controls.
const AudioStreamBasicDescription kFormat = {48000, 0x6c70636d, 0, 4, 1, 4, 2, 16, 0};

class Handshake : public SessionFixture {
protected:
    // Plays the library's part and returns only when the set-up may go on, so a held set-up blocks
    // the calling thread.
    void started(int32_t streamType, const char* audioType = "media")
    {
        CarPlayStreamControls::handleAudioStreamStarted(nullptr, &mStream, nullptr, streamType, audioType, false,
                                                        &kFormat);
    }
    // Starts a set-up on another thread and returns once it waits on the clock.
    std::thread startWaiting(int32_t streamType)
    {
        std::thread thread([this, streamType] { started(streamType); });
        // Once the wait has begun, time advanced by the test counts towards the delay. The caller
        // must join the returned thread, because destroying a joinable std::thread ends the
        // program.
        EXPECT_TRUE(zorv::test::eventuallyMatches([this] { return mClock->waiters(); }, ::testing::Eq(1)));
        return thread;
    }

    // Only its address is used, as the identity of a stream.
    int mStream = 0;
    CarPlayPlatformControlImp mControl;
};

TEST_F(Handshake, ListenerAnswersZeroGoesOnAtOnce)
{
    started(100, "telephony");
    EXPECT_EQ(mRecord.calls(), (std::vector<std::string>{"onAudioStreamStarted " +
                                                         std::to_string(kCarPlayStreamType_MainAudio) + " " +
                                                         std::to_string(kCarPlayAudioType_Telephony) + " 0 48000"}));
    // Back to invalid, the value that means no set-up is pending.
    EXPECT_EQ(mManager->getPendingRespStreamType(), kCarPlayStreamType_Invalid);
    EXPECT_THAT(mCapture, ::testing::Not(zorv::test::Logged("Added response delay")));
}

TEST_F(Handshake, ReadyPostedLaterEndsTheDelay)
{
    mAudioListener->startedAnswer = 1;
    std::thread setup = startWaiting(101);
    EXPECT_EQ(mManager->getPendingRespStreamType(), kCarPlayStreamType_AltAudio);
    mClock->advanceMilliseconds(200);
    // A post for another stream type is refused and leaves the wait running, so the matching post
    // that follows still finds it.
    EXPECT_EQ(mControl.postStreamDeviceReady(kCarPlayStreamType_MainAudio), -1) << "not the pending stream";
    EXPECT_EQ(mControl.postStreamDeviceReady(kCarPlayStreamType_AltAudio), 0);
    setup.join();
    // The logged delay is the clock time between the start of the wait and the post, here the 200
    // ms advanced above.
    EXPECT_EQ(mCapture.levelOf("### AltAudio Setup Response delay is added 200 msec"), plumex::kTraceWarning);
    EXPECT_EQ(mManager->getPendingRespStreamType(), kCarPlayStreamType_Invalid);
}

TEST_F(Handshake, WithoutReadyTheDelayEndsAfterOneSecondAndNotBefore)
{
    mAudioListener->startedAnswer = 1;
    std::thread setup = startWaiting(100);
    // Every advance wakes the wait; a wake-up before the deadline does not end it.
    mClock->advanceMilliseconds(500);
    // At 500 of 1000 ms the set-up has to be waiting again, with no delay logged yet. The second
    // advance brings it to exactly the limit.
    EXPECT_TRUE(zorv::test::eventuallyMatches([this] { return mClock->waiters(); }, ::testing::Eq(1)));
    EXPECT_THAT(mCapture, ::testing::Not(zorv::test::Logged("Setup Response delay")));
    mClock->advanceMilliseconds(500);
    setup.join();
    // Running into the limit is logged as an error, whereas a delay ended by the host is a
    // warning.
    EXPECT_EQ(mCapture.levelOf("### [Timeout!] MainAudio Setup Response delay is added 1000 msec over."),
              plumex::kTraceError);
}

TEST_F(Handshake, ReadyPostedFromInsideTheListener)
{
    mAudioListener->startedAnswer = 1;
    // Neither 0 nor -1, the two answers a post can give, so a listener that was never called would
    // show up.
    int posted = -2;
    // The post arrives before the wait has begun. The pending type must therefore be set before
    // the listener is called, and the early answer must be remembered.
    mAudioListener->whileStarted = [&] { posted = mControl.postStreamDeviceReady(kCarPlayStreamType_MainHighAudio); };
    // Runs on the test's own thread; if the early post were lost, this call would wait with nobody
    // to advance the clock.
    started(102);
    EXPECT_EQ(posted, 0);
    EXPECT_THAT(mCapture, zorv::test::Logged("### MainHighAudio Setup Response delay is added 0 msec"));
}

TEST_F(Handshake, InvalidStreamTypeIsNotHeld)
{
    // The listener asks for a hold, but 103 has no host stream type. It becomes the invalid type,
    // which also stands for nothing pending, so no later post could match it and the set-up goes
    // on without a delay.
    mAudioListener->startedAnswer = 1;
    started(103, "compatibility");
    EXPECT_EQ(mRecord.calls(), (std::vector<std::string>{"onAudioStreamStarted " +
                                                         std::to_string(kCarPlayStreamType_Invalid) + " " +
                                                         std::to_string(kCarPlayAudioType_Unknown) + " 0 48000"}));
    EXPECT_THAT(mCapture, zorv::test::Logged("getPendingRespStreamType() == kCarPlayStreamType_Invalid"));
    EXPECT_THAT(mCapture, zorv::test::Logged("err=-6735"));
    EXPECT_THAT(mCapture, ::testing::Not(zorv::test::Logged("Added response delay")));

    // Without a format there is no sample rate to pass on; the call ends with a log line.
    CarPlayStreamControls::handleAudioStreamStarted(nullptr, &mStream, nullptr, 100, "media", false, nullptr);
    EXPECT_THAT(mCapture, zorv::test::Logged("inFormat is null"));
}

TEST_F(Handshake, PostsWithoutAPendingSetup)
{
    EXPECT_EQ(mControl.postStreamDeviceReady(kCarPlayStreamType_MainAudio), -1);
    EXPECT_THAT(mCapture, zorv::test::Logged("No pending SETUP response"));
    EXPECT_EQ(mControl.postStreamDeviceReady(kCarPlayStreamType_Invalid), -1);
    EXPECT_THAT(mCapture, zorv::test::Logged("Unsupported stream type"));
    // Both are refused, the first for a screen stream and the second because no set-up is pending.
    EXPECT_EQ(mControl.postStreamDeviceNotAllowed(kCarPlayStreamType_Screen, &mStream), -1);
    EXPECT_EQ(mControl.postStreamDeviceNotAllowed(kCarPlayStreamType_AltAudio, &mStream), -1);
    EXPECT_THAT(mCapture, zorv::test::Logged("err=-6709"));

    mAudioListener->startedAnswer = 1;
    std::thread setup = startWaiting(100);
    // A refusal ends the wait just as a ready post does. The clock has not moved, so the delay is
    // logged as 0 msec.
    EXPECT_EQ(mControl.postStreamDeviceNotAllowed(kCarPlayStreamType_MainAudio, &mStream), 0);
    setup.join();
    EXPECT_THAT(mCapture, zorv::test::Logged("### MainAudio Setup Response delay is added 0 msec"));
}

TEST_F(Handshake, TypeTranslations)
{
    const std::pair<int32_t, CarPlayStreamType> streams[] = {
        {100, kCarPlayStreamType_MainAudio}, {101, kCarPlayStreamType_AltAudio},
        {102, kCarPlayStreamType_MainHighAudio}, {110, kCarPlayStreamType_Screen},
        {103, kCarPlayStreamType_Invalid},   {0, kCarPlayStreamType_Invalid}};
    for (const auto& [library, host] : streams) {
        EXPECT_EQ(CarPlayStreamControls::toCarPlayStreamType(library), host) << library;
    }
    // Matching is exact and depends on case: "media" is known, "Media" is not. A null text gives
    // the unknown type.
    const std::pair<const char*, CarPlayAudioType> audio[] = {
        {nullptr, kCarPlayAudioType_Unknown},         {"compatibility", kCarPlayAudioType_Unknown},
        {"default", kCarPlayAudioType_Default},       {"alert", kCarPlayAudioType_Alert},
        {"media", kCarPlayAudioType_Media},           {"telephony", kCarPlayAudioType_Telephony},
        {"speechRecognition", kCarPlayAudioType_SpeechRecognition}, {"Media", kCarPlayAudioType_Unknown}};
    for (const auto& [text, type] : audio) {
        // Null cannot be printed as text, so the message uses a word in its place.
        EXPECT_EQ(CarPlayStreamControls::toCarPlayAudioType(text), type) << (text ? text : "none");
    }
}

TEST_F(Handshake, DeviceQuestionsAndErrorsReachTheRightListener)
{
    // Type 110 is put to the screen listener and the audio types to the audio listener. The two
    // give different answers here, so a question sent to the wrong one would show.
    EXPECT_FALSE(CarPlayStreamControls::handleCopyDeviceAvailable(nullptr, nullptr, 110));
    EXPECT_TRUE(CarPlayStreamControls::handleCopyDeviceAvailable(nullptr, nullptr, 101));
    CarPlayStreamControls::handleReportDeviceError(nullptr, nullptr, 110, -36866);
    CarPlayStreamControls::handleReportDeviceError(nullptr, nullptr, 100, -6700);
    CarPlayStreamControls::handleAudioStreamStopped(nullptr, &mStream, nullptr, 100, "alert", true);
    CarPlayStreamControls::handleAudioStreamVocoderInfo(nullptr, &mStream, 16000);
    CarPlayStreamControls::handleScreenStreamStarted(nullptr, &mStream, nullptr);
    CarPlayStreamControls::handleScreenStreamPlayed(nullptr, &mStream, nullptr);
    uint8_t data[3] = {};
    CarPlayStreamControls::handleScreenStreamProcessData(nullptr, &mStream, data, 3, nullptr);
    CarPlayStreamControls::handleScreenStreamStopped(nullptr, &mStream, nullptr);
    const std::string screen = std::to_string(kCarPlayStreamType_Screen);
    const std::string main = std::to_string(kCarPlayStreamType_MainAudio);
    // Both listeners write into one record, so this also checks the order across them.
    EXPECT_EQ(mRecord.calls(),
              (std::vector<std::string>{"screen onCopyDeviceAvailable " + screen,
                                        "audio onCopyDeviceAvailable " + std::to_string(kCarPlayStreamType_AltAudio),
                                        "screen onReportDeviceError " + screen + " -36866",
                                        "audio onReportDeviceError " + main + " -6700",
                                        "onAudioStreamStopped " + main + " " +
                                            std::to_string(kCarPlayAudioType_Alert) + " 1",
                                        "onAudioStreamVocoderInfo 16000", "onScreenStreamStarted",
                                        "onScreenStreamPlayed", "onScreenStreamProcessData 3",
                                        "onScreenStreamStopped"}));
}

TEST_F(Handshake, TuningFileChecksums)
{
    zorv::test::TempDir dir;
    auto write = [&](const char* name, const std::string& bytes) { std::ofstream(dir.file(name)) << bytes; };
    // The length is given because the text contains zero bytes, at which a plain literal would be
    // cut off. The checksum is the last four bytes, lowest first: after the six letters, 01 00 00
    // 00 reads as 1.
    write("CarPlay_8000hz.tsf", std::string("tuning\x01\x00\x00\x00", 10));
    // A file that holds nothing but the checksum is long enough: 02 01 00 00 gives 0x102.
    write("CarPlay_16000hz.tsf", std::string("\x02\x01\x00\x00", 4));
    // The value is signed, so four ff bytes read as -1. This is a real checksum and not an error
    // code.
    write("CarPlay_24000hz.tsf", std::string("xx\xff\xff\xff\xff", 6));
    mProperty->setECNRConfigPath(dir.path());

    // The Siri file is missing: the three before it are read, it stays 0.
    CarPlayECNRCheckSum sums = mControl.getECNRCheckSum();
    EXPECT_EQ(sums.getTelephony8kHz(), 1);
    EXPECT_EQ(sums.getTelephony16kHz(), 0x102);
    EXPECT_EQ(sums.getTelephony24kHz(), -1);
    EXPECT_EQ(sums.getSiri24kHz(), 0);
    EXPECT_THAT(mCapture, zorv::test::Logged("file open failed"));

    // With only two bytes, seeking to four bytes before the end fails, and the value stays 0 as
    // for a missing file.
    write("Siri_24000hz.tsf", std::string("\x07\x00", 2));
    sums = mControl.getECNRCheckSum();
    EXPECT_EQ(sums.getSiri24kHz(), 0) << "a file shorter than a checksum";
    EXPECT_THAT(mCapture, zorv::test::Logged("fseek failed"));

    mProperty->setECNRConfigPath("");
    // With no path set, the sums stay 0 even though the files still exist.
    EXPECT_EQ(mControl.getECNRCheckSum().getTelephony8kHz(), 0);
    EXPECT_THAT(mCapture, zorv::test::Logged("ECNR Config Path is empty"));
}

TEST_F(Handshake, PlatformControlsOfThePlugin)
{
    struct Case {
        const char* name;
        std::function<int()> call;
        int result;
    };
    // Calls that need a stream return -1 for null and 0 otherwise. Library-style errors from the
    // controls reach the host as a plain -1.
    const Case cases[] = {
        {"updateVolumeInfo null", [&] { return mControl.updateVolumeInfo(nullptr, 5); }, -1},
        {"updateVolumeInfo", [&] { return mControl.updateVolumeInfo(&mStream, 5); }, 0},
        {"forciblyStopAudioDevice null", [&] { return mControl.forciblyStopAudioDevice(nullptr); }, -1},
        {"forciblyStopAudioDevice", [&] { return mControl.forciblyStopAudioDevice(&mStream); }, 0},
        {"forciblyStopScreenDevice", [&] { return mControl.forciblyStopScreenDevice(&mStream); }, 0},
        {"muteAudio null", [&] { return mControl.muteAudio(nullptr, true); }, -1},
        {"muteAudio", [&] { return mControl.muteAudio(&mStream, true); }, 0},
        // The base screen control stands in for a plug-in without one: it cannot set a surface.
        {"setSurface", [&] { return mControl.setSurface(nullptr, 3); }, -1},
        {"releaseScreenStopPending", [&] { return mControl.releaseScreenStopPending(); }, -1},
        {"saveCapturedFrameBuffer", [&] { return mControl.saveCapturedFrameBuffer(); }, 0},
        {"setAudioMICMute", [&] { return mControl.setAudioMICMute(true); }, 0},
        {"setTelephonyHDVoice", [&] { return mControl.setTelephonyHDVoice(true); }, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.call(), c.result) << c.name;
    }
    // The calls above only reported success; these checks show that the frame-buffer, microphone
    // and HD voice settings really changed.
    EXPECT_TRUE(mManager->isSaveCapturedFrameBufferOnce());
    EXPECT_TRUE(mManager->isAudioMicMuted());
    EXPECT_TRUE(mProperty->getAudioConfig()->isHDVoice());
    EXPECT_EQ(mControl.getECNRTuningInfo().getChecksum(), 0);
    // Both flags are put back, so that they do not stay set in the manager after this test.
    mManager->setSaveCapturedFrameBufferOnce(false);
    mManager->setAudioMicMute(false);
}

} // namespace
