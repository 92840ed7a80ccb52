// Tests the session element: its defaults and what each write sends to the CarPlay process.

#include "vynd/elements/VynElementSession.h"

#include "vynd/elements/ElementModel.h"
#include "vynd/jorn/IpcFrame.h"
#include "vynd/jorn/IpcService.h"

#include "platform/brax/core/BraxException.h"
#include "platform/brax/core/BraxQueryOption.h"
#include "platform/jorn/testing/JornPeer.h"

#include <Poco/JSON/Parser.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <sstream>
#include <string>

namespace vyn {
namespace {

Poco::JSON::Object::Ptr parse(const std::string& text)
{
    return Poco::JSON::Parser().parse(text).extract<Poco::JSON::Object::Ptr>();
}

std::string written(const VynElementSession& element, const std::string& query = "", int depth = 0)
{
    Poco::JSON::Object object;
    element.toJSON(object, kelp::BraxQueryOption::fromQuery(query), depth);
    object.remove("uri");
    object.remove("id");
    object.remove("name");
    std::ostringstream out;
    object.stringify(out);
    return out.str();
}

TEST(SessionElementTest, NewElementWritesItsDefaultsOnly)
{
    const VynElementSession element(nullptr);
    EXPECT_EQ(written(element),
              "{\"currentContentIsUncertified\":false,\"deviceBatteryLevelLow\":false,\"deviceLocked\":false,"
              "\"deviceTrusted\":true,\"immersiveModeMirrorlinkActive\":false,"
              "\"isBatteryLevelAvailableOnMainClient\":false,\"isPhoneOperatorAvailableOnMainClient\":false,"
              "\"isSignalStrengthAvailableOnMainClient\":false,\"isTimeAvailableOnMainClient\":false,"
              "\"mediaAudioStartRequest\":\"none\",\"smartphoneRouteGuidanceActive\":false,"
              "\"startPreviousMediaSource\":\"none\",\"userSwitchingLabel\":\"\",\"videoAvailable\":false,"
              "\"wifiConnectivityIssue\":false}");
    EXPECT_EQ(written(element, "", -1), "{}");
    EXPECT_EQ(written(element, "$fields=deviceTrusted"), "{\"deviceTrusted\":true}");
}

TEST(SessionElementTest, WordsAndNotSetValues)
{
    VynElementSession element(nullptr);
    element.setTechnology(technologyNone);
    element.setTemporaryScreenOverlay(static_cast<eTemporaryScreenOverlay>(0));
    element.setScreenOwner(screenOwnerPhone);
    element.setPlaybackMode(0x41);
    element.setAccessMode(accessUnrestricted);
    EXPECT_EQ(written(element, "$fields=technology,temporaryScreenOverlay,screenOwner,playbackMode,accessMode"),
              "{\"accessMode\":\"unrestricted\",\"playbackMode\":[\"shuffleOff\"],\"screenOwner\":\"phone\"}");
    EXPECT_EQ(element.getPlaybackMode(), 1);
    element.setTechnology(appleCarPlay);
    EXPECT_EQ(written(element, "$fields=technology"), "{\"technology\":\"appleCarPlay\"}");
}

TEST(SessionElementTest, MatchAndSearchUseTheirOwnForms)
{
    VynElementSession element(nullptr);
    element.setAccessMode(accessUnrestricted);
    element.setTechnology(huaweiHiCar);
    struct Case {
        const char* query;
        bool matches;
    };
    const Case matchCases[] = {
        {"accessMode=1", true},           {"accessMode=unrestricted", false}, {"technology=huaweiHiCar", true},
        {"technology=4", false},          {"deviceTrusted=true", true},       {"lastUsedNavigationDevice=255", true},
        {"mediaAudioStartRequest=0", true}, {"screenOwner=phone", false},           {"userSwitchingLabel=x", false},
    };
    for (const Case& c : matchCases) {
        EXPECT_EQ(element.match(kelp::BraxQueryOption::fromQuery(c.query)), c.matches) << c.query;
    }
    const Case searchCases[] = {
        {"$search=unrestricted", true}, {"$search=huawei", true}, {"$search=restricted", true},
        {"$search=projected", false},   {"$search=0", true},      {"$search=zz", false},
    };
    for (const Case& c : searchCases) {
        EXPECT_EQ(element.textSearch(kelp::BraxQueryOption::fromQuery(c.query)), c.matches) << c.query;
    }
}

TEST(SessionElementTest, ChangingSettersRecordTheirMemberOnce)
{
    VynElementSession element(nullptr);
    element.setScreenOwner(screenOwnerNative);
    element.setScreenOwner(screenOwnerNative);
    element.setDeviceTrusted(true);
    EXPECT_EQ(element.m_changedAttributes, (std::set<std::string>{"m_screenOwner"}));
    element.m_changedAttributes.clear();
    element.setVideoAvailable(false);
    element.addAvailableResolution(kelp::BraxElementRef("/s/resolutions/a"));
    element.addAvailableResolution(kelp::BraxElementRef("/s/resolutions/a"));
    EXPECT_EQ(element.m_changedAttributes, (std::set<std::string>{"m_videoAvailable", "m_availableResolutions"}));
    EXPECT_EQ(element.m_availableResolutions.size(), 1U);
    element.updateMediaAudioStartRequest(audioStartRequested);
    EXPECT_EQ(element.m_changedAttributes.count("m_audioStartRequest"), 0U);
}

TEST(SessionElementTest, CapabilitiesReportSetsTheMirrorLinkFlags)
{
    VynElementSession element(nullptr);
    stMlResClientCapabilities record{};
    record.accessMode = 1;
    record.deviceLocked = true;
    record.deviceTrusted = false;
    record.contentUncertified = true;
    record.immersiveModeActive = false;
    element.convertFromJornData(record);
    EXPECT_EQ(element.m_accessMode, accessUnrestricted);
    EXPECT_TRUE(element.m_deviceLocked);
    EXPECT_FALSE(element.m_deviceTrusted);
    EXPECT_TRUE(element.m_currentContentIsUncertified);
    EXPECT_FALSE(element.m_immersiveModeMirrorlinkActive);
}

TEST(SessionElementTest, DestroyedSessionDropsItsResolutions)
{
    std::vector<std::string> dropped;
    setElementServices({nullptr, [&dropped](const std::vector<std::string>& uris) { dropped = uris; }, nullptr, nullptr});
    {
        VynElementSession element(nullptr);
        element.addAvailableResolution(kelp::BraxElementRef("/s/resolutions/a"));
        element.addAvailableResolution(kelp::BraxElementRef("/s/resolutions/b"));
    }
    setElementServices({});
    EXPECT_EQ(dropped, (std::vector<std::string>{"/s/resolutions/a", "/s/resolutions/b"}));
}

// Each write of the user interface against a CarPlay session, with what reaches the CarPlay
// process: one packet (its id and bytes) or none, and whether the body is refused.
class SessionWriteTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CIpcFrame::create()->createServiceModule();
        ASSERT_TRUE(carplay.isOpen());
        setElementServices({[] { return appleCarPlay; }, nullptr, nullptr, nullptr});
    }
    void TearDown() override { setElementServices({}); }

    // The packets that reach CarPlay, ended by a marker that proves nothing else came before.
    std::vector<std::string> packetsUntilMarker()
    {
        const stScreenOwnerType marker{9, 9, 9};
        CIpcFrame::instance()->getJornInstance(appleCarPlay)->sendScreenOwner(&marker);
        std::vector<std::string> packets;
        while (auto packet = carplay.next()) {
            if (packet->bytes == std::string("\x07\0\0\0\x09\x09\x09", 7)) {
                break;
            }
            packets.push_back(packet->bytes);
        }
        return packets;
    }

    jorn::test::Peer carplay{9};
};

std::string bytes(std::initializer_list<int> values)
{
    std::string text;
    for (int value : values) {
        text.push_back(static_cast<char>(value));
    }
    return text;
}

TEST_F(SessionWriteTest, EachWriteSendsItsPacketOrIsRefused)
{
    struct Case {
        const char* body;
        bool refused;
        std::vector<std::string> packets;  // id (4 bytes) and record as sent
        const char* written;              // the stored attributes afterwards, by field selection
        const char* fields;
    };
    const Case cases[] = {
        {R"({"screenOwner":"phone","temporaryScreenOverlay":"highPrio"})", false, {bytes({32, 0, 0, 0, 2, 0, 2})},
         R"({"screenOwner":"phone","temporaryScreenOverlay":"highPrio"})", "screenOwner,temporaryScreenOverlay"},
        {R"({"screenOwner":"Phone"})", true, {}, "{}", "screenOwner"},
        {R"({"screenOwner":"native","temporaryScreenOverlay":1})", true, {}, "{}", "screenOwner"},
        {R"({"screenOwnerTargetApp":"nativeMainEntry"})", false, {}, R"({"screenOwnerTargetApp":"nativeMainEntry"})",
         "screenOwnerTargetApp"},
        {R"({"screenOwnerTargetApp":"nativeMainEntry","screenOwner":"native"})", false,
         {bytes({7, 0, 0, 0, 1, 5, 0})}, R"({"screenOwner":"native"})", "screenOwner"},
        {R"({"screenOwnerTargetApp":"phoneNav"})", false, {bytes({8, 0, 0, 0, 0, 3, 0})}, "{}", "accessMode"},
        {R"({"mediaAudioStartRequest":"granted"})", false, {bytes({37, 0, 0, 0, 2})},
         R"({"mediaAudioStartRequest":"none"})", "mediaAudioStartRequest"},
        {R"({"startPreviousMediaSource":"requested"})", false, {bytes({38, 0, 0, 0, 1})},
         R"({"startPreviousMediaSource":"requested"})", "startPreviousMediaSource"},
        {R"({"isTimeAvailableOnMainClient":true})", false, {bytes({27, 0, 0, 0, 0, 0, 0, 1})},
         R"({"isTimeAvailableOnMainClient":true})", "isTimeAvailableOnMainClient"},
        {R"({"isTimeAvailableOnMainClient":1})", true, {}, "{}", "accessMode"},
        {R"({"accessMode":1})", false, {}, "{}", "accessMode"},
        {R"({"accessMode":""})", false, {}, "{}", "accessMode"},
        {R"({"accessMode":"open"})", false, {}, "{}", "accessMode"},
        {R"({"accessMode":"restricted"})", false, {}, R"({"accessMode":"restricted"})", "accessMode"},
        {R"({"playbackMode":["RepeatAll","shuffleSongs"]})", false, {}, R"({"playbackMode":["RepeatAll","shuffleSongs"]})",
         "playbackMode"},
        {R"({"playbackMode":"RepeatAll"})", false, {}, "{}", "playbackMode"},
        {R"({"userSwitchingLabel":7})", true, {}, R"({"userSwitchingLabel":""})", "userSwitchingLabel"},
        {R"({"userSwitchingLabel":"Anna","name":"x"})", true, {}, R"({"userSwitchingLabel":""})", "userSwitchingLabel"},
        {R"({"screenOwner":null})", true, {}, "{}", "screenOwner"},
    };
    for (const Case& c : cases) {
        VynElementSession element(nullptr);
        const auto body = parse(c.body);
        if (c.refused) {
            EXPECT_THROW(element.fromJSON(body.get()), kelp::BraxBadRequestException) << c.body;
            EXPECT_TRUE(element.m_changedAttributes.empty()) << c.body;
        } else {
            EXPECT_NO_THROW(element.fromJSON(body.get())) << c.body;
        }
        EXPECT_EQ(packetsUntilMarker(), c.packets) << c.body;
        EXPECT_EQ(written(element, std::string("$fields=") + c.fields), c.written) << c.body;
    }
}

TEST_F(SessionWriteTest, WithoutSessionEverythingIsStoredAndNothingSent)
{
    setElementServices({[] { return technologyNone; }, nullptr, nullptr, nullptr});
    VynElementSession element(nullptr);
    const auto body = parse(R"({"screenOwner":"phone","temporaryScreenOverlay":"lowPrio"})");
    element.fromJSON(body.get());
    EXPECT_EQ(element.m_screenOwner, screenOwnerPhone);
    EXPECT_EQ(element.m_temporaryScreenOverlay, overlayLowPrio);
    EXPECT_TRUE(packetsUntilMarker().empty());
}

TEST_F(SessionWriteTest, DeletingTheOverlayClearsItAndTellsThePhone)
{
    VynElementSession element(nullptr);
    element.deleteAttributes({"screenOwner"});
    EXPECT_TRUE(packetsUntilMarker().empty());
    element.deleteAttributes({"temporaryScreenOverlay"});
    EXPECT_EQ(packetsUntilMarker(), (std::vector<std::string>{bytes({32, 0, 0, 0, 0, 0, 0})}));
}

} // namespace
} // namespace vyn
