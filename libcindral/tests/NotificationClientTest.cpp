// Tests of NotificationClient.
#include "testsupport/LogMatchers.h"
#include "libcindral/src/client/QlmNotificationClient.h"
#include "libcindral/tests/NotificationManager.h"
#include "platform/plumex/LogCapture.h"
#include "platform/plumex/TraceLevels.h"
#include "testsupport/IsolatedCases.h"
#include "testsupport/WaitFor.h"
#include "testsupport/ScopedSetting.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using cindral_test::NotificationManager;
using cindral_test::NotificationResource;
using qlm::QlmBraxNotifications;
using qlm::client::Qlm_Notification_Client;
using zorv::test::waitFor;

QlmBraxNotifications record(const char* name, const char* headline, int textIdHmi)
{
    QlmBraxNotifications record{};
    std::strncpy(record.name, name, sizeof(record.name) - 1);
    std::strncpy(record.headline, headline, sizeof(record.headline) - 1);
    record.dismissable = 1;
    record.iconRefID = 7;
    record.textIdHmi = textIdHmi;
    record.timestamp = 100;
    return record;
}

Qlm_Notification_Client& startedClient()
{
    Qlm_Notification_Client& client = Qlm_Notification_Client::GetInstance();
    EXPECT_TRUE(client.QlmNotification_Start());
    return client;
}

// Its cases need a process of their own: the notification client is a singleton of the process,
// started by a case and never stopped.
ZORV_ISOLATED_CASES("NotificationClient.*");

TEST(NotificationClient, ANotificationIsCreatedWatchedAndDeletedOnceTheUserDismissesIt)
{
    NotificationManager manager;
    plumex::LogCapture log;
    Qlm_Notification_Client& client = startedClient();

    client.hanldeJronUpdateWlanNoti(record("CarPlay WL off", "Some headline", 74));

    const auto posted = manager.resource.posted();
    ASSERT_EQ(posted.size(), 1u);
    const Poco::JSON::Object& body = *posted[0];
    EXPECT_EQ(body.getValue<std::string>("name"), "CarPlay WL off");
    EXPECT_TRUE(body.getValue<bool>("dismissable"));
    EXPECT_FALSE(body.getValue<bool>("dismissed"));
    EXPECT_EQ(body.getValue<std::string>("headline"), "");  // logged, never sent
    EXPECT_EQ(body.getValue<std::string>("text"), "");
    EXPECT_EQ(body.getValue<int>("iconRefID"), 7);
    EXPECT_EQ(body.getValue<int>("priority"), 0);
    EXPECT_EQ(body.getValue<int>("textIdHmi"), 74);
    EXPECT_EQ(body.getValue<int>("timestamp"), 100);
    EXPECT_FALSE(body.getValue<bool>("triggerAction"));
    EXPECT_TRUE(body.get("triggerAction").isBoolean());

    const std::vector<std::string> ids = manager.resource.ids();
    ASSERT_EQ(ids.size(), 1u);
    const std::string element = Qlm_Notification_Client::NOTIFICATION_SERVICE_PATH + ids[0];
    EXPECT_EQ(client.elementUris(), std::vector<std::string>{element + "?$fields=dismissed"});

    // The state delivered with the subscription and a change that is no dismissal leave the
    // notification alone.
    ASSERT_TRUE(zorv::test::eventuallyMatches([&] { return log.count("Received data from"); }, ::testing::Ge(1)));
    manager.resource.setDismissed(ids[0], false);
    ASSERT_TRUE(zorv::test::eventuallyMatches([&] { return log.count("Received data from"); }, ::testing::Ge(2)));
    EXPECT_TRUE(manager.resource.deleted().empty());

    manager.resource.setDismissed(ids[0], true);
    ASSERT_TRUE(waitFor([&] { return !manager.resource.deleted().empty(); }));
    EXPECT_EQ(manager.resource.deleted(), ids);
    ASSERT_THAT(log, zorv::test::EventuallyLogged("Delete " + element + " successful"));
    EXPECT_TRUE(client.elementUris().empty());
    // The whole of an ordinary notification's life is information.
    for (const plumex::LogLine& line : log.lines()) {
        EXPECT_LE(line.level, plumex::kTraceInfo) << line.text;
    }
}

TEST(NotificationClient, ARefusedOrUnlocatedCreationIsNotWatched)
{
    struct Case {
        NotificationResource::Answer answer;
        const char* expectedLine;
        int expectedLevel;
    };
    const Case cases[] = {
        {NotificationResource::Answer::OkWithoutLocation, "Created Notification at location: ", plumex::kTraceInfo},
        {NotificationResource::Answer::BadRequest, "Create Notification failed - error 400", plumex::kTraceWarning},
    };
    NotificationManager manager;
    Qlm_Notification_Client& client = startedClient();
    for (const Case& c : cases) {
        plumex::LogCapture log;
        manager.resource.answerWith(c.answer);

        client.hanldeJronUpdateWlanNoti(record("AA WL on", "", 77));

        EXPECT_EQ(log.levelOf(c.expectedLine), c.expectedLevel) << c.expectedLine;
        EXPECT_THAT(log, ::testing::Not(zorv::test::Logged("isSubscribe"))) << c.expectedLine;
        EXPECT_TRUE(client.elementUris().empty()) << c.expectedLine;
    }
    EXPECT_EQ(manager.resource.posted().size(), 2u);
}

TEST(NotificationClient, WithoutTheNotificationManagerTheNotificationIsGivenUp)
{
    unsigned short freePort = 0;
    {
        NotificationManager gone;  // takes a free port and leaves it
        freePort = gone.server.getPort();
    }
    zorv::test::ScopedSettings endpoint;
    NotificationManager::pointClientAt(endpoint, "::1", freePort);
    plumex::LogCapture log;
    Qlm_Notification_Client& client = Qlm_Notification_Client::GetInstance();
    client.QlmNotification_Start();

    client.hanldeJronUpdateWlanNoti(record("PN WL off", "", 72));

    EXPECT_EQ(log.levelOf("[BraxClientException] : "), plumex::kTraceWarning);
    EXPECT_THAT(log, ::testing::Not(zorv::test::Logged("Created Notification")));
    EXPECT_TRUE(client.elementUris().empty());
}

TEST(NotificationClient, ANotificationBeforeTheStartEndsWithClientNotSet)
{
    plumex::LogCapture log;
    Qlm_Notification_Client& client = Qlm_Notification_Client::GetInstance();

    client.hanldeJronUpdateWlanNoti(record("PN WL off", "", 72));

    EXPECT_THAT(log, zorv::test::Logged("[exception] : [Notification]Client not set. Must startQlmClient first!"));
    // Without a subscription client, subscribing is refused with a log line, not a throw.
    std::string uri = "/notificationmanager/notifications/x";
    client.subscribeNotification(uri);
    EXPECT_EQ(uri, "/notificationmanager/notifications/x?$fields=dismissed");
    EXPECT_THAT(log, zorv::test::Logged("[Poco::NullPointerException]"));
    EXPECT_THAT(log, zorv::test::Logged("Can not subscribe to " + uri));
    EXPECT_TRUE(client.elementUris().empty());
}

TEST(NotificationClient, TheElementListHoldsEachUriOnceAndKeepsItsOrder)
{
    Qlm_Notification_Client& client = Qlm_Notification_Client::GetInstance();
    client.addElementUri("a");
    client.addElementUri("b");
    client.addElementUri("a");
    client.addElementUri("c");
    EXPECT_EQ(client.elementUris(), (std::vector<std::string>{"a", "b", "c"}));
    client.removeElementUri("b");
    client.removeElementUri("x");
    EXPECT_EQ(client.elementUris(), (std::vector<std::string>{"a", "c"}));
}

} // namespace
