// Tests the resources' shared reads, list sorting and element references.

#include "vynd/resources/ResourceCommon.h"

#include "platform/brax/server/BraxServer.h"
#include "platform/brax/server/WsResource.h"
#include "platform/brax/server/WsService.h"
#include "platform/brax/tests/TestServer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using brax_test::Answer;
using brax_test::TestServer;

// An element with one attribute that list reads sort by ("m_level") and one they do not.
class Track : public kelp::BraxElement {
public:
    explicit Track(kelp::BraxObject* parent) : kelp::BraxElement(parent) {}

    // The level is compared as decimal text. std::to_string promotes the uint8_t to int, so level
    // 2 gives "2" and not a control character. With ?level=3 a track of level 2 is turned down
    // here even though its id was found.
    bool match(const kelp::BraxQueryOption& option) const override
    {
        return kelp::BraxObject::match(option) && option.match("level", std::to_string(m_level));
    }
    void toJSON(Poco::JSON::Object& object, const kelp::BraxQueryOption& option, int depth) const override
    {
        kelp::BraxObject::toJSON(object, option, depth);
        // A negative depth leaves the level out even when the query's fields would include it.
        if (depth >= 0 && option.includeField("level")) {
            object.set("level", m_level);
        }
    }

    uint8_t m_level = 0;
};

// A resource served the way every resource of the service is: its hooks call the shared
// templates; writes and deletions are refused.
class TrackResource : public kelp::WsResource {
public:
    TrackResource() : kelp::WsResource("tracks") {}
    ~TrackResource() override
    {
        // The resource owns its tracks: create() makes them with new and nothing else in this
        // class deletes them, so pointers held by a test are valid only as long as the resource.
        for (auto& [id, track] : mTracks) {
            delete track;
        }
    }

    // Turns a sort key into a comparison of two tracks. Keys carry the member's name, so "m_level"
    // matches and "level" does not. An unmatched key returns an empty order, and the sort cases
    // below expect such lists in name order.
    static vyn::ElementOrder<Track> attributeOrder(const std::string& member)
    {
        if (member == "m_level") {
            return [](const Track& a, const Track& b) { return a.m_level < b.m_level; };
        }
        return {};
    }

    // Name and level are set before the track enters the map, so a reader never meets a
    // half-filled one. The write lock is taken here because addElement() changes the map without
    // locking. The returned pointer stays owned by the resource.
    Track* create(const std::string& name, uint8_t level)
    {
        auto* track = new Track(this);
        track->setName(name);
        track->m_level = level;
        kelp::Util::ScopedWriteLock writing(mLock);
        addElement(track);
        return track;
    }

    void addElement(kelp::BraxElement* element) override
    {
        // An element of another class, or null, fails the cast and is ignored. The list is
        // published only after the track is stored, so that subscribers are sent a list that
        // contains it.
        if (auto* track = dynamic_cast<Track*>(element)) {
            mTracks[track->getId()] = track;
            publishList();
        }
    }
    kelp::BraxElement* getElement(const std::string& id) const override
    {
        // Unlike the read hooks, this passes no lock, so the lookup cannot take mLock itself.
        return vyn::getElementCommon<Track>(id, mTracks);
    }
    void onReadElement(const std::string& id, kelp::BraxRequest& request, kelp::BraxResponse& response) override
    {
        vyn::readElementCommon<Track>(id, request, response, mLock, mTracks);
    }
    void onReadElementList(kelp::BraxRequest& request, kelp::BraxResponse& response) override
    {
        // The resource is passed as a type and not as an object, so whatever the template uses of
        // the class, such as attributeOrder(), has to be static.
        vyn::readElementListCommon<TrackResource, Track>(request, response, mLock, mTracks);
    }
    void onUpdateElement(const std::string&, kelp::BraxRequest&, kelp::BraxResponse&) override
    {
        // The response is not filled in here. The hook only names itself to refuseVerb(), and the
        // client is expected to see status 403.
        vyn::refuseVerb("onUpdateElement");
    }
    void onDeleteElement(const std::string&, kelp::BraxRequest&, kelp::BraxResponse&) override
    {
        vyn::refuseVerb("onDeleteElement");
    }
    void onPublishElement(kelp::WsSubscription* subscription) override
    {
        vyn::publicElementCommon<Track>(subscription, mLock, mTracks);
    }
    void onPublishList(kelp::WsSubscription* subscription, bool deliverEmpty) override
    {
        vyn::publishElementListCommon<TrackResource, Track>(subscription, deliverEmpty, mLock, mTracks);
    }

private:
    mutable kelp::Util::TimedReadWriteLock mLock;
    // Keyed by element id and guarded by mLock.
    vyn::ElementMap<Track> mTracks;
};

// Each case gets a fresh resource, service and running server, because gtest builds the fixture
// anew per case. Requests go through a real client, so a case checks the whole way from the URI to
// the hook and back.
class ResourceCommonTest : public ::testing::Test {
protected:
    ResourceCommonTest() : service("music"), server("music_server", 0)
    {
        // The order matters: the resource joins the service and the service the server before the
        // start, and the client comes last because option() asks the server for its host and port.
        service.addResource(&tracks);
        server.addService(service);
        server.start();
        client = kelp::BraxClientFactory::instance().get(option());
    }
    // Stopping in the destructor's body ends the serving before the members are destroyed, in
    // reverse order, with the tracks last.
    ~ResourceCommonTest() override { server.stop(true); }

    kelp::BraxClientConnectOption option() const
    {
        return kelp::BraxClientConnectOption(server.getPort(), server.getHost(), false, false,
                                             kelp::BraxClientConnectOption::DEFAULT_USER, true);
    }
    Answer call(const std::string& method, const std::string& uri, const std::string& body = "")
    {
        return TestServer::callWith(*client, method, uri, body);
    }
    // The names of a list answer, in order.
    std::vector<std::string> namesOf(const Answer& answer)
    {
        std::vector<std::string> names;
        const Poco::JSON::Array::Ptr data = answer.json()->getArray("data");
        // An answer without a "data" array gives a null pointer. The check turns that into an
        // empty list, which then fails the comparison instead of crashing the test.
        for (std::size_t i = 0; data && i < data->size(); ++i) {
            names.push_back(data->getObject(static_cast<unsigned>(i))->getValue<std::string>("name"));
        }
        return names;
    }

    TrackResource tracks;  // outlives the service and the server
    kelp::WsService service;
    kelp::BraxServer server;
    Poco::SharedPtr<kelp::BraxClient> client;
};

TEST_F(ResourceCommonTest, ReadsOneElementOrAnswersNotFoundOrBadRequest)
{
    const Track* blue = tracks.create("blue", 2);

    const Answer found = call("GET", blue->getURI());
    EXPECT_EQ(found.status, 200);
    EXPECT_EQ(found.json()->getValue<int>("level"), 2);

    EXPECT_EQ(call("GET", "/music/tracks/no-such-id").status, 404);
    // The element exists but the query does not accept it: a bad request, not "not found".
    const Answer refused = call("GET", blue->getURI() + "?level=3");
    EXPECT_EQ(refused.status, 400);
    EXPECT_EQ(refused.json()->getValue<std::string>("errMsg"), "Query option non match");
}

TEST_F(ResourceCommonTest, ListReadsSortByTheRequestedKeys)
{
    EXPECT_EQ(call("GET", "/music/tracks/").body, "{\"data\":[]}");

    // The variables do not follow the element names: a and c are both named "b", with levels 1 and
    // 2, while b is named "a" with level 3. The shared name is what makes a second sort key
    // matter.
    const Track* a = tracks.create("b", 1);
    const Track* b = tracks.create("a", 3);
    const Track* c = tracks.create("b", 2);
    // Ids are not chosen by the test, so the expected order is worked out at run time from the ids
    // the tracks received.
    const auto byIdAscending = [&] {
        std::vector<const Track*> all{a, b, c};
        std::sort(all.begin(), all.end(), [](const Track* x, const Track* y) { return x->getId() < y->getId(); });
        std::vector<std::string> names;
        for (const Track* t : all) {
            names.push_back(t->getName());
        }
        return names;
    }();
    const std::vector<std::string> byIdDescending(byIdAscending.rbegin(), byIdAscending.rend());
    // The level, as text, of the "b" track with the lower id.
    const std::string firstB = a->getId() < c->getId() ? "1" : "2";

    struct Case {
        std::string sort;
        std::vector<std::string> names;
    };
    // An empty key expects id order, and so does "uri". For "m_level" the levels 1, 2, 3 belong to
    // "b", "b", "a". Keys the resource does not know expect name order.
    const std::vector<Case> cases{
        {"", byIdAscending},
        {"name", {"a", "b", "b"}},
        {"-name", {"b", "b", "a"}},
        {"id", byIdAscending},
        {"uri", byIdAscending},
        {"-id", byIdDescending},
        {"-uri", byIdDescending},
        {"m_level", {"b", "b", "a"}},
        {"-m_level", {"a", "b", "b"}},
        {"unknown", {"a", "b", "b"}},
        {"%2Bm_level", {"a", "b", "b"}},  // "+m_level": not a key of the resource
        {"m_unknown", {"a", "b", "b"}},
    };
    for (const Case& c : cases) {
        const Answer answer = call("GET", "/music/tracks/?$sort=" + c.sort);
        EXPECT_EQ(answer.status, 200) << c.sort;
        EXPECT_EQ(namesOf(answer), c.names) << c.sort;
    }

    // "name,-id": equal names ordered by descending id; and by level within a filter.
    const Answer nameThenId = call("GET", "/music/tracks/?$sort=name,-id&$fields=level");
    const Poco::JSON::Array::Ptr data = nameThenId.json()->getArray("data");
    ASSERT_EQ(data->size(), 3u);
    EXPECT_EQ(data->getObject(0)->getValue<std::string>("name"), "a");
    const int secondLevel = data->getObject(1)->getValue<int>("level");
    // If a has the lower id, firstB is "1"; descending ids then put c before a, so the second
    // entry has level 2.
    EXPECT_EQ(secondLevel, firstB == "1" ? 2 : 1);
    EXPECT_EQ(namesOf(call("GET", "/music/tracks/?level=2&$sort=name")), std::vector<std::string>{"b"});
}

TEST_F(ResourceCommonTest, RefusedVerbsAnswerForbiddenAndChangeNothing)
{
    const Track* one = tracks.create("one", 1);
    EXPECT_EQ(call("PUT", one->getURI(), "{\"level\": 4}").status, 403);
    EXPECT_EQ(call("DELETE", one->getURI()).status, 403);
    const Answer after = call("GET", one->getURI());
    EXPECT_EQ(after.json()->getValue<int>("level"), 1);
}

TEST_F(ResourceCommonTest, ListSubscribersReceiveSortedListsAndElementSubscribersTheirElement)
{
    const Track* low = tracks.create("low", 1);
    // Declared before the subscriber, the recorders are destroyed after it.
    brax_test::Recorder listRecorder;
    brax_test::Recorder elementRecorder;
    auto subscriber = kelp::WsSubscribeClientFactory::instance().get(option());
    const auto subscribe = [&](const std::string& uri, brax_test::Recorder& recorder) {
        return subscriber->subscribe(
            kelp::WsSubscribeCondition(uri, 0, 0, kelp::WsSubscribeCondition::NO_AUTH_TOKEN, false),
            recorder.callback());
    };
    ASSERT_TRUE(subscribe("/music/tracks/?$sort=-m_level", listRecorder));
    ASSERT_TRUE(subscribe(low->getURI(), elementRecorder));
    // The answer and the first list; the answer and the element.
    ASSERT_EQ(listRecorder.waitFor(2).size(), 2u);
    // Both opening pairs must have arrived before the next track is made; otherwise the third list
    // message could not be told from the first two.
    ASSERT_EQ(elementRecorder.waitFor(2).size(), 2u);

    tracks.create("high", 9);
    const auto received = listRecorder.waitFor(3);
    ASSERT_EQ(received.size(), 3u);
    const Poco::JSON::Array::Ptr list = received[2].body->getArray(kelp::WsClientMessage::FIELD_DATA);
    ASSERT_EQ(list->size(), 2u);
    EXPECT_EQ(list->getObject(0)->getValue<std::string>("name"), "high");
    EXPECT_EQ(list->getObject(1)->getValue<std::string>("name"), "low");

    // No wait is needed, since two messages were already awaited above.
    const auto element = elementRecorder.received();
    EXPECT_EQ(brax_test::dataOf(element[1])->getValue<std::string>("name"), "low");
}

TEST(ResourceCommonRefTest, ReferencesResolveToLiveElementsOfTheirClassOnly)
{
    TrackResource tracks;
    Track* track = tracks.create("t", 1);
    const kelp::BraxElementRef reference(track->getURI());
    EXPECT_EQ(vyn::gGetElementFromRef<Track>(reference), track);
    EXPECT_EQ(vyn::gGetElementFromRef<Track>(kelp::BraxElementRef()), nullptr);

    // A live element's id, but the element is not a Track, so the result must be null and not a
    // wrongly typed pointer.
    kelp::BraxElement other;
    EXPECT_EQ(vyn::gGetElementFromRef<Track>(kelp::BraxElementRef("/x/y/" + other.getId())), nullptr);
}

} // namespace
