// The resolution, key-event, playback-item and technology-parameters elements: their JSON form
// and the writes of the user interface, with what reaches the technology processes.
#include "vynd/elements/ElementModel.h"
#include "vynd/elements/VynElementKeyEvent.h"
#include "vynd/elements/VynElementPlaybackItem.h"
#include "vynd/elements/VynElementResolution.h"
#include "vynd/elements/VynElementTechParams.h"
#include "vynd/jorn/IpcFrame.h"
#include "vynd/resources/ResourceCommon.h"

#include "platform/brax/core/BraxException.h"
#include "platform/brax/core/BraxQueryOption.h"
#include "platform/jorn/testing/JornPeer.h"

#include <Poco/JSON/Parser.h>
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>

namespace vyn {
namespace {

Poco::JSON::Object::Ptr parseBody(const std::string& text)
{
    return Poco::JSON::Parser().parse(text).extract<Poco::JSON::Object::Ptr>();
}

std::string attributesOf(const kelp::BraxElement& element, const std::string& query = "")
{
    Poco::JSON::Object object;
    element.toJSON(object, kelp::BraxQueryOption::fromQuery(query), 0);
    object.remove("uri");
    object.remove("id");
    object.remove("name");
    std::ostringstream out;
    object.stringify(out);
    return out.str();
}

TEST(ElementTablesTest, ResolutionWritesAndRecords)
{
    struct Case {
        const char* body;
        bool refused;
        const char* written;
        const char* named;  // the field a refusal names ("": none)
    };
    const Case cases[] = {
        {R"({"canvasWidthInPx":1920,"canvasHeightInPx":720})", false, R"({"canvasHeightInPx":720,"canvasWidthInPx":1920})", ""},
        {R"({"canvasWidthInPx":1920,"canvasHeightInPx":"720"})", true, "{}", "canvasHeightInPx"},
        {R"({"visibleHeight":true})", true, "{}", "visibleHeight"},
        {R"({"canvasWidthInPx":2147483647,"canvasHeightInPx":-2147483648})", false,
         R"({"canvasHeightInPx":-2147483648,"canvasWidthInPx":2147483647})", ""},
        {R"({"canvasWidthInPx":2147483648})", true, "{}", "canvasWidthInPx"},
        {R"({"canvasHeightInPx":-2147483649})", true, "{}", "canvasHeightInPx"},
        {R"({"visibleWidth":9223372036854775808})", true, "{}", "visibleWidth"},
        {R"({"visibleWidth":1.5})", true, "{}", "visibleWidth"},
        {R"({"unknown":5})", false, "{}", ""},
        {R"({"visibleHeight":null})", true, "{}", "visibleHeight"},
        {R"({"visibleHeight":1,"name":"x"})", true, "{}", ""},
    };
    for (const Case& c : cases) {
        VynElementResolution element(nullptr);
        const auto body = parseBody(c.body);
        try {
            element.fromJSON(body.get());
            EXPECT_FALSE(c.refused) << c.body;
        } catch (const kelp::BraxBadRequestException& refusal) {
            EXPECT_TRUE(c.refused) << c.body;
            EXPECT_NE(refusal.message().find(c.named), std::string::npos) << c.body << ": " << refusal.message();
        }
        EXPECT_EQ(attributesOf(element), c.written) << c.body;
    }

    stResolution report{};
    report.canvasOffsetX = 1;
    report.canvasOffsetY = 2;
    report.canvasWidthInPx = 800;
    report.canvasHeightInPx = 480;
    report.codecHeightInPx = 720;
    report.codecWidthInPx = 1280;
    report.visibleWidth = 99;
    VynElementResolution reported(nullptr);
    reported.convertFromJornData(report);
    EXPECT_EQ(attributesOf(reported), R"({"canvasHeightInPx":480,"canvasOffsetX":1,"canvasOffsetY":2,)"
                                      R"("canvasWidthInPx":800,"codecHeightInPx":720,"codecWidthInPx":1280})");
    stResolution record{};
    std::memset(record.reserved0, 0x5A, sizeof(record.reserved0));
    VynElementResolution(nullptr).convertToJornData(record);
    EXPECT_EQ(record.reserved0[39], 0x5A);
    EXPECT_EQ(record.visibleOffsetY, -1);
    EXPECT_TRUE(reported.match(kelp::BraxQueryOption::fromQuery("visibleWidth=-1")));
}

TEST(ElementTablesTest, KeyEventWrites)
{
    struct Case {
        const char* body;
        bool refused;
        const char* written;
        const char* name;
    };
    const Case cases[] = {
        {R"({"keyId":"home","state":"pressed"})", false, R"({"keyId":"home","state":"pressed"})", "home"},
        {R"({"state":"released"})", false, R"({"state":"released"})", ""},
        {R"({"keyId":"home"})", true, "{}", ""},
        {R"({"keyId":"Home","state":"pressed"})", true, "{}", ""},
        {R"({"keyId":"home","state":"down"})", true, "{}", ""},
        {R"({"keyId":10,"state":"pressed"})", true, "{}", ""},
    };
    for (const Case& c : cases) {
        VynElementKeyEvent element(nullptr);
        const auto body = parseBody(c.body);
        if (c.refused) {
            EXPECT_THROW(element.fromJSON(body.get()), kelp::BraxBadRequestException) << c.body;
        } else {
            element.fromJSON(body.get());
        }
        EXPECT_EQ(attributesOf(element), c.written) << c.body;
        EXPECT_EQ(element.getName(), c.name) << c.body;
    }
    VynElementKeyEvent skip(nullptr, 23, keyPressed);
    stKeyEvent record{};
    skip.convertToJornData(record);
    EXPECT_EQ(record.keycode, 23);
    EXPECT_EQ(attributesOf(skip), R"({"state":"pressed"})");
}

TEST(ElementTablesTest, PlaybackItemFollowsTheSendingTechnology)
{
    stPlaybackMetaInfo hicar{};
    std::strcpy(hicar.title, "Song");
    std::strcpy(hicar.cover, "/hicar.png");
    hicar.duration = 1000;
    stPlaybackMetaInfo carplay = hicar;
    std::strcpy(carplay.cover, "/carplay.png");
    VynElementPlaybackItem item(nullptr);
    EXPECT_EQ(attributesOf(item), R"({"album":"","artist":"","cover":"","currentPlayPosition":-1,"duration":-1,)"
                                  R"("genre":"","title":""})");
    item.convertFromJornData(stPlaybackState{500, 2, 0});
    item.convertFromJornData(hicar, huaweiHiCar);
    item.convertFromJornData(carplay, appleCarPlay);
    EXPECT_EQ(item.m_cover, "/hicar.png");
    EXPECT_EQ(item.m_currentPlayPosition, 500);
    item.convertFromJornData(carplay, androidAuto);
    EXPECT_EQ(item.m_currentPlayPosition, 0);
    item.convertFromJornData(stPlaybackMetaInfo{}, technologyNone);
    EXPECT_EQ(item.m_title, "Song");
    EXPECT_TRUE(item.match(kelp::BraxQueryOption::fromQuery("cover=other")));
}

// The owning resources of the referenced resolutions and key events, played by the elements'
// own registry.
void resolveReferencesFromRegistry()
{
    setElementServices({nullptr, nullptr,
                        [](const kelp::BraxElementRef& reference, stResolution& record) {
                            const auto* resolution = gGetElementFromRef<VynElementResolution>(reference);
                            if (resolution != nullptr) {
                                resolution->convertToJornData(record);
                            }
                            return resolution != nullptr;
                        },
                        [](const kelp::BraxElementRef& reference) -> uint8_t {
                            const auto* key = gGetElementFromRef<VynElementKeyEvent>(reference);
                            return key != nullptr ? key->m_keyId : 0xFF;
                        }});
}

TEST(ElementTablesTest, QueriesAndDepthPerElement)
{
    const VynElementKeyEvent key(nullptr, 10, keyPressed);
    VynElementPlaybackItem item(nullptr);
    item.m_album = "Blue";
    item.m_cover = "/covers/c.png";
    item.m_duration = 4000;
    const VynElementResolution resolution(nullptr, -1, -1, -1, -1, -1, 1920, -1, -1, 720, -1, -1, -1, -1);
    VynElementTechParams params(nullptr);
    params.m_technology = appleCarPlay;
    params.m_iconHeight = 100;
    params.m_notificationsEnabled = true;
    struct Case {
        const kelp::BraxElement* element;
        const char* query;
        bool matches;   // match
        bool searched;  // textSearch
    };
    const Case cases[] = {
        {&key, "keyId=home", true, true},
        {&key, "keyId=10", false, true},
        {&key, "state=pressed", true, true},
        {&key, "$search=home", true, true},
        {&key, "$search=10", true, false},
        {&item, "album=Blue", true, true},
        {&item, "cover=other", true, true},
        {&item, "duration=4000", true, true},
        {&item, "$search=covers", true, false},
        {&item, "$search=4000", true, true},
        {&resolution, "canvasWidthInPx=1920", true, true},
        {&resolution, "visibleWidth=-1", true, true},
        {&resolution, "canvasWidthInPx=720", false, true},
        {&resolution, "$search=1920", true, true},
        {&resolution, "$search=1080", true, false},
        {&params, "technology=appleCarPlay", true, true},
        {&params, "technology=1", false, true},
        {&params, "iconHeight=100", true, true},
        {&params, "notificationsEnabled=true", true, true},
        {&params, "oemIconPresentCarPlay=true", false, true},
        {&params, "$search=carplay", true, true},
        {&params, "$search=wired", true, false},
    };
    for (const Case& c : cases) {
        const auto option = kelp::BraxQueryOption::fromQuery(c.query);
        EXPECT_EQ(c.element->match(option), c.matches) << c.query;
        EXPECT_EQ(c.element->textSearch(option), c.searched) << c.query;
    }
    for (const kelp::BraxElement* element : {static_cast<const kelp::BraxElement*>(&key),
                                             static_cast<const kelp::BraxElement*>(&item),
                                             static_cast<const kelp::BraxElement*>(&resolution),
                                             static_cast<const kelp::BraxElement*>(&params)}) {
        Poco::JSON::Object shallow;
        element->toJSON(shallow, kelp::BraxQueryOption::NO_FILTER, -1);
        EXPECT_EQ(shallow.size(), 3u) << element->getName();
    }
    EXPECT_EQ(attributesOf(params, "$fields=iconHeight"), R"({"iconHeight":100})");
    EXPECT_EQ(attributesOf(item, "$fields=duration,cover"), R"({"cover":"/covers/c.png","duration":4000})");
}

class TechParamsWriteTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CIpcFrame::create()->createServiceModule();
        ASSERT_TRUE(carplay.isOpen());
        resolveReferencesFromRegistry();
    }
    void TearDown() override { setElementServices({}); }
    jorn::test::Peer carplay{9};
};

TEST_F(TechParamsWriteTest, WritesAndWhatTheySend)
{
    VynElementResolution first(nullptr, -1, -1, -1, -1, -1, 800, -1, -1, 480, -1, -1, -1, -1);
    VynElementResolution second(nullptr);
    VynElementTechParams element(nullptr);
    element.m_technology = appleCarPlay;
    EXPECT_EQ(attributesOf(element), R"({"notificationsEnabled":false,"oemIconPresentCarPlay":false,"technology":"appleCarPlay"})");

    EXPECT_THROW(element.fromJSON(parseBody(R"({"iconHeight":"100","oemIconPresentCarPlay":true})").get()),
                 kelp::BraxBadRequestException);
    EXPECT_EQ(element.m_iconHeight, -1);
    EXPECT_THROW(element.fromJSON(parseBody(R"({"iconHeight":100,"availableKeys":"x"})").get()),
                 kelp::BraxBadRequestException);
    element.fromJSON(parseBody(R"({"iconHeight":100,"availableKeys":null})").get());
    EXPECT_EQ(attributesOf(element, "$fields=iconHeight"), R"({"iconHeight":100})");

    element.fromJSON(parseBody(R"({"requestedResolutions":[")" + first.getURI() + R"(",")" + second.getURI() +
                               R"("]})")
                         .get());
    const auto sent = carplay.next();
    ASSERT_TRUE(sent.has_value());
    int32_t id = 0;
    int32_t width = 0;
    std::memcpy(&id, sent->bytes.data(), 4);
    std::memcpy(&width, sent->bytes.data() + 4 + 60, 4);
    EXPECT_EQ(id, 6);
    EXPECT_EQ(width, 800);
    EXPECT_THROW(element.fromJSON(parseBody(R"({"requestedResolutions":"x"})").get()), kelp::BraxBadRequestException);

    element.m_physicalTransport = {1, 0, 7};
    EXPECT_EQ(attributesOf(element, "$fields=physicalTransport"), R"({"physicalTransport":["wireless","wired"]})");
}

TEST(ElementTablesTest, CapabilitiesRecordCountsWhatItHolds)
{
    resolveReferencesFromRegistry();
    VynElementKeyEvent play(nullptr, 0, keyPressed);
    VynElementKeyEvent home(nullptr, 10, keyPressed);
    VynElementTechParams element(nullptr);
    element.m_availableKeys = {kelp::BraxElementRef(play.getURI()), kelp::BraxElementRef("/x/keyEvents/gone"),
                               kelp::BraxElementRef(home.getURI())};
    stMlReqClientCapabilities record{};
    element.convertToJornData(record);
    EXPECT_EQ(record.availableKeyCount, 3);
    EXPECT_EQ(record.availableKeys[1], 0);
    EXPECT_EQ(record.availableKeys[2], 10);

    element.m_availableKeys.assign(30, kelp::BraxElementRef(home.getURI()));
    element.m_requestedResolutions.assign(12, kelp::BraxElementRef("/x/resolutions/gone"));
    stMlReqClientCapabilities full{};
    element.convertToJornData(full);
    EXPECT_EQ(full.availableKeyCount, 25);
    EXPECT_EQ(full.requestedResolutionCount, 10);
    setElementServices({});
}

} // namespace
} // namespace vyn
