// The phone's audio focus and the audio-management connections, against the engine double and
// the audio-management double.
#include "dravo/tests/ServiceAudioTest.h"

#include "dravo/src/JORNservice/HC_power.h"
#include "testsupport/WaitFor.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

using dravo::test::fireEngine;
using dravo::test::pushConnection;
using dravo::test::pushSource;
using Strings = std::vector<std::string>;

// This prefix picks the answers to focus requests out of the engine double's calls. An answer
// starts with the request's id and ends with a channel number, as in (media-1,1,261). That number
// is the connection's last four digits read as hexadecimal: 0105 gives 261, 0106 gives 262 and
// 010c gives 268.
const std::string kAnswer = "hiCarEngineResponseAudioFocus(";
// Four bytes of packet type, then one byte with the value 1, which asks for the media audio. The
// grant comes back under the same type with the value 2.
const std::string kMediaRequested = bytesOf(int32_t{qlm::E_MEDIAAUDIOSTARTREQUEST}) + '\x01';

// fireEngine() runs the notice on a thread of its own and joins it, so the captured references
// stay valid and the callback has returned before the test reads a record. Plain integers let the
// tables pass a loss such as -3 as well.
void focus(const std::string& id, int type, int kind)
{
    fireEngine([&](HiCar_CarListener* l) {
        l->HiCarRequestAudioFocus(id, static_cast<HiCar_AudioStreamType>(type), static_cast<HiCar_AudioFocus>(kind));
    });
}

// The release carries neither id nor stream type, so what it closes can only follow from the focus
// the service has kept.
void release()
{
    fireEngine([](HiCar_CarListener* l) { l->HiCarAbandonAudioFocus(); });
}

// 267 turns the speech microphone on and 268 the phone's. The tests pass other values, such as 0,
// 5 and 7, as off.
void mic(int channel)
{
    fireEngine([channel](HiCar_CarListener* l) { l->HiCarMicStateChanged(static_cast<HiCar_MicChannel>(channel)); });
}

// The audio world used by these tests is made once per process and never destroyed, so a test that
// leaves a lasting state behind, such as a woken voice session, has to put it back itself.
class AudioFocusTest : public dravo::test::ServiceAudioTest {};

// A gain (1) is answered but posts nothing yet, as media waits for its grant. A transient focus
// (2) opens one connection chosen by stream type, so type 0 gives channel 262 and connection 0106.
// May duck (3) opens music and announcement together, and kind 4 gets neither answer nor
// connection.
TEST_F(AudioFocusTest, FocusRequestIsAnsweredAndOpensTheConnectionOfItsStream)
{
    struct Case {
        const char* what;
        int type;
        int focus;
        Strings answers;
        Strings posts;
        bool phoneInstance;
    };
    // Posts are compared in order and with repeats, which is why the second c0109 of the may-duck
    // case is listed. Types 0 and 6 share channel 262 and connection 0106, but only type 0 also
    // sends the phone instance record.
    const Case cases[] = {
        {"gain", 3, 1, {"hiCarEngineResponseAudioFocus(r,1,261)"}, {}, false},
        {"call", 0, 2, {"hiCarEngineResponseAudioFocus(r,1,262)"}, {"c0106 started"}, true},
        {"Bluetooth", 6, 2, {"hiCarEngineResponseAudioFocus(r,1,262)"}, {"c0106 started"}, false},
        {"ring", 2, 2, {"hiCarEngineResponseAudioFocus(r,1,263)"}, {"c0107 started"}, true},
        {"music transient", 3, 2, {"hiCarEngineResponseAudioFocus(r,1,265)"}, {"c0109 started"}, false},
        {"system transient", 1, 2, {"hiCarEngineResponseAudioFocus(r,1,264)"}, {"c0108 started"}, false},
        {"may duck", 9, 3, {"hiCarEngineResponseAudioFocus(r,1,265)"},
         {"c0109 started", "c010a started", "c0109 started"}, false},
        {"transient exclusive", 3, 4, {}, {}, false},
    };
    const std::string phoneInstance = bytesOf(int32_t{qlm::E_PHONE_INSTANCES});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case in a connection of its own: the phone instance record may go out in each.
        startSession();
        clearRecords();
        focus("r", c.type, c.focus);
        EXPECT_EQ(engineCalls({kAnswer}), c.answers);
        EXPECT_EQ(posts(), c.posts);
        const Strings packets = toHmi();
        std::size_t instances = 0;
        // Other packets can be among these, such as the media request of the gain case, so only
        // those whose first four bytes hold the phone instance type are counted.
        for (const auto& packet : packets) {
            instances += packet.compare(0, 4, phoneInstance) == 0 ? 1 : 0;
        }
        EXPECT_EQ(instances, c.phoneInstance ? 1U : 0U);
        // The kind is kept even for a request that gets no answer: the last case still reads 4
        // here.
        EXPECT_EQ(hmi().getAudioReq().focus, c.focus);
        endSession();
    }
}

TEST_F(AudioFocusTest, PhoneInstanceGoesOutOncePerConnection)
{
    startSession();
    const std::string phoneInstance = bytesOf(int32_t{qlm::E_PHONE_INSTANCES});
    // Types 0 and 2 each send the record when they come first in a connection, so these three
    // requests would give three records without the once-per-connection rule.
    focus("r1", 0, 2);
    focus("r2", 2, 2);
    focus("r3", 0, 2);
    Strings instances;
    for (const auto& packet : toHmi()) {
        if (packet.compare(0, 4, phoneInstance) == 0) {
            instances.push_back(packet);
        }
    }
    ASSERT_EQ(instances.size(), 1U);
    // The record is compared byte for byte, so every field that is not set here is expected as the
    // empty initialiser leaves it. memcpy copies the seven letters of the name without a
    // terminator.
    vyn::stPhoneInstances record{};
    record.signalStrength = 6;
    std::memcpy(record.operator_, "UNKNOWN", 7);
    EXPECT_EQ(instances[0], phoneInstance + bytesOf(record));
    // After the disconnection it goes out again.
    endSession();
    focus("r4", 0, 2);
    const Strings after = toHmi();
    ASSERT_FALSE(after.empty());
    EXPECT_EQ(after.front().substr(0, 4), phoneInstance);
}

// Media takes more steps than the transient streams. The phone is answered at once and the
// projection service is asked, the connection is posted only after the grant, and the engine's
// channel 261 opens only when the audio management reports the connection as started.
TEST_F(AudioFocusTest, GainIsAnsweredFirstAndTheMediaConnectionOpensOnTheGrant)
{
    focus("media-1", 3, 1);
    EXPECT_EQ(engineCalls({kAnswer}), Strings{"hiCarEngineResponseAudioFocus(media-1,1,261)"});
    EXPECT_EQ(toHmi(), Strings{kMediaRequested});
    EXPECT_TRUE(posts().empty());

    // The projection service grants the media audio.
    sendToService(qlm::E_MEDIAAUDIOSTARTREQUEST, uint8_t{2});
    // The grant takes effect asynchronously, so the test waits for the POST in the double's log
    // before it compares the lists.
    ASSERT_TRUE(dravo::test::audioWorld().audio->log.waitFor({"POST", "9710105", "started"}));
    settleHmi();
    EXPECT_EQ(posts(), Strings{"c0105 started"});
    EXPECT_EQ(engineCalls({"hiCarEngineAudioSourceChanged"}), Strings{"hiCarEngineAudioSourceChanged(5,0)"});
    EXPECT_EQ(hmi().getLastActiveAudioSource(), 5);
    // A request that is not a grant opens nothing.
    clearRecords();
    // The value 1 is the one the service itself sends as its request. The records are cleared
    // first, or the post of the grant would still be in the list.
    sendToService(qlm::E_MEDIAAUDIOSTARTREQUEST, uint8_t{1});
    settleHmi();
    EXPECT_TRUE(posts().empty());

    // The audio management reports the connection: the engine's media channel opens.
    pushConnection(HC_AUDIO_CONNECTION_MEDIA, "started");
    EXPECT_EQ(engineCalls({"hiCarEngineAudioChannelChanged"}), Strings{"hiCarEngineAudioChannelChanged(261,1)"});
}

// Each case requests a focus, has its connections reported as started, and then releases. The
// stream type alone does not decide what closes: type 3 closes 0105 after a gain but 0109 after a
// transient focus.
TEST_F(AudioFocusTest, ReleaseClosesTheConnectionOfTheKeptFocus)
{
    struct Case {
        const char* what;
        int type;
        int focus;
        std::vector<eHICAR_AUIDO_CONNECTION_ID> started;
        Strings posts;
    };
    const Case cases[] = {
        {"gain", 3, 1, {HC_AUDIO_CONNECTION_MEDIA}, {"c0105 stopped"}},
        {"call", 0, 2, {HC_AUDIO_CONNECTION_CALL}, {"c0106 stopped"}},
        {"ring", 2, 2, {HC_AUDIO_CONNECTION_RING}, {"c0107 stopped"}},
        {"music transient", 3, 2, {HC_AUDIO_CONNECTION_MUSIC_TRANSIENT}, {"c0109 stopped"}},
        {"other transient", 5, 2, {HC_AUDIO_CONNECTION_OTHER_TRANSIENT}, {"c0108 stopped"}},
        {"may duck", 9, 3, {HC_AUDIO_CONNECTION_MUSIC_TRANSIENT, HC_AUDIO_CONNECTION_NAVI_ANNOUNCEMENT},
         {"c0109 stopped", "c010a stopped"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        focus("r", c.type, c.focus);
        // The status makes the client hold the connection as started. It can also bring a post of
        // its own, such as s0096 playing for the ring, so the records are cleared only after this
        // loop.
        for (auto id : c.started) {
            pushConnection(id, "started");
        }
        clearRecords();
        release();
        EXPECT_EQ(posts(), c.posts);
        // The kept kind is negated and not cleared: a gain of 1 reads -1 after the release, and a
        // may duck of 3 reads -3.
        EXPECT_EQ(hmi().getAudioReq().focus, -c.focus);
        EXPECT_TRUE(engineCalls({kAnswer}).empty());
        // A second release finds no focus to release.
        clearRecords();
        release();
        EXPECT_TRUE(posts().empty());
        // Reports stopped for the connections the client still holds in another state and waits
        // until the service has read it. Without this, a connection of this case would still count
        // as open in the next one.
        dravo::test::resetConnections();
    }
}

// A pause is passed on when the last request was a gain, whether it is still held or already
// released. Resuming has no such condition: the value 1 reaches the engine in every case of the
// table.
TEST_F(AudioFocusTest, PauseFromTheHeadUnitReachesThePhoneOnlyAfterAGainFocus)
{
    struct Case {
        const char* what;
        int type;
        int focus;
        bool released;
        Strings playback;
    };
    const Case cases[] = {
        {"gain held", 3, 1, false, {"hiCarEngineAudioPlaybackControl(0)"}},
        {"gain released", 3, 1, true, {"hiCarEngineAudioPlaybackControl(0)"}},
        {"ring released", 2, 2, true, {}},
        {"may duck held", 9, 3, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        focus("r", c.type, c.focus);
        if (c.released) {
            release();
        }
        clearRecords();
        hmi().HiCarMusicReqPlayBack(false);
        EXPECT_EQ(engineCalls({"hiCarEngineAudioPlaybackControl"}), c.playback);
        clearRecords();
        hmi().HiCarMusicReqPlayBack(true);
        EXPECT_EQ(engineCalls({"hiCarEngineAudioPlaybackControl"}), Strings{"hiCarEngineAudioPlaybackControl(1)"});
        dravo::test::resetConnections();
    }
}

// A new request first closes what the kept focus had opened and then opens its own connection. In
// the call case the ring's stop therefore comes before the call's start; in the other order both
// would be open for a moment.
TEST_F(AudioFocusTest, FocusChangesCloseWhatTheFocusBeforeHadOpened)
{
    struct Case {
        const char* what;
        int typeBefore;
        int focusBefore;
        std::vector<eHICAR_AUIDO_CONNECTION_ID> started;
        int type;
        int focus;
        Strings posts;
        Strings answers;
    };
    const Case cases[] = {
        // The announcement and music connections close before the answer.
        {"may duck, then gain", 9, 3, {HC_AUDIO_CONNECTION_MUSIC_TRANSIENT, HC_AUDIO_CONNECTION_NAVI_ANNOUNCEMENT}, 3,
         1, {"c010a stopped", "c0109 stopped"}, {"hiCarEngineResponseAudioFocus(new,1,261)"}},
        // The transient connections close, the ring too when it is on.
        {"transient, then gain", 2, 2, {HC_AUDIO_CONNECTION_RING, HC_AUDIO_CONNECTION_OTHER_TRANSIENT}, 3, 1,
         {"c0108 stopped", "c0107 stopped"}, {"hiCarEngineResponseAudioFocus(new,1,261)"}},
        {"call while the ring is on", 2, 2, {HC_AUDIO_CONNECTION_RING}, 0, 2, {"c0107 stopped", "c0106 started"},
         {"hiCarEngineResponseAudioFocus(new,1,262)"}},
        // The engine's loss that may duck is not answered; the announcement connection closes for
        // leaving the may-duck focus and again for the loss, as its first close is not reported yet.
        {"loss that may duck", 9, 3, {HC_AUDIO_CONNECTION_NAVI_ANNOUNCEMENT}, 9, -3,
         {"c010a stopped", "c010a stopped"}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // This first request posts starts and an answer of its own, so the records are cleared
        // once the started statuses are in. The lists below then hold only what the change of
        // focus caused.
        focus("before", c.typeBefore, c.focusBefore);
        for (auto id : c.started) {
            pushConnection(id, "started");
        }
        clearRecords();
        focus("new", c.type, c.focus);
        EXPECT_EQ(posts(), c.posts);
        EXPECT_EQ(engineCalls({kAnswer}), c.answers);
        dravo::test::resetConnections();
    }
}

// The steps build on each other, because the service remembers which microphone was last on and
// resetConnections() resets only the connections. An off value closes the phone's microphone in
// the last two steps only because of the 268 before them, so moving a step changes the expected
// posts.
TEST_F(AudioFocusTest, MicrophoneChannelsOpenAndCloseTheirConnections)
{
    struct Step {
        const char* what;
        int channel;
        std::vector<eHICAR_AUIDO_CONNECTION_ID> startedBefore;
        Strings posts;
    };
    const Step steps[] = {
        {"speech on", 267, {}, {"c010b started"}},
        {"speech off", 0, {HC_AUDIO_CONNECTION_SPEECH_MIC}, {"c010b stopped"}},
        {"another off", 0, {}, {}},  // connection 6 is stopped already
        {"phone on, no call", 268, {}, {"c010c started"}},
        // The speech microphone off after the phone's was last on closes the phone's.
        {"off after the phone's", 0, {HC_AUDIO_CONNECTION_PHONE_MIC, HC_AUDIO_CONNECTION_CALL},
         {"c010c stopped", "c0106 stopped"}},
        {"off with another value after the phone's", 5, {HC_AUDIO_CONNECTION_PHONE_MIC}, {"c010c stopped"}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        for (auto id : step.startedBefore) {
            pushConnection(id, "started");
        }
        clearRecords();
        mic(step.channel);
        EXPECT_EQ(posts(), step.posts);
        dravo::test::resetConnections();
    }
}

// With a call ringing, the phone's microphone brings the call connection with it; without one, 268
// opens 010c alone.
TEST_F(AudioFocusTest, PhoneMicrophoneDuringACallAlsoOpensTheCallConnection)
{
    fireEngine([](HiCar_CarListener* l) { l->HiCarCallStateChanged(HICAR_CALL_RINGING); });
    focus("call", 0, 2);
    // The audio management closed the call connection in the meantime.
    dravo::test::resetConnections();
    clearRecords();
    mic(268);
    EXPECT_EQ(posts(), (Strings{"c010c started", "c0106 started"}));
    // Another off value after the phone's microphone applies the same rule.
    pushConnection(HC_AUDIO_CONNECTION_PHONE_MIC, "started");
    clearRecords();
    // The off value closes the microphone but asks for the call connection again, as the call is
    // still ringing. Without a call the same off value stops 0106 instead.
    mic(7);
    EXPECT_EQ(posts(), (Strings{"c010c stopped", "c0106 started"}));
}

// Connections 0105 to 0109 drive the engine's audio channels, while 010b and 010c drive its
// microphones through a different call. Paused counts as closed just like stopped, so both give 0.
// The announcement connection has no engine call in this table.
TEST_F(AudioFocusTest, ConnectionStatusesBecomeTheEnginesChannelsAndMicrophones)
{
    struct Case {
        eHICAR_AUIDO_CONNECTION_ID id;
        const char* status;
        Strings calls;
    };
    const Case cases[] = {
        {HC_AUDIO_CONNECTION_MEDIA, "started", {"hiCarEngineAudioChannelChanged(261,1)"}},
        {HC_AUDIO_CONNECTION_MEDIA, "paused", {"hiCarEngineAudioChannelChanged(261,0)"}},
        {HC_AUDIO_CONNECTION_CALL, "started", {"hiCarEngineAudioChannelChanged(262,1)"}},
        {HC_AUDIO_CONNECTION_RING, "started", {"hiCarEngineAudioChannelChanged(263,1)"}},
        {HC_AUDIO_CONNECTION_OTHER_TRANSIENT, "started", {"hiCarEngineAudioChannelChanged(264,1)"}},
        {HC_AUDIO_CONNECTION_MUSIC_TRANSIENT, "started", {"hiCarEngineAudioChannelChanged(265,1)"}},
        {HC_AUDIO_CONNECTION_MUSIC_TRANSIENT, "stopped", {"hiCarEngineAudioChannelChanged(265,0)"}},
        {HC_AUDIO_CONNECTION_SPEECH_MIC, "started", {"hiCarEngineChangeMicState(267,1)"}},
        {HC_AUDIO_CONNECTION_PHONE_MIC, "started", {"hiCarEngineChangeMicState(268,1)"}},
        {HC_AUDIO_CONNECTION_PHONE_MIC, "stopped", {"hiCarEngineChangeMicState(268,0)"}},
        {HC_AUDIO_CONNECTION_NAVI_ANNOUNCEMENT, "started", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.id) + " " + c.status);
        clearRecords();
        pushConnection(c.id, c.status);
        EXPECT_EQ(engineCalls({"hiCarEngineAudioChannelChanged", "hiCarEngineChangeMicState"}), c.calls);
    }
}

// The steps run on one connection without a reset, so each depends on the status before it. A
// started status resumes the music only after a pause, which is why the second started in a row
// gives no call.
TEST_F(AudioFocusTest, MediaConnectionPausesResumesAndGivesTheFocusBack)
{
    startSession();
    focus("media", 3, 1);
    fireEngine([](HiCar_CarListener* l) {
        HiCar_MediaData media;
        media.name = "Song";
        media.status = 3;
        l->HiCarMediaDataChanged(media);
    });
    // Media status 3 counts as playing. The steps need it: with status 2, as used further down, a
    // stopped connection sends no pause and only changes the source.
    ASSERT_TRUE(hmi().isPlayingMusic());
    const std::vector<std::string> playback = {"hiCarEngineAudioPlaybackControl", "hiCarEngineAudioSourceChanged"};
    struct Step {
        const char* status;
        Strings calls;
    };
    const Step steps[] = {
        {"paused", {"hiCarEngineAudioPlaybackControl(0)"}},
        {"started", {"hiCarEngineAudioPlaybackControl(1)"}},
        {"paused", {"hiCarEngineAudioPlaybackControl(0)"}},
        {"started", {"hiCarEngineAudioPlaybackControl(1)"}},
        {"started", {}},  // resumed once only
        {"stopped", {"hiCarEngineAudioPlaybackControl(0)", "hiCarEngineAudioSourceChanged(1,0)"}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.status);
        clearRecords();
        pushConnection(HC_AUDIO_CONNECTION_MEDIA, step.status);
        EXPECT_EQ(engineCalls(playback), step.calls);
    }
    EXPECT_EQ(hmi().getLastActiveAudioSource(), 1);

    // Stopped while no music plays still gives the focus back to the head unit.
    fireEngine([](HiCar_CarListener* l) {
        HiCar_MediaData media;
        media.name = "Song";
        media.status = 2;
        l->HiCarMediaDataChanged(media);
    });
    pushConnection(HC_AUDIO_CONNECTION_MEDIA, "started");
    clearRecords();
    pushConnection(HC_AUDIO_CONNECTION_MEDIA, "stopped");
    EXPECT_EQ(engineCalls(playback), Strings{"hiCarEngineAudioSourceChanged(1,0)"});
}

// The same paused and started pair resumes the music in the test before. Here the woken voice
// session is the difference, so the phone is left to decide about its own playback.
TEST_F(AudioFocusTest, PauseDuringThePhonesVoiceSessionIsNotResumed)
{
    startSession();
    focus("media", 3, 1);
    fireEngine([](HiCar_CarListener* l) {
        HiCar_MediaData media;
        media.name = "Song";
        media.status = 3;
        l->HiCarMediaDataChanged(media);
        l->HiCarVoiceStateChanged(HICAR_VOICE_WOKEN);
    });
    pushConnection(HC_AUDIO_CONNECTION_MEDIA, "paused");
    clearRecords();
    pushConnection(HC_AUDIO_CONNECTION_MEDIA, "started");
    EXPECT_TRUE(engineCalls({"hiCarEngineAudioPlaybackControl"}).empty());
    // The service lives on after this test, so the voice state goes back to idle; a session left
    // woken would keep later tests from seeing a resume.
    fireEngine([](HiCar_CarListener* l) { l->HiCarVoiceStateChanged(HICAR_VOICE_IDLE); });
}

// The same HUaudioFocus(true) is sent in both power modes, so the mode alone decides. In telephony
// mode the source stays at 5 and the engine is not told; with MMI_ON it moves to 1.
TEST_F(AudioFocusTest, HeadUnitFocusInTelephonyModeKeepsTheEngineOnHiCar)
{
    powerMode(MMI_ON_TEL);
    clearRecords();
    hmi().HUaudioFocus(true);
    EXPECT_TRUE(engineCalls({"hiCarEngineAudioSourceChanged"}).empty());
    EXPECT_EQ(hmi().getLastActiveAudioSource(), 5);
    powerMode(MMI_ON);
    hmi().HUaudioFocus(true);
    EXPECT_EQ(engineCalls({"hiCarEngineAudioSourceChanged"}), Strings{"hiCarEngineAudioSourceChanged(1,0)"});
    EXPECT_EQ(hmi().getLastActiveAudioSource(), 1);
}

TEST_F(AudioFocusTest, UserMuteHangUpAndAnnouncementConnections)
{
    struct Case {
        eHICAR_AUIDO_CONNECTION_ID id;
        const char* status;
        Strings calls;
    };
    // The hang-up cases need a call to end, so one is off the hook before the table runs.
    fireEngine([](HiCar_CarListener* l) { l->HiCarCallStateChanged(HICAR_CALL_OFFHOOK); });
    const Case cases[] = {
        {HC_AUDIO_CONNECTION_USER_MUTE, "started", {"hiCarEngineChangeSystemMuteState(1)"}},
        {HC_AUDIO_CONNECTION_USER_MUTE, "paused", {"hiCarEngineChangeSystemMuteState(0)"}},
        {HC_AUDIO_CONNECTION_USER_MUTE, "started", {"hiCarEngineChangeSystemMuteState(1)"}},
        {HC_AUDIO_CONNECTION_USER_MUTE, "stopped", {"hiCarEngineChangeSystemMuteState(0)"}},
        // The hang-up connection ends the call whatever its status.
        {HC_AUDIO_CONNECTION_HANG_UP, "started", {"hiCarEngineHardKey(0,6)", "hiCarEngineHardKey(1,6)"}},
        {HC_AUDIO_CONNECTION_HANG_UP, "stopped", {"hiCarEngineHardKey(0,6)", "hiCarEngineHardKey(1,6)"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.id) + " " + c.status);
        clearRecords();
        pushConnection(c.id, c.status);
        EXPECT_EQ(engineCalls({"hiCarEngineChangeSystemMuteState", "hiCarEngineHardKey"}), c.calls);
        EXPECT_TRUE(posts().empty());
    }
    // Holds because the last mute status in the table is stopped; the hang-up cases after it do
    // not touch the mute.
    EXPECT_FALSE(dravo::test::audioClient().getUserMuted());

    // The phone's navigation announcement opens and closes its connection.
    clearRecords();
    // State 4 opens the connection and 5 closes it. The started status between them gives the
    // second notice something to close, and it adds no post, as this connection answers no source.
    fireEngine([](HiCar_CarListener* l) { l->HiCarNaviStateChanged(static_cast<HiCar_NavFocus>(4)); });
    pushConnection(HC_AUDIO_CONNECTION_NAVI_ANNOUNCEMENT, "started");
    fireEngine([](HiCar_CarListener* l) { l->HiCarNaviStateChanged(static_cast<HiCar_NavFocus>(5)); });
    EXPECT_EQ(posts(), (Strings{"c010a started", "c010a stopped"}));
}

// A started connection posts playing for its source, and several connections can share one: ring
// and other transient both answer 0096. A stopped connection posts nothing.
TEST_F(AudioFocusTest, StartedConnectionsAnswerTheirSourcesWithPlaying)
{
    struct Case {
        eHICAR_AUIDO_CONNECTION_ID id;
        Strings posts;
    };
    const Case cases[] = {
        {HC_AUDIO_CONNECTION_CALL, {"s0005 playing"}},
        {HC_AUDIO_CONNECTION_RING, {"s0096 playing"}},
        {HC_AUDIO_CONNECTION_OTHER_TRANSIENT, {"s0096 playing"}},
        {HC_AUDIO_CONNECTION_MUSIC_TRANSIENT, {"s0097 playing"}},
        {HC_AUDIO_CONNECTION_SPEECH_MIC, {"s0002 playing"}},
        {HC_AUDIO_CONNECTION_PHONE_MIC, {"s0003 playing"}},
        {HC_AUDIO_CONNECTION_NAVI_ANNOUNCEMENT, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        clearRecords();
        pushConnection(c.id, "started");
        EXPECT_EQ(posts(), c.posts);
        clearRecords();
        pushConnection(c.id, "stopped");
        EXPECT_TRUE(posts().empty());
    }
}

// Of the two requests made before the session, only 0096 is answered at its start. That answer is
// used up then, so the second session posts nothing.
TEST_F(AudioFocusTest, FadeRequestsOfTheSourcesBeforeAndDuringASession)
{
    const std::string media = "07944a49-863c-52db-8c01-0995e3b50096";
    // Before the session: nothing is posted, and the session's start answers once.
    pushSource(media, "readyToFade");
    pushSource("07944a49-863c-52db-8c01-0995e3b50097", "readyToFade");
    EXPECT_TRUE(posts().empty());
    startSession();
    EXPECT_EQ(posts(), Strings{"s0096 playing"});
    endSession();
    clearRecords();
    startSession();
    EXPECT_TRUE(posts().empty());

    // During the session each request is answered.
    struct Case {
        const char* source;
        const char* status;
        Strings posts;
    };
    // Only readyToFade, answered with playing, and muted, answered with idle, lead to a post here.
    // Any other status in the table is read and left without an answer.
    const Case cases[] = {
        {"07944a49-863c-52db-8c01-0995e3b50097", "readyToFade", {"s0097 playing"}},
        {"07944a49-863c-52db-8c01-0995e3b50005", "muted", {"s0005 idle"}},
        {"07944a49-863c-52db-8c01-0995e3b50096", "fadedIn", {}},
        {"07944a49-863c-52db-8c01-0995e3b50002", "somethingElse", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.source) + " " + c.status);
        clearRecords();
        pushSource(c.source, c.status);
        EXPECT_EQ(posts(), c.posts);
    }
}

// Closing goes by the reported status: the call connection was never started, so no stop is
// expected for it. The expected stops stand in the order of the connections' numbers.
TEST_F(AudioFocusTest, DisconnectionClosesEveryStartedConnection)
{
    startSession();
    for (auto id : {HC_AUDIO_CONNECTION_MEDIA, HC_AUDIO_CONNECTION_RING, HC_AUDIO_CONNECTION_PHONE_MIC,
                    HC_AUDIO_CONNECTION_USER_MUTE}) {
        pushConnection(id, "started");
    }
    clearRecords();
    fireEngine([](HiCar_CarListener* l) { l->HiCarDisconnectReason(static_cast<HiCar_DisconnectReason>(5)); });
    // The user-mute connection is the audio management's to close.
    EXPECT_EQ(posts(), (Strings{"c0105 stopped", "c0107 stopped", "c010c stopped"}));
}

TEST_F(AudioFocusTest, NextAndPreviousKeysNeedTheMediaConnection)
{
    // The helper settles before it returns, because the first check expects no call and would also
    // pass if the key event had not been taken yet.
    const auto key = [this](std::uint8_t code) {
        vyn::stKeyEvent event{};
        event.keycode = code;
        sendToService(qlm::E_KEYEVENTS, event);
        settleHmi();
    };
    key(4);  // skipNext while the media connection is stopped
    EXPECT_TRUE(engineCalls({"hiCarEngineHardKey(0,87)"}).empty());
    pushConnection(HC_AUDIO_CONNECTION_MEDIA, "paused");
    key(4);
    key(5);
    // A paused connection is enough for the keys. The filters include the arguments, so only the
    // calls starting with 0 are compared: code 4 gives 87 and code 5 gives 88.
    EXPECT_EQ(engineCalls({"hiCarEngineHardKey(0,87)", "hiCarEngineHardKey(0,88)"}),
              (Strings{"hiCarEngineHardKey(0,87)", "hiCarEngineHardKey(0,88)"}));
}

} // namespace
