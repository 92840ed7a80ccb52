// The navigation service of a running `vynd`, seen from outside: the connection manager (12)
// sends the coding, the Android Auto (2), CarPlay (9) and CarLife (1013) processes send their
// turn-by-turn packets, and the user interface reads the five resources over REST (the
// server's port moved by BRAX_PORT_MAP) and subscribes with a WebSocket client that is not
// built on our library. Each case runs on a vynd of its own, coded by the case, so that the
// cases pass alone and in any order.
#include "vynd/testing/PeerPackets.h"
#include "vynd/navigation/tests/NavTestRecords.h"

#include "platform/brax/client/BraxClientFactory.h"
#include "platform/brax/tests/TestServer.h"
#include "platform/jorn/testing/JornPeer.h"
#include "testsupport/ChildProcess.h"
#include "testsupport/FreePort.h"
#include "testsupport/WaitFor.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using vyn::testing::packet;
using namespace nav_test;
using zorv::test::ChildProcess;

// What a packet id carries depends on the sender: 36 holds stManeuversAA from the Android Auto
// peer and stCarPlayManeuverUpdate from the CarPlay peer, so id, peer and record must be chosen
// together.
constexpr int32_t kGuidanceState = 9;
constexpr int32_t kTurnByTurn = 34;
constexpr int32_t kTurnByTurnManeuver = 36;
constexpr int32_t kTurnByTurnLaneGuidance = 42;

class NavigationProcessTest : public ::testing::Test {
protected:
    // A failed assertion in SetUp skips the case but still runs TearDown, so pointers not yet set
    // must be null there; deleting null does nothing.
    void SetUp() override
    {
        sPort = zorv::test::freeLoopbackPort();
        // Each pair is a fixed port and the free one used in its place, so a case does not collide
        // with another server on the machine. The map goes into this process's environment too,
        // because call() connects to 49533 and relies on the map to reach sPort.
        const std::string map =
            "49531=" + std::to_string(zorv::test::freeLoopbackPort()) + ",49533=" + std::to_string(sPort) +
            ",80=" + std::to_string(zorv::test::freeLoopbackPort());
        ::setenv("BRAX_PORT_MAP", map.c_str(), 1);
        sDaemon = new jorn::test::Peer(12);
        sAndroidAuto = new jorn::test::Peer(2);
        sCarPlay = new jorn::test::Peer(9);
        sCarLife = new jorn::test::Peer(1013);
        // The peers exist before vynd starts, and whether they are open is checked once it has
        // reported ready. The brand file path leads nowhere, so a file on the machine has no
        // influence on the case.
        sVynd = new ChildProcess(VYND_PROGRAM, {},
                                 {"BRAX_PORT_MAP=" + map, "VYND_BRAND_ID_FILE=/nonexistent/brand_id"});
        ASSERT_TRUE(sVynd->waitForLine("[VYN][Manager] vynd ready", 60s)) << sVynd->output();
        ASSERT_TRUE(sDaemon->isOpen() && sAndroidAuto->isOpen() && sCarPlay->isOpen() && sCarLife->isOpen());
    }

    void TearDown() override
    {
        // vynd goes first, while its peers still exist; they follow in reverse order of creation.
        delete sVynd;
        delete sCarLife;
        delete sCarPlay;
        delete sAndroidAuto;
        delete sDaemon;
        sVynd = nullptr;
        sCarLife = sCarPlay = sAndroidAuto = sDaemon = nullptr;
        ::unsetenv("BRAX_PORT_MAP");
    }

    // The connection manager's coding of the three technologies, which makes the
    // smartphone-integration server that serves both services: true once it accepts.
    static bool coded()
    {
        // The length 5 is needed because the payload holds zero bytes: built from the literal
        // alone, the string would end after two bytes. If the send fails, && skips the wait for
        // the port.
        return sDaemon->send(40, packet(1009, std::string("\x01\x02\x00\x03\x00", 5))) &&
               zorv::test::waitFor([] { return brax_test::accepts(sPort); });
    }

    static brax_test::Answer call(const std::string& method, const std::string& uri, const std::string& body = "")
    {
        auto client = kelp::BraxClientFactory::instance().get(kelp::BraxClientConnectOption(
            49533, "::1", /*secure=*/false, /*debug=*/false, kelp::BraxClientConnectOption::DEFAULT_USER,
            /*keepAlive=*/false));
        return brax_test::TestServer::callWith(*client, method, uri, body);
    }

    static std::string read(const std::string& uri, const std::string& path)
    {
        const brax_test::Answer answer = call("GET", uri);
        // A failed read becomes text like "status 404", which matches none of the values the cases
        // expect, so becomes() keeps polling.
        if (answer.status != 200) {
            return "status " + std::to_string(answer.status);
        }
        // A list answer wraps its elements in "data"; a single element is the object itself. A
        // sorted list such as maneuvers/?$sort=name does not end in a slash, hence the second
        // test.
        if (uri.back() == '/' || uri.find("/?") != std::string::npos) {
            return valueAt(answer.json()->getArray("data"), path);
        }
        return valueAt(answer.json(), path);
    }

    static bool send(jorn::test::Peer* peer, int32_t id, const Record& record)
    {
        return peer->send(40, packet(id, record.bytes));
    }

    static bool becomes(const std::string& uri, const std::string& path, const std::string& expected)
    {
        // Packets and REST calls reach vynd on separate connections, so a value just sent may not
        // be readable yet. Polling bridges the gap, and the result is false when the wait runs
        // out.
        return zorv::test::waitFor([&] { return read(uri, path) == expected; });
    }

    static inline unsigned short sPort = 0;
    static inline jorn::test::Peer* sDaemon = nullptr;
    static inline jorn::test::Peer* sAndroidAuto = nullptr;
    static inline jorn::test::Peer* sCarPlay = nullptr;
    static inline jorn::test::Peer* sCarLife = nullptr;
    static inline ChildProcess* sVynd = nullptr;
};

TEST_F(NavigationProcessTest, CodingEnablesTheThreeTechnologies)
{
    ASSERT_TRUE(coded()) << sVynd->output();
    EXPECT_TRUE(becomes("/smartphoneintegration/staticTechnologyParameters/", "#", "3")) << sVynd->output();
}

TEST_F(NavigationProcessTest, AndroidAutoGuidanceManeuverAndEnd)
{
    ASSERT_TRUE(coded()) << sVynd->output();
    ASSERT_TRUE(send(sAndroidAuto, kGuidanceState, guidance(1, 1)));
    ASSERT_TRUE(becomes(kContexts, "#", "1")) << sVynd->output();
    EXPECT_EQ(read(kContexts, "0.name"), "drivingContext");
    EXPECT_EQ(read(kContexts, "0.isRouteGuidanceActive"), "true");
    EXPECT_EQ(read(kContexts, "0.technology"), "androidAuto");
    EXPECT_EQ(read(kContexts, "0.currentRoadName"), "");

    AaManeuver maneuver;
    LaneInput first;
    // Type first, then recommendation: {3, 0} is straight and recommended, {0, 1} left and
    // possible. The checks sorted by name find them in this order, as a direction's name ends in
    // its position.
    first.pairs = {{3, 0}, {0, 1}};
    first.left = true;
    maneuver.lanes = {first, LaneInput{}};
    ASSERT_TRUE(send(sAndroidAuto, kTurnByTurnManeuver, aaManeuver(maneuver)));
    ASSERT_TRUE(becomes(kManeuvers, "#", "1")) << sVynd->output();
    EXPECT_EQ(read(kManeuvers, "0.stage"), "instruction");
    EXPECT_EQ(read(kLanes + "?$sort=name", "#"), "2");
    // The two lanes share one name, so a name does not identify a lane and sorting by it cannot
    // separate them.
    EXPECT_EQ(read(kLanes, "0.name"), "lanes-0-0");
    EXPECT_EQ(read(kLanes, "1.name"), "lanes-0-0");
    EXPECT_EQ(read(kDirections + "?$sort=name", "0.type"), "straight");
    EXPECT_EQ(read(kDirections + "?$sort=name", "0.recommendation"), "recommended");
    EXPECT_EQ(read(kDirections + "?$sort=name", "1.type"), "left");
    EXPECT_EQ(read(kDirections + "?$sort=name", "1.recommendation"), "possible");
    // The destination comes from the maneuver record, whose destination name defaults to "Home";
    // the case sends no separate record for it.
    EXPECT_EQ(read(kDestinations, "0.name"), "Home");

    ASSERT_TRUE(send(sAndroidAuto, kGuidanceState, guidance(0, 1)));
    ASSERT_TRUE(becomes(kContexts, "#", "0")) << sVynd->output();
    // The lists are emptied one after the other.
    for (const std::string& list : kLists) {
        EXPECT_TRUE(becomes(list, "#", "0")) << list;
    }
}

// Guidance that comes before the coding is not lost: the navigation records are handled whether
// or not a coding has enabled the technology (the first record for it makes the server), and the
// coding that comes after leaves the elements as they are.
TEST_F(NavigationProcessTest, AndroidAutoGuidanceBeforeTheCodingIsKept)
{
    ASSERT_TRUE(send(sAndroidAuto, kGuidanceState, guidance(0, 1)));
    ASSERT_TRUE(send(sAndroidAuto, kGuidanceState, guidance(1, 1)));
    AaManeuver maneuver;
    ASSERT_TRUE(send(sAndroidAuto, kTurnByTurnManeuver, aaManeuver(maneuver)));
    // The server comes up without a coding here, so the case waits for the port itself before its
    // first read; elsewhere coded() does this.
    ASSERT_TRUE(zorv::test::waitFor([] { return brax_test::accepts(sPort); })) << sVynd->output();
    ASSERT_TRUE(becomes(kDestinations, "0.name", "Home")) << sVynd->output();
    EXPECT_EQ(read(kContexts, "0.isRouteGuidanceActive"), "true");

    ASSERT_TRUE(coded()) << sVynd->output();
    // Three entries show that the coding has been handled; reading the elements before that would
    // prove nothing about its effect on them.
    ASSERT_TRUE(becomes("/smartphoneintegration/staticTechnologyParameters/", "#", "3")) << sVynd->output();
    EXPECT_EQ(read(kDestinations, "0.name"), "Home");
    EXPECT_EQ(read(kContexts, "0.isRouteGuidanceActive"), "true");
}

TEST_F(NavigationProcessTest, CarPlayManeuversFollowTheCurrentList)
{
    ASSERT_TRUE(coded()) << sVynd->output();
    ChildProcess subscriber("/usr/bin/python3",
                            {WS_SUBSCRIBER, "ws://[::1]:" + std::to_string(sPort) + "/", kManeuvers});
    // The subscriber has to be ready before the first packet goes out, or it could miss the
    // publications waited for below.
    ASSERT_TRUE(subscriber.waitForLine("READY")) << subscriber.output();

    // The updates supply values, and the route's list decides which of them become elements: with
    // 4, 5 and 6 sent and 5 and 6 listed, two maneuvers appear and 4 stays out.
    for (uint16_t index : {4, 5, 6}) {
        CpManeuver update;
        update.index = index;
        ASSERT_TRUE(send(sCarPlay, kTurnByTurnManeuver, cpManeuver(update)));
    }
    CpRoute route;
    route.indexes = {5, 6};
    ASSERT_TRUE(send(sCarPlay, kTurnByTurn, cpRoute(route)));
    ASSERT_TRUE(becomes(kManeuvers, "#", "2")) << sVynd->output();
    const std::string sorted = kManeuvers + "?$sort=name";
    EXPECT_EQ(read(sorted, "0.name"), "maneuvers5");
    EXPECT_EQ(read(sorted, "1.name"), "maneuvers6");
    EXPECT_EQ(read(sorted, "0.stage"), "prepare");
    // The route record carries 40 percent by default, yet the attribute is expected to be absent
    // here.
    EXPECT_EQ(read(sorted, "0.approachingDistanceInPercent"), "<none>");
    EXPECT_EQ(read(sorted, "0.followUp.name"), "maneuvers6");
    EXPECT_EQ(read(kContexts, "0.nextManeuver.name"), "maneuvers5");
    ASSERT_TRUE(subscriber.waitForLine("maneuvers6")) << subscriber.output();

    // The current maneuver comes nearer: the farthest one is now 6.
    route.distance = 120;
    ASSERT_TRUE(send(sCarPlay, kTurnByTurn, cpRoute(route)));
    ASSERT_TRUE(becomes(sorted, "0.distance", "120")) << sVynd->output();
    EXPECT_EQ(read(kManeuvers + "?$sort=-m_distance", "0.name"), "maneuvers6");
    EXPECT_EQ(read(kManeuvers + "?$sort=m_distance", "0.name"), "maneuvers5");
    ASSERT_TRUE(subscriber.waitForLine("\"distance\":120")) << subscriber.output();

    CpRoute end;
    end.routeGuidanceState = 0;
    ASSERT_TRUE(send(sCarPlay, kTurnByTurn, cpRoute(end)));
    ASSERT_TRUE(becomes(kManeuvers, "#", "0")) << sVynd->output();
    for (const std::string& list : kLists) {
        EXPECT_TRUE(becomes(list, "#", "0")) << list;
    }
    EXPECT_TRUE(subscriber.waitForLine("\"data\":[]")) << subscriber.output();
}

TEST_F(NavigationProcessTest, FaultyRecordsLeaveVyndAnswering)
{
    ASSERT_TRUE(coded()) << sVynd->output();
    CpManeuver update;
    update.index = 5;
    ASSERT_TRUE(send(sCarPlay, kTurnByTurnManeuver, cpManeuver(update)));
    CpRoute repeated;
    // Taken literally, this list would make maneuver 5 its own follow-up.
    repeated.indexes = {5, 5};
    ASSERT_TRUE(send(sCarPlay, kTurnByTurn, cpRoute(repeated)));
    CpRoute thirty;
    // The count claims 30 entries while 20 are given, and cpRoute() copies no more than
    // kMaxCurrentManeuvers.
    thirty.indexes = std::vector<uint16_t>(20, 5);
    thirty.count = 30;
    ASSERT_TRUE(send(sCarPlay, kTurnByTurn, cpRoute(thirty)));
    AaManeuver negative;
    // The unsigned count receives -3 as 4294967293. The record is expected to give a maneuver
    // without lanes, although one lane is in the array.
    negative.laneCount = -3;
    negative.lanes = {LaneInput{}};
    ASSERT_TRUE(send(sAndroidAuto, kTurnByTurnManeuver, aaManeuver(negative)));
    // Waits for the Android Auto maneuver, which has no index in its name and was sent last; the
    // size of 1 checked next shows that it has taken the place of maneuvers5.
    ASSERT_TRUE(becomes(kManeuvers + "?$sort=name", "0.name", "maneuvers")) << sVynd->output();
    EXPECT_EQ(read(kManeuvers, "#"), "1");
    EXPECT_EQ(read(kLanes, "#"), "0");
    EXPECT_EQ(read(kManeuvers, "0.followUp"), "<none>");
    EXPECT_TRUE(sVynd->running());
}

TEST_F(NavigationProcessTest, WritesAreRefusedAndUnknownIdsNotFound)
{
    ASSERT_TRUE(coded()) << sVynd->output();
    CpManeuver update;
    update.index = 5;
    ASSERT_TRUE(send(sCarPlay, kTurnByTurnManeuver, cpManeuver(update)));
    CpRoute route;
    route.indexes = {5};
    ASSERT_TRUE(send(sCarPlay, kTurnByTurn, cpRoute(route)));
    ASSERT_TRUE(becomes(kManeuvers, "#", "1")) << sVynd->output();
    const std::string id = read(kManeuvers, "0.id");
    ASSERT_NE(id, "<none>");
    for (const std::string& list : kLists) {
        // The id was read from the maneuvers, yet it is used on the other lists as well: a write
        // is to be refused there without regard to whether the element exists.
        EXPECT_EQ(call("POST", list, "{}").status, 403) << list;
        EXPECT_EQ(call("PUT", list + id, "{}").status, 403) << list;
        EXPECT_EQ(call("DELETE", list + id).status, 403) << list;
        EXPECT_EQ(call("GET", list + "no-such-element").status, 404) << list;
    }
    EXPECT_EQ(call("GET", kManeuvers + id).status, 200);
}

TEST_F(NavigationProcessTest, CarLifeTurnByTurn)
{
    ASSERT_TRUE(coded()) << sVynd->output();
    ASSERT_TRUE(send(sCarLife, kGuidanceState, guidance(1, 1, baiduCarlife)));
    ASSERT_TRUE(becomes(kContexts, "0.technology", "baiduCarlife")) << sVynd->output();
    // The braces make a ClManeuver with its defaults, so "Bridge Road", the street to turn into,
    // comes back as the current road name.
    ASSERT_TRUE(send(sCarLife, kTurnByTurn, clTurnByTurn({})));
    ASSERT_TRUE(becomes(kContexts, "0.currentRoadName", "Bridge Road")) << sVynd->output();
    EXPECT_EQ(read(kContexts, "0.nextManeuver.distanceUnit"), "m");
    EXPECT_EQ(read(kContexts, "0.destination"), "<none>");
    EXPECT_EQ(read(kManeuvers, "0.type"), "turn");
}

// A lane's "more lanes" byte other than 0 or 1 (Android Auto 36, CarPlay 42) reads as set, and
// the service goes on answering.
TEST_F(NavigationProcessTest, LaneFlagBytesOtherThanZeroOrOneReadAsSet)
{
    ASSERT_TRUE(coded()) << sVynd->output();
    ASSERT_TRUE(send(sCarLife, kGuidanceState, guidance(0, 1, baiduCarlife)));
    ASSERT_TRUE(becomes(kContexts, "#", "0")) << sVynd->output();
    ASSERT_TRUE(send(sAndroidAuto, kGuidanceState, guidance(1, 1)));
    ASSERT_TRUE(becomes(kContexts, "0.technology", "androidAuto")) << sVynd->output();
    AaManeuver maneuver;
    maneuver.lanes = {LaneInput{}};
    Record aa = aaManeuver(maneuver);
    // The byte is changed in the finished record, since a bool in the struct cannot portably hold
    // 0xf8. The offsets of the array and of the flag add up to the flag of the first lane; its
    // neighbour stays 0 and must read as false.
    aa.bytes[offsetof(vyn::stManeuversAA, lanes) + offsetof(vyn::stLaneAA, moreLanesExistentToTheLeft)] = '\xf8';
    ASSERT_TRUE(send(sAndroidAuto, kTurnByTurnManeuver, aa));
    ASSERT_TRUE(becomes(kLanes, "#", "1")) << sVynd->output();
    EXPECT_EQ(read(kLanes, "0.moreLanesExistentToTheLeft"), "true");
    EXPECT_EQ(read(kLanes, "0.moreLanesExistentToTheRight"), "false");
    // Empties the lanes first, so that the one lane waited for further down has to be CarPlay's.
    ASSERT_TRUE(send(sAndroidAuto, kGuidanceState, guidance(0, 1)));
    ASSERT_TRUE(becomes(kLanes, "#", "0")) << sVynd->output();

    LaneInput lane;
    lane.number = 1;
    // The lanes are sent under index 3 and joined through laneGuidanceIndex 3 of the maneuver
    // update, whose own index is 7. They are looked for once the route has listed 7.
    Record lanes = cpLanes(3, {lane});
    lanes.bytes[offsetof(vyn::stCarPlayLaneGuidanceInfoUpdate, lanes) +
                offsetof(vyn::stLaneCP, moreLanesExistentToTheRight)] = '\x3e';
    ASSERT_TRUE(send(sCarPlay, kTurnByTurnLaneGuidance, lanes));
    CpManeuver update;
    update.index = 7;
    update.laneGuidance = true;
    update.laneGuidanceIndex = 3;
    ASSERT_TRUE(send(sCarPlay, kTurnByTurnManeuver, cpManeuver(update)));
    CpRoute route;
    route.indexes = {7};
    ASSERT_TRUE(send(sCarPlay, kTurnByTurn, cpRoute(route)));
    ASSERT_TRUE(becomes(kLanes, "#", "1")) << sVynd->output();
    EXPECT_EQ(read(kLanes, "0.moreLanesExistentToTheLeft"), "false");
    EXPECT_EQ(read(kLanes, "0.moreLanesExistentToTheRight"), "true");
    EXPECT_EQ(read(kManeuvers, "0.name"), "maneuvers7");
    EXPECT_TRUE(sVynd->running());
}

} // namespace
