// What the user interface may do with the resolutions, key events and playback items over REST,
// against the server in the test's own process: the verbs each collection serves or refuses,
// list writes, sorting, the reuse of reported resolutions and the cap on posted elements.
#include "vynd/resources/tests/SmartphoneTestbed.h"

#include "vynd/resources/VynResKeyEvent.h"
#include "vynd/resources/VynResPlaybackItem.h"
#include "vynd/resources/VynResResolution.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vyn::test {
namespace {

const std::string kKeyEvents = "/smartphoneintegration/keyEvents/";

// Cases talk to the one testbed of the process through REST and reach the collections' singletons
// directly for what REST refuses, such as deleting or making playback items. State therefore
// outlives a case unless it is removed.
class ResourceVerbsTest : public ::testing::Test {
protected:
    // The collections are the process's server's, and the user interface may not delete what it
    // posted: each case removes the resolutions and key events it made, so that the next case,
    // or this one repeated, lists only its own.
    void TearDown() override
    {
        // Only the resolutions recorded by created() are removed, by URI, whereas key events are
        // cleared as a whole. Resolutions made directly through createElement(), and playback
        // items, are not covered: a case that makes them clears them itself.
        VynResResolution::getInstance().clearElements(mResolutions);
        VynResKeyEvent::getInstance().clearElements();
    }

    // Posts an element and returns its URI, or an empty string when the post was not answered with
    // 201. The failure is recorded but the case goes on, because gtest's fatal assertions cannot
    // be used in a function that returns a value.
    std::string created(const std::string& list, const std::string& body)
    {
        const Answer answer = testbed.call("POST", list, body);
        EXPECT_EQ(answer.status, 201) << answer.body;
        const std::string uri = answer.status == 201 ? answer.json()->getValue<std::string>("uri") : std::string();
        if (list == kResolutions && !uri.empty()) {
            mResolutions.push_back(uri);
        }
        return uri;
    }

    std::vector<std::string> mResolutions;

    SmartphoneTestbed& testbed = SmartphoneTestbed::get();
};

TEST_F(ResourceVerbsTest, VerbsServedAndRefused)
{
    const std::string resolution = created(kResolutions, R"({"canvasWidthInPx":1024})");
    const std::string key = created(kKeyEvents, R"({"keyId":"back","state":"released"})");
    // Made through the singleton, since a POST to the playback items is refused, as the table
    // below shows.
    const std::string item = VynResPlaybackItem::getInstance().createElement();
    // The result is dropped on purpose: the call takes the packets sent so far, so that the later
    // check for none sees only what the table's requests caused.
    testbed.carplayPackets();
    struct Case {
        const char* method;
        std::string uri;
        const char* body;
        int status;
    };
    // Status 403 marks a verb that the element or list does not serve, whatever the body. Status
    // 400 marks a served verb with a bad body: a number given as text, a name the client may not
    // set, or the key "Home", where "back" was accepted above. Since the deletions are refused,
    // later rows and the reads after the loop still find the elements.
    const Case cases[] = {
        {"POST", resolution, "{}", 403},
        {"PUT", resolution, R"({"canvasWidthInPx":1})", 403},
        {"DELETE", resolution, "", 403},
        {"DELETE", kResolutions, "", 403},
        {"POST", kResolutions, R"({"canvasWidthInPx":"800"})", 400},
        {"POST", kResolutions, R"({"name":"mine"})", 400},
        {"POST", key, R"({"state":"pressed"})", 403},
        {"DELETE", key, "", 403},
        {"DELETE", kKeyEvents, "", 403},
        {"POST", kKeyEvents, R"({"keyId":"Home","state":"pressed"})", 400},
        {"POST", item, "{}", 403},
        {"PUT", item, R"({"album":"x"})", 403},
        {"PUT", kPlaybackItems, R"({"album":"x"})", 403},
        {"POST", kPlaybackItems, "{}", 403},
        {"DELETE", item, "", 403},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(testbed.call(c.method, c.uri, c.body).status, c.status) << c.method << " " << c.uri;
    }
    // Without a session no key event reaches a phone.
    EXPECT_TRUE(testbed.carplayPackets().empty());
    EXPECT_EQ(testbed.call("GET", resolution).json()->getValue<int>("canvasWidthInPx"), 1024);
    // A resolution posted without a name is named after its own id.
    EXPECT_EQ(testbed.call("GET", resolution).json()->getValue<std::string>("name"),
              "Resolution-" + kelp::BraxElementRef(resolution).getId());
    // Playback items belong to sessions.
    VynResPlaybackItem::getInstance().clearElements();
}

TEST_F(ResourceVerbsTest, ListWritesChangeTheElementsThatTheQueryAccepts)
{
    // Two resolutions share the width 7001 and one has 7002, so the query must select exactly the
    // first two.
    const std::string first = created(kResolutions, R"({"visibleWidth":7001})");
    const std::string second = created(kResolutions, R"({"visibleWidth":7001,"visibleHeight":5})");
    const std::string other = created(kResolutions, R"({"visibleWidth":7002})");
    const Answer written = testbed.call("PUT", kResolutions + "?visibleWidth=7001", R"({"visibleOffsetX":3})");
    EXPECT_EQ(written.status, 200) << written.body;
    EXPECT_EQ(testbed.call("GET", first).json()->getValue<int>("visibleOffsetX"), 3);
    EXPECT_EQ(testbed.call("GET", second).json()->getValue<int>("visibleOffsetX"), 3);
    // An attribute that was never written is absent from the answer, not zero, hence the test for
    // its presence.
    EXPECT_FALSE(testbed.call("GET", other).json()->has("visibleOffsetX"));
    // A refused body changes none of them.
    EXPECT_EQ(testbed.call("PUT", kResolutions + "?visibleWidth=7001", R"({"visibleOffsetY":"1"})").status, 400);
    EXPECT_FALSE(testbed.call("GET", first).json()->has("visibleOffsetY"));

    // Key events written through the list are sent one by one, in id order, to the session's
    // technology.
    testbed.takeKnownList({{"A1", {{kCarPlayWired, kSupported | kConnecting}}}});
    testbed.reportSessionState(kCarPlayWired);
    // Waits until neither half of the rendering handshake is outstanding, so that its packets do
    // not arrive among those counted below.
    ASSERT_TRUE(zorv::test::waitFor([] { return !VynResSession::getInstance().isRenderingReady(); }));
    created(kKeyEvents, R"({"keyId":"photo","state":"pressed"})");
    created(kKeyEvents, R"({"keyId":"photo","state":"pressed"})");
    // Drops the packets of the session start and of the two presses, leaving only those of the
    // list write.
    testbed.carplayPackets();
    EXPECT_EQ(testbed.call("PUT", kKeyEvents + "?keyId=photo", R"({"state":"released"})").status, 200);
    // Only these first twelve bytes are compared. The rest of each packet is cut off below, and a
    // shorter packet would be kept whole and fail the comparison.
    const std::string released = bytes({3, 0, 0, 0, 22, 0, 0, 0, 1, 0, 0, 0});
    std::vector<std::string> sent;
    for (const std::string& packet : testbed.carplayPackets()) {
        sent.push_back(packet.substr(0, released.size()));
    }
    EXPECT_EQ(sent, (std::vector<std::string>{released, released}));
    // An empty list ends the session, so the next case starts without one.
    testbed.takeKnownList({});
}

TEST_F(ResourceVerbsTest, ListsSortByTheirAttributes)
{
    // Posted in the order 9003, 9001, 9002, which is neither ascending nor descending, so an
    // unsorted list would fail both checks.
    created(kResolutions, R"({"codecHeightInPx":9003})");
    created(kResolutions, R"({"codecHeightInPx":9001})");
    created(kResolutions, R"({"codecHeightInPx":9002})");
    const auto heights = [&](const std::string& sort) {
        std::vector<int> found;
        const auto list = testbed.list(kResolutions + "?$sort=" + sort);
        for (std::size_t i = 0; i < list->size(); ++i) {
            const auto element = list->getObject(static_cast<unsigned>(i));
            // Resolutions without the attribute count as -1 and, like any up to 9000, are skipped,
            // so others in the shared collection do not disturb the result.
            const int height = element->optValue<int>("codecHeightInPx", -1);
            if (height > 9000) {
                found.push_back(height);
            }
        }
        return found;
    };
    EXPECT_EQ(heights("m_codecHeightInPx"), (std::vector<int>{9001, 9002, 9003}));
    EXPECT_EQ(heights("-m_codecHeightInPx"), (std::vector<int>{9003, 9002, 9001}));

    created(kKeyEvents, R"({"keyId":"menu","state":"released"})");
    created(kKeyEvents, R"({"keyId":"menu","state":"pressed"})");
    const auto states = testbed.list(kKeyEvents + "?keyId=menu&$sort=-m_state");
    ASSERT_EQ(states->size(), 2u);
    EXPECT_EQ(states->getObject(0)->getValue<std::string>("state"), "released");
    EXPECT_EQ(states->getObject(1)->getValue<std::string>("state"), "pressed");
}

TEST_F(ResourceVerbsTest, ReportedResolutionsAreSharedPerTechnologyAndGeometry)
{
    VynResResolution& resolutions = VynResResolution::getInstance();
    // Zeroed, so that fields left unset compare equal from one call to the next.
    stResolution record{};
    record.canvasWidthInPx = 640;
    record.canvasHeightInPx = 360;
    const std::string carplay = resolutions.createElement(record, "availresCP").getURI();
    record.visibleWidth = 99;  // not part of the geometry
    EXPECT_EQ(resolutions.createElement(record, "availresCP").getURI(), carplay);
    // The same geometry under another technology's name must give an element of its own; below, a
    // changed codec width does the same under the first name.
    const std::string androidAuto = resolutions.createElement(record, "availresAA").getURI();
    EXPECT_NE(androidAuto, carplay);
    record.codecWidthInPx = 640;
    const std::string otherGeometry = resolutions.createElement(record, "availresCP").getURI();
    EXPECT_NE(otherGeometry, carplay);
    EXPECT_EQ(testbed.call("GET", carplay).json()->getValue<std::string>("name"), "availresCP");
    // The URI that matches nothing stands before two real ones on purpose: it must not keep the
    // later ones from being removed.
    resolutions.clearElements(
        std::vector<std::string>{carplay, "/smartphoneintegration/resolutions/gone", androidAuto, otherGeometry});
    EXPECT_EQ(testbed.call("GET", carplay).status, 404);
    EXPECT_EQ(testbed.call("GET", androidAuto).status, 404);
}

TEST_F(ResourceVerbsTest, PostsBeyondTheCapAreRefused)
{
    VynResKeyEvent& keys = VynResKeyEvent::getInstance();
    // The cap is set relative to the present size, because the collection is shared by the
    // process. With no events the cap is 1: the first post fits and the second is refused.
    keys.setCapacity(keys.size() + 1);
    created(kKeyEvents, R"({"keyId":"mute","state":"pressed"})");
    EXPECT_EQ(testbed.call("POST", kKeyEvents, R"({"keyId":"mute","state":"pressed"})").status, 400);
    // The collection outlives the case, so a small cap left in place would make later posts fail.
    keys.setCapacity(256);

    VynResResolution& resolutions = VynResResolution::getInstance();
    resolutions.setCapacity(resolutions.size());
    EXPECT_EQ(testbed.call("POST", kResolutions, R"({"canvasWidthInPx":1})").status, 400);
    resolutions.setCapacity(256);
}

} // namespace
} // namespace vyn::test
