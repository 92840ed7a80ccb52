// The data-collection client against the simulated service.

#include "vynd/client/SClientDataCollection.h"
#include "vynd/client/tests/SharedSim.h"

#include "platform/plumex/LogCapture.h"
#include "testsupport/LogMatchers.h"
#include "testsupport/WaitFor.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace {

using vyn::client::SClientDataCollection;
using vyn::client::test::message;
using vyn::client::test::sharedSim;

TEST(DataCollectionClient, FindsTheOnlineItemAndPostsUsageRecords)
{
    vyn::testing::HeadUnitSim& sim = sharedSim();
    plumex::LogCapture log;
    const std::string item = "/osdatacollection/collectionItems/" + sim.collectionItems.findByName("datacollection_online");
    // The simulator and its request log are shared between tests, so the counts are taken before
    // the client exists and later checks compare against them.
    const std::size_t unsubscribed = sim.log.count({"UNSUBSCRIBE /osdatacollection/collectionItems/"});
    const std::size_t recorded = sim.log.count({"POST " + item});
    SClientDataCollection client;
    client.sendDataToDCU(vyn::appleCarPlay);  // before the item is known: dropped
    client.start();
    ASSERT_TRUE(zorv::test::eventuallyMatches([&] { return client.dcuUri(); }, ::testing::Eq(item)));

    client.sendDataToDCU(vyn::appleCarPlay);
    client.sendDataExitToDCU(vyn::huaweiHiCar);
    client.sendDataToDCU(vyn::androidAuto);
    // Three calls, two posts: the androidAuto record is not sent. The record from before the start
    // is missing from the count as well.
    ASSERT_EQ(recorded + 2, sim.log.count({"POST " + item, "\"dataType\":\"others\""}));
    // The list stays followed, so that the client sees the service go away.
    EXPECT_EQ(unsubscribed, sim.log.count({"UNSUBSCRIBE /osdatacollection/collectionItems/"}));
    std::vector<std::string> posts;
    for (const std::string& line : sim.log.lines()) {
        if (line.rfind("POST " + item, 0) == 0) {
            posts.push_back(line);
        }
    }
    // Lines stand in the order of the requests, so dropping the first ones leaves this test's own.
    // With recorded at 3, five lines match and the last two remain, the Carplay one first.
    posts.erase(posts.begin(), posts.begin() + static_cast<std::ptrdiff_t>(recorded));
    ASSERT_EQ(2u, posts.size());
    // The backslashes are really in the logged body: the usage record is JSON text carried as a
    // string inside the posted JSON, so its quotes are escaped. A record of use has status "1", a
    // record of exit "2".
    EXPECT_NE(std::string::npos, posts[0].find(R"(\"status\":\"1\",\"page\":\"Carplay\")")) << posts[0];
    EXPECT_NE(std::string::npos, posts[1].find(R"(\"status\":\"2\",\"page\":\"hiCar\")")) << posts[1];
    EXPECT_NE(std::string::npos, posts[0].find(R"(\"eventId\":\"3rdPlatUseEvent\",\"appId\":\"LinuxThirdPlatUse\")"));
    EXPECT_THAT(log, zorv::test::Logged("[VYN][Client][DataCollection] Created sendDataToDCU at response: "));
}

// A record that reaches an item the service no longer holds (the client took the service's
// return too late to see its new item) goes once more to the item the list names now.
TEST(DataCollectionClient, ARecordItsItemNoLongerTakesGoesToTheItemListedNow)
{
    vyn::testing::HeadUnitSim& sim = sharedSim();
    const std::string item = "/osdatacollection/collectionItems/" + sim.collectionItems.findByName("datacollection_online");
    const std::string gone = "/osdatacollection/collectionItems/an-item-of-the-service-before";
    // The page narrows the count to carlife records, which the test above does not send to the
    // same item.
    const std::size_t recorded = sim.log.count({"POST " + item, R"(\"page\":\"carlife\")"});
    // The simulator's request log is the program's: a repeated run of this case finds the posts
    // of the runs before it there.
    const std::size_t goneBefore = sim.log.count({"POST " + gone});
    SClientDataCollection client(std::chrono::milliseconds(1));
    client.start();
    ASSERT_TRUE(zorv::test::eventuallyMatches([&] { return client.dcuUri(); }, ::testing::Eq(item)));
    kelp::WsSubscribeClient subscription("::1", 1, false, "");
    // Calling the handler directly replaces the item found by the real subscription with one the
    // simulator does not hold. The next post therefore goes to a path that is refused.
    client.onData(subscription,
                  message(R"({"type": "data", "data": [{"name": "datacollection_online", "uri": ")" + gone + R"("}]})"));

    client.sendDataExitToDCU(vyn::baiduCarlife);
    ASSERT_TRUE(sim.log.waitFor({"POST " + item, R"(\"page\":\"carlife\")"}, recorded + 1));
    // Exactly one attempt went to the missing item: the repeat used the listed one, and the client
    // now holds that item again for later records.
    EXPECT_EQ(goneBefore + 1u, sim.log.count({"POST " + gone}));
    EXPECT_EQ(item, client.dcuUri());
}

TEST(DataCollectionClient, ItemAnswersAsATable)
{
    struct Case {
        const char* json;
        std::string uri;
        std::string logged;
    };
    // The item is chosen by its name and not by its position: in the second case it is the second
    // entry, giving "/a/b/2". A single object in place of an array is accepted too, but without a
    // uri the result stays empty. An empty logged text means that no line is checked.
    const Case cases[] = {
        {R"({"type": "data"})", "", "No data object in response"},
        {R"({"type": "data", "data": [{"name": "other", "uri": "/a/b/1"}, {"name": "datacollection_online", "uri": "/a/b/2"}]})",
         "/a/b/2", "[VYN][Client][DataCollection] Get m_dcuURI: /a/b/2"},
        {R"({"type": "data", "data": {"name": "datacollection_online"}})", "", ""},
        {R"({"type": "data", "data": 5})", "", "Format unknown"},
    };
    for (const Case& test : cases) {
        plumex::LogCapture log;
        // A new client for each case, so that an item found in one case cannot show up as the
        // result of the next.
        SClientDataCollection client;
        kelp::WsSubscribeClient subscription("::1", 1, false, "");
        client.onData(subscription, message(test.json));
        EXPECT_EQ(test.uri, client.dcuUri()) << test.json;
        if (!test.logged.empty()) {
            EXPECT_THAT(log, zorv::test::Logged(test.logged)) << test.json;
        }
    }
}

TEST(DataCollectionClient, MessageIdsAreLowercaseHexadecimal)
{
    // The argument is the number of characters in the result, not of bytes: 12 gives 12
    // hexadecimal digits.
    const std::string id = SClientDataCollection::generalID(12);
    EXPECT_EQ(12u, id.size());
    EXPECT_EQ(std::string::npos, id.find_first_not_of("0123456789abcdef"));
}

} // namespace
