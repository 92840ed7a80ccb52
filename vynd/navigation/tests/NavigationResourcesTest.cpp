// What the five navigation resources share and what each adds: reads of one element and of
// the list, field selection, depth, sort keys, filters and text search, element
// subscriptions, and the refusal of every write.
#include "vynd/navigation/tests/NavTestSupport.h"

#include "vynd/navigation/VynNavResDrivingContext.h"
#include "vynd/navigation/VynNavResLane.h"
#include "vynd/navigation/VynNavResLaneDirection.h"
#include "vynd/navigation/VynNavResManeuver.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace nav_test;

// Feeds phone navigation records to one server and checks what the five resources then hold, over
// REST, through a subscription and by direct calls of toJSON. The server lives for the whole suite
// and is reset before each test, so every test first feeds Android Auto or CarPlay guidance
// through the two helpers and then asks. Answers are reached by paths, in which # counts entries
// and a number picks one; a missing value has a marker text of its own. Ids of existing elements
// are looked up from the answers rather than written down.
class NavigationResourcesTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { sServer = new NavServer(); }
    static void TearDownTestSuite() { delete sServer; }
    void SetUp() override { sServer->reset(); }

    // Android Auto guidance with a maneuver of two lanes, the first with two directions, and a
    // distance: every resource holds something.
    static void androidAutoGuidance()
    {
        AaManeuver maneuver;
        LaneInput first;
        first.left = true;
        // Each pair is a direction and then a recommendation: 3, 0 comes back as straight and
        // recommended, 0, 1 as left and possible.
        first.pairs = {{3, 0}, {0, 1}};
        maneuver.lanes = {first, LaneInput{}};
        AaDistance distance{250, 2, nullptr, nullptr, 5.5, 1, "10 min"};
        // The maneuver goes ahead of the distance, because a distance that arrives before any
        // maneuver creates nothing.
        sServer->publicationsOf({guidance(1, 1), aaManeuver(maneuver), aaTurnByTurn(distance)});
    }

    // CarPlay maneuvers 1, 2 and 3 at 100, 500 and 900 m, 2 a location; lane guidance 3 with
    // two lanes on maneuver 3.
    static void carPlayGuidance()
    {
        // The same route record is sent three times, and each time its distance goes to the
        // maneuver listed first: 1 gets 100, then 2 gets 500 while 1 keeps 100, then 3 gets 900.
        CpRoute route;
        route.indexes = {1};
        route.distance = 100;
        CpManeuver located;
        located.index = 2;
        located.kind = 1;
        CpManeuver guided;
        guided.index = 3;
        guided.laneGuidance = true;
        // Must equal the index given to cpLanes below, or the maneuver gets no lanes.
        guided.laneGuidanceIndex = 3;
        LaneInput first;
        first.number = 0;
        // CarPlay pairs run the other way round from the Android Auto ones: recommendation first,
        // then direction.
        first.pairs = {{0, 3}};
        LaneInput second;
        second.number = 1;
        second.pairs = {{1, 0}};
        CpManeuver one;
        one.index = 1;
        // The maneuver record goes before the list that names it, since a listed index without a
        // record is passed over.
        sServer->publicationsOf({cpManeuver(one), cpRoute(route)});
        route.indexes = {2, 1};
        route.distance = 500;
        sServer->publicationsOf({cpManeuver(located), cpRoute(route)});
        // Each new index is put in front, so the follow-ups run from 3 to 2 to 1.
        route.indexes = {3, 2, 1};
        route.distance = 900;
        sServer->publicationsOf({cpLanes(3, {first, second}), cpManeuver(guided), cpRoute(route)});
    }

    // On an empty list this gives the marker for a missing value, so a caller that builds a URI
    // from it needs a filled list.
    static std::string firstId(const std::string& list, const std::string& query = "")
    {
        return sServer->read(list + query, "0.id");
    }

    static std::vector<std::string> names(const std::string& uri)
    {
        std::vector<std::string> found;
        // std::stoi throws when the answer holds no count, which fails the test. The count and the
        // names are separate reads, so nothing may change the list in between.
        const int count = std::stoi(sServer->read(uri, "#"));
        for (int i = 0; i < count; ++i) {
            found.push_back(sServer->read(uri, std::to_string(i) + ".name"));
        }
        return found;
    }

    static inline NavServer* sServer = nullptr;
};

TEST_F(NavigationResourcesTest, EveryWriteIsRefusedAndChangesNothing)
{
    androidAutoGuidance();
    for (const std::string& list : kLists) {
        SCOPED_TRACE(list);
        const std::string id = firstId(list);
        // Stops the test on an empty list, where the URIs below would name no element.
        ASSERT_NE(id, "<none>");
        const std::string before = sServer->call("GET", list).body;
        const std::vector<std::pair<std::string, std::string>> writes{
            {"POST", list}, {"POST", list + id}, {"PUT", list + id}, {"DELETE", list + id},
            {"PUT", list},  {"DELETE", list},
        };
        for (const auto& [method, uri] : writes) {
            // The body is well-formed JSON, so the refusal cannot come from a parse error.
            EXPECT_EQ(sServer->call(method, uri, R"({"name":"x"})").status, 403) << method << " " << uri;
        }
        EXPECT_EQ(sServer->call("GET", list).body, before);
    }
}

TEST_F(NavigationResourcesTest, ReadsOfOneElement)
{
    androidAutoGuidance();
    for (const std::string& list : kLists) {
        SCOPED_TRACE(list);
        const std::string id = firstId(list);
        EXPECT_EQ(sServer->call("GET", list + id).status, 200);
        EXPECT_EQ(sServer->call("GET", list + "00000000-0000-0000-0000-000000000000").status, 404);
        // The element exists but does not match the query, which is a 400 with its own message,
        // while an unknown id is a 404. A list searched in vain is just empty.
        const brax_test::Answer refused = sServer->call("GET", list + id + "?$search=nowhere-to-be-found");
        EXPECT_EQ(refused.status, 400);
        EXPECT_EQ(refused.json()->getValue<std::string>("errMsg"), "Query option non match");
    }
    // Another resource's element is not found in this one.
    EXPECT_EQ(sServer->call("GET", kLanes + firstId(kManeuvers)).status, 404);
    EXPECT_EQ(sServer->read(kDirections + firstId(kDirections), "type"), sServer->read(kDirections, "0.type"));
}

TEST_F(NavigationResourcesTest, FieldSelectionWritesTheBaseKeysAndTheSelectedOnes)
{
    androidAutoGuidance();
    // The road name is empty after Android Auto guidance, but an empty text still counts as
    // written.
    const std::vector<std::pair<std::string, std::string>> selections{
        {kDestinations, "distance"}, {kContexts, "currentRoadName"},          {kManeuvers, "stage"},
        {kLanes, "moreLanesExistentToTheRight"}, {kDirections, "recommendation"},
    };
    for (const auto& [list, field] : selections) {
        SCOPED_TRACE(list);
        const std::string element = list + firstId(list) + "?$fields=" + field;
        // Three base keys and the selected one make 4.
        EXPECT_EQ(sServer->read(element, "#"), "4");
        EXPECT_NE(sServer->read(element, field), "<none>");
        EXPECT_NE(sServer->read(element, "uri"), "<none>");
        EXPECT_EQ(sServer->read(list + "?$fields=" + field, "0.#"), "4");
    }
    // Without a selection every attribute is written; the destination's own reference as an
    // empty object, since nothing sets it.
    EXPECT_EQ(sServer->read(kDestinations, "0.#"), "7");
    // With the three base keys, distance, distanceUnit and remainingTravelTime, this is the
    // seventh key.
    EXPECT_EQ(sServer->read(kDestinations, "0.destination"), "{}");
    // Side streets are written even when there are none, whereas a maneuver without lanes has no
    // lanes key.
    EXPECT_EQ(sServer->read(kManeuvers, "0.sideStreets"), "[]");
}

TEST_F(NavigationResourcesTest, DepthBelowZeroWritesOnlyTheBaseKeys)
{
    carPlayGuidance();
    androidAutoGuidance();  // a destination and a context besides
    // The pointers are borrowed from the resources, and a new record can replace or drop an
    // element, so nothing is fed while they are in use.
    std::vector<const kelp::BraxElement*> elements{
        vyn::VynNavResDestination::getInstance().getElement(firstId(kDestinations)),
        vyn::VynNavResDrivingContext::getInstance().getElement(firstId(kContexts)),
        vyn::VynNavResManeuver::getInstance().getElement(firstId(kManeuvers)),
        vyn::VynNavResLane::getInstance().getElement(firstId(kLanes)),
        vyn::VynNavResLaneDirection::getInstance().getElement(firstId(kDirections)),
    };
    for (const kelp::BraxElement* element : elements) {
        ASSERT_NE(element, nullptr);
        Poco::JSON::Object object;
        element->toJSON(object, kelp::BraxQueryOption::NO_FILTER, -1);
        EXPECT_EQ(object.size(), 3u) << element->getURI();
    }
}

TEST_F(NavigationResourcesTest, ReferencesAreWrittenOneLevelShallower)
{
    carPlayGuidance();
    // Descending names put maneuvers3 first, the one that has lanes and a chain of two follow-ups.
    const std::string three = kManeuvers + firstId(kManeuvers, "?$sort=-name");
    const auto* maneuver = vyn::VynNavResManeuver::getInstance().getElement(sServer->read(three, "id"));
    ASSERT_NE(maneuver, nullptr);
    Poco::JSON::Object::Ptr object = new Poco::JSON::Object();
    maneuver->toJSON(*object, kelp::BraxQueryOption::NO_FILTER, 0);
    // At depth 0 the follow-up and the lanes are written at depth -1: their base keys only.
    EXPECT_EQ(valueAt(object, "followUp.#"), "3");
    EXPECT_EQ(valueAt(object, "followUp.name"), "maneuvers2");
    EXPECT_EQ(valueAt(object, "lanes.#"), "2");
    EXPECT_EQ(valueAt(object, "lanes.0.#"), "3");
    // At the server's depth the follow-up has its attributes, and its own follow-up its keys.
    EXPECT_EQ(sServer->read(three, "followUp.followUp.name"), "maneuvers1");
    // Three keys mean depth -1, and this maneuver is two references down, so a REST read starts at
    // depth 1.
    EXPECT_EQ(sServer->read(three, "followUp.followUp.#"), "3");
}

TEST_F(NavigationResourcesTest, SortKeys)
{
    carPlayGuidance();
    // Maneuver 2 is a location, 1 and 3 are directions. Descending m_type therefore puts 2 first
    // and the name orders the other two; ascending m_type with -name gives 3, 1, 2. An unknown key
    // is no error.
    const std::vector<std::pair<std::string, std::vector<std::string>>> orders{
        {kManeuvers + "?$sort=-m_distance", {"maneuvers3", "maneuvers2", "maneuvers1"}},
        {kManeuvers + "?$sort=m_distance", {"maneuvers1", "maneuvers2", "maneuvers3"}},
        {kManeuvers + "?$sort=-m_type,name", {"maneuvers2", "maneuvers1", "maneuvers3"}},
        {kManeuvers + "?$sort=m_type,-name", {"maneuvers3", "maneuvers1", "maneuvers2"}},
        {kManeuvers + "?$sort=no_such_key", {"maneuvers1", "maneuvers2", "maneuvers3"}},
        {kManeuvers + "?$sort=-name", {"maneuvers3", "maneuvers2", "maneuvers1"}},
        {kLanes + "?$sort=-name", {"lanes-3-1", "lanes-3-0"}},
        {kLanes + "?$sort=name", {"lanes-3-0", "lanes-3-1"}},
    };
    for (const auto& [uri, expected] : orders) {
        EXPECT_EQ(names(uri), expected) << uri;
    }
    // Ids order alike whether named "id" or "uri", and the descending order is the reverse.
    const std::vector<std::string> byId = names(kManeuvers + "?$sort=id");
    EXPECT_EQ(names(kManeuvers + "?$sort=uri"), byId);
    // An exact reverse can be expected only because no two ids are equal.
    EXPECT_EQ(names(kManeuvers + "?$sort=-id"), std::vector<std::string>(byId.rbegin(), byId.rend()));
    // Equal names keep to the second key.
    sServer->reset();
    // Both lanes of this guidance have the same name, so the id decides; the CarPlay lanes differ
    // in name and would not get that far.
    androidAutoGuidance();
    const std::string ascending = sServer->read(kLanes + "?$sort=name,id", "0.id");
    const std::string descending = sServer->read(kLanes + "?$sort=name,-id", "0.id");
    EXPECT_NE(ascending, descending);
    EXPECT_LT(ascending, descending);
}

TEST_F(NavigationResourcesTest, FiltersAndTextSearch)
{
    androidAutoGuidance();
    EXPECT_EQ(sServer->read(kLanes + "?moreLanesExistentToTheLeft=true", "#"), "1");
    const std::string rightLane = firstId(kLanes, "?moreLanesExistentToTheLeft=false");
    // The lane exists but fails the filter, so it answers 400 instead of an empty result.
    EXPECT_EQ(sServer->call("GET", kLanes + rightLane + "?moreLanesExistentToTheLeft=true").status, 400);
    EXPECT_EQ(sServer->read(kDirections + "?type=left", "#"), "1");
    EXPECT_EQ(sServer->read(kDirections + "?type=left", "0.recommendation"), "possible");
    // The type is written in lower case, so this match shows that the search ignores case.
    EXPECT_EQ(sServer->read(kDirections + "?$search=STRAIGHT", "#"), "1");
    EXPECT_EQ(sServer->read(kDirections + "?$search=nowhere", "#"), "0");
    EXPECT_EQ(sServer->read(kManeuvers + "?stage=instruction", "#"), "1");
    EXPECT_EQ(sServer->read(kManeuvers + "?stage=follow", "#"), "0");
    EXPECT_EQ(sServer->read(kDestinations + "?distanceUnit=mi", "#"), "1");
    EXPECT_EQ(sServer->read(kContexts + "?technology=appleCarPlay", "#"), "0");
    EXPECT_EQ(sServer->read(kContexts + "?$search=androidauto", "#"), "1");
    // An empty list is an answer, not an error.
    sServer->reset();
    EXPECT_EQ(sServer->call("GET", kManeuvers).status, 200);
    EXPECT_EQ(sServer->read(kManeuvers, "#"), "0");
}

TEST_F(NavigationResourcesTest, ElementSubscribersReceiveEachChangeOfTheirElement)
{
    androidAutoGuidance();
    const std::string maneuver = kManeuvers + firstId(kManeuvers);
    const std::string destination = kDestinations + firstId(kDestinations);
    brax_test::Recorder recorder;
    auto client = kelp::WsSubscribeClientFactory::instance().get(sServer->option());
    client->subscribe(kelp::WsSubscribeCondition(maneuver), recorder.callback());
    client->subscribe(kelp::WsSubscribeCondition(destination + "?$fields=distance"), recorder.callback());
    // Waiting here before the change keeps a first delivery from being taken for a change.
    ASSERT_EQ(recorder.waitFor(4).size(), 4u);  // two answers, two first deliveries
    // The travel time changes too, so its absence from the last delivery shows that the field
    // selection holds for changes.
    AaDistance nearer{120, 2, nullptr, nullptr, 4.5, 1, "9 min"};
    // One record changes both elements and adds one message for each subscription: 4 + 2 = 6.
    sServer->publicationsOf({aaTurnByTurn(nearer)});
    const auto received = recorder.waitFor(6);
    ASSERT_EQ(received.size(), 6u);
    // Later messages overwrite earlier ones, so each URI ends with its change. The key is the
    // subscribed URI with its query.
    std::map<std::string, Poco::JSON::Object::Ptr> last;
    for (const auto& message : received) {
        if (message.handler == "data") {
            last[message.uri] = brax_test::dataOf(message);
        }
    }
    EXPECT_EQ(valueAt(last[maneuver], "distance"), "120");
    EXPECT_EQ(valueAt(last[destination + "?$fields=distance"], "distance"), "4.5");
    EXPECT_EQ(valueAt(last[destination + "?$fields=distance"], "remainingTravelTime"), "<none>");
    // Lets go of the client while the recorder that its callbacks feed is still alive.
    client = nullptr;
}

} // namespace
