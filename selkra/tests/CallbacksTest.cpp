// Tests the engine's callbacks against a session core that records what they reach.

#include "selkra/src/core/CCarLifeCallbacks.h"

#include "platform/mediasdk/StandIn.h"
#include "platform/plumex/LogCapture.h"
#include "selkra/tests/RecordingCallbackTarget.h"
#include "selkra/tests/StandInCalls.h"
#include "testsupport/LogMatchers.h"

#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using Handled = std::vector<std::string>;

// The engine's callbacks against a session core that records what they reach.
class CarLifeCallbacks : public ::testing::Test {
protected:
    void SetUp() override { mediasdk::StandIn::instance().reset(); }
    void TearDown() override { mediasdk::StandIn::instance().reset(); }

    const CinemoCarLifeCallbacks& callbacks() const { return CCarLifeCallbacks::record(); }
    // A void pointer forgets its type, and it can be cast back only to the type it was made from.
    // The target is therefore converted to CarLifeCallbackTarget first; the address of the derived
    // object could be a different one.
    void* context() { return static_cast<CarLifeCallbackTarget*>(&mTarget); }
    CCarLifeSession& session() { return *mTarget.session(); }

    RecordingCallbackTarget mTarget;
};

// Builds a report in which just the listed modules are present. The list names struct members, so
// its order is lost in the result: the order in which a test sees modules handled comes from the
// callback.
CinemoCarLifeModuleStatus modules(std::initializer_list<std::pair<CinemoCarLifeModuleState CinemoCarLifeModuleStatus::*, int>>
                                      present)
{
    // The braces set everything to zero, so a module that is not listed counts as absent and not
    // as present with state 0.
    CinemoCarLifeModuleStatus status{};
    for (const auto& [module, state] : present) {
        (status.*module).present = 1;
        (status.*module).state = state;
    }
    return status;
}

using M = CinemoCarLifeModuleStatus;

TEST_F(CarLifeCallbacks, ModuleStatusHandlesThePresentModulesInOrder)
{
    struct Case {
        const char* what;
        CinemoCarLifeModuleStatus status;
        // Put into the session before the report. A mic state of 0 stands for the vehicle's
        // microphone and 1 for the phone's; device type 2 is used for the iPhone and 1 for
        // Android.
        int speechBefore, micStateBefore, microphoneOpen, deviceType;
        Handled handled;
        int speechAfter;
    };
    // Voice and microphone act on a change: a state that is already stored triggers nothing. Voice
    // starts and stops the vehicle's microphone only while the mic state is 0. In the last row the
    // modules are listed from phone to mic but handled as voice, microphone, music, navigation,
    // phone. Voice thus still sees mic state 0 and starts the microphone before the same report
    // hands it to the phone.
    const Case cases[] = {
        {"phone only", modules({{&M::phone, 1}}), 0, 0, 0, 1, {"phone 1"}, 0},
        {"voice starts with the vehicle microphone", modules({{&M::vr, 1}}), 0, 0, 0, 1,
         {"startMic", "speech 1", "startVR", "tts 0"}, 1},
        {"voice starts with the phone's microphone", modules({{&M::vr, 1}}), 0, 1, 0, 1,
         {"speech 1", "startVR", "tts 0"}, 1},
        {"voice reported running again only stores", modules({{&M::vr, 1}}), 1, 0, 0, 1, {}, 1},
        {"voice ends with the vehicle microphone", modules({{&M::vr, 0}}), 1, 0, 0, 1,
         {"speech 0", "stopMic", "stopVR"}, 0},
        {"voice ends with the phone's microphone", modules({{&M::vr, 0}}), 1, 1, 0, 1, {"speech 0", "stopVR"}, 0},
        {"voice state 2 is only stored", modules({{&M::vr, 2}}), 0, 0, 0, 1, {}, 2},
        {"vehicle microphone again", modules({{&M::mic, 0}}), 0, 1, 0, 1, {"micState 0"}, 0},
        {"vehicle microphone already", modules({{&M::mic, 0}}), 0, 0, 0, 1, {}, 0},
        {"phone's microphone while ours is open", modules({{&M::mic, 1}}), 0, 0, 1, 1, {"stopMic", "micState 1"}, 0},
        {"phone's microphone while ours is closed", modules({{&M::mic, 1}}), 0, 0, 0, 1, {"micState 1"}, 0},
        {"phone's microphone already", modules({{&M::mic, 1}}), 0, 1, 1, 1, {}, 0},
        {"unknown microphone state", modules({{&M::mic, 2}}), 0, 0, 1, 1, {}, 0},
        {"iPhone music running starts the media", modules({{&M::music, 1}}), 0, 0, 0, 2, {"media 1"}, 0},
        {"Android music running is only stored", modules({{&M::music, 1}}), 0, 0, 0, 1, {}, 0},
        {"connect, pcm, edog and cruise are only logged",
         modules({{&M::connect, 1}, {&M::pcm, 1}, {&M::edog, 1}, {&M::cruise, 1}}), 0, 0, 0, 1, {}, 0},
        {"all in order", modules({{&M::phone, 0}, {&M::navi, 1}, {&M::music, 1}, {&M::vr, 1}, {&M::mic, 1}}), 0, 0, 0,
         2, {"startMic", "speech 1", "startVR", "tts 0", "micState 1", "media 1", "nav 1", "phone 0"}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // All four values are set for every row, because the session lives through the whole loop
        // and keeps what the row before changed.
        session().mSpeechState = c.speechBefore;
        session().mMicState = c.micStateBefore;
        session().mMicrophone = c.microphoneOpen;
        session().mDeviceType = c.deviceType;
        mTarget.handled.clear();
        EXPECT_EQ(callbacks().onModuleStatus(context(), c.status), 0);
        EXPECT_EQ(mTarget.handled, c.handled);
        // State 2 is stored as it is although it triggers nothing, so this value is not limited to
        // 0 and 1.
        EXPECT_EQ(session().mSpeechState.load(), c.speechAfter);
    }
}

TEST_F(CarLifeCallbacks, ModuleStatusSummaryAndMusicState)
{
    plumex::LogCapture log;
    // The summary shows which modules are present, not their states: music with state 3 and cruise
    // with state 0 both appear as 1. The state itself goes to the session, where music reads 3.
    callbacks().onModuleStatus(context(), modules({{&M::phone, 1}, {&M::music, 3}, {&M::cruise, 0}}));
    EXPECT_THAT(log, zorv::test::Logged("[CARLIFE] Modules: phone(1), navi(0), music(1), VR(0), connect(0), mic(0), pcm(0), "
                             "edog(0), cruise(1)"));
    EXPECT_EQ(session().mMusicState.load(), 3);
}

TEST_F(CarLifeCallbacks, VoiceSessionStatuses)
{
    struct Case {
        int32_t status;
        int speechBefore, micState;
        int32_t answer;
        Handled handled;
        int speechAfter;
        const char* line;
    };
    // Status 1 starts the voice session, unless speech is already 1, and starts the microphone if
    // the mic state is 0. Here "speech 1" comes before "startMic", the reverse of the module
    // report. Status 2 is logged and leaves speech at 1. Statuses 0 and 3 are answered with 1, the
    // others with 0. The logged VR state is the one before the change: 0 in rows that end with 1.
    const Case cases[] = {
        {0, 0, 0, 1, {}, 0, "[CARLIFE] onAudioVoiceSessionStatus: WAKEUP"},
        {1, 0, 0, 0, {"speech 1", "startMic", "startVR", "tts 0"}, 1, "RECOG VR State : 0"},
        {1, 0, 1, 0, {"speech 1", "startVR", "tts 0"}, 1, "RECOG VR State : 0"},
        {1, 1, 0, 0, {}, 1, "RECOG VR State : 1"},
        {2, 1, 0, 0, {}, 1, "[CARLIFE] onAudioVoiceSessionStatus: STOP"},
        {3, 0, 0, 1, {}, 0, "onAudioVoiceSessionStatus Exit"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        session().mSpeechState = c.speechBefore;
        session().mMicState = c.micState;
        mTarget.handled.clear();
        // A new capture for each row, so a line written for an earlier status cannot satisfy the
        // check.
        plumex::LogCapture log;
        EXPECT_EQ(callbacks().onAudioVoiceSessionStatus(context(), c.status), c.answer);
        EXPECT_EQ(mTarget.handled, c.handled);
        EXPECT_EQ(session().mSpeechState.load(), c.speechAfter);
        EXPECT_THAT(log, zorv::test::Logged(c.line));
    }
}

TEST_F(CarLifeCallbacks, HandsFreeRequestsAreHandledAndAlwaysAnswered)
{
    struct Case {
        int32_t command;
        const char* line;  // null: no request line
        Handled handled;
    };
    // Of all these commands only 5 reaches the session core, with the tone. Commands 0 and 8 lie
    // outside the known range and get no request line, but they are answered like the rest.
    const Case cases[] = {
        {0, nullptr, {}},
        {1, "CINEMO_CARLIFE_BT_HFP_REQUEST_TYPE_STARTCALL", {}},
        {2, "CINEMO_CARLIFE_BT_HFP_REQUEST_TYPE_TERMINATECALL", {}},
        {3, "CINEMO_CARLIFE_BT_HFP_REQUEST_TYPE_ANSWERCALL", {}},
        {4, "CINEMO_CARLIFE_BT_HFP_REQUEST_TYPE_REJECTCALL", {}},
        {5, "CINEMO_CARLIFE_BT_HFP_REQUEST_TYPE_DTMFCODE", {"dtmf 7"}},
        {6, "CINEMO_CARLIFE_BT_HFP_REQUEST_TYPE_MUTEMIC", {}},
        {7, "CINEMO_CARLIFE_BT_HFP_REQUEST_TYPE_MUTEMIC OFF", {}},
        {8, nullptr, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        // Cleared for each command, so that the list compared below holds exactly the one response
        // to it.
        mediasdk::StandIn::instance().reset();
        mTarget.handled.clear();
        plumex::LogCapture log;
        // The DTMF field's low byte is the tone.
        const CinemoCarlifeBTHFPRequest request{c.command, "0123", 0x100 + '7'};
        EXPECT_EQ(callbacks().onBTHFPRequest(context(), request), 0);
        EXPECT_EQ(mTarget.handled, c.handled);
        // The response returns the field whole, while the handler got its low byte: 0x100 + '7' is
        // 256 + 55 = 311, and the low byte 55 is the character '7'.
        EXPECT_EQ(argsOf("CarLifeBluetooth.SendBTHFPResponse"),
                  std::vector<std::string>{"status=1 command=" + std::to_string(c.command) + " value=311"});
        // Counted and not just searched for, so that the two commands without a name prove that no
        // request line is written.
        EXPECT_THAT(log, zorv::test::LoggedTimes("CCarLifeCallbacks::onBTHFPRequest", c.line == nullptr ? 0U : 1U));
        if (c.line != nullptr) {
            EXPECT_THAT(log, zorv::test::Logged(std::string("CCarLifeCallbacks::onBTHFPRequest ") + c.line));
        }
    }
}

TEST_F(CarLifeCallbacks, StatusRequestAfterAMuteRequestAnswersMuted)
{
    // Command 6 stores the muted state and command 7 clears it; the status requests in between
    // read it back as 1 and then 0. The responses to the commands themselves go out under another
    // call name and are not part of the list compared here.
    callbacks().onBTHFPRequest(context(), CinemoCarlifeBTHFPRequest{6, nullptr, 0});
    callbacks().onBTHFPStatusRequest(context(), 0);
    callbacks().onBTHFPRequest(context(), CinemoCarlifeBTHFPRequest{7, nullptr, 0});
    callbacks().onBTHFPStatusRequest(context(), 0);
    EXPECT_EQ(argsOf("CarLifeBluetooth.SendBTHFPStatusResponse"),
              (std::vector<std::string>{"mute=1 type=1", "mute=0 type=1"}));
}

TEST_F(CarLifeCallbacks, AudioPlaybackStartsAndStops)
{
    struct Case {
        bool start;
        int32_t stream;
        bool phoneNavigationRunning;
        Handled handled;
    };
    // Stream 1 starts speech output only while the phone's navigation is running, but its stop is
    // passed on without that flag. Starting stream 2 is reported as "tts 0" and stopping it does
    // nothing. Starting stream 3 has no effect.
    const Case cases[] = {
        {true, 0, false, {"media 1"}},  {true, 1, true, {"tts 1"}},   {true, 1, false, {}},
        {true, 2, false, {"tts 0"}},    {true, 3, false, {}},         {false, 0, false, {"media 0"}},
        {false, 1, false, {"tts 0"}},   {false, 2, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.start) + " " + std::to_string(c.stream));
        // Set or cleared for every row, since the session keeps the flag from one row to the next.
        session().setStatus(MD_STATUS_NAVI_RUNNING, c.phoneNavigationRunning);
        mTarget.handled.clear();
        if (c.start) {
            callbacks().onAudioPlaybackStart(context(), c.stream);
        } else {
            callbacks().onAudioPlaybackStop(context(), c.stream);
        }
        EXPECT_EQ(mTarget.handled, c.handled);
    }
}

TEST_F(CarLifeCallbacks, ReportsThatReachTheSessionCore)
{
    // Static, because the functions in the table below capture nothing and so can use only objects
    // with static storage duration.
    static const CinemoCarLifeNextTurnInfo turn{4, 0x12, "Ring", 900, 300, nullptr, 0};
    // The subscription below points to these entries and does not contain them, so they have to
    // live as long as it does.
    static const CinemoCarLifeSensorEntry entries[] = {{1, 1, 10}, {2, 1, 20}};
    static const CinemoCarLifeSensorSubscription sensors{entries, 2};
    static CinemoCarLifeMediaInfo media{};
    // The only member given a value; the rest of the media information stays zero or null, and the
    // report has to cope with that.
    media.song = "Song";
    struct Case {
        const char* what;
        std::function<int32_t(const CinemoCarLifeCallbacks&, void*)> fire;
        Handled handled;
    };
    // Rows with an empty list are answered with 0 like the others but do not reach the session
    // core: encoder event 1, the automatic pairing and the guide information. Sensor start and
    // stop arrive at one handler, told apart by 1 and 0, while the subscription is recorded with
    // its number of entries, 2.
    const Case cases[] = {
        {"begin", [](auto& c, void* x) { return c.onBeginSession(x); }, {"begin"}},
        {"end", [](auto& c, void* x) { return c.onEndSession(x); }, {"end"}},
        {"video init done", [](auto& c, void* x) { return c.onVideoEncoderEvent(x, 0, 1280, 720, 30); },
         {"videoInitDone 1280 720 30"}},
        {"frame rate changed", [](auto& c, void* x) { return c.onVideoEncoderEvent(x, 1, 1, 2, 3); }, {}},
        {"focus", [](auto& c, void* x) { return c.onFocusEvent(x, 1); }, {"focus 1"}},
        {"telephone", [](auto& c, void* x) { return c.onTelephoneStateChanged(x, 2); }, {"telephone 2"}},
        {"desktop", [](auto& c, void* x) { return c.onGoToDesktop(x); }, {"desktop"}},
        {"identify", [](auto& c, void* x) { return c.onBTIdentifyResult(x, {1, "11:22:33:44:55:66"}); },
         {"identify 1"}},
        {"autopair is not supported", [](auto& c, void* x) { return c.onBTStartAutopair(x, {"11:22", 0}); }, {}},
        {"media info", [](auto& c, void* x) { return c.onMediaInfo(x, media); }, {"mediaInfo Song"}},
        {"progress", [](auto& c, void* x) { return c.onMediaProgress(x, 5000); }, {"progress 5000"}},
        {"next turn", [](auto& c, void* x) { return c.onNavNextTurnInfo(x, turn); }, {"nextTurn 4"}},
        {"guide info is only logged", [](auto& c, void* x) { return c.onNavGuideInfo(x, {1, 2, 3, 4, 5, 6}); }, {}},
        {"sensor subscription", [](auto& c, void* x) { return c.onSensorSubscribe(x, sensors); },
         {"subscribeSensor 2"}},
        {"sensor start", [](auto& c, void* x) { return c.onSensorStart(x, sensors); }, {"sensor 1"}},
        {"sensor stop", [](auto& c, void* x) { return c.onSensorStop(x, sensors); }, {"sensor 0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The record grows with every call, so it is emptied before each row and the comparison
        // covers a single callback.
        mTarget.handled.clear();
        EXPECT_EQ(c.fire(callbacks(), context()), 0);
        EXPECT_EQ(mTarget.handled, c.handled);
    }
}

TEST_F(CarLifeCallbacks, DeviceInfoIsLoggedWithoutTheTokenAndGivesTheAddress)
{
    // Zeroed first, so the texts not set below are null; they have to appear in the log as
    // "<NULL>".
    CinemoCarLifeDeviceInfo info{};
    info.os = "Android";
    info.model = "P1";
    info.token = "account-secret";
    info.bt_address = "A4:5E:60:0B:1C:FF";
    plumex::LogCapture log;
    callbacks().onDeviceInfo(context(), info);
    EXPECT_EQ(mTarget.handled, Handled{"deviceInfo Android A4:5E:60:0B:1C:FF"});
    EXPECT_THAT(log, zorv::test::Logged("[CARLIFE]  -> model = P1"));
    EXPECT_THAT(log, zorv::test::Logged("[CARLIFE]  -> bootloader = <NULL>"));
    EXPECT_THAT(log, zorv::test::Logged("[CARLIFE]  -> bt_name = <NULL>"));
    // Searches everything captured, so the token must not turn up under any label. The other
    // checks make sure that the device information was logged at all.
    EXPECT_THAT(log, ::testing::Not(zorv::test::Logged("account-secret")));
}

TEST_F(CarLifeCallbacks, PairingInformationCountsOnlyInAConnectedSession)
{
    // The same information is reported twice, so the connection state is the only thing that
    // differs between the two halves. The null texts in it must not keep the pairing from being
    // handled.
    const CinemoCarLifeBTPairInfo info{"11:22:33:44:55:66", nullptr, nullptr, nullptr, nullptr, "Phone", 1};
    plumex::LogCapture log;
    // State 1 is not enough: the report is dropped with a log line and not kept for later. From
    // state 2 the same report reaches the core with its address and status.
    session().mConnState = 1;
    callbacks().onBTOOBInfo(context(), info);
    EXPECT_TRUE(mTarget.handled.empty());
    EXPECT_THAT(log, zorv::test::Logged("[CARLIFE] OOB failed due to session not established completely"));
    session().mConnState = 2;
    callbacks().onBTOOBInfo(context(), info);
    EXPECT_EQ(mTarget.handled, Handled{"oob 11:22:33:44:55:66 1"});
    EXPECT_THAT(log, zorv::test::Logged("[CARLIFE] Device Name: Phone"));
}

TEST_F(CarLifeCallbacks, LogOnlyCallbacks)
{
    // Static for the same reason as the reports above: the table's functions capture nothing, and
    // two of the rows take its address.
    static const CinemoCarLifeNavModule navEntry{3, 1};
    struct Case {
        const char* what;
        std::function<int32_t(const CinemoCarLifeCallbacks&, void*)> fire;
        const char* line;    // written
        const char* absent;  // not written; may be null
    };
    // Values with a name are logged by that name, others by their number, such as connect status 5
    // and screen event 9. The two navigation rows differ only in the length passed with the entry:
    // with 8 the module is logged, with 7 it is not and the callback just runs to its end.
    const Case cases[] = {
        {"connect 0", [](auto& c, void* x) { return c.onConnectStatus(x, 0); },
         "[CARLIFE] CINEMO_CARLIFE_CONNECT_STATUS_AOAP_USB_INITIALIZED", nullptr},
        {"connect 7", [](auto& c, void* x) { return c.onConnectStatus(x, 7); },
         "[CARLIFE] CINEMO_CARLIFE_CONNECT_STATUS_SOCKETS_CONNECTED", nullptr},
        {"connect 5", [](auto& c, void* x) { return c.onConnectStatus(x, 5); }, "[CARLIFE] unknown status: 5", nullptr},
        {"screen 2", [](auto& c, void* x) { return c.onScreenEvent(x, 2); },
         "[CARLIFE] onScreenEvent: SCREEN_STATE_USERPRESENT", nullptr},
        {"screen 9", [](auto& c, void* x) { return c.onScreenEvent(x, 9); }, "[CARLIFE] onScreenEvent: 9", nullptr},
        {"notification 0", [](auto& c, void* x) { return c.onNotification(x, 0); },
         "[CARLIFE] A screen share request is pending on the mobile device!", nullptr},
        {"notification 1", [](auto& c, void* x) { return c.onNotification(x, 1); }, "[CARLIFE] onNotification Exit",
         "screen share"},
        {"focus area", [](auto& c, void* x) { return c.OnFocusAreaStatus(x, 3); }, "[CARLIFE] focusArea : 3", nullptr},
        {"foreground response", [](auto& c, void* x) { return c.onGoToForegroundResponse(x); },
         "[CARLIFE] onGoToForegroundResponse Enter", nullptr},
        {"call status cover", [](auto& c, void* x) { return c.onBTHFPCallStatusCover(x, {1}); },
         "[CARLIFE] onBTHFPCallStatusCover Exit", nullptr},
        {"navigation subscription", [](auto& c, void* x) { return c.onNavSubscribeDone(x, {&navEntry, 8}); },
         "[CARLIFE] moduleID: 3", nullptr},
        {"short navigation subscription", [](auto& c, void* x) { return c.onNavSubscribeDone(x, {&navEntry, 7}); },
         "[CARLIFE] onNavSubscribeDone Exit", "moduleID"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Created within the loop, so that the check for an absent line sees this row's output
        // alone.
        plumex::LogCapture log;
        EXPECT_EQ(c.fire(callbacks(), context()), 0);
        EXPECT_THAT(log, zorv::test::Logged(c.line));
        if (c.absent != nullptr) {
            EXPECT_THAT(log, ::testing::Not(zorv::test::Logged(c.absent)));
        }
        // The record is not emptied in this loop, so a single call that reached the core would
        // fail this row and all later ones.
        EXPECT_TRUE(mTarget.handled.empty());
    }
}

TEST_F(CarLifeCallbacks, EveryEntryButTheFourteenthIsFilled)
{
    // Treats the record as an array of pointers, which requires that it holds function pointers
    // and nothing else, each the size of a void pointer. A callback added to the record enlarges
    // the array by itself and then has to be filled.
    void* entries[sizeof(CinemoCarLifeCallbacks) / sizeof(void*)];
    // The bytes are copied because C++ does not guarantee a cast from function pointers to void
    // pointers.
    std::memcpy(entries, &callbacks(), sizeof(entries));
    for (std::size_t index = 0; index < sizeof(CinemoCarLifeCallbacks) / sizeof(void*); ++index) {
        // The index counts from 0, so the one null entry has fourteen others before it. The
        // equality works both ways: it fails for an empty entry anywhere else and also if this one
        // gets filled.
        EXPECT_EQ(entries[index] == nullptr, index == 14) << index;
    }
}

} // namespace
