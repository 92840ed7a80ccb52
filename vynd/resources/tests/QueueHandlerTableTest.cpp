// The smartphone-integration server's handlers of queued records against its real resources:
// each row hands one record to the server as the manager thread does and reads back what the
// user interface then sees of one attribute, and the packets that CarPlay received. The rows of
// one table run in order on one CarPlay (or MirrorLink) session. The session life cycle
// (session-state reports and phone-service updates) has its own scenarios.
#include "vynd/resources/tests/SmartphoneTestbed.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace vyn::test {
namespace {

using core::CVynServer;

// One step of a table. The fields are filled by position, so a new field must be added to every
// row. The ids in carplayIds are those expected from this row alone, and an empty list asserts
// that the record sent CarPlay nothing.
struct Row {
    const char* what;
    int32_t subtype;
    eTechnology technology;
    std::string payload;
    std::string list;       // the collection read back, with its query
    std::string attribute;  // the attribute read back
    std::string shown;      // its JSON text afterwards, or a part of it when `part`
    bool part;
    std::vector<int32_t> carplayIds;
};

// Copies the record's raw bytes, as the queue carries them. The length is passed explicitly, so
// zero bytes inside the record do not cut it short. It suits only plain structs without pointers
// or owning members.
template <typename T>
std::string payloadOf(const T& record)
{
    return std::string(reinterpret_cast<const char*>(&record), sizeof(record));
}

// Builds a fixed-size text field padded with zeros: "/phone/art.png" in 64 bytes gives 14
// characters and 50 zeros. The value must be shorter than the size, or the payload grows or loses
// its terminating zero.
std::string text(const std::string& value, std::size_t size)
{
    std::string payload(size, '\0');
    payload.replace(0, value.size(), value);
    return payload;
}

// The record starts zeroed and each copy stops one byte before the end of its field, so every text
// stays terminated even when it is cut. Title and cover are the same in all rows; only album and
// duration vary.
stPlaybackMetaInfo metaInfo(const char* album, int32_t duration)
{
    stPlaybackMetaInfo record{};
    std::strncpy(record.album, album, sizeof(record.album) - 1);
    std::strncpy(record.title, "Title", sizeof(record.title) - 1);
    std::strncpy(record.cover, "/phone/cover.png", sizeof(record.cover) - 1);
    record.duration = duration;
    return record;
}

stResolution reportedResolution()
{
    stResolution record{};
    record.canvasWidthInPx = 1280;
    record.canvasHeightInPx = 720;
    record.codecWidthInPx = 1280;
    record.codecHeightInPx = 720;
    return record;
}

// The queries narrow each list to one element, so that an attribute is read from the intended
// session or parameter set.
const std::string kCarPlayParams = kTechParams + "?name=appleCarPlay";
const std::string kCarPlaySessionList = kSessions + "?technology=appleCarPlay";
const std::string kMirrorLinkSessionList = kSessions + "?technology=mirrorlink";

// The order of the rows matters, because many read what an earlier one left. The first row makes
// the phone the screen owner and the second, whose first byte is 1, gives the screen back. From
// then on "native" is the unchanged value that rows without an effect on the screen look for. In
// the same way the meta information of another technology must leave "Album" in place, and the
// capabilities row finds the device still locked by the row before it.
std::vector<Row> carplayRows()
{
    // One record serves three rows: 1234 is read back as the play position, and the other two
    // values as the state "playing" and the mode "shuffleOff".
    const stPlaybackState playing{1234, 2, 0x41};
    std::string inputTargets(1024, '\0');
    // 22 is the length of this path and must change with it, otherwise the payload no longer keeps
    // its 1024 bytes. The rest stays zero, so only the first target is given.
    inputTargets.replace(0, 22, "/input/inputTargets/t1");
    return {
        {"phone owns the screen", core::eScreenOwnerType, appleCarPlay, bytes({2, 0, 0}), kCarPlaySessionList,
         "screenOwner", "\"phone\"", false, {}},
        {"native main entry goes back to CarPlay", core::eScreenOwnerType, appleCarPlay, bytes({1, 5, 0}),
         kCarPlaySessionList, "screenOwnerTargetApp", "\"nativeMainEntry\"", false, {7}},
        {"another technology's report changes no session", core::eScreenOwnerType, androidAuto,
         bytes({2, 0, 0}), kCarPlaySessionList, "screenOwner", "\"native\"", false, {}},
        {"reported resolution", core::eAvailableResolution, appleCarPlay, payloadOf(reportedResolution()),
         kResolutions + "?name=availresCP", "canvasWidthInPx", "1280", false, {}},
        {"reported resolution joins the session", core::eAvailableResolution, appleCarPlay,
         payloadOf(reportedResolution()), kCarPlaySessionList, "availableResolutions", "\"availresCP\"", true, {}},
        {"video available", core::eVideoAvailable, appleCarPlay, bytes({1}), kCarPlaySessionList,
         "videoAvailable", "true", false, {}},
        {"meta information", core::ePlaybackMetaInfo, appleCarPlay, payloadOf(metaInfo("Album", 5000)),
         kPlaybackItems, "album", "\"Album\"", false, {}},
        {"CarPlay's cover comes only as a path", core::ePlaybackMetaInfo, appleCarPlay,
         payloadOf(metaInfo("Album", 5000)), kPlaybackItems, "cover", "\"\"", false, {}},
        {"meta information of another technology", core::ePlaybackMetaInfo, androidAuto,
         payloadOf(metaInfo("Other", 1)), kPlaybackItems, "album", "\"Album\"", false, {}},
        {"cover path", core::ePlaybackCoverPath, appleCarPlay, text("/phone/art.png", 64), kPlaybackItems,
         "cover", "\"/phone/art.png\"", false, {}},
        {"playback state", core::ePlaybackState, appleCarPlay, payloadOf(playing), kCarPlaySessionList,
         "playbackState", "\"playing\"", false, {}},
        {"playback mode", core::ePlaybackState, appleCarPlay, payloadOf(playing), kCarPlaySessionList,
         "playbackMode", "[\"shuffleOff\"]", false, {}},
        {"play position", core::ePlaybackState, appleCarPlay, payloadOf(playing), kPlaybackItems,
         "currentPlayPosition", "1234", false, {}},
        {"route guidance", core::eRouteGuidanceState, appleCarPlay, bytes({1}), kCarPlaySessionList,
         "smartphoneRouteGuidanceActive", "true", false, {}},
        {"guidance status 2 is not active", core::eRouteGuidanceState, appleCarPlay, bytes({2}),
         kCarPlaySessionList, "smartphoneRouteGuidanceActive", "false", false, {}},
        {"coding: CarPlay wired and wireless", core::eTechParamDiag, technologyNone, bytes({1, 1, 0, 3, 0}),
         kCarPlayParams, "physicalTransport", "[\"wired\",\"wireless\"]", false, {}},
        {"coding: CarPlay wired again", core::eTechParamDiag, technologyNone, bytes({1, 2, 0, 3, 0}),
         kCarPlayParams, "physicalTransport", "[\"wired\"]", false, {}},
        {"no handler", 7, appleCarPlay, bytes({0}), kCarPlaySessionList, "screenOwner", "\"native\"", false, {}},
        {"wifi connectivity issue", core::eWifiSignalBad, appleCarPlay, bytes({1}), kCarPlaySessionList,
         "wifiConnectivityIssue", "true", false, {}},
        {"battery low", core::eBatteryLevelLow, appleCarPlay, bytes({1}), kCarPlaySessionList,
         "deviceBatteryLevelLow", "true", false, {}},
        {"device locked", core::eDeviceLocked, appleCarPlay, bytes({1}), kCarPlaySessionList, "deviceLocked",
         "true", false, {}},
        {"capabilities are asked only of MirrorLink", core::eGetClientCapabilities, appleCarPlay, bytes({0}),
         kCarPlaySessionList, "deviceLocked", "true", false, {}},
        {"media audio start request", core::eMediaAudioStartRequest, appleCarPlay, bytes({1}),
         kCarPlaySessionList, "mediaAudioStartRequest", "\"requested\"", false, {}},
        {"start previous media source", core::eStartPreviousMediaSource, appleCarPlay, bytes({2}),
         kCarPlaySessionList, "startPreviousMediaSource", "\"granted\"", false, {}},
        {"last used navigation device", core::eLastUseNav, appleCarPlay, bytes({1}), kCarPlaySessionList,
         "lastUsedNavigationDevice", "\"native\"", false, {}},
        {"input targets", core::eClientInputTechParams, technologyNone, inputTargets, kCarPlayParams,
         "touchInputTarget", "\"/input/inputTargets/t1\"", true, {}},
        {"input targets are on the input service", core::eClientInputTechParams, technologyNone, inputTargets,
         kCarPlayParams, "touchInputTarget", "\"port\":49611", true, {}},
        {"speech assistant", core::eSasObject, technologyNone, text("/speechactivation/assistant/s1", 64),
         kCarPlaySessionList, "speechAssistantState", "\"/speechactivation/assistant/s1\"", true, {}},
        {"speech assistant is on the speech service", core::eSasObject, technologyNone,
         text("/speechactivation/assistant/s1", 64), kCarPlaySessionList, "speechAssistantState", "\"port\":49670",
         true, {}},
        {"beyond the table", core::eVynMsgTypeCount, appleCarPlay, bytes({1}), kCarPlaySessionList,
         "screenOwner", "\"native\"", false, {}},
        // Reports that the speech client and the telephony resources take: the session's
        // screen state is not theirs.
        {"speech active", core::eSpeechActive, appleCarPlay, bytes({1}), kCarPlaySessionList, "screenOwner",
         "\"native\"", false, {}},
        {"speech permission", core::ePermissionRequest, appleCarPlay, std::string(12, '\0'), kCarPlaySessionList,
         "screenOwner", "\"native\"", false, {}},
        {"speech stop", core::eStopRequest, appleCarPlay, bytes({1}), kCarPlaySessionList, "screenOwner",
         "\"native\"", false, {}},
        {"call", core::eCallData, appleCarPlay, std::string(320, '\0'), kCarPlaySessionList, "screenOwner",
         "\"native\"", false, {}},
        {"phone instance", core::ePhoneData, appleCarPlay, std::string(140, '\0'), kCarPlaySessionList,
         "screenOwner", "\"native\"", false, {}},
        {"battery level", core::eBatteryLevel, appleCarPlay, std::string(4, '\0'), kCarPlaySessionList,
         "screenOwner", "\"native\"", false, {}},
        {"DTMF answer", core::eDtmfResponse, appleCarPlay, std::string(4, '\0'), kCarPlaySessionList,
         "screenOwner", "\"native\"", false, {}},
    };
}

// These rows also build on each other: the first record sets the session's attributes, and the
// later single-byte reports change them one at a time.
std::vector<Row> mirrorlinkRows()
{
    stMlResClientCapabilities capabilities{};
    // The capabilities record and the access mode report number the modes differently: 1 reads
    // back as "unrestricted" here, but as "restricted" from the single byte in the access mode
    // row.
    capabilities.accessMode = 1;
    // Locked and uncertified start as true so that the later rows, which send 0, show a real
    // change to false.
    capabilities.deviceLocked = true;
    capabilities.deviceTrusted = false;
    capabilities.contentUncertified = true;
    return {
        {"client capabilities", core::eClientCapabilities, mirrorlink, payloadOf(capabilities),
         kMirrorLinkSessionList, "accessMode", "\"unrestricted\"", false, {}},
        {"capabilities: trust", core::eClientCapabilities, mirrorlink, payloadOf(capabilities),
         kMirrorLinkSessionList, "deviceTrusted", "false", false, {}},
        {"access mode restricted", core::eAccessMode, mirrorlink, bytes({1}), kMirrorLinkSessionList, "accessMode",
         "\"restricted\"", false, {}},
        {"uncertified content", core::eCertifyContent, mirrorlink, bytes({0}), kMirrorLinkSessionList,
         "currentContentIsUncertified", "false", false, {}},
        {"device unlocked", core::eDeviceLocked, mirrorlink, bytes({0}), kMirrorLinkSessionList, "deviceLocked",
         "false", false, {}},
    };
}

class QueueHandlerTableTest : public ::testing::Test {
protected:
    // The server and its resources are singletons that outlive a test, so an empty list of known
    // phones is handed over to keep one test's session from reaching the next.
    void TearDown() override { testbed.takeKnownList({}); }

    // Each row is handled, read back and compared before the next one starts. Failures do not stop
    // the run, so a broken early row can make later rows that depend on it fail as well.
    void runRows(const std::vector<Row>& rows)
    {
        for (const Row& row : rows) {
            // The cast lets a row carry numbers for which the server has no handler, such as 7 or
            // eVynMsgTypeCount itself, which lies one past the end of the handler table.
            CVynServer::getInstance().msgHandler(static_cast<core::eVynMsgType>(row.subtype),
                                                 row.payload.data(), row.technology);
            const std::string shown = testbed.attribute(row.list, row.attribute);
            // Partial rows are for attributes whose JSON holds more than the value of interest,
            // such as a reference with its port. The others must match the whole text, quotes
            // included.
            if (row.part) {
                EXPECT_NE(shown.find(row.shown), std::string::npos) << row.what << ": " << shown;
            } else {
                EXPECT_EQ(shown, row.shown) << row.what;
            }
            // Compared for every row, so a packet that a handler sends unexpectedly fails the row
            // that caused it.
            EXPECT_EQ(testbed.carplayIds(), row.carplayIds) << row.what;
        }
    }

    SmartphoneTestbed& testbed = SmartphoneTestbed::get();
};

TEST_F(QueueHandlerTableTest, CarPlaySession)
{
    // A supported phone that is connecting over wired CarPlay is enough for the session element to
    // appear.
    testbed.takeKnownList({{"A1", {{kCarPlayWired, kSupported | kConnecting}}}});
    // Fatal on purpose: without this session every row would read a missing element.
    ASSERT_EQ(testbed.names(kSessions), std::vector<std::string>{"Session-applecarplay"});
    testbed.reportSessionState(kCarPlayWired);
    // The state report starts the rendering-surface work, which finishes on another thread. Going
    // on before it settles would let its effects fall into the middle of the rows.
    ASSERT_TRUE(zorv::test::waitFor([] { return !VynResSession::getInstance().isRenderingReady(); }));
    // Takes away the packets sent while the session started. Left in place, they would be counted
    // against the first row, which expects none.
    testbed.carplayPackets();
    runRows(carplayRows());
    // A record without payload is dropped by every handler.
    for (int32_t subtype = 0; subtype < core::eVynMsgTypeCount; ++subtype) {
        // The loop covers every number below the count, including those without a handler. The
        // count itself is already tried by a row of the table.
        CVynServer::getInstance().msgHandler(static_cast<core::eVynMsgType>(subtype), nullptr, appleCarPlay);
    }
    // The screen owner still reads as the second row left it, so none of the empty records changed
    // it.
    EXPECT_EQ(testbed.attribute(kCarPlaySessionList, "screenOwner"), "\"native\"");
}

// No session state is reported here, so there is no surface work to wait for and there are no
// starting packets to take away. The rows still check that MirrorLink reports send nothing to
// CarPlay.
TEST_F(QueueHandlerTableTest, MirrorLinkSession)
{
    testbed.takeKnownList({{"M1", {{kMirrorLinkWired, kSupported | kConnecting}}}});
    ASSERT_EQ(testbed.names(kSessions), std::vector<std::string>{"Session-mirrorlink"});
    runRows(mirrorlinkRows());
}

} // namespace
} // namespace vyn::test
