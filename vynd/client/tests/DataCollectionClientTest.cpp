// The data-collection client against the simulated service.

#include "vynd/client/SClientDataCollection.h"
#include "vynd/client/tests/SharedSim.h"

#include "platform/plumex/LogCapture.h"
#include "testsupport/LogMatchers.h"
#include "testsupport/WaitFor.h"

#include <gtest/gtest.h>

namespace {

using vyn::client::SClientDataCollection;
using vyn::client::test::message;
using vyn::client::test::sharedSim;

TEST(DataCollectionClient, FindsTheOnlineItemAndPostsUsageRecords)
{
    vyn::testing::HeadUnitSim& sim = sharedSim();
    plumex::LogCapture log;
    SClientDataCollection client;
    client.sendDataToDCU(vyn::appleCarPlay);  // before the item is known: dropped
    client.start();
    const std::string item = "/osdatacollection/collectionItems/" + sim.collectionItems.findByName("datacollection_online");
    ASSERT_TRUE(zorv::test::eventuallyMatches([&] { return client.dcuUri(); }, ::testing::Eq(item)));
    EXPECT_THAT(log, zorv::test::EventuallyLogged("[VYN][Client]Unsubscribe OK!"));

    client.sendDataToDCU(vyn::appleCarPlay);
    client.sendDataExitToDCU(vyn::huaweiHiCar);
    client.sendDataToDCU(vyn::androidAuto);
    ASSERT_EQ(2u, sim.log.count({"POST " + item, "\"dataType\":\"others\""}));
    const std::vector<std::string> lines = sim.log.lines();
    std::vector<std::string> posts;
    for (const std::string& line : lines) {
        if (line.rfind("POST " + item, 0) == 0) {
            posts.push_back(line);
        }
    }
    ASSERT_EQ(2u, posts.size());
    EXPECT_NE(std::string::npos, posts[0].find(R"(\"status\":\"1\",\"page\":\"Carplay\")")) << posts[0];
    EXPECT_NE(std::string::npos, posts[1].find(R"(\"status\":\"2\",\"page\":\"hiCar\")")) << posts[1];
    EXPECT_NE(std::string::npos, posts[0].find(R"(\"eventId\":\"3rdPlatUseEvent\",\"appId\":\"LinuxThirdPlatUse\")"));
    EXPECT_THAT(log, zorv::test::Logged("[VYN][Client][DataCollection] Created sendDataToDCU at response: "));
}

TEST(DataCollectionClient, ItemAnswersAsATable)
{
    struct Case {
        const char* json;
        std::string uri;
        std::string logged;
    };
    const Case cases[] = {
        {R"({"type": "data"})", "", "No data object in response"},
        {R"({"type": "data", "data": [{"name": "other", "uri": "/a/b/1"}, {"name": "datacollection_online", "uri": "/a/b/2"}]})",
         "/a/b/2", "[VYN][Client][DataCollection] Get m_dcuURI: /a/b/2"},
        {R"({"type": "data", "data": {"name": "datacollection_online"}})", "", ""},
        {R"({"type": "data", "data": 5})", "", "Format unknown"},
    };
    for (const Case& test : cases) {
        plumex::LogCapture log;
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
    const std::string id = SClientDataCollection::generalID(12);
    EXPECT_EQ(12u, id.size());
    EXPECT_EQ(std::string::npos, id.find_first_not_of("0123456789abcdef"));
}

} // namespace
