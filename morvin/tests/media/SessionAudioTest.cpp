// Tests of a session's audio paths.

#include "morvin/impl/SystemRunState.h"
#include "morvin/impl/media/CAudioHandlerEngine.h"
#include "morvin/impl/media/DmsdpAudioHandler.h"
#include "morvin/impl/media/HiCarAudioImpl.h"
#include "morvin/tests/media/MediaRig.h"
#include "platform/hicarsdk/AudioPhone.h"
#include "platform/mediasdk/AudioRecord.h"
#include "platform/sound/SoundStandIn.h"
#include "testsupport/LogMatchers.h"
#include "testsupport/WaitFor.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace morvin::test {
namespace {

using hicarsdk::AudioPhone;

// Gives the record taken so far; it grows over the whole program, so tests keep it as a baseline
// and compare what came after it.
std::string streamData(std::uint32_t stream)
{
    return mediasdk::audioStream(stream).data;
}

// Waits until stream `stream` has taken `bytes` more than `before`; answers what it took.
std::string awaitStream(std::uint32_t stream, const std::string& before, std::size_t bytes)
{
    // The size to reach counts from the caller's `before`, which must be read before the frame is
    // written; read later, it could already hold the frame and the wait would run out.
    const bool grown = zorv::test::waitFor([&] { return streamData(stream).size() >= before.size() + bytes; });
    const std::string now = streamData(stream);
    // A timeout gives an empty string, so a comparison with expected samples fails. On success the
    // answer is what came after `before`, even beyond `bytes`, so surplus output shows up in an
    // equality check too.
    return grown ? now.substr(before.size()) : std::string();
}

// The session's audio with every playback channel granted (1 music, 2 speech, 3 announcement,
// 4 call, 5 ring tone), on a focus listener of the test.
class SessionAudio : public ::testing::Test {
protected:
    // The engine, the listener double and the global flags outlive a test, so what the previous
    // one left is put back here before the channels are granted.
    void SetUp() override
    {
        startSessionMedia();
        engine().registerAudioFocus(&FocusListenerDouble::table());
        listener().reset();
        mRingToneRequest = false;
        mSMSFlag = false;
        mPhoneSessionId = 0;
        // The release comes before the grants so that the five streams are granted anew, whichever
        // channels the previous test closed or left open.
        engine().releaseAudioSource();
        for (int stream : {261, 264, 265, 262, 263}) {
            engine().enableAudioSpeaker(stream);
        }
    }
    // GrantedMusicReachesStreamOne sends focus requests to HiCarAudioImpl; registering the double
    // again keeps that from carrying over into later tests.
    void TearDown() override { engine().registerAudioFocus(&FocusListenerDouble::table()); }

    static CAudioHandlerEngine& engine() { return CAudioHandlerEngine::getInstance(); }
    static FocusListenerDouble& listener() { return FocusListenerDouble::get(); }

    // A music frame; once it is played, every frame written before it has been played or dropped.
    static void marker()
    {
        // Needs the music channel open, the source back at HiCar and muting off, or the marker
        // itself is dropped and the wait runs out. A failed ASSERT here leaves this helper but not
        // the calling test.
        const std::string before = streamData(1);
        AudioPhone::Frame frame;
        frame.streamType = 8;
        frame.data = pcm({99, 99});
        ASSERT_EQ(AudioPhone::writeFrame(frame), 0);
        ASSERT_EQ(awaitStream(1, before, 4), pcm({99, 99}));
    }
};

TEST_F(SessionAudio, CapabilitiesDescribeTheFourDevices)
{
    std::vector<AudioPhone::Capability> devices;
    ASSERT_EQ(AudioPhone::capabilities(devices), 0);
    // Must stop the test on a mismatch, since the loop below indexes four entries without a
    // further check.
    ASSERT_EQ(devices.size(), 4u);
    const char* const names[] = {"speaker", "mic", "modemspeaker", "modemmic"};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(names[i]);
        const AudioPhone::Capability& device = devices[static_cast<std::size_t>(i)];
        EXPECT_EQ(device.name, names[i]);
        EXPECT_EQ(device.device, i);
        ASSERT_EQ(device.specs.size(), 1u);
        // Devices alternate: indices 0 and 2 are the speakers with 48000 Hz, 1 and 3 the
        // microphones with 24000 Hz.
        const bool speaker = i % 2 == 0;
        EXPECT_EQ(device.specs[0].sampleRate, speaker ? 48000u : 24000u);
        EXPECT_EQ(device.specs[0].channelMask, speaker ? 3u : 16u);
        EXPECT_EQ(device.specs[0].format, 1u);
        EXPECT_EQ(device.values, std::vector<std::uint32_t>{1});
        if (i == 0) {
            EXPECT_EQ(device.policies, (std::vector<std::pair<std::string, std::string>>{
                                           {"1000", "true"}, {"1001", "24:4130"}, {"1002", "1.0"}}));
        } else {
            EXPECT_TRUE(device.policies.empty());
        }
    }
}

TEST_F(SessionAudio, MicrophoneDataIsPulledInTheAmountsAsked)
{
    std::string bytes;
    std::string sixty(60, 'a'), hundred(100, 'b');
    CAudioHandlerEngine::onDataCallback(reinterpret_cast<unsigned char*>(sixty.data()), sixty.size());
    // A read for more than is held does not wait for the rest: asked for 100 with 60 held, it
    // returns the 60, and the next read succeeds with nothing.
    ASSERT_EQ(AudioPhone::readRecord(1, 100, bytes), 0);
    EXPECT_EQ(bytes, sixty);
    EXPECT_EQ(engine().micDataBytes(), 0u);
    ASSERT_EQ(AudioPhone::readRecord(1, 100, bytes), 0);
    EXPECT_EQ(bytes, "");
    CAudioHandlerEngine::onDataCallback(reinterpret_cast<unsigned char*>(hundred.data()), hundred.size());
    ASSERT_EQ(AudioPhone::readRecord(1, 60, bytes), 0);
    EXPECT_EQ(bytes, std::string(60, 'b'));
    EXPECT_EQ(engine().micDataBytes(), 40u);
    // Takes the 40 bytes left of the hundred (100 - 60), so that the shared engine's buffer is
    // empty for the next test.
    ASSERT_EQ(AudioPhone::readRecord(1, 100, bytes), 0);
}

TEST_F(SessionAudio, MicrophoneDataThatIsNotPulledIsBounded)
{
    // Just over half the limit, so two blocks already overflow it. With an even limit M, x and y
    // make M + 2 bytes and two x go; z then pushes out M/2 + 1 more, which are the remaining M/2 -
    // 1 x and two y. The first byte left is therefore a y.
    std::string block(CAudioHandlerEngine::kMaxMicBytes / 2 + 1, '\0');
    for (char fill : {'x', 'y', 'z'}) {
        block.assign(block.size(), fill);
        CAudioHandlerEngine::onDataCallback(reinterpret_cast<unsigned char*>(block.data()), block.size());
    }
    EXPECT_EQ(engine().micDataBytes(), CAudioHandlerEngine::kMaxMicBytes);
    std::string bytes;
    AudioPhone::readRecord(1, 1, bytes);
    EXPECT_EQ(bytes, "y");  // the oldest went first
    // Asks for the full limit although one byte less is left, which empties the buffer for the
    // tests that follow.
    AudioPhone::readRecord(1, static_cast<int>(CAudioHandlerEngine::kMaxMicBytes), bytes);
}

// One frame and the state it arrives in. The same stream type can reach different streams: 512
// depends on the call state, and 516 with usage 32 on the message flag.
struct RoutingRow {
    const char* name;
    std::uint32_t streamType;
    std::uint32_t usage;
    int callState;
    bool sms;
    std::uint32_t stream;  // the player stream it reaches
    bool mono;
};

TEST_F(SessionAudio, EachFrameGoesToTheChannelOfItsKind)
{
    const RoutingRow rows[] = {
        {"navigation broadcast", 0x1002, 0, 0, false, 3, true},
        {"announcement", 32, 0, 0, false, 3, true},
        {"music", 8, 0, 0, false, 1, false},
        {"media", 24, 0, 0, false, 1, false},
        {"speech outside a call", 512, 0, 0, false, 2, true},
        {"speech during a call", 512, 0, 2, false, 5, false},
        {"ring tone", 516, 32, 0, false, 5, false},
        {"message sound while the message flag is set", 516, 32, 0, true, 3, true},
        {"notification without the message usage", 4, 0, 0, true, 5, false},
    };
    const std::string stereo = pcm({1, 2, 3, 4, 5, 6, 7, 8});
    for (const RoutingRow& row : rows) {
        SCOPED_TRACE(row.name);
        listener().callState = row.callState;
        mSMSFlag = row.sms;
        // The baseline is read per row because several rows share a stream; music and media both
        // add to stream 1, for example.
        const std::string before = streamData(row.stream);
        AudioPhone::Frame frame;
        frame.streamType = row.streamType;
        frame.usage = row.usage;
        frame.data = stereo;
        ASSERT_EQ(AudioPhone::writeFrame(frame), 0);
        // A mono stream gets the first sample of each stereo pair: (1,2) (3,4) (5,6) (7,8) becomes
        // 1, 3, 5, 7, which is 8 bytes instead of 16.
        const std::string expected = row.mono ? pcm({1, 3, 5, 7}) : stereo;
        // Waiting for the output inside the loop also keeps the next row's call state and message
        // flag from changing while this row's frame is still under way.
        EXPECT_EQ(awaitStream(row.stream, before, expected.size()), expected);
    }
    // Compared with zero and not with 1, because the broadcast watcher turns a 1 into a 2 on its
    // own, at a moment this test does not control.
    EXPECT_NE(mNaviBoardFlag.load(), 0);
}

TEST_F(SessionAudio, FramesAreDroppedWhileTheCarsSourceIsNotHiCar)
{
    const std::string speech = streamData(2);
    listener().source = 1;
    // A ring tone while the ring-tone channel is closed: its focus request is made all the same.
    engine().CloseAudioChannel(5);
    // Set beforehand so that the check below can see the focus request clear it; SetUp leaves it
    // false.
    mRingToneRequest = true;
    AudioPhone::Frame ring;
    ring.streamType = 4;
    ring.usage = 32;
    ring.data = pcm({1, 2});
    // A dropped frame still answers 0, so the return value says nothing about playback; the
    // requests and the stream's record have to show it.
    EXPECT_EQ(AudioPhone::writeFrame(ring), 0);
    EXPECT_EQ(listener().read(listener().requests), (std::vector<FocusListenerDouble::Request>{{2, 2, false}}));
    EXPECT_FALSE(mRingToneRequest.load());
    AudioPhone::Frame speechFrame;
    speechFrame.streamType = 512;
    speechFrame.data = pcm({1, 2});
    EXPECT_EQ(AudioPhone::writeFrame(speechFrame), 0);
    // The source must be back before the marker is written, or the marker would be dropped like
    // the speech frame. Once it has played, an unchanged stream 2 proves the drop.
    listener().source = 5;
    marker();
    EXPECT_EQ(streamData(2), speech);
}

TEST_F(SessionAudio, CallFramesFollowTheAcceptedSession)
{
    const std::string before = streamData(4);
    AudioPhone::Frame call;
    call.streamType = 0;
    call.sessionId = 7;
    call.data = std::string(1920, '\x10');
    // Downlink without a capture takes the bypass to the call's channel at 24 kHz; the
    // converter holds its filter's length back, so a few frames go in before the first comes out.
    for (int i = 0; i < 8; ++i) {
        ASSERT_EQ(AudioPhone::writeFrame(call), 0);
    }
    // SetUp cleared the id to 0, so the first call frame's session, 7, was taken as the accepted
    // one. Session 8 below then no longer matches.
    EXPECT_EQ(mPhoneSessionId.load(), 7);
    // Asks for some output and not for exact bytes, since the rate conversion changes both the
    // length and the samples.
    EXPECT_FALSE(awaitStream(4, before, 200).empty());
    AudioPhone::Frame other = call;
    other.streamType = 1;
    other.sessionId = 8;
    const std::size_t added = engine().framesAdded();
    EXPECT_EQ(AudioPhone::writeFrame(other), 0);
    // The foreign frame is answered with 0 like an accepted one; the unchanged count is what tells
    // them apart. A frame without data is refused with an error instead.
    EXPECT_EQ(engine().framesAdded(), added) << "a frame of another session was queued";
    AudioPhone::Frame empty;
    empty.streamType = 8;
    EXPECT_EQ(AudioPhone::writeFrame(empty), -13);
}

// `passed` is what the listener must receive after the mapping; an empty list means that the
// request is swallowed, although the phone still gets 0.
struct FocusMappingRow {
    const char* name;
    int stream, focus, callState;
    bool smsBefore;
    std::vector<FocusListenerDouble::Request> passed;
    bool smsAfter;
};

TEST_F(SessionAudio, FocusRequestsAreMappedBeforeTheyAreAdjusted)
{
    // The call state decides the case of stream 2 with focus 2: idle, it becomes stream 3
    // unadjusted and sets the message flag; in a call, it passes unchanged as an adjusted request
    // and clears the flag.
    const FocusMappingRow rows[] = {
        {"focus type 14 is a may-duck request", 1, 14, 0, true, {{1, 3, true}}, true},
        {"stream 10 transient is a gain of stream 3", 10, 2, 0, true, {{3, 1, true}}, true},
        {"stream 2 transient while idle is a message notice", 2, 2, 0, false, {{3, 2, false}}, true},
        {"stream 2 transient during a call is not", 2, 2, 2, true, {{2, 2, true}}, false},
        {"a phone call's transient request is ignored", 0, 2, 0, true, {}, false},
        {"a gain is passed on and keeps the flag", 1, 1, 0, true, {{1, 1, true}}, true},
    };
    for (const FocusMappingRow& row : rows) {
        SCOPED_TRACE(row.name);
        listener().reset();
        listener().callState = row.callState;
        mSMSFlag = row.smsBefore;
        // Set again for each row to show that a focus request clears the session id, even the
        // phone-call request that never reaches the listener.
        mPhoneSessionId = 5;
        EXPECT_EQ(AudioPhone::requestFocus(row.stream, row.focus), 0);
        EXPECT_EQ(listener().read(listener().requests), row.passed);
        EXPECT_EQ(mSMSFlag.load(), row.smsAfter);
        EXPECT_EQ(mPhoneSessionId.load(), 0);
        // This flag is not reset between rows, so their order matters: the idle stream 2 row must
        // clear what the rows before it set, and the row after it must set it again.
        EXPECT_EQ(mRingToneRequest.load(), !(row.stream == 2 && row.callState == 0));
    }
}

TEST_F(SessionAudio, AbandonDrainsEveryStreamAndClearsTheChannels)
{
    std::vector<std::uint32_t> drains;
    // Drain counts add up over the program, so the check is for one more than before. Stream 6 is
    // included although closing it changes no channel status.
    for (std::uint32_t stream = 1; stream <= 6; ++stream) {
        drains.push_back(mediasdk::audioStream(stream).drains);
    }
    EXPECT_EQ(AudioPhone::abandonFocus(), 0);
    for (std::uint32_t stream = 1; stream <= 6; ++stream) {
        EXPECT_EQ(mediasdk::audioStream(stream).drains, drains[stream - 1] + 1) << stream;
    }
    EXPECT_EQ(engine().channelStatus(), 0u);
    EXPECT_EQ(listener().read(listener().abandons), 1);
    EXPECT_TRUE(mRingToneRequest.load());
}

TEST_F(SessionAudio, FocusChangesAreNoticedToTheLibrary)
{
    AudioPhone::reset();
    engine().audioFocusChange(1);
    engine().audioFocusChange(0);
    engine().audioFocusChange(-1);
    const std::vector<AudioPhone::Notice> notices = AudioPhone::notices();
    // Three changes give two notices: the 0 is not passed on. The ASSERT guards the indexing
    // below.
    ASSERT_EQ(notices.size(), 2u);
    EXPECT_EQ(notices[0].id, "speaker");
    EXPECT_EQ(notices[0].kind, 7u);
    EXPECT_EQ(notices[0].value, "1");
    EXPECT_EQ(notices[1].value, "-1");
}

TEST_F(SessionAudio, RecordsAnnounceTheirMicrophoneChannel)
{
    const AudioPhone::Profiles profiles{{"sampleRate", 24000}, {"channel", 16}, {"format", 1}, {"streamType", 3}};
    EXPECT_EQ(AudioPhone::openRecord(11, 2, profiles), 0);
    EXPECT_EQ(AudioPhone::openRecord(12, 9, profiles), 0);
    EXPECT_EQ(AudioPhone::openRecord(13, 4, profiles), 0);
    EXPECT_EQ(AudioPhone::closeRecord(99), 0);
    EXPECT_EQ(AudioPhone::closeRecord(13), 0);
    // Both order and count are checked: the opens with 2 and 9 give 267 and 268, and the three
    // calls after them add two zeros between them. Closing the unknown record 99 still answers 0.
    EXPECT_EQ(listener().read(listener().micStates), (std::vector<int>{267, 268, 0, 0}));
    EXPECT_EQ(AudioPhone::setParameter(13, 3, profiles), 0);
    EXPECT_EQ(AudioPhone::closeTrack(13), 0);
    EXPECT_EQ(AudioPhone::businessControl(), 0);
}

TEST_F(SessionAudio, MusicIsPrebufferedFiveFramesWhenItsChannelOpens)
{
    // SetUp has left the channel open, and opening an open channel does not start the hold, so it
    // is closed first.
    engine().CloseAudioChannel(1);
    engine().OpenAudioChannel(1);
    EXPECT_TRUE(engine().prebuffering());
    // The hold is on waking the playback thread: it must be waiting when the frames come.
    ASSERT_TRUE(zorv::test::waitFor([] { return engine().playbackWaiting(); }));
    const std::string before = streamData(1);
    std::string expected;
    for (std::int16_t i = 1; i <= 5; ++i) {
        AudioPhone::Frame frame;
        frame.streamType = 8;
        frame.data = pcm({i, i});
        expected += frame.data;
        ASSERT_EQ(AudioPhone::writeFrame(frame), 0);
        // The hold lasts through frames 1 to 4 and ends with the fifth; the comparison after the
        // loop then shows that the held frames come out complete and in order.
        EXPECT_EQ(engine().prebuffering(), i < 5) << i;
    }
    EXPECT_EQ(awaitStream(1, before, expected.size()), expected);
}

TEST_F(SessionAudio, OpeningMusicTwiceFlushesItOnce)
{
    engine().CloseAudioChannel(1);
    const std::uint32_t flushes = mediasdk::audioStream(1).flushes;
    engine().OpenAudioChannel(1);
    engine().OpenAudioChannel(1);
    EXPECT_EQ(mediasdk::audioStream(1).flushes, flushes + 1);
    // The first open starts the hold, as the test above shows; after the second, on the already
    // open channel, it is no longer in force.
    EXPECT_FALSE(engine().prebuffering());
    // Closing the sixth stream drains it and changes no channel.
    const std::uint32_t status = engine().channelStatus();
    const std::uint32_t drains = mediasdk::audioStream(6).drains;
    engine().CloseAudioChannel(6);
    EXPECT_EQ(engine().channelStatus(), status);
    EXPECT_EQ(mediasdk::audioStream(6).drains, drains + 1);
}

TEST_F(SessionAudio, AfterTheReleaseFramesWaitForTheNextGrant)
{
    engine().releaseAudioSource();
    for (std::int16_t i = 1; i <= 3; ++i) {
        AudioFrame frame{};
        frame.name = new char[1]{'\0'};
        // Two equal 16-bit samples, low byte first: i = 3 gives the bytes 3, 0, 3, 0, the same as
        // pcm({3, 3}). The test does not delete the arrays after handing the frame over.
        frame.data = new std::uint8_t[4]{static_cast<std::uint8_t>(i), 0, static_cast<std::uint8_t>(i), 0};
        frame.length = 4;
        frame.channel = 1;
        engine().addAudioData(frame);
    }
    EXPECT_EQ(engine().queuedFrames(), 3u);
    // Read before the grant, because the three queued frames may play as soon as it is given;
    // together they are 3 x 4 = 12 bytes.
    const std::string before = streamData(1);
    engine().enableAudioSpeaker(261);
    EXPECT_EQ(awaitStream(1, before, 12), pcm({1, 1, 2, 2, 3, 3}));
}

TEST_F(SessionAudio, MusicIsDroppedWhileMuted)
{
    const std::string music = streamData(1);
    const std::string announcement = streamData(3);
    listener().muted = 1;
    AudioPhone::Frame frame;
    frame.streamType = 8;
    frame.data = pcm({5, 5});
    ASSERT_EQ(AudioPhone::writeFrame(frame), 0);
    frame.streamType = 32;
    ASSERT_EQ(AudioPhone::writeFrame(frame), 0);
    // The announcement was written after the music frame, so once it is heard the music frame has
    // been dealt with while still muted. Unmuting before this wait could let the music through.
    EXPECT_EQ(awaitStream(3, announcement, 2), pcm({5}));
    listener().muted = 0;
    marker();
    EXPECT_EQ(streamData(1), music + pcm({99, 99}));
}

TEST_F(SessionAudio, TheEndOfANavigationBroadcastIsReportedOnce)
{
    ManualClock& clock = sharedClock();
    // The flag is cleared and the clock moved on before the listener is reset, so that a late
    // report from an earlier broadcast is not counted as this one's.
    mNaviBoardFlag = 0;
    clock.advanceMillis(5000);  // past the quiet second of any earlier broadcast
    listener().reset();
    mNaviBoardFlag = 1;
    // The test sets 1 for a broadcast frame and the watcher answers with 2 once it has seen it.
    // Waiting for the 2 before moving the clock makes sure that the watcher's quiet second has
    // begun.
    ASSERT_TRUE(zorv::test::eventuallyMatches([] { return mNaviBoardFlag.load(); }, ::testing::Eq(2)));
    for (int frame = 0; frame < 3; ++frame) {
        // A broadcast frame every 500 ms: the watcher, quiet for a second, finds one each time.
        clock.advanceMillis(500);
        mNaviBoardFlag = 1;
        clock.advanceMillis(500);
        ASSERT_TRUE(zorv::test::eventuallyMatches([] { return mNaviBoardFlag.load(); }, ::testing::Eq(2)));
    }
    EXPECT_TRUE(listener().read(listener().naviStates).empty());
    // A full second with no new 1 ends the broadcast: one report goes out and the flag falls back
    // to 0.
    clock.advanceMillis(1000);
    ASSERT_TRUE(zorv::test::waitFor([&] { return !listener().read(listener().naviStates).empty(); }));
    EXPECT_EQ(listener().read(listener().naviStates), std::vector<int>{5});
    EXPECT_EQ(mNaviBoardFlag.load(), 0);
}

TEST_F(SessionAudio, APromptPlaysItsWholeBlocks)
{
    // Of the 20000 bytes, 16384 are played and the last 3616, which do not fill a block, are left
    // out. The file has to exist before the prompt is started.
    std::ofstream(MediaFolders::get().resources() + "prompt", std::ios::binary) << std::string(20000, '\x21');
    const std::string before = streamData(2);
    engine().startPlayPrompt();
    ASSERT_TRUE(zorv::test::waitFor([] { return !mIsPromptPlaying; }));
    EXPECT_EQ(awaitStream(2, before, 16384), std::string(16384, '\x21'));
    // The marker gives a late tail time to appear, so the size check after it shows that the 3616
    // bytes were dropped and not merely delayed.
    marker();
    EXPECT_EQ(streamData(2).size(), before.size() + 16384);
    engine().stopPlayPrompt();
}

// A granted focus for stream 261: the phone's music frames reach the media player's stream 1.
// A call's microphone record, opened by the phone and confirmed by the car: what the phone pulls
// is the cleaned mono signal of the captured array (here the pass-through canceller's first
// microphone, behind its delay line).
TEST_F(SessionAudio, ACallRecordDeliversTheCleanedSignalThroughTheTable)
{
    // 12000 frames at 24 kHz are half a second of capture. The file is tied to channel 268, the
    // one the record announces, and is written before the microphone is switched on.
    std::ofstream(sound::testing::captureFile(268), std::ios::binary) << arrayCapture(12000, kConstants);
    const AudioPhone::Profiles profiles{{"sampleRate", 24000}, {"channel", 16}, {"format", 1}, {"codec", 0}};
    ASSERT_EQ(AudioPhone::openRecord(3, 9, profiles), 0);
    EXPECT_EQ(listener().read(listener().micStates), std::vector<int>{268});
    engine().onSetMicState(268, true);
    std::string pulled;
    // A single read may bring little or nothing, so the pieces are collected. 12000 bytes are 6000
    // mono samples, a quarter of a second and half of what the capture holds.
    ASSERT_TRUE(zorv::test::waitFor([&] {
        std::string bytes;
        AudioPhone::readRecord(3, 4096, bytes);
        pulled += bytes;
        return pulled.size() >= 12000;
    }));
    engine().onSetMicState(268, false);
    ASSERT_EQ(AudioPhone::closeRecord(3), 0);
    const std::vector<std::int16_t> samples = samplesOf(pulled);
    std::size_t signal = 0;
    for (std::int16_t sample : samples) {
        // Zeros come from the delay line and 1100 is the first microphone; another value would
        // mean that a different channel or a mixture got through.
        ASSERT_TRUE(sample == 0 || sample == kConstants[0]) << sample;
        signal += sample == kConstants[0] ? 1 : 0;
    }
    // Allows for the silent start but not for a mostly silent record: of 6000 samples, more than
    // 3000 must be signal.
    EXPECT_GT(signal, samples.size() / 2);
}

TEST_F(SessionAudio, GrantedMusicReachesStreamOne)
{
    HiCarAudioImpl::m_instance.audioImplInit();
    HicarSystemRunState::getInstance().currentAudioSource.set(0);
    // Takes back SetUp's grants, so that music can reach stream 1 only through the focus response
    // below.
    engine().releaseAudioSource();
    HiCarAudioImpl& focus = HiCarAudioImpl::m_instance;
    // Requests left from earlier are removed, so that the one popped after requestFocus is the one
    // made here.
    while (!focus.reqIsEmpty()) {
        focus.popReqData();
    }
    EXPECT_EQ(AudioPhone::requestFocus(1, 1), 0);
    ASSERT_FALSE(focus.reqIsEmpty());
    const AudioRequestStruct request = focus.popReqData();
    EXPECT_EQ(request.streamType, 1);
    EXPECT_EQ(request.focusType, 1);
    // The answer carries the id of the popped request, which ties the grant of 261 to it. The
    // frames are written only after this.
    focus.audioFocusResponse(request.requestId, true, 261);
    const std::string before = streamData(1);
    std::string expected;
    for (std::int16_t i = 0; i < 8; ++i) {
        AudioPhone::Frame frame;
        frame.streamType = 8;
        // Left and right have opposite signs, so swapped or mixed channels would show; in the
        // frame with i = 0 they are equal and it shows nothing.
        frame.data = pcm({i, static_cast<std::int16_t>(-i), i, static_cast<std::int16_t>(-i)});
        expected += frame.data;
        ASSERT_EQ(AudioPhone::writeFrame(frame), 0);
    }
    EXPECT_EQ(awaitStream(1, before, expected.size()), expected);
    const mediasdk::AudioStreamRecord music = mediasdk::audioStream(1);
    // The device name carries the granted stream number, 261, which shows that the player was
    // opened for that grant.
    EXPECT_EQ(music.device, "default?app_id=261");
    EXPECT_EQ(music.format.sampleRate, 48000u);
    EXPECT_EQ(music.format.channels, 2u);
}

} // namespace
} // namespace morvin::test
