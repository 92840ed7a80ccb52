// The audio-management client and its client frame against audio-management doubles of their
// own, on the manual clock.
#include "dravo/src/BRAXservice/HC_brax_audio.h"
#include "dravo/tests/AudioWorld.h"
#include "platform/plumex/LogCapture.h"
#include "testsupport/FreePort.h"
#include "testsupport/WaitFor.h"
#include "testsupport/LogMatchers.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using dravo::test::AudioManagementDouble;
using dravo::test::audioWorld;
using Strings = std::vector<std::string>;

const std::string kConnections = "/audiomanagement/connections/";
const std::string kSources = "/audiomanagement/sources/";

// The subscriptions in the order the client makes them.
Strings expectedSubscriptions()
{
    Strings uris;
    for (const char* id : {"0105", "0106", "0107", "0108", "0109", "010a", "010b", "010c", "0002", "006f"}) {
        uris.push_back("SUBSCRIBE " + kConnections + "646fda12-f747-5a7c-afc1-d917b971" + id + "?$fields=status");
    }
    for (const char* id : {"0096", "0097", "0005", "0002", "0003"}) {
        uris.push_back("SUBSCRIBE " + kSources + "07944a49-863c-52db-8c01-0995e3b5" + id + "?$fields=audioStatus");
    }
    return uris;
}

Strings linesStarting(const AudioManagementDouble& service, const std::string& prefix)
{
    Strings lines;
    for (const std::string& line : service.log.lines()) {
        if (line.rfind(prefix, 0) == 0) {
            lines.push_back(line);
        }
    }
    return lines;
}

class AudioClientTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { audioWorld(); }
    void SetUp() override { mSeen = clock().begun(); }

    static dravo::test::ManualClock& clock() { return *audioWorld().clock; }
    // Lets the connection thread make its next attempt once it pauses before it: a pause begun
    // since the last step, not the last one still ending.
    void nextAttempt()
    {
        ASSERT_TRUE(zorv::test::waitFor([&] { return clock().begun() > mSeen && clock().waiters() == 1; }));
        mSeen = clock().begun();
        clock().advance(std::chrono::milliseconds(100));
    }

    std::size_t mSeen = 0;
};

TEST_F(AudioClientTest, ConnectionThreadGivesUpAfterTenAttemptsWithoutA200)
{
    struct Case {
        int refusals;
        bool subscribed;
    };
    // The service answers 404 for a few attempts and then 200; or until the tenth has passed.
    const Case cases[] = {{3, true}, {10, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.refusals);
        AudioManagementDouble service;
        service.setPathStatus(404);
        plumex::LogCapture log;
        auto client = std::make_unique<HCBraxClientAudioManager>(service.host(), service.port());
        for (int attempt = 1; attempt <= c.refusals; ++attempt) {
            nextAttempt();
            // Each attempt checks both collections.
            ASSERT_TRUE(zorv::test::waitFor(
                [&] { return linesStarting(service, "GET ").size() == static_cast<std::size_t>(2 * attempt); }));
        }
        if (c.subscribed) {
            service.setPathStatus(200);
            nextAttempt();
            ASSERT_TRUE(zorv::test::waitFor([&] { return client->isReady(); }));
            EXPECT_EQ(linesStarting(service, "SUBSCRIBE "), expectedSubscriptions());
        } else {
            ASSERT_THAT(log, zorv::test::EventuallyLogged("[audio] DataThread end"));
            // Answering now is too late: nothing starts the thread again.
            service.setPathStatus(200);
            EXPECT_EQ(clock().waiters(), 0U);
            EXPECT_FALSE(client->isReady());
            EXPECT_TRUE(linesStarting(service, "SUBSCRIBE ").empty());
            EXPECT_EQ(linesStarting(service, "GET ").size(), 20U);
        }
    }
}

TEST_F(AudioClientTest, SubscriptionsGoOutOneAtATimeInTableOrder)
{
    AudioManagementDouble service;
    plumex::LogCapture log;
    auto client = std::make_unique<HCBraxClientAudioManager>(service.host(), service.port());
    // Until a status arrives every connection counts as stopped.
    for (int id = 0; id <= 9; ++id) {
        EXPECT_EQ(client->getCHConnectedStatus(static_cast<eHICAR_AUIDO_CONNECTION_ID>(id)), 0U) << id;
    }
    EXPECT_EQ(client->getCHConnectedStatus(static_cast<eHICAR_AUIDO_CONNECTION_ID>(10)), 2U);
    nextAttempt();
    ASSERT_TRUE(zorv::test::waitFor([&] { return client->isReady(); }));
    EXPECT_EQ(linesStarting(service, "SUBSCRIBE "), expectedSubscriptions());
    // The next subscription goes out only after the answer to the one before.
    std::size_t paths = 0;
    std::size_t answers = 0;
    for (const std::string& text : log.texts()) {
        if (text.find("[HC][audio] subscribe path:") != std::string::npos) {
            EXPECT_GE(answers, paths) << "subscription " << paths + 1 << " went out before an answer";
            ++paths;
        } else if (text.find("[HC][audio] subscribe OK!") != std::string::npos) {
            ++answers;
        }
    }
    EXPECT_EQ(paths, 15U);
    EXPECT_EQ(answers, 15U);
    // The initial statuses arrived: a status pushed now changes the table.
    service.setConnectionStatus("646fda12-f747-5a7c-afc1-d917b9710107", "paused");
    ASSERT_TRUE(zorv::test::eventuallyMatches([&] { return client->getCHConnectedStatus(HC_AUDIO_CONNECTION_RING); },
                                              ::testing::Eq(2)));
}

TEST_F(AudioClientTest, SubscriptionNeverAnsweredIsGivenUpAfterTheBound)
{
    AudioManagementDouble service;
    const std::string first = kConnections + "646fda12-f747-5a7c-afc1-d917b9710105?$fields=status";
    service.withholdSubscription(first);
    plumex::LogCapture log;
    auto client = std::make_unique<HCBraxClientAudioManager>(service.host(), service.port());
    nextAttempt();
    // The client waits for the answer that does not come, as long as the bound.
    ASSERT_TRUE(zorv::test::waitFor([&] { return service.heldSubscriptions() == 1 && clock().waiters() == 1; }));
    clock().advance(std::chrono::milliseconds(2999));
    EXPECT_FALSE(log.contains("no answer to the subscription"));
    clock().advance(std::chrono::milliseconds(1));
    ASSERT_THAT(log, zorv::test::EventuallyLogged("[HC][audio] subscribe path:" + kConnections +
                                                  "646fda12-f747-5a7c-afc1-d917b9710106"));
    EXPECT_EQ(log.count("no answer to the subscription in 3000 ms"), 1U);
    // Once the service answers again, the rest follow.
    service.releaseSubscriptions();
    ASSERT_TRUE(zorv::test::waitFor([&] { return client->isReady(); }));
    EXPECT_EQ(linesStarting(service, "SUBSCRIBE "), expectedSubscriptions());
}

TEST_F(AudioClientTest, ServiceUnreachableAtStart)
{
    // Nothing listens where the service is said to be: every attempt fails, the thread ends.
    {
        plumex::LogCapture log;
        auto client = std::make_unique<HCBraxClientAudioManager>("127.0.0.1", zorv::test::freeLoopbackPort());
        for (int attempt = 0; attempt < 10; ++attempt) {
            nextAttempt();
        }
        ASSERT_THAT(log, zorv::test::EventuallyLogged("[audio] DataThread end"));
        EXPECT_FALSE(client->isReady());
        EXPECT_FALSE(log.contains("subscribe path:"));
        EXPECT_GE(log.count("[HC][audio] BraxClientException:"), 20U);
    }
    // The service is found nowhere: no client; a later call, when it is found, makes one.
    {
        const std::string map = std::getenv("BRAX_SERVICE_MAP");
        const std::string registryPort = std::to_string(zorv::test::freeLoopbackPort());
        ::setenv("BRAX_SERVICE_MAP", "othermanagement=[::1]:1", 1);
        ::setenv("BRAX_REGISTRY_HOST", "127.0.0.1", 1);
        ::setenv("BRAX_REGISTRY_PORT", registryPort.c_str(), 1);
        plumex::LogCapture log;
        EXPECT_EQ(HCBraxClientAudioManager::create(), nullptr);
        EXPECT_THAT(log, zorv::test::Logged("[audio] BraxClientException:"));
        ::setenv("BRAX_SERVICE_MAP", map.c_str(), 1);
        ::unsetenv("BRAX_REGISTRY_HOST");
        ::unsetenv("BRAX_REGISTRY_PORT");
        std::unique_ptr<HCBraxClientAudioManager> client(HCBraxClientAudioManager::create());
        ASSERT_NE(client, nullptr);
        // Ended while it pauses before its first attempt.
    }
}

} // namespace
