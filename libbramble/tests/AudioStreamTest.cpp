// Tests of an audio stream's engine: its loops over the sound device stand-in.

#include "libbramble/Sources/Sorrel2022/CarPlayAudio.h"
#include "libbramble/Sources/Sorrel2022/ZEPHONAudioControl.h"
#include "libpavane/tests/SessionFixture.h"
#include "platform/airplay/CFValues.h"
#include "platform/airplay/SessionStreams.h"
#include "platform/airplay/StreamPlugin.h"
#include "platform/sound/SoundStandIn.h"
#include "platform/sse/SseStandIn.h"
#include "testsupport/TempDir.h"
#include "testsupport/WaitFor.h"

#include "testsupport/FreePort.h"
#include "testsupport/LogMatchers.h"
#include "testsupport/ScopedSetting.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <netinet/in.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

using airplay::testing::Phone;

// A path that cannot be opened gives an empty vector, so a test may poll the size of a playback
// file before the device has created it.
std::vector<uint8_t> readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Phone audio that never holds a zero byte, so that it stands out from silence.
std::vector<uint8_t> phoneAudio(size_t bytes)
{
    std::vector<uint8_t> audio(bytes);
    for (size_t i = 0; i < bytes; ++i) {
        // The values run from 1 to 251 and start over: byte 250 is 251, byte 251 is 1 again. The
        // cycle is no multiple of a 2 or 4 byte frame, so audio shifted by a few frames does not
        // compare equal.
        audio[i] = static_cast<uint8_t>(i % 251 + 1);
    }
    return audio;
}

// The members are filled by position, so the order here has to follow the order in which
// AudioStreamFunctions declares them.
airplay::AudioStreamFunctions brambleFunctions()
{
    return airplay::AudioStreamFunctions{&AudioStreamInitialize,       &AudioStreamFinalize,
                                         &AudioStreamSetInputCallback, &AudioStreamSetOutputCallback,
                                         &AudioStreamSetFormat,        &AudioStreamSetDelegateContext,
                                         &_AudioStreamCopyProperty,    &_AudioStreamSetProperty,
                                         &AudioStreamPrepare,          &AudioStreamStart,
                                         &AudioStreamStop};
}

// What a callback saw, from which thread.
struct CallbackRecord {
    // Guards the records below: the stream's audio threads append, the test's thread reads; a leaf.
    std::mutex mutex;
    std::vector<std::pair<uint32_t, size_t>> calls; // sample time, bytes
    std::vector<std::string> threads;

    // Runs on the thread that made the callback, which is why asking for the current thread's name
    // yields the audio thread's name. Both vectors grow under one lock, so entry i of calls and
    // entry i of threads belong to the same callback.
    void add(uint32_t sampleTime, size_t length)
    {
        // Linux thread names take at most 16 bytes with their terminator; the zeroed array keeps
        // the text terminated in any case.
        char name[17] = {};
        prctl(PR_GET_NAME, name, 0, 0, 0);
        std::lock_guard<std::mutex> lock(mutex);
        calls.emplace_back(sampleTime, length);
        threads.emplace_back(name);
    }
    // Takes the mutex itself, so it can be polled while the stream runs, but must not be called by
    // a thread that already holds the mutex.
    size_t count()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return calls.size();
    }
};

// The context has to be the CallbackRecord given when the callback was registered; the cast cannot
// check it. The record must outlive the running stream.
void recordInput(uint32_t sampleTime, uint64_t, const void*, size_t length, void* context)
{
    static_cast<CallbackRecord*>(context)->add(sampleTime, length);
}

// Fills the whole buffer with a non-zero byte, so a downlink that comes from this callback differs
// from silence.
void recordOutput(uint32_t sampleTime, uint64_t, void* buffer, size_t length, void* context)
{
    std::memset(buffer, 0x11, length);
    static_cast<CallbackRecord*>(context)->add(sampleTime, length);
}

// Streams of a wireless session through the plug-in's functions, the sound stand-in (devices
// paced like a sound card) and the SSE module on the SSE stand-in. The streams run on real
// time, as audio does; no test waits a fixed time, only for the audio itself.
class AudioStreams : public pavanetest::SessionFixture {
protected:
    void SetUp() override
    {
        // The framework loads this build's plug-in, the one the program links.
        mSettings.set("PAVANE_MEDIA_PLUGIN", BRAMBLE_PLUGIN_FILE);
        SessionFixture::SetUp();
        // Comes after the base set-up, so that this call has the last word on which clock the
        // streams run by.
        airplay::setClock(nullptr);
        // Static, so one port is picked for the whole process and the cases share it, while the
        // setting that names it is made anew for each case.
        static const uint16_t port = zorv::test::freeLoopbackPort();
        mSettings.set("SSE_DEBUG_PORT_BASE", std::to_string(port));
        mSettings.set("PLATFORM_SOUND_DIR", mDir.file("sound"));
        mSettings.set("SSE_DATASET_DIR", mDir.path());
        mSettings.set("SSE_DATASET_DEFAULT_DIR", mDir.file("none"));
        mSettings.set("BRAMBLE_DEBUG_CONFIG", mDir.file("carplay.conf"));
        for (const char* name :
             {"RTK52V_HF_CARPLAY_TEL-WB.scd", "RTK52V_HF_CARPLAY_FT-SWB.scd", "RTK52V_VR_CARPLAY_SIRI-SWB.scd"}) {
            // The temporary stream is destroyed at the end of the statement, so the file is
            // written and closed before a stream looks for its data set.
            std::ofstream(mDir.file(name)) << "dataset";
        }
        sound::testing::reset();
        sse::testing::reset();
        const airplay::AudioStreamFunctions functions = brambleFunctions();
        airplay::testing::setAudioStreamFunctions(&functions);
        mSession = openSession(kAirPlayTransportType_WiFi);
        mManager->setWirelessSession(true);
        // The session start opened the shared media device through the plug-in's audio
        // control; each case starts without it and without recorded calls.
        ZEPHONAudioControl::waitForMediaDevice();
        // Closing follows the wait, since an opening still under way could otherwise finish after
        // the close and leave the device open. The reset comes last and so drops the record of
        // this close as well.
        CarPlayAudio::closeMediaDevice(nullptr);
        sound::testing::reset();
    }

    void TearDown() override
    {
        airplay::tearDownSessionStreams(mSession);
        CarPlayAudio::closeMediaDevice(nullptr);
        airplay::testing::setAudioStreamFunctions(nullptr);
        mManager->setWirelessSession(false);
        SessionFixture::TearDown();
        ZEPHONAudioControl::waitForMediaDevice();
        sound::testing::reset();
    }

    // Prepares a stream without starting it. The rate and channels are those of the phone's audio;
    // the device may be opened with others, as the table of the first test shows. The status is
    // returned unchecked so that the caller can assert on it.
    OSStatus setUp(uint32_t type, const std::string& audioType, bool input, uint32_t rate, uint32_t channels)
    {
        airplay::AudioStreamSetup setup;
        setup.streamType = type;
        setup.audioType = audioType;
        setup.input = input;
        setup.format = airplay::linearPCMFormat(rate, channels);
        return airplay::setUpAudioStream(mSession, setup);
    }

    // Looks the engine up through the session at each call. The pointer belongs to the stream, so
    // it is not to be kept across a tear-down.
    CarPlayAudio* engine(uint32_t type)
    {
        return CarPlayAudio::getInstanceInAudioStream(airplay::sessionAudioStream(mSession, type));
    }

    // Waits until the playback file of `appId` holds at least `bytes`.
    ::testing::AssertionResult played(uint32_t appId, size_t bytes)
    {
        // Counts silence too, as it takes the size of the file and not its content. The file is
        // read again for the failure text, which may therefore report a little more than the last
        // poll saw.
        const auto held = [&] { return readFile(sound::testing::playbackFile(appId)).size(); };
        if (zorv::test::waitFor([&] { return held() >= bytes; })) {
            return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure() << "the playback file holds " << held() << " bytes";
    }

    // Declared before the settings and so destroyed after them: the settings that name paths in
    // this directory are put back while it still exists.
    zorv::test::TempDir mDir;
    // This case's settings, put back as they were when it ends.
    zorv::test::ScopedSettings mSettings;
    AirPlayReceiverSessionRef mSession = nullptr;
};

TEST_F(AudioStreams, DevicesAreOpenedPerStreamWithTheirIdsFormatsAndSizes)
{
    // One expected opening of a device. In the table below mode 12 goes with the capture devices
    // and mode 11 with the playback devices.
    struct Open {
        uint32_t appId;
        int mode;
        uint32_t rate, channels, buffer, period;
    };
    struct Case {
        uint32_t type;
        const char* audioType;
        bool input;
        uint32_t rate, channels;
        std::vector<Open> opens;
        // Whether the engine still has input enabled after the prepare. The alert row asks for
        // input, but gets a playback device alone and loses the flag.
        bool inputKept;
    };
    // Openings are compared by position, so capture has to come before playback. Sizes are in
    // frames: 240 at 24000 Hz is a 10 ms period and 960 is four of them, while the call's capture
    // uses 264 frames, 11 ms, and a buffer of eight periods. With input, telephony opens both
    // devices at 24000 Hz although the stream has 16000; without input the device keeps the
    // stream's 16000.
    const Case cases[] = {
        {100, "telephony", true, 16000, 1, {{167, 12, 24000, 8, 2112, 264}, {161, 11, 24000, 1, 960, 240}}, true},
        {100, "speechRecognition", true, 24000, 1, {{166, 12, 24000, 8, 2112, 264}, {163, 11, 24000, 1, 960, 240}},
         true},
        {100, "default", true, 48000, 2, {{168, 12, 48000, 2, 3840, 480}, {169, 11, 48000, 2, 1920, 480}}, true},
        {100, "telephony", false, 16000, 1, {{161, 11, 16000, 1, 640, 160}}, false},
        {100, "alert", true, 48000, 2, {{162, 11, 48000, 2, 1920, 480}}, false},
        {101, "", false, 48000, 2, {{164, 11, 48000, 2, 1920, 480}}, false},
        {100, "media", false, 44100, 2, {{160, 11, 44100, 2, 1764, 441}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + " " + c.audioType + (c.input ? " with input" : ""));
        // Drops the calls of the row before, so that the openings read below belong to this row.
        sound::testing::reset();
        ASSERT_EQ(setUp(c.type, c.audioType, c.input, c.rate, c.channels), kNoErr);
        const auto opens = sound::testing::callsOf("sl_open_pcm");
        // Has to be fatal: the loop below indexes the expected openings by the number of recorded
        // ones.
        ASSERT_EQ(opens.size(), c.opens.size());
        for (size_t i = 0; i < opens.size(); ++i) {
            EXPECT_EQ(opens[i].appId, c.opens[i].appId);
            EXPECT_EQ(opens[i].mode, c.opens[i].mode);
            EXPECT_EQ(opens[i].params.sampleRate, c.opens[i].rate);
            EXPECT_EQ(opens[i].params.channels, c.opens[i].channels);
            EXPECT_EQ(opens[i].params.bitsPerSample, 16u);
            EXPECT_EQ(opens[i].bufferFrames, c.opens[i].buffer);
            EXPECT_EQ(opens[i].periodFrames, c.opens[i].period);
        }
        EXPECT_EQ(engine(c.type)->mIsInputEnabled, c.inputKept);
        ASSERT_EQ(airplay::tearDownAudioStream(mSession, c.type), kNoErr);
        // The shared media device outlives the tear-down of a stream, so it is closed separately
        // to let the next row begin without it.
        CarPlayAudio::closeMediaDevice(nullptr);
    }
}

TEST_F(AudioStreams, MediaPlaysExactlyThePhonesAudioOrSilenceWhileMuted)
{
    for (const bool muted : {false, true}) {
        SCOPED_TRACE(muted ? "muted" : "playing");
        // Removes the playback file of the first round; otherwise its audio would be found in the
        // muted round.
        std::filesystem::remove_all(mDir.file("sound"));
        ASSERT_EQ(setUp(100, "media", false, 48000, 2), kNoErr);
        // As the host mutes it: through the framework's platform control and the plug-in's.
        mManager->getAudioControl()->mute(airplay::sessionAudioStream(mSession, 100), muted);
        EXPECT_EQ(engine(100)->mIsMuted, muted);
        // 48000 frames of 4 bytes make 192000 bytes a second, and a tenth of that is 19200 bytes.
        const std::vector<uint8_t> audio = phoneAudio(48000 * 4 / 10); // 100 ms
        // Queued before the start, so the loop finds the whole block waiting and can play it
        // without a gap.
        ASSERT_EQ(airplay::sendAudio(mSession, 100, audio.data(), audio.size()), kNoErr);
        ASSERT_EQ(airplay::startAudioStream(mSession, 100), kNoErr);
        // Twice the audio, 38400 bytes or 200 ms, leaves room for the silence before it and for
        // some silence after it.
        ASSERT_TRUE(played(160, 2 * audio.size()));
        // Stops the writing before the file is read, so that the checks below look at a finished
        // file.
        ASSERT_EQ(airplay::tearDownAudioStream(mSession, 100), kNoErr);

        const std::vector<uint8_t> file = readFile(sound::testing::playbackFile(160));
        // Since the audio holds no zero byte, the first byte that is not zero must be the first
        // byte of the audio.
        const auto first = std::find_if(file.begin(), file.end(), [](uint8_t b) { return b != 0; });
        if (muted) {
            // No non-zero byte was found. This cannot pass on an empty file, because the wait
            // above made sure of 38400 bytes.
            EXPECT_EQ(first, file.end());
        } else {
            // Guards the comparison and the iterator arithmetic below, which would run past the
            // end of a shorter file.
            ASSERT_GE(static_cast<size_t>(file.end() - first), audio.size());
            EXPECT_TRUE(std::equal(audio.begin(), audio.end(), first));
            EXPECT_TRUE(std::all_of(first + static_cast<long>(audio.size()), file.end(), [](uint8_t b) { return b == 0; }));
            // A stereo frame of 16-bit samples has 4 bytes; any other offset would play samples in
            // the wrong channel or split them.
            EXPECT_EQ((first - file.begin()) % 4, 0) << "the silence before is whole frames";
        }
        CarPlayAudio::closeMediaDevice(nullptr);
    }
}

TEST_F(AudioStreams, AForcedStopEndsTheStreamAndTellsTheHost)
{
    ASSERT_EQ(setUp(100, "media", false, 48000, 2), kNoErr);
    ASSERT_EQ(airplay::startAudioStream(mSession, 100), kNoErr);
    // 4800 bytes are 25 ms of this format, enough to show that the loop is running when it is
    // stopped.
    ASSERT_TRUE(played(160, 4800));
    mManager->getAudioControl()->stopForcibly(airplay::sessionAudioStream(mSession, 100));
    // The engine can still be reached here: a forced stop ends the playing, but the stream stays
    // in the session until its tear-down.
    EXPECT_TRUE(engine(100)->mIsStopped);
    EXPECT_THAT(mCapture, zorv::test::Logged("Stream will forcibly stop"));
    const std::vector<std::string> calls = mRecord.calls();
    // Searching backwards from position 0 finds the text only at the start, so this is a prefix
    // test and leaves the rest of the recorded call open.
    EXPECT_TRUE(std::any_of(calls.begin(), calls.end(),
                            [](const std::string& call) { return call.rfind("onAudioStreamStopped 34051", 0) == 0; }))
        << "the host is told the stream stopped";
    mManager->getAudioControl()->stopForcibly(nullptr); // no stream: only the log line
    ASSERT_EQ(airplay::tearDownAudioStream(mSession, 100), kNoErr);
}

TEST_F(AudioStreams, AStreamItsLoopWasLastToHoldIsFinalizedBeforeItsSessionEnds)
{
    // A forced stop ends the loop by itself and the host's teardown does not wait for it, so the
    // loop's thread may be the last to hold the stream; which one lets go last is the threads'
    // race, hence the rounds. Whichever it is, the session's end returns with the stream
    // finalized, never to be finalized after the session (and the process's logger) went.
    for (int round = 0; round < 10; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        // The first round uses the session from SetUp. The later ones open their own, as the round
        // before ended its session, and repeat the same steps to start without the media device.
        if (round > 0) {
            mSession = openSession(kAirPlayTransportType_WiFi);
            mManager->setWirelessSession(true);
            ZEPHONAudioControl::waitForMediaDevice();
            CarPlayAudio::closeMediaDevice(nullptr);
        }
        sound::testing::reset();
        // Without this, the finalize line of an earlier round would satisfy the check of this one.
        mCapture.clear();
        ASSERT_EQ(setUp(100, "media", false, 48000, 2), kNoErr);
        ASSERT_EQ(airplay::startAudioStream(mSession, 100), kNoErr);
        ASSERT_TRUE(played(160, 4800));
        mManager->getAudioControl()->stopForcibly(airplay::sessionAudioStream(mSession, 100));
        ASSERT_EQ(airplay::tearDownAudioStream(mSession, 100), kNoErr);
        airplay::testing::Phone::endSession();
        // Looks at the log at once, without waiting: the stream has to be finalized by the time
        // endSession returns, not soon after.
        EXPECT_THAT(mCapture, zorv::test::Logged("AudioStreamFinalize: inStream"));
        EXPECT_THAT(mCapture, ::testing::Not(zorv::test::Logged("not let go in time")));
        ZEPHONAudioControl::waitForMediaDevice();
    }
}

TEST_F(AudioStreams, AStopWhilePlaybackFailsEndsEitherLoopQuietlyAndInTime)
{
    // Every playback of the loop's device fails, so that its periods go round their prefill and
    // back-off steps when the stream stops.
    struct Case {
        const char* audioType;
        bool input;
        uint32_t rate, channels, appId;
        const char* loop;
    };
    const Case cases[] = {{"media", false, 48000, 2, 160, "audioOutputThread"},
                          {"telephony", true, 16000, 1, 161, "phoneAudioOutputThread"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.loop);
        sound::testing::reset();
        mCapture.clear();
        ASSERT_EQ(setUp(100, c.audioType, c.input, c.rate, c.channels), kNoErr);
        // Set without a count, so the error stays in force for this device and the loop cannot
        // recover before it is stopped. It is scripted ahead of the start, so that the first
        // playback fails already.
        sound::testing::script("sl_playback", -5, c.appId);
        ASSERT_EQ(airplay::startAudioStream(mSession, 100), kNoErr);
        // By the third call the loop is past its first failure and is repeating its failing
        // periods.
        ASSERT_TRUE(sound::testing::waitForCalls("sl_playback", 3, c.appId));
        ASSERT_EQ(airplay::tearDownAudioStream(mSession, 100), kNoErr);
        CarPlayAudio::closeMediaDevice(nullptr);

        const std::string loop = c.loop;
        EXPECT_THAT(mCapture, zorv::test::Logged(loop + ": first sl_playback return error -5"));
        EXPECT_THAT(mCapture, zorv::test::Logged("stopAudio: output thread terminated"));
        EXPECT_THAT(mCapture, ::testing::Not(zorv::test::Logged("thread wait timeout")));
        // An error report would carry the loop's name in quotation marks; the ordinary lines
        // matched above and below have it without them.
        EXPECT_THAT(mCapture, ::testing::Not(zorv::test::Logged("\"" + loop + "\""))) << "a stop is no error report";
        // Failed fills count no underrun; the exit line says so.
        const auto texts = mCapture.texts();
        const auto exit = std::find_if(texts.begin(), texts.end(), [&](const std::string& text) {
            return text.find(loop + ": exit (inStream=") != std::string::npos;
        });
        // Fatal, because the next check dereferences the iterator.
        ASSERT_NE(exit, texts.end()) << "the loop logs its end";
        EXPECT_NE(exit->find("underrun=0"), std::string::npos) << *exit;
    }
}

// The recorded calls are not reset within this test, so the counts of openings add up from step to
// step: 1 at the start, 2 after the change of rate, 3 after the time-out and 4 for the next
// session.
TEST_F(AudioStreams, TheSharedMediaDeviceFollowsSessionsRatesAndTimeOuts)
{
    // Opened at session start at the rate of the output format word (no 44.1 kHz bit: 48000).
    ASSERT_EQ(CarPlayAudio::openMediaDevice(mSession, 0), kNoErr);
    auto opens = sound::testing::callsOf("sl_open_pcm", 160);
    ASSERT_EQ(opens.size(), 1u);
    EXPECT_EQ(opens[0].params.sampleRate, 48000u);
    EXPECT_EQ(opens[0].bufferFrames, 1920u);
    EXPECT_EQ(opens[0].periodFrames, 480u);
    // Opening it again leaves it open and as it was.
    EXPECT_EQ(CarPlayAudio::openMediaDevice(mSession, 0), kNoErr);
    EXPECT_TRUE(sound::testing::callsOf("sl_close_pcm", 160).empty());

    // A 44.1 kHz stream reopens it at its rate; a stream at the device's rate does not.
    ASSERT_EQ(setUp(100, "media", false, 44100, 2), kNoErr);
    ASSERT_EQ(airplay::tearDownAudioStream(mSession, 100), kNoErr);
    // A stream of type 102 shares device 160 with media. At the same 44100 Hz it causes no opening
    // of its own, so the count below is 2 and not 3.
    ASSERT_EQ(setUp(102, "", false, 44100, 2), kNoErr);
    opens = sound::testing::callsOf("sl_open_pcm", 160);
    ASSERT_EQ(opens.size(), 2u);
    EXPECT_EQ(opens[1].params.sampleRate, 44100u);

    // A playback time-out ends the loop; the next media prepare reopens at the same rate.
    sound::testing::script("sl_playback", kSlTimeout, 160, 1);
    ASSERT_EQ(airplay::startAudioStream(mSession, 102), kNoErr);
    ASSERT_TRUE(sound::testing::waitForCalls("sl_playback", 1, 160));
    // The call is recorded before the loop has dealt with its result, so the test waits for the
    // log line too; a tear-down before that could stop the loop ahead of its time-out handling.
    ASSERT_THAT(mCapture, zorv::test::EventuallyLogged("first sl_playback timeout error (Media,1)"));
    ASSERT_EQ(airplay::tearDownAudioStream(mSession, 102), kNoErr);
    // The rate is unchanged, so the time-out is what makes this prepare open the device again.
    ASSERT_EQ(setUp(100, "media", false, 44100, 2), kNoErr);
    EXPECT_EQ(sound::testing::callsOf("sl_open_pcm", 160).size(), 3u);
    EXPECT_THAT(mCapture, zorv::test::Logged("re-opening media device"));
    ASSERT_EQ(airplay::tearDownAudioStream(mSession, 100), kNoErr);

    // Session end closes it; the next session opens it again.
    CarPlayAudio::closeMediaDevice(mSession);
    ASSERT_EQ(CarPlayAudio::openMediaDevice(mSession, 0), kNoErr);
    EXPECT_EQ(sound::testing::callsOf("sl_open_pcm", 160).size(), 4u);
}

TEST_F(AudioStreams, ACallCancelsEchoAndTheMicrophoneReachesThePhone)
{
    // The microphones: 8 channels, a constant of its own on each.
    std::vector<int16_t> mic(24000 * 8 * 5);
    for (size_t i = 0; i < mic.size(); ++i) {
        // The samples are interleaved, so i % 8 is the channel: channel 0 holds 1000 and channel 7
        // holds 1007 in every frame.
        mic[i] = static_cast<int16_t>(1000 + i % 8);
    }
    // An output file stream does not create directories, and the capture file has to be in place
    // before the device is opened.
    std::filesystem::create_directories(mDir.file("sound"));
    std::ofstream(sound::testing::captureFile(167), std::ios::binary)
        .write(reinterpret_cast<const char*>(mic.data()), static_cast<std::streamsize>(mic.size() * 2));

    ASSERT_EQ(setUp(100, "telephony", true, 16000, 1), kNoErr);
    CallbackRecord output;
    // The downlink of this call comes from recordOutput, which also notes the thread that asked
    // for it.
    AudioStreamSetOutputCallback(airplay::sessionAudioStream(mSession, 100), recordOutput, &output);
    ASSERT_EQ(airplay::startAudioStream(mSession, 100), kNoErr);
    airplay::AudioStreamCounters counters;
    ASSERT_TRUE(zorv::test::waitFor([&] {
        airplay::copyAudioStreamCounters(mSession, 100, counters);
        // Mono 16-bit audio at 16000 Hz is 32000 bytes a second, so a fifth of it is 6400 bytes.
        return counters.capturedBytes >= 16000 * 2 / 5; // 200 ms of microphone at the phone
    }));
    std::vector<uint8_t> captured;
    ASSERT_EQ(airplay::takeCapturedAudio(mSession, 100, captured), kNoErr);
    ASSERT_GE(captured.size(), 2u);
    int16_t last = 0;
    // Takes the last sample rather than the first, by when the conversion from 24000 to 16000 Hz
    // has settled. Copying the bytes avoids reading an int16_t at an address that may not be
    // aligned for it.
    std::memcpy(&last, captured.data() + captured.size() - 2, 2);
    EXPECT_NEAR(last, 1000, 2) << "microphone 0, cleaned and at the stream's rate";
    // The downlink went through the canceller: pulled by the capture thread, played by the
    // phone loop on the call's device.
    ASSERT_TRUE(played(161, 4800));
    {
        // The stream is still running, so the record must be locked. The lock ends with this
        // block: a tear-down under it could wait for an audio thread that itself waits in add().
        std::lock_guard<std::mutex> lock(output.mutex);
        // all_of is true for an empty range, so at least one recorded call is required first.
        ASSERT_FALSE(output.threads.empty());
        EXPECT_TRUE(std::all_of(output.threads.begin(), output.threads.end(),
                                [](const std::string& name) { return name == "CPAudioIn"; }));
    }
    ASSERT_EQ(airplay::tearDownAudioStream(mSession, 100), kNoErr);
    EXPECT_EQ(sound::testing::callsOf("sl_close_pcm", 161).size(), 1u);
    EXPECT_EQ(sound::testing::callsOf("sl_close_pcm", 167).size(), 1u);
    // Tearing the stream down also has to release the canceller's handles.
    EXPECT_EQ(sse::testing::liveHandles(), 0);
}

TEST_F(AudioStreams, SiriNeverPullsTheDownlinkFromTheCaptureThread)
{
    ASSERT_EQ(setUp(100, "speechRecognition", true, 24000, 1), kNoErr);
    CallbackRecord output, input;
    AudioStreamRef stream = airplay::sessionAudioStream(mSession, 100);
    AudioStreamSetOutputCallback(stream, recordOutput, &output);
    AudioStreamSetInputCallback(stream, recordInput, &input);
    ASSERT_EQ(airplay::startAudioStream(mSession, 100), kNoErr);
    // Waits for both directions, so that the capture thread has shown itself at work while the
    // downlink was being pulled. It also keeps the check below from passing on an empty record.
    ASSERT_TRUE(zorv::test::waitFor([&] { return input.count() >= 5 && output.count() >= 5; }));
    ASSERT_EQ(airplay::tearDownAudioStream(mSession, 100), kNoErr);
    std::lock_guard<std::mutex> lock(output.mutex);
    EXPECT_TRUE(std::none_of(output.threads.begin(), output.threads.end(),
                             [](const std::string& name) { return name == "CPAudioIn"; }));
}

// A callback's sample time is the frame count at the end of its chunk, not at its start. With
// chunks of 320 bytes, 160 mono frames each, the times are 160, 320, 480 and so on.
TEST_F(AudioStreams, InputSampleTimesCountTheChunkItself)
{
    ASSERT_EQ(setUp(100, "default", true, 16000, 1), kNoErr);
    CallbackRecord input;
    AudioStreamSetInputCallback(airplay::sessionAudioStream(mSession, 100), recordInput, &input);
    ASSERT_EQ(airplay::startAudioStream(mSession, 100), kNoErr);
    ASSERT_TRUE(zorv::test::eventuallyMatches([&] { return input.count(); }, ::testing::Ge(3)));
    ASSERT_EQ(airplay::tearDownAudioStream(mSession, 100), kNoErr);
    std::lock_guard<std::mutex> lock(input.mutex);
    uint32_t frames = 0;
    for (const auto& call : input.calls) {
        // One frame of mono 16-bit audio is 2 bytes.
        frames += static_cast<uint32_t>(call.second / 2);
        EXPECT_EQ(call.first, frames);
    }
    EXPECT_EQ(input.calls[0].first, 160u) << "one 10 ms period of mono 16 kHz";
}

TEST_F(AudioStreams, ACallWithoutEchoCancellationStillPlaysThePhone)
{
    // Written before the stream is set up, so that the prepare finds it. The debug line is needed
    // as well: with debug off the other keys of the file are not taken over.
    std::ofstream(mDir.file("carplay.conf")) << "debug = 1\necnrDisable = 1\n";
    // 24000 Hz is the rate at which a call's devices are opened, so nothing has to be converted
    // and the file can be compared with the phone's audio byte for byte.
    ASSERT_EQ(setUp(100, "telephony", true, 24000, 1), kNoErr);
    EXPECT_FALSE(engine(100)->mECNR.isEnabled());
    const std::vector<uint8_t> audio = phoneAudio(4800);
    ASSERT_EQ(airplay::sendAudio(mSession, 100, audio.data(), audio.size()), kNoErr);
    ASSERT_EQ(airplay::startAudioStream(mSession, 100), kNoErr);
    ASSERT_TRUE(played(161, 2 * audio.size()));
    ASSERT_EQ(airplay::tearDownAudioStream(mSession, 100), kNoErr);
    const std::vector<uint8_t> file = readFile(sound::testing::playbackFile(161));
    const auto first = std::find_if(file.begin(), file.end(), [](uint8_t b) { return b != 0; });
    ASSERT_GE(static_cast<size_t>(file.end() - first), audio.size());
    EXPECT_TRUE(std::equal(audio.begin(), audio.end(), first));
}

TEST_F(AudioStreams, PropertiesAndEntryPointFailures)
{
    ASSERT_EQ(setUp(100, "telephony", true, 16000, 1), kNoErr);
    AudioStreamRef stream = airplay::sessionAudioStream(mSession, 100);
    // Setting the stream up has already given it an engine, and a second one is refused.
    EXPECT_EQ(AudioStreamInitialize(stream), -6719) << "a second engine for the stream";

    struct Copy {
        const char* key;
        OSStatus status;
        bool result;
    };
    // There are three outcomes: a value with success, success without a value for audioType and
    // threadName, and an unsupported key, which gives neither.
    const Copy copies[] = {{"audioType", kNoErr, false},        {"threadName", kNoErr, false},
                           {"vocoderSampleRate", kUnsupportedErr, false}, {"format", kNoErr, true},
                           {"input", kNoErr, true},             {"streamType", kNoErr, true},
                           {"bogus", kUnsupportedErr, false}};
    for (const Copy& c : copies) {
        // Starts at a value that no row expects, so a call that left the status unwritten would be
        // noticed.
        OSStatus status = 1;
        CFTypeRef value = _AudioStreamCopyProperty(stream, CFSTR(c.key), &status);
        EXPECT_EQ(status, c.status) << c.key;
        EXPECT_EQ(value != nullptr, c.result) << c.key;
        // A Copy function hands its reference to the caller. Some rows yield null, hence the
        // variant that accepts it.
        CFReleaseNullSafe(value);
    }
    // The status pointer is optional; the value is returned without it.
    CFTypeRef format = _AudioStreamCopyProperty(stream, CFSTR("format"), nullptr);
    ASSERT_NE(format, nullptr);
    EXPECT_EQ(CFDataGetLength(static_cast<CFDataRef>(format)), 36);
    CFRelease(format);

    // Properties are fixed from the first prepare on.
    CFNumberRef zero = CFNumberCreateInt64(0);
    EXPECT_EQ(_AudioStreamSetProperty(stream, CFSTR("input"), zero), kStateErr);
    // The refused zero would have turned the input off, so the flag shows that the engine was left
    // as it was.
    EXPECT_TRUE(engine(100)->mIsInputEnabled);
    CFRelease(zero);

    EXPECT_EQ(_AudioStreamCopyProperty(nullptr, CFSTR("input"), nullptr), nullptr);
    EXPECT_EQ(AudioStreamPrepare(nullptr), kNotPreparedErr);
    EXPECT_EQ(AudioStreamStart(nullptr), kNotPreparedErr);
    AudioStreamStop(nullptr, false); // reports, never fails

    ASSERT_EQ(airplay::startAudioStream(mSession, 100), kNoErr);
    // Stopping leaves the stream in the session, so the reference taken at the top can still be
    // used for the second start.
    ASSERT_EQ(airplay::stopAudioStream(mSession, 100, true), kNoErr);
    EXPECT_EQ(AudioStreamStart(stream), kStateErr) << "a stopped stream does not start again";
}

} // namespace
