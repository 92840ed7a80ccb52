// The media service against the stack kit's A2DP sink and the scripted phones' media sources, in
// the library started on the fake controller: the service's life cycle and its refusals, the
// stream's states as the phone and the head unit move them, the codec checks, halting, muting and
// the close retries on the library's clock, and a phone's SBC stream decoded into the PCM the
// application takes, with the controller's A2DP hint.

#include "bt-stack/quenta/media/tests/MediaFixture.h"

#include <stackkit/phones.h>

namespace quenta::test {
namespace {

using MediaService = MediaFixture;

TEST_F(MediaService, RefusesEverythingBeforeCreation)
{
    const QJMEDIA_MediaControl_t play{0, QJMEDIA_FID_PLAY};
    QJMEDIA_ConnInfo info{};
    EXPECT_EQ(QJMEDIA_ServiceDelete(kMedia), QJSTATUS_ERROR);
    EXPECT_EQ(QJMEDIA_ServiceConnect(kMedia, kPhone), QJSTATUS_ERROR);
    EXPECT_EQ(QJMEDIA_ServiceDisconnect(kMedia), QJSTATUS_ERROR);
    EXPECT_EQ(QJMEDIA_ServiceConnInfo(kMedia, &info), QJSTATUS_ERROR);
    EXPECT_EQ(QJMEDIA_HaltStream(kMedia), QJSTATUS_ERROR);
    EXPECT_EQ(QJMEDIA_RestoreStream(kMedia), QJSTATUS_ERROR);
    EXPECT_EQ(QJMEDIA_Mute(kMedia, 1), QJSTATUS_ERROR);
    EXPECT_EQ(QJMEDIA_MediaControl(kMedia, play, 0), QJSTATUS_ERROR);
    EXPECT_EQ(QJMEDIA_MediaA2DPSetState(kMedia, QJMEDIA_STREAM_START), QJSTATUS_NO_CONNECTION);
    EXPECT_FALSE(QJMEDIA_IsA2dpSupported(kMedia));
    EXPECT_FALSE(QJMEDIA_IsAvrcpSupported(kMedia));
    EXPECT_EQ(QJMEDIA_Init(onAudioEvent), QJSTATUS_NO_ACTION);
    EXPECT_EQ(QJMEDIA_GetDefaultServiceSettings(nullptr), QJSTATUS_INVALID_PARAMETER);
}

TEST_F(MediaService, CreationChecksItsSettingsAndAnnouncesTheService)
{
    struct Case {
        const char* what;
        uint16_t a2dp, avrcp, preventAvrcpOnly;
        QJSTATUS_t expected;
    } cases[] = {
        {"neither A2DP nor AVRCP", 0, 0, 0, QJSTATUS_INVALID_PARAMETER},
        {"AVRCP only prevented without A2DP", 0, 1, 1, QJSTATUS_INVALID_PARAMETER},
    };
    for (const Case& c : cases) {
        QJMEDIA_ServiceSettings s = defaults();
        s.a2dpEnabled = c.a2dp;
        s.avrcpEnabled = c.avrcp;
        s.preventAvrcpOnly = c.preventAvrcpOnly;
        QUENTA_ServiceId id{255, 0};
        EXPECT_EQ(QJMEDIA_ServiceCreate(&s, &id, 1), c.expected) << c.what;
    }
    EXPECT_EQ(QJMEDIA_ServiceCreate(nullptr, nullptr, 1), QJSTATUS_INVALID_PARAMETER);
    EXPECT_TRUE(events(QUENTA_EVENT_SERVICE_CREATED).empty());

    create();
    ASSERT_TRUE(waitFor([] { return events(QUENTA_EVENT_SERVICE_CREATED).size() == 1; }));
    const MediaEvent created = events(QUENTA_EVENT_SERVICE_CREATED)[0];
    EXPECT_EQ(created.fid, QJMEDIA_FID_SERVICE_CREATE);
    EXPECT_EQ(created.userData, 0xABCDu);
    EXPECT_TRUE(QJMEDIA_IsA2dpSupported(kMedia));
    QJMEDIA_ServiceSettings again = defaults();
    QUENTA_ServiceId id{255, 0};
    EXPECT_EQ(QJMEDIA_ServiceCreate(&again, &id, 2), QJSTATUS_ERROR) << "the one channel is taken";
    QJMEDIA_ConnInfo info{};
    EXPECT_EQ(QJMEDIA_ServiceConnInfo(kMedia, &info), QJSTATUS_NO_CONNECTION);
    const uint16_t level = QJLOG_SetAbortLevel(1);
    EXPECT_EQ(QJMEDIA_ServiceConnInfo(kMedia, nullptr), QJSTATUS_ERROR) << "no record to fill";
    QJLOG_SetAbortLevel(level);
    EXPECT_TRUE(waitFor([] { return lib().logHas("Assert failed: (pInfo != NULL)"); }));
    lib().forget();

    EXPECT_EQ(QJMEDIA_ServiceDelete(kMedia), QJSTATUS_OK);
    ASSERT_TRUE(waitFor([] { return events(QUENTA_EVENT_SERVICE_DELETED).size() == 1; }));
    EXPECT_EQ(events(QUENTA_EVENT_SERVICE_DELETED)[0].fid, QJMEDIA_FID_SERVICE_DELETE);
    EXPECT_EQ(QJMEDIA_ServiceDelete(kMedia), QJSTATUS_ERROR);
}

TEST_F(MediaService, LocalConnectOpensTheStreamTheAudioPathConfiguredWithTheClampedSinkDelay)
{
    QJMEDIA_ServiceSettings s = defaults();
    s.sinkDelay = 7000;
    create(s);
    const uint8_t caps[4] = {0x2F, 0xFF, 2, 45}; // 44.1 kHz, every mode, bitpool up to 45
    STACKKIT_MediaSetCapabilities(kPhone, caps);
    ASSERT_EQ(QJMEDIA_ServiceConnect(kMedia, kPhone), QJSTATUS_OK);
    ASSERT_TRUE(waitFor([] { return !events(QUENTA_EVENT_SERVICE_CONNECTED).empty(); }));
    EXPECT_EQ(events(QUENTA_EVENT_SERVICE_CONNECTED)[0].fid, QJMEDIA_FID_CONNECT);
    ASSERT_TRUE(waitFor([] { return hasUpdate(QJMEDIA_UPDATE_A2DP_CONNECTION, QJMEDIA_A2DP_CONNECTED); }));
    const STACKKIT_MediaState phone = phoneState(kPhone);
    EXPECT_EQ(phone.stream, STACKKIT_MEDIA_OPEN);
    EXPECT_EQ(phone.sinkDelay, 6553) << "the sink delay is clamped";
    EXPECT_EQ(phone.config[0] & 0xF0, 0x20) << "one sampling frequency the phone offered";
    EXPECT_LE(phone.config[3], 45) << "within the phone's bitpool";
    QJMEDIA_ConnInfo info{};
    ASSERT_EQ(QJMEDIA_ServiceConnInfo(kMedia, &info), QJSTATUS_OK);
    EXPECT_EQ(0, std::memcmp(info.address, kPhone, 6));
    EXPECT_EQ(info.initiator, 1);
    EXPECT_EQ(info.serviceClass, 0x110Bu);
    EXPECT_EQ(QJMEDIA_ServiceConnect(kMedia, kPhone), QJSTATUS_NO_ACTION) << "connected already";
    EXPECT_EQ(QJMEDIA_ServiceDelete(kMedia), QJSTATUS_BUSY) << "the stream is up";

    ASSERT_EQ(QJMEDIA_ServiceDisconnect(kMedia), QJSTATUS_OK);
    ASSERT_TRUE(waitFor([] { return !events(QUENTA_EVENT_SERVICE_DISCONNECTED).empty(); }));
    EXPECT_EQ(events(QUENTA_EVENT_SERVICE_DISCONNECTED)[0].fid, QJMEDIA_FID_DISCONNECT);
    EXPECT_TRUE(hasUpdate(QJMEDIA_UPDATE_A2DP_CONNECTION, QJMEDIA_A2DP_DISCONNECTED));
    EXPECT_EQ(QJMEDIA_ServiceConnInfo(kMedia, &info), QJSTATUS_NO_CONNECTION);
}

TEST_F(MediaService, ConnectWhileThePhonesOpenIsAcceptedIsBusy)
{
    create();
    // The kit holds the accepted open back: the stream is still being opened.
    STACKKIT_MediaAnswer("A2VdpOpenStreamRspWithDelay", BT_STATUS_PENDING, 1);
    STACKKIT_MediaOpen(kPhone, 0, kSbc44, 4);
    ASSERT_TRUE(waitFor([] { return lib().logHas("incomingAllowedA2dpConnect is now TRUE"); }));
    EXPECT_EQ(QJMEDIA_ServiceConnect(kMedia, kPhone), QJSTATUS_BUSY);
    STACKKIT_MediaClose(kPhone, 0);
    settle();
}

TEST_F(MediaService, OpenRequestsAreCheckedAndAnswered)
{
    struct Case {
        const char* what;
        std::vector<uint8_t> elements;
        uint8_t error; // 0: accepted
    } cases[] = {
        {"two sampling frequencies", {0x30, 0x15, 2, 53}, 0xC3},
        {"no element bytes", {}, 0xE2},
        {"five element bytes", {0x21, 0x15, 2, 53, 0}, 0xE2},
        {"more bytes than an element buffer holds", {0x21, 0x15, 2, 53, 1, 2, 3, 4, 5, 6, 7, 8}, 0xE2},
        {"two channel modes", {0x23, 0x15, 2, 53}, 0xC5},
        {"no block length", {0x21, 0x05, 2, 53}, 0xDD},
        {"no subbands", {0x21, 0x11, 2, 53}, 0xC7},
        {"two allocation methods", {0x21, 0x17, 2, 53}, 0xC9},
    };
    create();
    uint32_t refusals = 0;
    for (const Case& c : cases) {
        STACKKIT_MediaOpen(kPhone, 0, c.elements.data(), static_cast<uint8_t>(c.elements.size()));
        ++refusals;
        ASSERT_TRUE(waitFor([&] { return phoneState(kPhone).refusals == refusals; })) << c.what;
        EXPECT_EQ(phoneState(kPhone).lastError, c.error) << c.what;
        EXPECT_EQ(phoneState(kPhone).lastCategory, 7) << c.what;
    }
    EXPECT_TRUE(events(QUENTA_EVENT_SERVICE_CONNECTED).empty());

    phoneOpens();
    EXPECT_EQ(events(QUENTA_EVENT_SERVICE_CONNECTED)[0].fid, QJMEDIA_FID_NONE) << "the phone connected";
    // A second phone is refused as busy; the first phone's stream stays.
    STACKKIT_MediaOpen(kOther, 0, kSbc44, 4);
    ASSERT_TRUE(waitFor([] { return phoneState(kOther).refusals == 1; }));
    EXPECT_EQ(phoneState(kOther).lastError, 0x81);
    EXPECT_EQ(phoneState(kPhone).stream, STACKKIT_MEDIA_OPEN);
    // A close of the other phone's stream is not this service's.
    STACKKIT_MediaClose(kOther, 0);
    EXPECT_TRUE(waitFor([] { return lib().logHas("Stream close event from other device"); }));
    settle();
    EXPECT_TRUE(events(QUENTA_EVENT_SERVICE_DISCONNECTED).empty());
    EXPECT_EQ(phoneState(kPhone).stream, STACKKIT_MEDIA_OPEN);
}

TEST_F(MediaService, StreamStatesFollowThePhone)
{
    create();
    phoneOpens();
    phoneStreams();
    EXPECT_EQ(updates(QJMEDIA_UPDATE_A2DP_STREAM).back().data, QUENTA_MEDIA_CODEC_SBC);

    // A suspend refused with a bad state while already suspended changes nothing.
    STACKKIT_MediaSuspend(kPhone);
    ASSERT_TRUE(waitFor([] { return hasUpdate(QJMEDIA_UPDATE_A2DP_STREAM, QJMEDIA_A2DP_STREAM_STOPPED); }));
    EXPECT_EQ(QJMEDIA_HaltStream(kMedia), QJSTATUS_NO_ACTION) << "not streaming";

    // A reconfiguration the audio path takes is accepted; the stream is reported stopped.
    const size_t stopped = updates(QJMEDIA_UPDATE_A2DP_STREAM).size();
    const uint8_t to48[4] = {0x11, 0x15, 2, 53};
    STACKKIT_MediaReconfigure(kPhone, to48, 4);
    ASSERT_TRUE(waitFor([&] { return updates(QJMEDIA_UPDATE_A2DP_STREAM).size() > stopped; }));
    settle();
    EXPECT_EQ(phoneState(kPhone).refusals, 0u);
    EXPECT_EQ(phoneState(kPhone).config[0], 0x11);
    const uint8_t bad[4] = {0x11, 0x15, 2, 53 + 200};
    STACKKIT_MediaReconfigure(kPhone, bad, 4);
    ASSERT_TRUE(waitFor([] { return phoneState(kPhone).refusals == 1; }));
    EXPECT_NE(phoneState(kPhone).lastError, 0);

    // While reconfiguring, the head unit leaves the start to the phone.
    ASSERT_EQ(QJMEDIA_MediaA2DPSetState(kMedia, QJMEDIA_STREAM_START), QJSTATUS_OK);
    settle();
    EXPECT_EQ(phoneState(kPhone).stream, STACKKIT_MEDIA_OPEN);
    // The phone starts the stream again and the head unit suspends it; a failed suspend takes it
    // to idle.
    STACKKIT_MediaStart(kPhone);
    ASSERT_TRUE(waitFor([] { return phoneState(kPhone).stream == STACKKIT_MEDIA_STREAMING; }));
    settle();
    STACKKIT_MediaEventError(A2VDP_EVENT_STREAM_SUSPENDED, 0x12);
    ASSERT_EQ(QJMEDIA_MediaA2DPSetState(kMedia, QJMEDIA_STREAM_SUSPEND), QJSTATUS_OK);
    ASSERT_TRUE(waitFor([] { return phoneState(kPhone).stream == STACKKIT_MEDIA_CONFIGURED; }));
    EXPECT_TRUE(waitFor([] { return lib().logHas("Stream idle"); }));
    // An idle stream starts with its configuration set again.
    ASSERT_EQ(QJMEDIA_MediaA2DPSetState(kMedia, QJMEDIA_STREAM_START), QJSTATUS_OK);
    ASSERT_TRUE(waitFor([] { return phoneState(kPhone).stream == STACKKIT_MEDIA_OPEN; }));

    // The phone closes: the stream and the service are reported down.
    STACKKIT_MediaClose(kPhone, 0);
    ASSERT_TRUE(waitFor([] { return !events(QUENTA_EVENT_SERVICE_DISCONNECTED).empty(); }));
    EXPECT_EQ(events(QUENTA_EVENT_SERVICE_DISCONNECTED)[0].fid, QJMEDIA_FID_NONE);
    EXPECT_TRUE(hasUpdate(QJMEDIA_UPDATE_A2DP_CONNECTION, QJMEDIA_A2DP_DISCONNECTED));
    // A second close of the same stream is a duplicate.
    lib().forget();
    STACKKIT_MediaClose(kPhone, 0);
    settle();
    EXPECT_EQ(events(QUENTA_EVENT_SERVICE_DISCONNECTED).size(), 1u);
}

TEST_F(MediaService, MuteKeepsTheAudioPathStoppedUntilUnmuted)
{
    create();
    phoneOpens();
    EXPECT_EQ(QJMEDIA_Mute(kMedia, 1), QJSTATUS_NO_ACTION) << "not streaming";
    EXPECT_EQ(QJMEDIA_Mute(kMedia, 0), QJSTATUS_NO_ACTION) << "not streaming, but unmuted again";
    phoneStreams();
    ASSERT_TRUE(waitFor([] { return lib().logHas("A2DP Stream Playing"); }));
    lib().forget();
    EXPECT_EQ(QJMEDIA_Mute(kMedia, 1), QJSTATUS_OK);
    EXPECT_EQ(QJMEDIA_Mute(kMedia, 1), QJSTATUS_NO_ACTION) << "muted already";

    // The phone suspends and starts again while muted: streaming is reported, the audio stays off.
    STACKKIT_MediaSuspend(kPhone);
    ASSERT_TRUE(waitFor([] { return lib().logHas("A2DP Audio not stopped, since it already is muted"); }));
    // The stop's own update may reach the application after the line.
    ASSERT_TRUE(waitFor([] {
        const auto stream = updates(QJMEDIA_UPDATE_A2DP_STREAM);
        return !stream.empty() && stream.back().value == QJMEDIA_A2DP_STREAM_STOPPED;
    }));
    const size_t started = updates(QJMEDIA_UPDATE_A2DP_STREAM).size();
    STACKKIT_MediaStart(kPhone);
    ASSERT_TRUE(waitFor([&] { return updates(QJMEDIA_UPDATE_A2DP_STREAM).size() > started; }));
    EXPECT_EQ(updates(QJMEDIA_UPDATE_A2DP_STREAM).back().value, QJMEDIA_A2DP_STREAM_STARTED);
    ASSERT_TRUE(waitFor([] { return lib().logHas("A2DP Stream started, but is muted"); }));
    EXPECT_EQ(QJMEDIA_Mute(kMedia, 0), QJSTATUS_OK);
    EXPECT_TRUE(waitFor([] { return lib().logHas("A2DP Stream Playing, unmuted"); }));
}

TEST_F(MediaService, PlayAndPauseWithoutRemoteControlStartAndSuspendTheStream)
{
    create();
    phoneOpens();
    phoneStreams();
    EXPECT_EQ(QJMEDIA_MediaControl(kMedia, {0, QJMEDIA_FID_PAUSE}, 0), QJSTATUS_OK);
    ASSERT_TRUE(waitFor([] { return phoneState(kPhone).stream == STACKKIT_MEDIA_OPEN; }));
    EXPECT_EQ(QJMEDIA_MediaControl(kMedia, {0, QJMEDIA_FID_PLAY}, 0), QJSTATUS_OK);
    ASSERT_TRUE(waitFor([] { return phoneState(kPhone).stream == STACKKIT_MEDIA_STREAMING; }));
    EXPECT_EQ(QJMEDIA_MediaControl(kMedia, {0, 35}, 0), QJSTATUS_NO_CONNECTION);
    ASSERT_TRUE(waitFor([] { return events(QUENTA_EVENT_FUNCTION_COMPLETE).size() == 2; }));
    EXPECT_EQ(events(QUENTA_EVENT_FUNCTION_COMPLETE)[0].fid, QJMEDIA_FID_PAUSE);
    EXPECT_EQ(events(QUENTA_EVENT_FUNCTION_COMPLETE)[1].fid, QJMEDIA_FID_PLAY);
    EXPECT_EQ(events(QUENTA_EVENT_FUNCTION_COMPLETE)[1].status, QJSTATUS_OK);
}

TEST_F(MediaService, HaltAndRestoreForTheManager)
{
    create();
    phoneOpens();
    phoneStreams();
    settle();
    // The restore asked while the suspend is still out starts the stream once it is suspended.
    // The stack lock keeps the kit's next pass, which carries the suspend, behind both calls.
    OS_LockStack();
    EXPECT_EQ(QJMEDIA_HaltStream(kMedia), QJSTATUS_OK);
    EXPECT_EQ(QJMEDIA_RestoreStream(kMedia), QJSTATUS_ERROR);
    OS_UnlockStack();
    ASSERT_TRUE(waitFor([] { return lib().logHas("Stream Suspended"); }));
    ASSERT_TRUE(waitFor([] { return phoneState(kPhone).stream == STACKKIT_MEDIA_STREAMING; }));
    settle();
    // A plain halt and restore.
    ASSERT_EQ(QJMEDIA_HaltStream(kMedia), QJSTATUS_OK);
    ASSERT_TRUE(waitFor([] { return phoneState(kPhone).stream == STACKKIT_MEDIA_OPEN; }));
    settle();
    EXPECT_EQ(QJMEDIA_RestoreStream(kMedia), QJSTATUS_OK);
    ASSERT_TRUE(waitFor([] { return phoneState(kPhone).stream == STACKKIT_MEDIA_STREAMING; }));
    EXPECT_EQ(QJMEDIA_RestoreStream(kMedia), QJSTATUS_ERROR) << "nothing halted";
    // The clock passes the tweak's delay at once; the library's thread may write its line later.
    const auto tweaked = [] { return lib().logHas("tweakState 1"); };
    EXPECT_TRUE(advanceUntil(tweaked, 100, 2000) || waitFor(tweaked));
}

// The module stops just after the phone's stream started: the delayed jobs of that session (the
// remote volume's one-second hold among them) go with it, and none runs into a stopped module or
// the next start's reset of it.
TEST_F(MediaService, AStopCancelsTheDelayedJobsOfItsSession)
{
    create();
    phoneOpens();
    phoneStreams();
    // The hold's job is queued by the worker as the stream starts.
    ASSERT_TRUE(waitFor(librarySettled));
    // While the module runs, its second passes.
    ASSERT_TRUE(advanceUntil([] { return lib().logHas("Timer expired, event 3"); }));
    STACKKIT_MediaSuspend(kPhone);
    ASSERT_TRUE(waitFor([] { return hasUpdate(QJMEDIA_UPDATE_A2DP_STREAM, QJMEDIA_A2DP_STREAM_STOPPED); }));
    STACKKIT_MediaStart(kPhone);
    ASSERT_TRUE(waitFor(librarySettled));
    endService();
    ASSERT_TRUE(waitFor(librarySettled));
    ASSERT_EQ(QJMEDIA_DeInit(), QJSTATUS_OK);
    lib().forget();
    QJCLOCK_Advance(2000);
    EXPECT_TRUE(waitFor(librarySettled));
    ASSERT_TRUE(lib().logCaughtUp());
    EXPECT_FALSE(lib().logHas("Timer expired")) << "a job of the stopped module ran";
    ASSERT_EQ(QJMEDIA_Init(onAudioEvent), QJSTATUS_OK);
}

TEST_F(MediaService, BusyClosesAreRetriedFiveTimesOneHundredMillisecondsApart)
{
    create();
    phoneOpens();
    settle();
    STACKKIT_MediaAnswer("A2VdpCloseStream", BT_STATUS_IN_PROGRESS, 100);
    const U32 before = STACKKIT_CallCount("A2VdpCloseStream");
    ASSERT_EQ(QJMEDIA_ServiceDisconnect(kMedia), QJSTATUS_OK);
    ASSERT_TRUE(waitFor([&] { return STACKKIT_CallCount("A2VdpCloseStream") == before + 1; }));
    // The clock moves in 10 ms steps; each close is stamped with the step it came in, once the
    // jobs and the worker that step made due have run.
    std::vector<uint32_t> closes{QJOSAL_Time()};
    for (int step = 0; step < 80; ++step) {
        QJCLOCK_Advance(10);
        ASSERT_TRUE(waitFor([] { return librarySettled(); }));
        const U32 seen = before + static_cast<U32>(closes.size());
        if (STACKKIT_CallCount("A2VdpCloseStream") > seen) {
            closes.push_back(QJOSAL_Time());
        }
    }
    // The library's own lines of the closes, with their times, for a failure's report.
    const std::string closeLines = lib().logText("A2DP close stream status");
    ASSERT_EQ(closes.size(), 6u) << "the close and five retries, no more\n" << closeLines;
    // A retry seen one step late shortens the next gap by that step.
    for (size_t i = 1; i < closes.size(); ++i) {
        EXPECT_GE(closes[i] - closes[i - 1], 90u) << "retry " << i << "\n" << closeLines;
        EXPECT_LE(closes[i] - closes[i - 1], 120u) << "retry " << i << "\n" << closeLines;
    }
    EXPECT_GE(closes.back() - closes.front(), 500u);
    EXPECT_LE(closes.back() - closes.front(), 520u);
    STACKKIT_MediaAnswer("A2VdpCloseStream", BT_STATUS_IN_PROGRESS, 0);
    ASSERT_EQ(QJMEDIA_ServiceDisconnect(kMedia), QJSTATUS_OK);
    ASSERT_TRUE(waitFor([] { return !events(QUENTA_EVENT_SERVICE_DISCONNECTED).empty(); }));
}

TEST_F(MediaService, PhonesStreamDecodesAsLibsbcDecodesItWithTheControllersHint)
{
    create();
    phoneOpens();
    const size_t hintsBefore = hints().size();
    phoneStreams();
    ASSERT_TRUE(waitFor([&] { return hints().size() == hintsBefore + 1; }));
    EXPECT_EQ(hints().back()[2], 1) << "streaming starts on the link";

    const size_t writtenBefore = pcmOwner.samplesWritten();
    const libsbc::Samples pcm = libsbc::tone(44100, 128 * 40, 440);
    size_t frameLen = 0;
    const libsbc::Bytes frames = libsbc::encode(SBC_FREQ_44100, pcm, 53, &frameLen);
    const libsbc::Samples reference = libsbc::decode(frames);
    // At the stream's pace, as a link delivers: the audio path's packet descriptors never run out.
    STACKKIT_MediaPlaySbc(kPhone, frames.data(), static_cast<U32>(frames.size()), 4, TRUE);
    ASSERT_TRUE(advanceUntil([&] { return pcmOwner.samplesWritten() >= writtenBefore + reference.size(); }, 5, 2000));
    const std::vector<PcmOwner::Stream> streams = pcmOwner.streamsSoFar();
    ASSERT_FALSE(streams.empty());
    EXPECT_EQ(streams.back().fs, 44100u);
    const libsbc::Samples& got = streams.back().pcm;
    ASSERT_GE(got.size(), reference.size());
    EXPECT_TRUE(std::equal(reference.begin(), reference.end(), got.end() - reference.size()));
    EXPECT_EQ(phoneState(kPhone).packetsSent, 10u);

    // A packet whose header reaches its end is dropped, never played with a wrapped length.
    const uint8_t headerOnly[12] = {0x80, 96, 0, 99, 0, 0, 0, 0, 0, 0, 0, 1};
    STACKKIT_MediaSendPacket(kPhone, headerOnly, sizeof headerOnly);
    const uint8_t cutCsrc[14] = {0x83, 96, 0, 100, 0, 0, 0, 0, 0, 0, 0, 1, 9, 9};
    STACKKIT_MediaSendPacket(kPhone, cutCsrc, sizeof cutCsrc);
    settle();

    // The phone sends nothing more: the audio path's silence reaches the manager's callback.
    EXPECT_TRUE(advanceUntil(
        [] {
            std::lock_guard<std::mutex> lock(eventsMutex);
            return !audioEvents.empty();
        },
        50, 3000));

    STACKKIT_MediaSuspend(kPhone);
    ASSERT_TRUE(waitFor([&] { return hints().size() == hintsBefore + 2; }));
    EXPECT_EQ(hints().back()[2], 0) << "streaming stops";
}


TEST_F(MediaService, PacketsBeforeTheStreamStartsAreDroppedAndTheStartedStreamPlays)
{
    create();
    phoneOpens();
    const size_t writtenBefore = pcmOwner.samplesWritten();
    const libsbc::Samples pcm = libsbc::tone(44100, 128 * 16, 440);
    size_t frameLen = 0;
    const libsbc::Bytes frames = libsbc::encode(SBC_FREQ_44100, pcm, 53, &frameLen);
    // A phone that sends media before it started its stream.
    STACKKIT_MediaPlaySbc(kPhone, frames.data(), static_cast<U32>(frames.size()), 4, FALSE);
    ASSERT_TRUE(waitFor([] { return phoneState(kPhone).packetsSent == 4; }));
    settle();
    EXPECT_TRUE(waitFor([] { return lib().logHas("Media packet while the stream is not started, dropped"); }));
    EXPECT_THAT(lib().logView(), ::testing::Not(zorv::test::Logged("Assert failed")));
    EXPECT_EQ(pcmOwner.samplesWritten(), writtenBefore);

    phoneStreams();
    STACKKIT_MediaPlaySbc(kPhone, frames.data(), static_cast<U32>(frames.size()), 4, TRUE);
    EXPECT_TRUE(advanceUntil([&] { return pcmOwner.samplesWritten() >= writtenBefore + pcm.size(); }, 5, 2000));
}

// Each service counts the packets it drops on its own: the first one a new service drops is
// logged, whatever the service before it dropped.
TEST_F(MediaService, ANewServiceLogsTheFirstPacketItDrops)
{
    const libsbc::Samples pcm = libsbc::tone(44100, 128 * 16, 440);
    size_t frameLen = 0;
    const libsbc::Bytes frames = libsbc::encode(SBC_FREQ_44100, pcm, 53, &frameLen);
    for (int service = 1; service <= 2; ++service) {
        SCOPED_TRACE("service " + std::to_string(service));
        create();
        phoneOpens();
        const U32 sentBefore = phoneState(kPhone).packetsSent;
        STACKKIT_MediaPlaySbc(kPhone, frames.data(), static_cast<U32>(frames.size()), 4, FALSE);
        ASSERT_TRUE(waitFor([&] { return phoneState(kPhone).packetsSent == sentBefore + 4; }));
        settle();
        EXPECT_TRUE(waitFor([] {
            return lib().logHas("Media packet while the stream is not started, dropped (1 so far)");
        }));
        endService();
        lib().forget();
        clearEvents();
    }
}

// The phone's music holds its link: the manager drops a link that no service uses once its idle
// time is over, and it finds the services on a link by their remote address, the classic
// address of the link (type 0x20). The media service must name the phone that way, or the
// phone's link goes a few seconds into its music. A suite of its own: the kit knows the phone
// only here (the library's start in the next suite forgets it).
using MediaLink = MediaFixture;

TEST_F(MediaLink, ThePhonesLinkStaysUpWhileItsMusicPlays)
{
    create();
    STACKKIT_Phone known{};
    STACKKIT_DefaultPhone(&known, kPhone);
    STACKKIT_AddPhone(&known);
    STACKKIT_PhoneConnect(kPhone);
    ASSERT_TRUE(advanceUntil([] {
        STACKKIT_PhoneState s{};
        return STACKKIT_GetPhoneState(kPhone, &s) != FALSE && s.linkUp != FALSE;
    }));
    phoneOpens();
    phoneStreams();
    QJMEDIA_ConnInfo info{};
    ASSERT_EQ(QJMEDIA_ServiceConnInfo(kMedia, &info), QJSTATUS_OK);
    EXPECT_EQ(info.address[6], 0x20) << "a classic address";
    const std::vector<MediaEvent> connected = events(QUENTA_EVENT_SERVICE_CONNECTED);
    ASSERT_EQ(connected.size(), 1u);

    // Well past every idle time of a link (2.5 s, and the minute of a link never used), in steps
    // shorter than the transport's command watchdog (10 s), which runs on this clock: each step
    // waits for the controller's answer to every command the host sent: the stream's A2DP hint,
    // and the read of the link's supervision timeout, which the library makes of its own once it
    // sees the link, possibly after every earlier wait. A step over a command still on the line
    // fires the watchdog, which ends the HCI, and the link with it.
    for (int second = 0; second < 70; ++second) {
        ASSERT_TRUE(waitFor([] { return librarySettled() && STACKKIT_CommandsAnswered() != FALSE; }));
        ASSERT_TRUE(advanceClock(1000));
    }
    STACKKIT_PhoneState phone{};
    ASSERT_TRUE(STACKKIT_GetPhoneState(kPhone, &phone));
    EXPECT_TRUE(phone.linkUp) << "the link of the music stayed";
    EXPECT_EQ(phone.lastDisconnectReason, -1);
    EXPECT_TRUE(events(QUENTA_EVENT_SERVICE_DISCONNECTED).empty());
    STACKKIT_PhoneDrop(kPhone, 0x13);
    EXPECT_TRUE(advanceUntil([] {
        STACKKIT_PhoneState s{};
        return STACKKIT_GetPhoneState(kPhone, &s) != FALSE && s.linkUp == FALSE;
    }));
}

// A stream needs its phone's link, as a channel does: a phone brings its link up before it
// opens its stream, the head unit pages a phone it opens a stream to first, and a phone out of
// range has neither. The streams' device is the link's.
TEST_F(MediaLink, AStreamComesUpOnlyOnThePhonesLink)
{
    struct Case {
        const char* name;
        uint8_t last; // the phone's address byte of its own
        bool inRange;
        bool phoneOpens; // else the head unit opens the stream
    };
    const Case cases[] = {
        {"the phone opens its stream without a link: it brings its link up first", 0x51, true, true},
        {"a phone out of range opens no stream", 0x52, false, true},
        {"the head unit opens the stream to a phone without a link: it pages the phone first", 0x53, true, false},
        {"the head unit's open to a phone out of range fails with the page", 0x54, false, false},
    };
    const auto linkUp = [](const uint8_t* phone) {
        STACKKIT_PhoneState s{};
        return STACKKIT_GetPhoneState(phone, &s) != FALSE && s.linkUp != FALSE;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        uint8_t phone[7];
        std::memcpy(phone, kPhone, sizeof phone);
        phone[0] = c.last;
        create();
        STACKKIT_Phone simulated{};
        STACKKIT_DefaultPhone(&simulated, phone);
        simulated.inRange = c.inRange ? TRUE : FALSE;
        STACKKIT_AddPhone(&simulated);
        if (c.phoneOpens) {
            STACKKIT_MediaOpen(phone, 0, kSbc44, 4);
        } else {
            const uint8_t caps[4] = {0x2F, 0xFF, 2, 53};
            STACKKIT_MediaSetCapabilities(phone, caps);
            ASSERT_EQ(QJMEDIA_ServiceConnect(kMedia, phone), QJSTATUS_OK);
        }
        if (c.inRange) {
            ASSERT_TRUE(advanceUntil([] { return hasUpdate(QJMEDIA_UPDATE_A2DP_CONNECTION, QJMEDIA_A2DP_CONNECTED); }));
            EXPECT_TRUE(linkUp(phone)) << "the stream's link";
            EXPECT_EQ(phoneState(phone).stream, STACKKIT_MEDIA_OPEN);
            QJMEDIA_ConnInfo info{};
            ASSERT_EQ(QJMEDIA_ServiceConnInfo(kMedia, &info), QJSTATUS_OK);
            EXPECT_EQ(0, std::memcmp(info.address, phone, 6));
            // The stream goes with its link.
            STACKKIT_PhoneDrop(phone, 0x08);
            EXPECT_TRUE(advanceUntil([] { return !events(QUENTA_EVENT_SERVICE_DISCONNECTED).empty(); }));
            EXPECT_FALSE(linkUp(phone));
        } else {
            // Past the page timeout (5.12 s) of a head unit's page.
            EXPECT_FALSE(advanceUntil([] { return hasUpdate(QJMEDIA_UPDATE_A2DP_CONNECTION, QJMEDIA_A2DP_CONNECTED); },
                                      10, 6000));
            EXPECT_FALSE(linkUp(phone));
            EXPECT_NE(phoneState(phone).stream, STACKKIT_MEDIA_OPEN);
            EXPECT_TRUE(events(QUENTA_EVENT_SERVICE_CONNECTED).empty());
            if (!c.phoneOpens) {
                EXPECT_TRUE(advanceUntil([] { return !events(QUENTA_EVENT_SERVICE_DISCONNECTED).empty(); }))
                    << "the open failed with the page";
            }
        }
        QJMEDIA_ServiceDisconnect(kMedia);
        settle();
        ASSERT_EQ(QJMEDIA_ServiceDelete(kMedia), QJSTATUS_OK);
        settle();
        STACKKIT_AvrcpReset();
        STACKKIT_MediaReset();
        lib().forget();
        clearEvents();
    }
}

} // namespace
} // namespace quenta::test
