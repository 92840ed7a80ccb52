// The nine navigation updates of Android Auto, CarPlay and CarLife, as byte records built from
// the shared headers, against the JSON that the five resources answer and the list
// publications that each record sequence causes.
#include "vynd/navigation/tests/NavTestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

using namespace nav_test;

// Runs tables of scenarios against one navigation server: each feeds setup records, then the
// records under test, and compares the list publications and the JSON answers with what the table
// expects. The server is shared by the suite and reset before each scenario, so scenarios do not
// build on each other and their order is free. Small builders make the byte records for Android
// Auto, CarPlay and CarLife, which differ in how a maneuver comes about. Tests at the end leave
// the tables to check the end of a session and the codes for units and stages, where one step does
// build on the last.
struct Check {
    std::string uri;
    // A dotted path into the answer: # counts the entries, a number picks one, a word names a key.
    // On a list, 0.lanes.# is the number of lanes of the first maneuver.
    std::string path;
    std::string expected;
};

// One row of a table. The braces in the tables fill the members by position, so a new member
// belongs at the end or every row has to change.
struct Scenario {
    const char* name;
    // Brings the server to the starting state; the publications that these records cause are not
    // counted.
    std::vector<Record> setup;
    // The records under test. They are fed together, so the checks see the state after the last
    // one and the counts cover the whole sequence.
    std::vector<Record> records;
    std::vector<Check> checks;
    // List publications of the records, by list; a list not named here is not checked, a
    // list named with 0 must not have been published.
    std::map<std::string, int> publications;
};

class NavigationUpdatesTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { sServer = new NavServer(); }
    static void TearDownTestSuite() { delete sServer; }
    void SetUp() override { sServer->reset(); }

    // Feeds and checks the scenarios one after another. The checks are EXPECTs, so a failed one
    // does not keep the later scenarios from running.
    static void run(const std::vector<Scenario>& scenarios)
    {
        for (const Scenario& scenario : scenarios) {
            // Adds the scenario's name to each failure below, which otherwise would show only the
            // shared line in this loop.
            SCOPED_TRACE(scenario.name);
            // SetUp resets once for a test, but a test runs many scenarios, and each one counts on
            // empty lists.
            sServer->reset();
            // The returned counts are dropped on purpose, so that only the next call's
            // publications are compared.
            sServer->publicationsOf(scenario.setup);
            const std::map<std::string, int> published = sServer->publicationsOf(scenario.records);
            for (const auto& [list, count] : scenario.publications) {
                const auto found = published.find(list);
                // A list that was not published has no entry in the map and counts as 0. This is
                // how a row with 0 demands silence.
                EXPECT_EQ(found == published.end() ? 0 : found->second, count) << list;
            }
            for (const Check& check : scenario.checks) {
                EXPECT_EQ(sServer->read(check.uri, check.path), check.expected) << check.uri << " " << check.path;
            }
        }
    }

    static inline NavServer* sServer = nullptr;
};

// The order within a pair depends on the technology that the lane is sent for. Android Auto reads
// direction, then recommendation, so 1, 2 is right and not-possible; CarPlay reads recommendation,
// then direction, so 1, 4 is possible and half-right.
LaneInput lane(bool left, std::vector<std::pair<int32_t, int32_t>> pairs, int16_t number = 0)
{
    LaneInput input;
    input.left = left;
    input.pairs = std::move(pairs);
    input.number = number;
    return input;
}

// The first lane alone has the left flag, so the filter on moreLanesExistentToTheLeft finds
// exactly that lane whatever the order of the list. The second has no directions, and its
// laneDirections key is then left out.
AaManeuver twoLanes()
{
    AaManeuver maneuver;
    maneuver.lanes = {lane(true, {{3, 0}, {0, 1}}), lane(false, {})};
    return maneuver;
}

// Differs from twoLanes in the number of lanes, the flag and the direction, so leftovers of a
// replaced maneuver would show in the counts.
AaManeuver oneLane()
{
    AaManeuver maneuver;
    maneuver.lanes = {lane(false, {{1, 2}})};
    return maneuver;
}

// The index order is the order of the route: the first is the next maneuver and each is followed
// by the one after it. State 1 is running guidance, and state 0 ends it. A scenario that needs a
// count unlike the number of indexes sets it on the result.
CpRoute listing(std::vector<uint16_t> indexes, uint32_t state = 1)
{
    CpRoute route;
    route.indexes = std::move(indexes);
    route.routeGuidanceState = state;
    return route;
}

// A maneuver with only its index set, for scenarios about lists and chains. The element it leads
// to is named after the index: 5 gives maneuvers5.
Record cpIndex(uint16_t index)
{
    CpManeuver maneuver;
    maneuver.index = index;
    return cpManeuver(maneuver);
}

TEST_F(NavigationUpdatesTest, AndroidAutoGuidanceManeuversDistancesAndLanes)
{
    // Both counts claim more than the record holds: 30 lanes where there are 4, and 9 directions
    // in each where there are 4. The expected result is 4 lanes and 4 x 4 = 16 directions.
    AaManeuver clamped;
    clamped.laneCount = 30;
    for (int i = 0; i < 4; ++i) {
        LaneInput many = lane(false, {{0, 0}, {1, 1}, {2, 2}, {3, 0}});
        many.directionCount = 9;
        clamped.lanes.push_back(many);
    }
    // The two lanes are still in the record, so an empty lane list shows that the negative count
    // decided and not missing data.
    AaManeuver negative = twoLanes();
    negative.laneCount = -3;
    // The same for directions: one pair is there, the count is -2, and the lane itself must still
    // appear.
    AaManeuver negativeDirections;
    negativeDirections.lanes = {lane(false, {{3, 0}})};
    negativeDirections.lanes[0].directionCount = -2;
    // Neither 9 as a direction nor 3 as a recommendation has a word; both are expected as empty
    // texts, with the direction element still made.
    AaManeuver unknownCodes;
    unknownCodes.lanes = {lane(false, {{9, 3}})};
    AaDistance distance{250, 2, "Oak Lane", "Now turn left", 5.5, 1, "10 min"};
    // Like the distance above but without its two texts. Sent twice, this one publishes nothing
    // the second time, while the one with texts publishes the maneuver again although no value
    // differs.
    AaDistance plain{250, 2, nullptr, nullptr, 5.5, 1, "10 min"};

    // In Android Auto, guidance on makes the context, a maneuver record makes the maneuver, its
    // lanes and the destination, and a distance record only fills what is there. A new maneuver
    // takes the place of the old one along with its lanes and directions: after twoLanes and
    // oneLane there are 1 maneuver, 1 lane and 1 direction. The destination outlives that change.
    // A lane update without a maneuver makes no lane, yet the maneuver list is published once, so
    // a publication does not prove that a list changed.
    run({
        {"guidance on makes the Android Auto context",
         {},
         {guidance(1, 1)},
         {{kContexts, "#", "1"},
          {kContexts, "0.name", "drivingContext"},
          {kContexts, "0.isRouteGuidanceActive", "true"},
          {kContexts, "0.technology", "androidAuto"},
          {kContexts, "0.currentRoadName", ""},
          {kManeuvers, "#", "0"}},
         {{kContexts, 1}, {kManeuvers, 0}}},
        {"a second guidance on changes nothing",
         {guidance(1, 1)},
         {guidance(1, 1)},
         {{kContexts, "#", "1"}},
         {{kContexts, 0}}},
        {"guidance off empties all five lists, each published once",
         {guidance(1, 1), aaManeuver(twoLanes())},
         {guidance(0, 1)},
         {{kContexts, "#", "0"}, {kManeuvers, "#", "0"}, {kDestinations, "#", "0"}, {kLanes, "#", "0"},
          {kDirections, "#", "0"}},
         {{kContexts, 1}, {kManeuvers, 1}, {kDestinations, 1}, {kLanes, 1}, {kDirections, 1}}},
        {"guidance type 0 with status 1 is no guidance either",
         {guidance(1, 1)},
         {guidance(1, 0)},
         {{kContexts, "#", "0"}},
         {{kContexts, 1}, {kManeuvers, 0}}},
        {"a maneuver with two lanes, the first with two directions",
         {guidance(1, 1)},
         {aaManeuver(twoLanes())},
         {{kManeuvers, "#", "1"},
          {kManeuvers, "0.name", "maneuvers"},
          {kManeuvers, "0.stage", "instruction"},
          {kManeuvers, "0.approachingDistanceInPercent", "100"},
          {kManeuvers, "0.formattedLine", "Turn left"},
          {kManeuvers, "0.turnToStreetName", "Main Street"},
          {kManeuvers, "0.mainType", "2"},
          {kManeuvers, "0.directionType", "1"},
          {kManeuvers, "0.type", ""},
          {kManeuvers, "0.lanes.#", "2"},
          {kManeuvers, "0.lanes.0.name", "lanes-0-0"},
          {kManeuvers, "0.lanes.0.moreLanesExistentToTheLeft", "true"},
          {kManeuvers, "0.lanes.1.moreLanesExistentToTheLeft", "false"},
          {kManeuvers, "0.lanes.1.laneDirections", "<none>"},
          {kLanes, "#", "2"},
          {kLanes + "?moreLanesExistentToTheLeft=true", "0.laneDirections.#", "2"},
          {kLanes + "?moreLanesExistentToTheLeft=true", "0.laneDirections.0.type", "straight"},
          {kLanes + "?moreLanesExistentToTheLeft=true", "0.laneDirections.0.recommendation", "recommended"},
          {kLanes + "?moreLanesExistentToTheLeft=true", "0.laneDirections.1.type", "left"},
          {kLanes + "?moreLanesExistentToTheLeft=true", "0.laneDirections.1.recommendation", "possible"},
          {kDirections + "?$sort=name", "0.name", "laneDirection-0-0-0"},
          {kDirections + "?$sort=name", "1.name", "laneDirection-0-0-1"},
          {kDestinations, "0.name", "Home"},
          {kContexts, "0.nextManeuver.name", "maneuvers"},
          {kContexts, "0.destination.name", "Home"}},
         {{kManeuvers, 1}, {kLanes, 1}, {kDirections, 1}, {kDestinations, 1}, {kContexts, 1}}},
        {"a second maneuver replaces the first with its lanes and directions",
         {guidance(1, 1), aaManeuver(twoLanes())},
         {aaManeuver(oneLane())},
         {{kManeuvers, "#", "1"}, {kManeuvers, "0.lanes.#", "1"}, {kLanes, "#", "1"}, {kDirections, "#", "1"},
          {kDirections, "0.type", "right"}, {kDirections, "0.recommendation", "not-possible"}},
         {{kManeuvers, 1}, {kLanes, 1}, {kDirections, 1}, {kDestinations, 0}}},
        {"a maneuver with another destination renames it unpublished",
         {guidance(1, 1), aaManeuver(twoLanes())},
         {aaManeuver([] {
             // A lambda called on the spot, so the changed record can stand inside the table. The
             // destination stays one element with a new name, and its list is not published; the
             // CarPlay rename further down does publish.
             AaManeuver renamed;
             renamed.destination = "Work";
             return renamed;
         }())},
         {{kDestinations, "#", "1"}, {kDestinations, "0.name", "Work"}},
         {{kDestinations, 0}}},
        {"lane and direction counts are held to the record",
         {guidance(1, 1)},
         {aaManeuver(clamped)},
         {{kLanes, "#", "4"}, {kDirections, "#", "16"}, {kManeuvers, "0.lanes.#", "4"}},
         {{kLanes, 1}, {kDirections, 1}}},
        {"a negative lane count is no lane",
         {guidance(1, 1)},
         {aaManeuver(negative)},
         {{kManeuvers, "#", "1"}, {kLanes, "#", "0"}, {kManeuvers, "0.lanes", "<none>"}},
         {{kLanes, 0}}},
        {"a negative direction count is no direction",
         {guidance(1, 1)},
         {aaManeuver(negativeDirections)},
         {{kLanes, "#", "1"}, {kDirections, "#", "0"}},
         {}},
        {"codes without a word give empty words",
         {guidance(1, 1)},
         {aaManeuver(unknownCodes)},
         {{kDirections, "0.type", ""}, {kDirections, "0.recommendation", ""}},
         {}},
        {"a distance before any maneuver creates nothing",
         {guidance(1, 1)},
         {aaTurnByTurn(distance)},
         {{kManeuvers, "#", "0"}, {kDestinations, "#", "0"}},
         {{kManeuvers, 0}, {kDestinations, 0}}},
        {"a distance after the maneuver fills it and the destination",
         {guidance(1, 1), aaManeuver(twoLanes())},
         {aaTurnByTurn(distance)},
         {{kManeuvers, "0.distance", "250"},
          {kManeuvers, "0.distanceUnit", "m"},
          {kManeuvers, "0.turnToStreetName", "Oak Lane"},
          {kManeuvers, "0.formattedLine", "Now turn left"},
          {kDestinations, "0.distance", "5.5"},
          {kDestinations, "0.distanceUnit", "mi"},
          {kDestinations, "0.remainingTravelTime", "10 min"}},
         {{kManeuvers, 1}, {kDestinations, 1}}},
        {"the same distance without texts publishes nothing",
         {guidance(1, 1), aaManeuver(twoLanes()), aaTurnByTurn(plain)},
         {aaTurnByTurn(plain)},
         {{kManeuvers, "0.turnToStreetName", "Main Street"}},
         {{kManeuvers, 0}, {kDestinations, 0}}},
        {"a flagged text counts as a change even when it is the same",
         {guidance(1, 1), aaManeuver(twoLanes()), aaTurnByTurn(distance)},
         {aaTurnByTurn(distance)},
         {},
         {{kManeuvers, 1}, {kDestinations, 0}}},
        {"a lane update replaces the maneuver's lanes",
         {guidance(1, 1), aaManeuver(twoLanes())},
         {aaLanes(oneLane())},
         {{kManeuvers, "0.lanes.#", "1"}, {kLanes, "#", "1"}, {kDirections, "#", "1"}},
         {{kManeuvers, 1}, {kLanes, 1}, {kDirections, 1}}},
        {"a lane update without a maneuver makes no lane and publishes the list",
         {guidance(1, 1)},
         {aaLanes(twoLanes())},
         {{kLanes, "#", "0"}, {kManeuvers, "#", "0"}},
         {{kManeuvers, 1}, {kLanes, 0}}},
    });
}

TEST_F(NavigationUpdatesTest, CarPlayManeuverCachesAndCurrentLists)
{
    std::vector<Record> many;
    std::vector<uint16_t> twenty;
    // Sends 21 maneuvers, 0 to 20, but lists only 0 to 19, so the last one stays cached and must
    // not appear.
    for (uint16_t i = 0; i <= 20; ++i) {
        many.push_back(cpIndex(i));
        if (i < 20) {
            twenty.push_back(i);
        }
    }
    // The count says 30 and the list holds 20, so 20 maneuvers are expected. Names sort as text,
    // which is why maneuvers9 and not maneuvers19 comes first in descending order.
    CpRoute thirty = listing(twenty);
    thirty.count = 30;
    many.push_back(cpRoute(thirty));

    // Lanes 0 to 5 with two directions each, of which four lanes are taken: lanes-2-0 to lanes-2-3
    // and 4 x 2 = 8 directions. Only lane 0 has the left flag, so the filter picks it out.
    std::vector<LaneInput> six;
    for (int16_t i = 0; i < 6; ++i) {
        six.push_back(lane(i == 0, {{1, 4}, {0, 3}}, i));
    }
    // Points to lane guidance 2. The same lanes sent under index 2 join this maneuver; sent under
    // 3 they produce no lane at all.
    CpManeuver guided;
    guided.index = 5;
    guided.laneGuidance = true;
    guided.laneGuidanceIndex = 2;
    // Kind 1 gives the type location. Three side streets are in the record but the count is 2, so
    // only 7 and 8 are read.
    CpManeuver located;
    located.index = 4;
    located.kind = 1;
    located.sideStreets = {7, 8, 9};
    located.sideStreetCount = 2;
    // The count of 25 exceeds the 20 values in the record, and 20 are read.
    CpManeuver streets;
    streets.index = 4;
    streets.sideStreets = std::vector<int32_t>(20, 1);
    streets.sideStreetCount = 25;
    // Copied with its 20 values, so the empty result comes from the count of -4.
    CpManeuver noStreets = streets;
    noStreets.sideStreetCount = -4;
    // The same index as a maneuver already shown, with another line. The cached record is
    // replaced, and the next list that names 5 brings the new text out.
    CpManeuver renewed;
    renewed.index = 5;
    renewed.line = "Exit now";
    // Only the driving context depends on this state: the maneuver and the destination are still
    // made.
    CpRoute otherState = listing({5});
    otherState.turnByTurnState = 2;
    // Reads as an empty list while guidance is running, which keeps the maneuver already shown and
    // publishes nothing. It takes state 0 to empty the lists.
    CpRoute negative = listing({});
    negative.count = -5;

    // CarPlay works in two steps: maneuver and lane records are only cached, without a
    // publication, and a route record then shows the cached maneuvers that it lists. The
    // follow-ups are set anew from each list. With 3, 9, 5 and no record for 9, maneuver 3 is
    // followed by 5; after 5, 6 turns into 6, 5, maneuver 6 is followed by 5, and 5 loses its
    // follow-up. A repeated index must not make a maneuver follow itself, since writing it would
    // then refer back to the same element. State 5 overrides the main type and direction of the
    // current maneuver.
    run({
        {"updates 4, 5 and 6 with the list (5, 6) give 5 followed by 6",
         {},
         {cpIndex(4), cpIndex(5), cpIndex(6), cpRoute(listing({5, 6}))},
         {{kManeuvers, "#", "2"},
          {kManeuvers + "?$sort=name", "0.name", "maneuvers5"},
          {kManeuvers + "?$sort=name", "1.name", "maneuvers6"},
          {kManeuvers + "?$sort=name", "0.stage", "prepare"},
          {kManeuvers + "?$sort=name", "0.approachingDistanceInPercent", "<none>"},
          {kManeuvers + "?$sort=name", "0.distance", "300"},
          {kManeuvers + "?$sort=name", "0.distanceUnit", "m"},
          {kManeuvers + "?$sort=name", "0.type", "directions"},
          {kManeuvers + "?$sort=name", "0.followUp.name", "maneuvers6"},
          {kManeuvers + "?$sort=name", "1.followUp", "<none>"},
          {kContexts, "0.nextManeuver.name", "maneuvers5"},
          {kContexts, "0.technology", "appleCarPlay"},
          {kContexts, "0.currentRoadName", "Ring Road"},
          {kContexts, "0.destination.name", "Office"},
          {kDestinations, "0.name", "Office"},
          {kDestinations, "0.distance", "12.5"},
          {kDestinations, "0.distanceUnit", "km"},
          {kDestinations, "0.remainingTravelTime", "25 min"}},
         {{kManeuvers, 1}, {kContexts, 1}, {kDestinations, 1}}},
        {"route-guidance state 0 empties everything",
         {cpIndex(5), cpIndex(6), cpRoute(listing({5, 6}))},
         {cpRoute(listing({}, 0))},
         {{kManeuvers, "#", "0"}, {kContexts, "#", "0"}, {kDestinations, "#", "0"}},
         {{kManeuvers, 1}, {kContexts, 1}, {kDestinations, 1}, {kLanes, 0}}},
        {"a shorter list drops the maneuvers no longer listed",
         {cpIndex(3), cpIndex(5), cpIndex(8), cpRoute(listing({3, 5, 8}))},
         {cpRoute(listing({5, 8}))},
         {{kManeuvers, "#", "2"},
          {kManeuvers + "?$sort=name", "0.name", "maneuvers5"},
          {kManeuvers + "?$sort=name", "0.followUp.name", "maneuvers8"},
          {kContexts, "0.nextManeuver.name", "maneuvers5"}},
         {{kManeuvers, 1}}},
        {"a missing index is passed over in the chain",
         {},
         {cpIndex(3), cpIndex(5), cpRoute(listing({3, 9, 5}))},
         {{kManeuvers, "#", "2"}, {kManeuvers + "?$sort=name", "0.followUp.name", "maneuvers5"}},
         {}},
        {"the first listed index is the next maneuver, whatever the identifiers",
         {},
         {cpIndex(2), cpIndex(4), cpIndex(6), cpIndex(8), cpIndex(7), cpRoute(listing({7, 2, 4, 6, 8}))},
         {{kContexts, "0.nextManeuver.name", "maneuvers7"}, {kManeuvers + "?$sort=name", "3.followUp.name", "maneuvers2"}},
         {}},
        {"a reordered list leaves the last maneuver without a follow-up",
         {cpIndex(5), cpIndex(6), cpRoute(listing({5, 6}))},
         {cpRoute(listing({6, 5}))},
         {{kManeuvers + "?$sort=name", "1.followUp.name", "maneuvers5"},
          {kManeuvers + "?$sort=name", "0.followUp", "<none>"},
          {kContexts, "0.nextManeuver.name", "maneuvers6"}},
         {{kManeuvers, 1}, {kContexts, 1}}},
        {"a repeated index chains no maneuver to itself",
         {},
         {cpIndex(5), cpRoute(listing({5, 5})), cpRoute(listing({5, 5}))},
         {{kManeuvers, "#", "1"}, {kManeuvers, "0.followUp", "<none>"}, {kContexts, "0.nextManeuver.name", "maneuvers5"}},
         {}},
        {"a count of 30 reads the 20 indexes the list holds",
         {},
         many,
         {{kManeuvers, "#", "20"}, {kManeuvers + "?$sort=-name", "0.name", "maneuvers9"}},
         {{kManeuvers, 1}}},
        {"a negative count is an empty list",
         {cpIndex(1), cpRoute(listing({1}))},
         {cpRoute(negative)},
         {{kManeuvers, "#", "1"}, {kContexts, "0.nextManeuver.name", "maneuvers1"}},
         {{kManeuvers, 0}, {kContexts, 0}}},
        {"an update not listed waits for the next list",
         {},
         {cpIndex(5), cpRoute(listing({})), cpRoute(listing({5}))},
         {{kManeuvers, "#", "1"}},
         {}},
        {"six lanes of lane guidance are taken as four",
         {},
         {cpLanes(2, six, 6), cpManeuver(guided), cpRoute(listing({5}))},
         {{kLanes, "#", "4"},
          {kDirections, "#", "8"},
          {kManeuvers, "0.lanes.#", "4"},
          {kManeuvers, "0.lanes.0.name", "lanes-2-0"},
          {kManeuvers, "0.lanes.3.name", "lanes-2-3"},
          {kLanes + "?moreLanesExistentToTheLeft=true", "0.laneDirections.0.type", "half-right"},
          {kLanes + "?moreLanesExistentToTheLeft=true", "0.laneDirections.0.recommendation", "possible"},
          {kLanes + "?moreLanesExistentToTheLeft=true", "0.laneDirections.1.type", "straight"},
          {kDirections + "?$sort=name", "0.name", "laneDirection-2-0-0"}},
         {{kLanes, 1}, {kDirections, 1}, {kManeuvers, 1}}},
        {"lane guidance of another index is not the maneuver's",
         {},
         {cpLanes(3, six), cpManeuver(guided), cpRoute(listing({5}))},
         {{kLanes, "#", "0"}, {kManeuvers, "0.lanes", "<none>"}},
         {{kLanes, 0}}},
        {"a location with two of its three side streets",
         {},
         {cpManeuver(located), cpRoute(listing({4}))},
         {{kManeuvers, "0.name", "maneuvers4"}, {kManeuvers, "0.type", "location"}, {kManeuvers, "0.sideStreets", "[7,8]"}},
         {}},
        {"a side-street count of 25 reads 20",
         {},
         {cpManeuver(streets), cpRoute(listing({4}))},
         {{kManeuvers, "0.sideStreets.#", "20"}},
         {}},
        {"a negative side-street count is none",
         {},
         {cpManeuver(noStreets), cpRoute(listing({4}))},
         {{kManeuvers, "0.sideStreets", "[]"}},
         {}},
        {"a new update of an index replaces its maneuver",
         {cpIndex(5), cpRoute(listing({5}))},
         {cpManeuver(renewed), cpRoute(listing({5}))},
         {{kManeuvers, "#", "1"}, {kManeuvers, "0.formattedLine", "Exit now"}},
         {{kManeuvers, 1}, {kContexts, 1}}},
        {"state 5 makes the current maneuver follow the road",
         {},
         {cpIndex(5), cpRoute(listing({5}, 5))},
         {{kManeuvers, "0.mainType", "9"}, {kManeuvers, "0.directionType", "0"}},
         {}},
        {"turn-by-turn state 2 leaves the driving context out",
         {},
         {cpIndex(5), cpRoute(otherState)},
         {{kContexts, "#", "0"}, {kManeuvers, "#", "1"}, {kDestinations, "#", "1"}},
         {{kContexts, 0}}},
        {"a record that repeats the values publishes nothing",
         {cpIndex(5), cpRoute(listing({5}))},
         {cpRoute(listing({5}))},
         {{kManeuvers, "#", "1"}},
         {{kManeuvers, 0}, {kContexts, 0}, {kDestinations, 0}}},
        {"a new destination name renames and publishes it",
         {cpIndex(5), cpRoute(listing({5}))},
         {cpRoute([] {
             // Lists the same maneuver as the setup, so the new name is the only difference. One
             // destination remains, under its new name, and is published once.
             CpRoute renamed = listing({5});
             renamed.destination = "Airport";
             return renamed;
         }())},
         {{kDestinations, "#", "1"}, {kDestinations, "0.name", "Airport"}},
         {{kDestinations, 1}}},
        {"updates are cached without a publication",
         {},
         {cpIndex(5), cpLanes(1, six)},
         {{kManeuvers, "#", "0"}, {kLanes, "#", "0"}},
         {{kManeuvers, 0}, {kLanes, 0}, {kDestinations, 0}}},
    });
}

TEST_F(NavigationUpdatesTest, CarLifeTurnByTurnAndManeuvers)
{
    // Differs from the default record in distance and street, the street showing up as the
    // context's road name or the maneuver's turn-to street.
    ClManeuver changed;
    changed.distance = 90;
    changed.street = "Quay";
    // CarLife has no destination, so none of its records may add one to the context. A
    // turn-by-turn record makes the maneuver if there is none and otherwise changes it in place,
    // while a maneuver record replaces it; both publish the maneuver and the context once.
    // Repeating a turn-by-turn record is silent. Repeating guidance on is not: it starts a new
    // context with an empty road name, where Android Auto keeps the context it has.
    run({
        {"guidance on makes the CarLife context without a destination",
         {},
         {guidance(1, 1, baiduCarlife)},
         {{kContexts, "0.technology", "baiduCarlife"}, {kContexts, "0.destination", "<none>"}},
         {{kContexts, 1}}},
        {"a turn-by-turn update makes the maneuver and names the road",
         {guidance(1, 1, baiduCarlife)},
         {clTurnByTurn({})},
         {{kManeuvers, "#", "1"},
          {kManeuvers, "0.name", "maneuvers"},
          {kManeuvers, "0.distanceUnit", "m"},
          {kManeuvers, "0.mainTypeIcon", "icon://right"},
          {kManeuvers, "0.type", "turn"},
          {kManeuvers, "0.approachingDistanceInPercent", "20"},
          {kContexts, "0.currentRoadName", "Bridge Road"},
          {kContexts, "0.nextManeuver.name", "maneuvers"},
          {kContexts, "0.destination", "<none>"}},
         {{kManeuvers, 1}, {kContexts, 1}}},
        {"a repeated turn-by-turn update publishes nothing",
         {guidance(1, 1, baiduCarlife), clTurnByTurn({})},
         {clTurnByTurn({})},
         {{kManeuvers, "#", "1"}},
         {{kManeuvers, 0}, {kContexts, 0}}},
        {"a changed turn-by-turn update changes the maneuver in place",
         {guidance(1, 1, baiduCarlife), clTurnByTurn({})},
         {clTurnByTurn(changed)},
         {{kManeuvers, "#", "1"}, {kManeuvers, "0.distance", "90"}, {kContexts, "0.currentRoadName", "Quay"}},
         {{kManeuvers, 1}, {kContexts, 1}}},
        {"a maneuver update replaces the maneuver",
         {guidance(1, 1, baiduCarlife), clTurnByTurn({})},
         {clManeuver(changed)},
         {{kManeuvers, "#", "1"}, {kManeuvers, "0.turnToStreetName", "Quay"}},
         {{kManeuvers, 1}, {kContexts, 1}}},
        {"guidance on again starts a fresh context",
         {guidance(1, 1, baiduCarlife), clTurnByTurn({})},
         {guidance(1, 1, baiduCarlife)},
         {{kContexts, "#", "1"}, {kContexts, "0.currentRoadName", ""}},
         {{kContexts, 1}}},
        {"guidance off empties the lists",
         {guidance(1, 1, baiduCarlife), clTurnByTurn({})},
         {guidance(0, 0, baiduCarlife)},
         {{kContexts, "#", "0"}, {kManeuvers, "#", "0"}},
         {{kContexts, 1}, {kManeuvers, 1}, {kDestinations, 0}}},
    });
}

TEST_F(NavigationUpdatesTest, GuidanceOfOtherTechnologiesAndUnknownSubtypesChangeNothing)
{
    // The setup holds an Android Auto context, and each record would end guidance if it were
    // taken: the first row sends states 0, 0 for three other technologies, the second puts the
    // same bytes under subtypes 9 and -1, just outside the range at both ends. The context must
    // stay and its list must not be published.
    run({
        {"CarPlay, MirrorLink and HiCar guidance states are not navigation's",
         {guidance(1, 1)},
         {guidance(0, 0, appleCarPlay), guidance(0, 0, mirrorlink), guidance(0, 0, huaweiHiCar)},
         {{kContexts, "#", "1"}},
         {{kContexts, 0}}},
        {"subtypes outside 0 to 8 are dropped",
         {guidance(1, 1)},
         {{static_cast<eSimpleNavMsgType>(9), androidAuto, bytesOf(stGuidanceMsg{0, 0})},
          {static_cast<eSimpleNavMsgType>(-1), androidAuto, bytesOf(stGuidanceMsg{0, 0})}},
         {{kContexts, "#", "1"}},
         {{kContexts, 0}}},
    });
}

TEST_F(NavigationUpdatesTest, SessionEndClearsDestinationContextAndManeuversWithTheirLanes)
{
    // This one maneuver fills all five lists, so clearing has something to remove from each.
    sServer->publicationsOf({guidance(1, 1), aaManeuver(twoLanes())});
    const auto published =
        sServer->publicationsDuring([] { vyn::core::CSimpleNavServer::getInstance().clearSessionElements(); });
    for (const std::string& list : kLists) {
        EXPECT_EQ(sServer->read(list, "#"), "0") << list;
        const auto found = published.find(list);
        // Exactly one publication for each list: lanes and directions go with their maneuver, and
        // none of the lists may be announced twice.
        EXPECT_EQ(found == published.end() ? 0 : found->second, 1) << list;
    }
    // Nothing held: nothing published.
    const auto again =
        sServer->publicationsDuring([] { vyn::core::CSimpleNavServer::getInstance().clearSessionElements(); });
    EXPECT_TRUE(again.empty());
}

TEST_F(NavigationUpdatesTest, DistanceUnitsAndStageCodes)
{
    // 6 and 255 have no unit of their own and fall back to km. The map runs through the codes in
    // ascending order, so 6 comes right after 5, and reading km there shows that the previous unit
    // is not kept.
    const std::map<uint32_t, std::string> units{{0, "km"}, {1, "mi"}, {2, "m"},  {3, "yd"},
                                                {4, "ft"}, {5, "-"},  {6, "km"}, {255, "km"}};
    // A distance record fills only what exists, so the maneuver and the destination are made
    // first.
    sServer->publicationsOf({guidance(1, 1), aaManeuver(twoLanes())});
    for (const auto& [code, word] : units) {
        // A fresh record in each round. The code goes to the maneuver and to the destination,
        // which carry separate units.
        AaDistance distance;
        distance.unit = code;
        distance.destinationUnit = code;
        sServer->publicationsOf({aaTurnByTurn(distance)});
        EXPECT_EQ(sServer->read(kManeuvers, "0.distanceUnit"), word) << code;
        EXPECT_EQ(sServer->read(kDestinations, "0.distanceUnit"), word) << code;
    }
    // A stage code outside 0 to 3 keeps the stage the maneuver had.
    const std::vector<std::pair<int32_t, std::string>> stages{
        {0, "follow"}, {3, "execute"}, {7, "execute"}, {2, "instruction"}, {1, "prepare"}, {-1, "prepare"}};
    // The list can show maneuver 5 only once its record is cached; the rounds below need just the
    // list.
    sServer->publicationsOf({cpIndex(5), cpRoute(listing({5}))});
    // The order of the pairs matters, since each round starts from the stage that the last one
    // left. Code 7 follows 3 and must still read execute, and -1 follows 1 and must still read
    // prepare.
    for (const auto& [code, word] : stages) {
        // Listing 5 again keeps the same maneuver, so the stage is the only thing that varies from
        // round to round.
        CpRoute route = listing({5});
        route.stage = code;
        sServer->publicationsOf({cpRoute(route)});
        EXPECT_EQ(sServer->read(kManeuvers, "0.stage"), word) << code;
    }
}

} // namespace
