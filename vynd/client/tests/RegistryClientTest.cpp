// The registry client: answers as a table of scenarios, then against the simulated registry.

#include "vynd/client/VynServiceManagementClient.h"
#include "vynd/client/tests/SharedSim.h"

#include "platform/plumex/LogCapture.h"
#include "testsupport/LogMatchers.h"
#include "testsupport/WaitFor.h"

#include <gtest/gtest.h>

#include <mutex>

namespace {

using vyn::client::VynServiceManagementClient;
using vyn::client::test::message;
using vyn::client::test::sharedSim;

// Records which clients were started, in order.
class Starts {
public:
    // The position in the array ties a starter to its service, so the names must stay in the order
    // in which the client's query lists the services. The starters keep a pointer to this object,
    // which must outlive the client.
    std::array<VynServiceManagementClient::Starter, 7> starters()
    {
        std::array<VynServiceManagementClient::Starter, 7> made;
        const char* names[] = {"speech", "guidance", "factoryreset", "notification",
                               "callservices", "datacollection", "permission"};
        for (std::size_t index = 0; index < made.size(); ++index) {
            // The name is copied into the callback, because the local array of names is gone when
            // a starter runs.
            made[index] = [this, name = std::string(names[index])] {
                std::lock_guard<std::mutex> guard(mMutex);
                mStarted.push_back(name);
            };
        }
        return made;
    }

    // Returns a copy made under the lock, so a case can compare it while starters still run on
    // another thread.
    std::vector<std::string> started()
    {
        std::lock_guard<std::mutex> guard(mMutex);
        return mStarted;
    }

private:
    std::mutex mMutex;
    std::vector<std::string> mStarted;
};

// Builds a registry answer from pairs of name and address. One pair {"guidance", u} gives "data":
// [{"name": "guidance", "uri": "u"}], and a comma goes before every entry but the first. Nothing
// is escaped, so the values must not contain quotes.
std::string entries(const std::vector<std::pair<std::string, std::string>>& list)
{
    std::string json = R"({"type": "data", "uri": "/?name=", "data": [)";
    for (std::size_t index = 0; index < list.size(); ++index) {
        json += (index == 0 ? "" : ",") + std::string(R"({"name": ")") + list[index].first + R"(", "uri": ")" +
                list[index].second + "\"}";
    }
    return json + "]}";
}

// Any non-empty address will do, since the starters only record and nobody connects to it.
const std::string kUrl = "http://[::1]:1/";

TEST(RegistryClient, QueryNamesTheSevenServices)
{
    Starts starts;
    VynServiceManagementClient client(starts.starters());
    EXPECT_EQ("/?name=speechactivationcontroller,guidance,factoryresetcontroller,notificationmanager,callservices,"
              "osdatacollection,PermissionManagement",
              client.query());
}

TEST(RegistryClient, AnswersStartEachClientOnce)
{
    // The started list is cumulative: it names everything started since the scenario began, not
    // just by this step. An empty log text means that the step checks no line.
    struct Step {
        std::string json;
        std::vector<std::string> startedAfter;
        std::string logged;
    };
    struct Scenario {
        const char* name;
        std::vector<Step> steps;
        bool unsubscribes;
    };
    // An empty address leaves a service unstarted but open for a later answer; a service already
    // started is not started again. Entries are handled one by one: when the second of three has
    // no uri, guidance before it is started and osdatacollection after it is not. The registry is
    // unsubscribed only once all seven have been started, in whatever order they were listed.
    const Scenario scenarios[] = {
        {"empty uri, later given",
         {{entries({{"guidance", kUrl}, {"callservices", ""}}), {"guidance"},
           "[VYN][Client] Uri of callservices service is not available"},
          {entries({{"callservices", kUrl}}), {"guidance", "callservices"}, "name service callservices"}},
         false},
        {"repeated",
         {{entries({{"osdatacollection", kUrl}, {"osdatacollection", kUrl}}), {"datacollection"}, ""},
          {entries({{"osdatacollection", kUrl}}), {"datacollection"}, ""}},
         false},
        {"unknown name",
         {{entries({{"radio", kUrl}}), {}, "[VYN][Client][managementClient] name service radio"}},
         false},
        {"no data array",
         {{R"({"type": "data", "uri": "/?name="})", {}, "[VYN][Client][exception] : "}},
         false},
        {"entry without uri ends the message",
         {{R"({"type": "data", "data": [{"name": "guidance", "uri": "u1"}, {"name": "callservices"},
                                        {"name": "osdatacollection", "uri": "u2"}]})",
           {"guidance"}, "[VYN][Client][exception] : "}},
         false},
        {"all seven",
         {{entries({{"PermissionManagement", kUrl}, {"guidance", kUrl}, {"speechactivationcontroller", kUrl},
                    {"callservices", kUrl}, {"factoryresetcontroller", kUrl}, {"notificationmanager", kUrl},
                    {"osdatacollection", kUrl}}),
           {"permission", "guidance", "speech", "callservices", "factoryreset", "notification", "datacollection"},
           ""}},
         true},
    };
    for (const Scenario& scenario : scenarios) {
        SCOPED_TRACE(scenario.name);
        plumex::LogCapture log;
        Starts starts;
        // One client for all steps of a scenario, as it has to remember between messages what it
        // has started. A new scenario gets a new client, log and record.
        VynServiceManagementClient client(starts.starters());
        kelp::WsSubscribeClient subscription("::1", 1, false, "");
        for (const Step& step : scenario.steps) {
            // Called directly, so the starters have run when it returns and the checks need no
            // waiting.
            client.onData(subscription, message(step.json));
            EXPECT_EQ(step.startedAfter, starts.started());
            if (!step.logged.empty()) {
                EXPECT_THAT(log, zorv::test::Logged(step.logged)) << step.logged;
            }
        }
        // Without a subscription client the unsubscribe is logged as failed, but it is tried.
        EXPECT_EQ(scenario.unsubscribes, log.contains("isUnsubscribe"));
    }
}

TEST(RegistryClient, SubscribesTheRegistryAndStartsTheListedServices)
{
    vyn::testing::HeadUnitSim& sim = sharedSim();
    plumex::LogCapture log;
    sim.listAll();
    // Guidance is emptied before the client subscribes, so that the first answer lists it without
    // an address and six of the seven are started.
    sim.registry.setService("guidance", "");
    Starts starts;
    VynServiceManagementClient client(starts.starters());
    client.start();
    EXPECT_TRUE(sim.log.waitFor({"SUBSCRIBE " + client.query()}));
    ASSERT_TRUE(zorv::test::eventuallyMatches([&] { return starts.started().size(); }, ::testing::Eq(6)));
    // The order is that of the simulated registry's list, with guidance left out.
    EXPECT_EQ((std::vector<std::string>{"speech", "factoryreset", "notification", "callservices", "datacollection",
                                        "permission"}),
              starts.started());

    // The last one listed with its address: all are started and the registry is no longer watched.
    sim.registry.setService("guidance", sim.urlOf(vyn::testing::SimPorts::GUIDANCE));
    ASSERT_TRUE(zorv::test::eventuallyMatches([&] { return starts.started().size(); }, ::testing::Eq(7)));
    EXPECT_EQ("guidance", starts.started().back());
    // Waited for, because the unsubscribe follows the last start and may not be logged yet when
    // the starter has been recorded.
    EXPECT_THAT(log, zorv::test::EventuallyLogged("[VYN][Client] Event [" + client.query() + "] - isUnsubscribe 1"));
}

} // namespace
