// Voice, route guidance, permissions and the power modes against the engine double, with the
// projection service, the daemon and the power manager played here.
#include "dravo/tests/ServiceAudioTest.h"

#include "libmesquite/include/TechnologyPackets.h"
#include "platform/plumex/LogCapture.h"
#include "testsupport/WaitFor.h"
#include "testsupport/LogMatchers.h"

#include <string>
#include <vector>

namespace {

using dravo::test::fireEngine;
using dravo::test::pushConnection;
using Strings = std::vector<std::string>;

// The engine double records each call as text; the first argument tells a stop (0) from a start
// (1).
const std::string kVrStop = "hiCarEngineChangeVRState(0,1)";
const std::string kVrStart = "hiCarEngineChangeVRState(1,1)";

// Reports a voice state through the listener the service gave the engine. The tests read its
// effects straight afterwards, without settleHmi().
void voice(HiCar_VoiceState state)
{
    fireEngine([state](HiCar_CarListener* l) { l->HiCarVoiceStateChanged(state); });
}

// The packet by which the projection service hears about the phone's voice: the four-byte id, then
// one byte, 1 or 0.
std::string speechStatus(bool active)
{
    return bytesOf(int32_t{qlm::E_SPEECH_ACTIVE_STS}) + static_cast<char>(active ? 1 : 0);
}

// Used both as a message to send and, through bytesOf, as the expected bytes of a packet. The
// braces keep any field not set here from holding a random value.
vyn::stAsrGrantEvent speech(bool active, int32_t permission, int32_t type)
{
    vyn::stAsrGrantEvent event{};
    event.isActive = active;
    event.permission = permission;
    event.type = type;
    return event;
}

// A permission record: master switches, the count as it says, then the entries.
struct Entry {
    // Only entries of service 3 count in the tests below. Type 0 is the location and type 1 the
    // microphone; value 1 grants and 0 withdraws.
    std::uint8_t service;
    std::uint8_t type;
    std::uint8_t value;
};
// The count is passed apart from the entries so that a test can make the two disagree. With two
// entries the record takes 2 + 2 + 4 + 6 = 14 bytes.
std::string permissionRecord(std::uint8_t masterLocation, std::uint8_t masterMic, int32_t count,
                             const std::vector<Entry>& entries)
{
    std::string record;
    record += static_cast<char>(masterLocation);
    record += static_cast<char>(masterMic);
    // Two filler bytes put the count at offset 4.
    record += std::string(2, '\0');
    record += bytesOf(count);
    for (const Entry& entry : entries) {
        record += static_cast<char>(entry.service);
        record += static_cast<char>(entry.type);
        record += static_cast<char>(entry.value);
    }
    return record;
}

class VoicePermissionTest : public dravo::test::ServiceAudioTest {
protected:
    // Brings the service to a known idle state, since the tests compare whole lists of packets and
    // calls and anything left over would fail them.
    void SetUp() override
    {
        ServiceAudioTest::SetUp();
        ASSERT_TRUE(mDaemon.isOpen());
        // No voice session and no native dialogue.
        if (hmi().getVRstatus() == VR_STATUS_ACTIVE) {
            voice(HICAR_VOICE_IDLE);
        }
        sendToService(qlm::E_SPEECH_ACTIVE_STS, speech(false, 0, 0));
        settleHmi();
        // The packets caused by the resets above are taken and dropped here.
        toHmi();
        clearRecords();
    }
    void TearDown() override
    {
        // A failed assertion can leave a test in the middle of a voice session, so the session is
        // ended before the base class takes the fixture down.
        if (hmi().getVRstatus() == VR_STATUS_ACTIVE) {
            voice(HICAR_VOICE_IDLE);
        }
        ServiceAudioTest::TearDown();
    }

    // Sends the record as the projection service would and waits until it is handled, so the
    // caller can check at once. A failed ASSERT leaves only this helper, not the calling test.
    void permissions(int32_t id, const std::string& record)
    {
        ASSERT_TRUE(mHmi.send(1020, bytesOf(id) + record));
        settleHmi();
    }

    // Plays the daemon: next() takes a packet sent to it, and waiting() shows whether any are
    // left.
    jorn::test::Peer mDaemon{12};
};

// When the phone's voice wakes, the service asks for the speech grant and reports speech as
// active. A running native dialogue is asked to stop first, and the exact packet order is checked.
TEST_F(VoicePermissionTest, PhoneVoiceStartsWithAndWithoutTheNativeDialogue)
{
    // The stop request has no content to check: the id is followed by twelve zero bytes, 16 bytes
    // in all.
    const std::string stop = bytesOf(int32_t{qlm::E_STOP_REQUEST}) + std::string(12, '\0');
    const std::string grant = bytesOf(int32_t{qlm::E_ASR_GRANT_EVENT}) + bytesOf(speech(true, 0, 2));
    struct Case {
        const char* what;
        bool nativeDialogue;
        Strings packets;
    };
    const Case cases[] = {
        {"native dialogue running", true, {stop, grant, speechStatus(true)}},
        {"no native dialogue", false, {grant, speechStatus(true)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Sets the state the case needs before the phone's voice wakes, because the service
        // decides on the stop request at that moment.
        sendToService(qlm::E_SPEECH_ACTIVE_STS, speech(c.nativeDialogue, 0, 0));
        settleHmi();
        voice(HICAR_VOICE_WOKEN);
        EXPECT_EQ(toHmi(), c.packets);
        EXPECT_EQ(hmi().getVRstatus(), VR_STATUS_ACTIVE);
        // The end: its status, and the transient connection it used closes.
        pushConnection(HC_AUDIO_CONNECTION_OTHER_TRANSIENT, "started");
        clearRecords();
        voice(HICAR_VOICE_IDLE);
        EXPECT_EQ(toHmi(), Strings{speechStatus(false)});
        // The post goes to the connection whose identifier ends in 0108, hicarTransient in the
        // audio management double.
        EXPECT_EQ(posts(), Strings{"c0108 stopped"});
        EXPECT_EQ(hmi().getVRstatus(), VR_STATUS_IDLE);
    }
}

// The two refusals differ: in telephony mode the engine is told to stop the voice, while during a
// call the service does nothing at all. Neither makes the voice status active.
TEST_F(VoicePermissionTest, PhoneVoiceIsStoppedInTelephonyModeAndIgnoredDuringACall)
{
    powerMode(MMI_ON_TEL);
    clearRecords();
    voice(HICAR_VOICE_WOKEN);
    EXPECT_EQ(engineCalls({"hiCarEngineChangeVRState"}), Strings{kVrStop});
    EXPECT_TRUE(toHmi().empty());
    EXPECT_EQ(hmi().getVRstatus(), VR_STATUS_IDLE);

    // Leaves telephony mode first, so that the call alone explains the second refusal.
    powerMode(MMI_ON);
    fireEngine([](HiCar_CarListener* l) { l->HiCarCallStateChanged(HICAR_CALL_OFFHOOK); });
    // Drops any packets the start of the call caused; the check below is about the voice only.
    toHmi();
    clearRecords();
    voice(HICAR_VOICE_WOKEN);
    EXPECT_TRUE(toHmi().empty());
    EXPECT_TRUE(engineCalls({"hiCarEngineChangeVRState"}).empty());
    EXPECT_EQ(hmi().getVRstatus(), VR_STATUS_IDLE);
}

// Two messages meet the phone's voice here. An active dialogue of type 0 stops it, but only if it
// is running; a grant with permission 2 starts it, but only if it is not. Permission 1 starts
// nothing.
TEST_F(VoicePermissionTest, NativeSpeechAndSpeechGrantsAgainstThePhonesVoice)
{
    struct Case {
        const char* what;
        bool phoneVoice;
        int32_t id;
        vyn::stAsrGrantEvent event;
        Strings calls;
    };
    const Case cases[] = {
        {"native dialogue during the phone's voice", true, qlm::E_SPEECH_ACTIVE_STS, speech(true, 2, 0), {kVrStop}},
        {"another dialogue during the phone's voice", true, qlm::E_SPEECH_ACTIVE_STS, speech(true, 2, 2), {}},
        {"native dialogue without the phone's voice", false, qlm::E_SPEECH_ACTIVE_STS, speech(true, 2, 0), {}},
        {"granted without the phone's voice", false, qlm::E_ASR_GRANT_EVENT, speech(true, 2, 2), {kVrStart}},
        {"revoked without the phone's voice", false, qlm::E_ASR_GRANT_EVENT, speech(true, 1, 2), {}},
        {"granted during the phone's voice", true, qlm::E_ASR_GRANT_EVENT, speech(true, 2, 2), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // An earlier row may have left a dialogue active, so each round starts without one.
        sendToService(qlm::E_SPEECH_ACTIVE_STS, speech(false, 0, 0));
        settleHmi();
        if (c.phoneVoice) {
            voice(HICAR_VOICE_WOKEN);
        }
        // Clears what the start of the phone's voice caused, leaving only the calls made for the
        // message under test.
        clearRecords();
        sendToService(c.id, c.event);
        // The message is handled on the other side of a connection. Without this wait, a row that
        // expects no call would pass before the service had read it.
        settleHmi();
        EXPECT_EQ(engineCalls({"hiCarEngineChangeVRState"}), c.calls);
        if (c.phoneVoice) {
            voice(HICAR_VOICE_IDLE);
        }
        toHmi();
    }
}

// Key value 0 is a press, 1 a release and 2 a long press. Only 0 followed by 1, both within one
// voice session, stops the voice; the rows leave out or replace one part of that sequence.
TEST_F(VoicePermissionTest, PushToTalkReleasedAfterAPressEndsThePhonesVoice)
{
    struct Case {
        const char* what;
        bool phoneVoice;
        std::vector<int32_t> keys;
        Strings calls;
    };
    const Case cases[] = {
        {"press and release", true, {0, 1}, {kVrStop}},
        {"release without a press", true, {1}, {}},
        {"long press and release", true, {2, 1}, {}},
        {"press without the phone's voice, release during it", false, {0}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.phoneVoice) {
            voice(HICAR_VOICE_WOKEN);
        }
        clearRecords();
        for (int32_t key : c.keys) {
            sendToService(qlm::E_PTTKEY_EVENT, key);
        }
        // In the last row the press must be handled before the voice starts below. Otherwise it
        // could count as a press within the session and the release would stop the voice.
        settleHmi();
        if (!c.phoneVoice) {
            // The press outside the session was forgotten.
            voice(HICAR_VOICE_WOKEN);
            sendToService(qlm::E_PTTKEY_EVENT, int32_t{1});
            settleHmi();
        }
        EXPECT_EQ(engineCalls({"hiCarEngineChangeVRState"}), c.calls);
        // Both kinds of row have started the voice by now, so it is ended without a condition.
        voice(HICAR_VOICE_IDLE);
        toHmi();
    }
}

// The rows build on each other: the second expects the native guidance to be still active because
// the first started it, and the third ends it. Changing their order changes the expected values.
TEST_F(VoicePermissionTest, NativeAndPhoneGuidance)
{
    struct Case {
        const char* what;
        std::uint8_t status;
        std::uint8_t type;
        Strings calls;
        bool lastNavi;  // the daemon hears the native navigation as last used
        bool nativeActive;
    };
    const Case cases[] = {
        {"native active", 1, 0, {"hiCarEngineChangeNativeNaviState(2)"}, true, true},
        {"phone while the native runs", 1, 1, {"hiCarEngineChangeNativeNaviState(0)"}, false, true},
        {"native ended", 0, 0, {"hiCarEngineChangeNativeNaviState(3)"}, false, false},
        {"phone", 1, 1, {"hiCarEngineChangeNativeNaviState(0)"}, false, false},
        {"none", 0, 3, {"hiCarEngineChangeNativeNaviState(0)"}, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        clearRecords();
        // Type 0 is the native navigation and 1 the phone's. For example, status 1 with type 0
        // gives engine state 2, and status 0 with type 0 gives state 3.
        vyn::stGuidanceMsg guidance{c.status, c.type};
        sendToService(qlm::E_GUIDANCE_ACTIVE_STS, guidance);
        settleHmi();
        EXPECT_EQ(engineCalls({"hiCarEngineChangeNativeNaviState"}), c.calls);
        EXPECT_EQ(hmi().getNativeNAviStatus(), c.nativeActive);
        if (c.lastNavi) {
            const auto packet = mDaemon.next();
            ASSERT_TRUE(packet.has_value());
            const auto navi = recordFrom<qlm::SetLastNaviPacket>(packet->bytes);
            EXPECT_EQ(navi.id, qlm::SET_LAST_NAVI);
            // 0 names the native navigation as last used; the phone's is 1, as checked below.
            EXPECT_EQ(navi.lastUsedNavi, 0);
        }
    }
    // The phone's route guidance: the daemon hears it as last used when it starts.
    fireEngine([](HiCar_CarListener* l) { l->HiCarNaviStateChanged(HICAR_NAV_HICAR); });
    // Rows that expect no packet for the daemon do not look for one. A stray packet would show up
    // here in place of the expected one, or in the waiting() check at the end.
    const auto packet = mDaemon.next();
    ASSERT_TRUE(packet.has_value());
    EXPECT_EQ(recordFrom<qlm::SetLastNaviPacket>(packet->bytes).lastUsedNavi, 1);
    fireEngine([](HiCar_CarListener* l) { l->HiCarNaviStateChanged(HICAR_NAV_HICAR_STOP); });
    const std::string guidance = bytesOf(int32_t{qlm::E_GUIDANCE_ACTIVE_STS});
    // Start and stop give the same id with status 1 and then 0, both of type 1. The second pair
    // needs an explicit length because it begins with a zero byte.
    EXPECT_EQ(toHmi(), (Strings{guidance + "\x01\x01", guidance + std::string("\x00\x01", 2)}));
    EXPECT_EQ(mDaemon.waiting(), 0U);
}

// The kept word holds, from the lowest byte up, master location, master microphone, location and
// microphone. An accepted record sets both master bytes and the bytes its entries name; the others
// keep their value. A rejected record changes nothing, not even the masters.
TEST_F(VoicePermissionTest, PermissionMessagesAreKeptWhenTheirCountIsAccepted)
{
    struct Case {
        const char* what;
        int32_t id;
        std::string record;
        std::uint32_t kept;  // master location in the lowest byte; 0xFFFFFFFF: unchanged
        const char* log;
    };
    const std::uint32_t unchanged = 0xFFFFFFFF;
    // Order matters, as each row starts from the word the one before left. "Update of one" turns
    // 0x01010101 into 0x00010101 because only the microphone byte is named. In "count beyond the
    // record" the eighth entry clears the location byte; reading the ninth too would give
    // 0x00000101 instead of 0x01000101.
    const Case cases[] = {
        {"init of two", qlm::E_PERMISSIONMANAGER_INIT, permissionRecord(1, 1, 2, {{3, 0, 1}, {3, 1, 1}}), 0x01010101,
         nullptr},
        {"init of one", qlm::E_PERMISSIONMANAGER_INIT, permissionRecord(0, 0, 1, {{3, 0, 0}}), unchanged,
         " [HC] mPermissionInfoSize (1) must be greater than 2"},
        {"update of one", qlm::E_PERMISSIONMANAGER_UPDATE, permissionRecord(1, 1, 1, {{3, 1, 0}}), 0x00010101,
         nullptr},
        {"update of none", qlm::E_PERMISSIONMANAGER_UPDATE, permissionRecord(0, 0, 0, {}), unchanged,
         "mPermissionInfoSize (0) must be 1 or 2"},
        {"other services skipped, later entries win", qlm::E_PERMISSIONMANAGER_UPDATE,
         permissionRecord(1, 0, 3, {{4, 1, 0}, {3, 1, 0}, {3, 1, 1}}), 0x01010001, nullptr},
        // Eight entries at most, whatever the count says: a ninth in the packet is not read.
        {"count beyond the record", qlm::E_PERMISSIONMANAGER_UPDATE,
         permissionRecord(1, 1, 500,
                          {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {3, 0, 0},
                           {3, 1, 0}}),
         0x01000101, nullptr},
        {"count beyond the packet", qlm::E_PERMISSIONMANAGER_UPDATE, permissionRecord(1, 1, 8, {{3, 0, 1}}), 0x01010101,
         nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::uint32_t before = hmi().getPermissionSwtich();
        // A new capture for each row, so that a message logged for an earlier row cannot satisfy
        // this one.
        plumex::LogCapture log;
        permissions(c.id, c.record);
        EXPECT_EQ(hmi().getPermissionSwtich(), c.kept == unchanged ? before : c.kept);
        if (c.log != nullptr) {
            EXPECT_THAT(log, zorv::test::Logged(c.log));
        }
    }
    // Outside a session no permission ends a connection.
    EXPECT_TRUE(engineCalls({"hiCarEngineDisconnect"}).empty());
}

// During a session an update that leaves either a master switch or an entry at 0 makes the service
// disconnect. The second row shows that the master alone is enough, since both of its entries are
// granted.
TEST_F(VoicePermissionTest, WithdrawnPermissionEndsTheSession)
{
    struct Case {
        const char* what;
        std::string record;
        bool disconnect;
    };
    const Case cases[] = {
        {"microphone withdrawn", permissionRecord(1, 1, 2, {{3, 0, 1}, {3, 1, 0}}), true},
        {"master location withdrawn", permissionRecord(0, 1, 2, {{3, 0, 1}, {3, 1, 1}}), true},
        {"everything granted", permissionRecord(1, 1, 2, {{3, 0, 1}, {3, 1, 1}}), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each row gets its own session, because a disconnect is asked for only while one is
        // running.
        startSession();
        clearRecords();
        permissions(qlm::E_PERMISSIONMANAGER_UPDATE, c.record);
        EXPECT_EQ(engineCalls({"hiCarEngineDisconnect"}),
                  c.disconnect ? Strings{"hiCarEngineDisconnect(6)"} : Strings{});
        // The initial permissions never end a connection.
        clearRecords();
        // Everything is refused here, which as an update would disconnect. It also leaves all
        // permissions withdrawn for the next row, whose update has to grant them again.
        permissions(qlm::E_PERMISSIONMANAGER_INIT, permissionRecord(0, 0, 2, {{3, 0, 0}, {3, 1, 0}}));
        EXPECT_TRUE(engineCalls({"hiCarEngineDisconnect"}).empty());
        endSession();
    }
}

// Only MMI_STBY puts the engine in stand-by; every other mode here, even the unknown 7, takes it
// out. Telephony mode first reports an audio source change and, if the phone's voice is running,
// stops it.
TEST_F(VoicePermissionTest, PowerModesSetTheEnginesStandBy)
{
    struct Case {
        std::uint8_t mode;
        bool phoneVoice;
        Strings calls;
    };
    const Case cases[] = {
        {MMI_STBY, false, {"hiCarEngineChangeStandByMode(1)"}},
        {MMI_ON, false, {"hiCarEngineChangeStandByMode(0)"}},
        {MMI_STBY, false, {"hiCarEngineChangeStandByMode(1)"}},
        {MMI_OFF, false, {"hiCarEngineChangeStandByMode(0)"}},
        {7, false, {"hiCarEngineChangeStandByMode(0)"}},
        {MMI_ON_TEL, false, {"hiCarEngineAudioSourceChanged(5,0)", "hiCarEngineChangeStandByMode(0)"}},
        {MMI_ON_TEL, true,
         {"hiCarEngineAudioSourceChanged(5,0)", kVrStop, "hiCarEngineChangeStandByMode(0)"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + (c.phoneVoice ? " during the phone's voice" : ""));
        if (c.phoneVoice) {
            // The row before left telephony mode on, where a waking voice is refused, so the mode
            // is set to MMI_ON first.
            powerMode(MMI_ON);
            voice(HICAR_VOICE_WOKEN);
        }
        clearRecords();
        // The third byte, 1, marks a mode notice and the sixth carries the mode. The length is
        // given because the text contains zero bytes.
        ASSERT_TRUE(mPower.send(1020, std::string("\x00\x00\x01\x00\x00", 5) + static_cast<char>(c.mode)));
        // The stand-by call is the last one made for a mode, so once it is recorded the others are
        // too and the whole list can be compared.
        ASSERT_TRUE(zorv::test::eventuallyMatches([&] { return engineCalls({"hiCarEngineChangeStandByMode"}).size(); },
                                                  ::testing::Eq(1)));
        EXPECT_EQ(engineCalls({"hiCarEngineChangeStandByMode", "hiCarEngineAudioSourceChanged",
                               "hiCarEngineChangeVRState"}),
                  c.calls);
        EXPECT_EQ(CIPCPower::GetInstance()->getPowerState(), c.mode);
        if (c.phoneVoice) {
            // The service asked the engine to stop, but the session is closed only by the engine's
            // own idle report.
            voice(HICAR_VOICE_IDLE);
        }
    }
}

// Sends notices that are too short, of another kind or only logged, then one valid mode. If the
// service acted on any of the earlier ones, an extra engine call or log line would show it.
TEST_F(VoicePermissionTest, PowerNoticesAreReadOnlyWhereThePacketHoldsThem)
{
    // Starts in stand-by so that the change to MMI_ON at the end can be told from the state
    // before.
    powerMode(MMI_STBY);
    clearRecords();
    plumex::LogCapture log;
    const std::string ignored[] = {
        std::string("\x00\x00\x01", 3),                  // three bytes
        std::string("\x00\x00\x01\x00\x00", 5),          // a mode without its byte
        std::string("\x00\x00\x03\x01\x02\x03", 6),      // a clamp state without its last byte
        std::string("\x00\x00\x05\x00", 4),              // a camera notice without its byte
        std::string("\x00\x00\x03\x01\x02\x03\x04", 7),  // a clamp state: logged only
        std::string("\x00\x00\x05\x00\x01", 5),          // the camera: logged only
        std::string("\x00\x00\x07\x00\x00\x09", 6),      // another kind
    };
    for (const auto& packet : ignored) {
        ASSERT_TRUE(mPower.send(1020, packet));
    }
    // The mode that follows shows the packets before were handled. The service stores a mode
    // before it acts on it: its stand-by call, the last of those acts, is what to wait for.
    ASSERT_TRUE(mPower.send(1020, std::string("\x00\x00\x01\x00\x00\x09", 6)));
    ASSERT_TRUE(zorv::test::waitFor([&] { return !engineCalls({"hiCarEngineChangeStandByMode"}).empty(); }));
    EXPECT_EQ(CIPCPower::GetInstance()->getPowerState(), MMI_ON);
    // The name given is the common start of the engine calls, so this covers them all: just one
    // call, from the valid mode.
    EXPECT_EQ(engineCalls({"hiCarEngine"}), Strings{"hiCarEngineChangeStandByMode(0)"});
    EXPECT_THAT(log, zorv::test::Logged("[Power][CLAMP] 1|2|3|4"));
    EXPECT_THAT(log, zorv::test::Logged("[Power][RVC] 1"));
    // Two clamp notices were sent, but the one without its last byte must not be logged.
    EXPECT_EQ(log.count("[Power][CLAMP]"), 1U);
}

} // namespace
