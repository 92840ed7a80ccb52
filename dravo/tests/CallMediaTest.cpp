// The phone's calls and media between the engine double, the projection service, the power
// manager and the audio-management double.
#include "dravo/tests/ServiceAudioTest.h"

#include "testsupport/WaitFor.h"

#include <sys/stat.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using dravo::test::fireEngine;
using dravo::test::pushConnection;
using Strings = std::vector<std::string>;

const std::string kCallStart("\x01\x91\x9C\xAB\x01", 5);
const std::string kCallEnd("\x01\x91\x9C\xAB\x00", 5);

void callState(HiCar_CallState state)
{
    fireEngine([state](HiCar_CarListener* l) { l->HiCarCallStateChanged(state); });
}

void callData(int status, const std::string& name, const std::string& number)
{
    HiCar_CallData data;
    data.status = status;
    data.contactName = name;
    data.remoteNumber = number;
    fireEngine([&data](HiCar_CarListener* l) { l->HiCarCallDataChanged(data); });
}

// A call record with its state and options; the texts and id are not compared.
std::string callRecord(int32_t state, std::vector<int32_t> options)
{
    vyn::stCalls record{};
    record.callState = state;
    for (std::size_t i = 0; i < options.size(); ++i) {
        record.callOptions[i] = options[i];
    }
    return bytesOf(int32_t{qlm::E_CALLS}) + bytesOf(record).substr(0, 24);
}

// The E_CALLS packets among the packets, cut to their id, state and options.
Strings callRecords(const Strings& packets)
{
    Strings records;
    for (const auto& packet : packets) {
        if (packet.size() == 324 && recordFrom<int32_t>(packet) == qlm::E_CALLS) {
            records.push_back(packet.substr(0, 28));
        }
    }
    return records;
}

void media(const std::string& name, int status, int elapsed, int total, std::vector<std::uint8_t> art = {})
{
    HiCar_MediaData data;
    data.name = name;
    data.artist = "Artist";
    data.albumName = "Album";
    data.status = status;
    data.elapsedTime = elapsed;
    data.totalTime = total;
    data.albumArtIcon = art.empty() ? nullptr : art.data();
    data.albumArtIconLength = static_cast<int32_t>(art.size());
    fireEngine([&data](HiCar_CarListener* l) { l->HiCarMediaDataChanged(data); });
}

std::vector<std::uint8_t> art(std::size_t size, std::uint8_t seed)
{
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<std::uint8_t>(seed + i);
    }
    return bytes;
}

class CallMediaTest : public dravo::test::ServiceAudioTest {};

TEST_F(CallMediaTest, CallStatesReachTheProjectionServiceThePowerManagerAndTheConnections)
{
    struct Step {
        const char* what;
        HiCar_CallState state;
        std::vector<eHICAR_AUIDO_CONNECTION_ID> startedBefore;
        Strings calls;  // E_CALLS records
        Strings power;
        Strings posts;
    };
    const Step steps[] = {
        {"ringing", HICAR_CALL_RINGING, {}, {callRecord(2, {2, 3})}, {kCallStart}, {}},
        // Off-hook after the ring: no record, no second notice, the ring connection closes.
        {"answered", HICAR_CALL_OFFHOOK, {HC_AUDIO_CONNECTION_RING}, {}, {}, {"c0107 stopped"}},
        {"ended after the answer", HICAR_CALL_IDLE, {HC_AUDIO_CONNECTION_RING, HC_AUDIO_CONNECTION_CALL},
         {callRecord(0, {})}, {kCallEnd}, {"c0107 stopped", "c0106 stopped"}},
        {"VoIP without ringing", HICAR_CALL_VOIP, {}, {callRecord(4, {1})}, {kCallStart}, {}},
        {"VoIP ended", HICAR_CALL_IDLE, {HC_AUDIO_CONNECTION_CALL}, {callRecord(0, {})}, {kCallEnd},
         {"c0106 stopped"}},
        {"ringing again", HICAR_CALL_RINGING, {}, {callRecord(2, {2, 3})}, {kCallStart}, {}},
        // A call that ends while it rings never had its call connection: only the ring closes.
        {"rejected", HICAR_CALL_IDLE, {HC_AUDIO_CONNECTION_RING, HC_AUDIO_CONNECTION_CALL}, {callRecord(0, {})},
         {kCallEnd}, {"c0107 stopped"}},
        {"virtual-modem call", HICAR_CALL_VIRTUAL_MODEM, {}, {callRecord(4, {1})}, {kCallStart}, {}},
        {"idle again", HICAR_CALL_IDLE, {}, {callRecord(0, {})}, {kCallEnd}, {}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        for (auto id : step.startedBefore) {
            pushConnection(id, "started");
        }
        clearRecords();
        callState(step.state);
        EXPECT_EQ(callRecords(toHmi()), step.calls);
        EXPECT_EQ(toPower(), step.power);
        EXPECT_EQ(posts(), step.posts);
        EXPECT_EQ(hmi().getCallStatus(), step.state);
        dravo::test::resetConnections();
    }
}

TEST_F(CallMediaTest, CallInTelephonyModeIsNotReportedAgainToThePowerManager)
{
    powerMode(MMI_ON_TEL);
    callState(HICAR_CALL_VOIP);
    EXPECT_EQ(callRecords(toHmi()), Strings{callRecord(4, {1})});
    EXPECT_TRUE(toPower().empty());
    callState(HICAR_CALL_IDLE);
    EXPECT_EQ(toPower(), Strings{kCallEnd});
}

TEST_F(CallMediaTest, SessionEndDuringACallEndsItForThePowerManager)
{
    startSession();
    callState(HICAR_CALL_OFFHOOK);
    EXPECT_EQ(toPower(), Strings{kCallStart});
    fireEngine([](HiCar_CarListener* l) { l->HiCarDisconnectReason(static_cast<HiCar_DisconnectReason>(7)); });
    EXPECT_EQ(toPower(), Strings{kCallEnd});
    EXPECT_EQ(hmi().getCallStatus(), HICAR_CALL_IDLE);
}

TEST_F(CallMediaTest, CallRecordCarriesTheCallIdAndTheKeptCallData)
{
    // Only data with a new status is kept.
    callData(4, "Alice", "+49 30 1234");
    callData(4, "Mallory", "666");
    callState(HICAR_CALL_RINGING);
    Strings packets = toHmi();
    ASSERT_EQ(callRecords(packets).size(), 1U);
    auto record = recordFrom<vyn::stCalls>(packets.back().substr(4));
    EXPECT_STREQ(record.contactName, "Alice");
    EXPECT_STREQ(record.activePhoneNumber, "+49 30 1234");
    const std::string id(record.id);
    EXPECT_EQ(id.size(), 36U);
    EXPECT_EQ(id[8], '-');

    // A name of 128 bytes goes out cut to 127; the id stays the same for every call.
    const std::string longName(128, 'n');
    callData(0, longName, "");
    callState(HICAR_CALL_IDLE);
    packets = toHmi();
    ASSERT_FALSE(callRecords(packets).empty());
    record = recordFrom<vyn::stCalls>(packets.front().substr(4));
    EXPECT_EQ(std::string(record.contactName), longName.substr(0, 127));
    EXPECT_EQ(record.activePhoneNumber[0], '\0');
    EXPECT_EQ(std::string(record.id), id);
}

TEST_F(CallMediaTest, IncomingCallWhileTheHeadUnitShowsTheScreenSwitchesTheProjectionOnOnce)
{
    // The head unit shows the screen.
    fireEngine([](HiCar_CarListener* l) { l->HiCarProjectionStateChanged(HICAR_PROJECTION_PAUSE); });
    ASSERT_EQ(hmi().getCurrentScreenOwner(), SCREEN_OWNER_NATIVE);
    for (int call = 0; call < 2; ++call) {
        SCOPED_TRACE(call);
        clearRecords();
        callState(HICAR_CALL_RINGING);
        callState(HICAR_CALL_OFFHOOK);
        EXPECT_EQ(engineCalls({"hiCarEngineChangeProjectionState"}), Strings{"hiCarEngineChangeProjectionState(1)"});
        callState(HICAR_CALL_IDLE);
    }
}

TEST_F(CallMediaTest, CallTransactionsBecomeTheEnginesCallKeys)
{
    struct Case {
        const char* what;
        HiCar_CallState state;
        int32_t operation;
        Strings keys;
    };
    const Case cases[] = {
        {"accept", HICAR_CALL_RINGING, 1, {"hiCarEngineHardKey(0,5)", "hiCarEngineHardKey(1,5)"}},
        {"hang up", HICAR_CALL_OFFHOOK, 4, {"hiCarEngineHardKey(0,6)", "hiCarEngineHardKey(1,6)"}},
        {"hang up while idle", HICAR_CALL_IDLE, 4, {}},
        {"toggle held", HICAR_CALL_OFFHOOK, 2, {}},
        {"dial", HICAR_CALL_IDLE, 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        callState(c.state);
        clearRecords();
        vyn::stCallStateRransitions transition{};
        transition.operation = c.operation;
        std::strcpy(transition.callUUID, "call-1");
        sendToService(qlm::E_CALL_STATE_TRANSITIONS, transition);
        settleHmi();
        EXPECT_EQ(engineCalls({"hiCarEngineHardKey(0,5)", "hiCarEngineHardKey(1,5)", "hiCarEngineHardKey(0,6)",
                               "hiCarEngineHardKey(1,6)"}),
                  c.keys);
    }
    // The audio management's hang-up while idle sends no key either.
    callState(HICAR_CALL_IDLE);
    clearRecords();
    hmi().hangup_call();
    EXPECT_TRUE(engineCalls({"hiCarEngineHardKey"}).empty());
}

TEST_F(CallMediaTest, MediaNoticesGiveOneNowPlayingRecordPerTitleAndThePlaybackStates)
{
    startSession();  // a phone's connection begins without media data
    const auto playbackState = [](int32_t position, int32_t state) {
        vyn::stPlaybackState record{};
        record.position = position;
        record.state = state;
        return bytesOf(int32_t{qlm::E_PLAYBACK_STATE}) + bytesOf(record);
    };
    media("Song", 3, 10, 200);
    Strings packets = toHmi();
    ASSERT_EQ(packets.size(), 2U);
    ASSERT_EQ(recordFrom<int32_t>(packets[0]), qlm::E_PLAYBACK_META_INFO);
    const auto meta = recordFrom<vyn::stPlaybackMetaInfo>(packets[0].substr(4));
    EXPECT_STREQ(meta.title, "Song");
    EXPECT_STREQ(meta.artist, "Artist");
    EXPECT_STREQ(meta.album, "Album");
    EXPECT_STREQ(meta.cover, "");
    EXPECT_STREQ(meta.genre, "");
    EXPECT_EQ(meta.duration, 200000);
    EXPECT_EQ(packets[1], playbackState(10000, 2));
    EXPECT_TRUE(hmi().isPlayingMusic());

    // The same title and album-art size: the playback state only.
    media("Song", 3, 11, 200);
    EXPECT_EQ(toHmi(), Strings{playbackState(11000, 2)});
    // A notice without a name is dropped.
    media("", 1, 12, 200);
    EXPECT_TRUE(toHmi().empty());

    struct Case {
        int status;
        int32_t state;
    };
    const Case cases[] = {{1, 1}, {2, 3}, {3, 2}, {6, 4}, {4, 0}, {5, 0}, {0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        media("Song", c.status, 20, 200);
        EXPECT_EQ(toHmi(), Strings{playbackState(20000, c.state)});
    }
    // A new title gives a new record.
    media("Other song", 3, 0, 100);
    packets = toHmi();
    ASSERT_EQ(packets.size(), 2U);
    EXPECT_STREQ(recordFrom<vyn::stPlaybackMetaInfo>(packets[0].substr(4)).title, "Other song");
}

TEST_F(CallMediaTest, AlbumArtIsAnnouncedByTheUrlOfItsFile)
{
    startSession();
    const std::string& folder = dravo::test::audioWorld().coverArtDir;
    // Eight bytes are no picture: no cover, no file.
    media("Art song", 3, 0, 100, art(8, 1));
    Strings packets = toHmi();
    ASSERT_FALSE(packets.empty());
    EXPECT_STREQ(recordFrom<vyn::stPlaybackMetaInfo>(packets[0].substr(4)).cover, "");

    const auto picture = art(300, 7);
    media("Art song", 3, 0, 100, picture);
    packets = toHmi();
    ASSERT_FALSE(packets.empty());
    const std::string cover = recordFrom<vyn::stPlaybackMetaInfo>(packets[0].substr(4)).cover;
    const std::string prefix = "http://[::1]:49252/cdn/images/hicar_coverart_";
    ASSERT_EQ(cover.compare(0, prefix.size(), prefix), 0) << cover;
    const std::string name = cover.substr(cover.rfind('/') + 1);
    std::ifstream file(folder + name, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    EXPECT_EQ(bytes.str(), std::string(picture.begin(), picture.end()));
    struct stat status {};
    ASSERT_EQ(::stat((folder + name).c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0644U);
}

TEST_F(CallMediaTest, PlayingAgainAfterAPauseEndsTheUserMute)
{
    startSession();
    media("Mute song", 2, 0, 100);
    pushConnection(HC_AUDIO_CONNECTION_MEDIA, "started");
    pushConnection(HC_AUDIO_CONNECTION_USER_MUTE, "started");
    toHmi();
    clearRecords();
    media("Mute song", 3, 1, 100);
    EXPECT_EQ(posts(), Strings{"c0002 stopped"});
    // Without a media connection nothing is closed.
    media("Mute song", 2, 2, 100);
    pushConnection(HC_AUDIO_CONNECTION_MEDIA, "stopped");
    clearRecords();
    media("Mute song", 3, 3, 100);
    EXPECT_TRUE(posts().empty());
}

} // namespace
