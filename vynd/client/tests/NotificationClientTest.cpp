// The notification client against the simulated notification manager.

#include "vynd/client/VynNotificationClient.h"
#include "vynd/client/tests/SharedSim.h"

#include "platform/brax/client/BraxClient.h"
#include "platform/brax/client/BraxClientFactory.h"
#include "platform/brax/client/BraxClientRequest.h"
#include "platform/brax/server/BraxResponse.h"
#include "platform/plumex/LogCapture.h"
#include "testsupport/LogMatchers.h"
#include "testsupport/WaitFor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

using vyn::client::VynNotificationClient;
using vyn::client::test::message;
using vyn::client::test::sharedSim;

const std::string kPath = "/notificationmanager/notifications/";

qlm::QlmBraxNotifications notice(const char* name)
{
    qlm::QlmBraxNotifications record{};
    std::strncpy(record.mName, name, sizeof(record.mName) - 1);
    std::strncpy(record.mHeadline, "not sent", sizeof(record.mHeadline) - 1);
    record.mDismissable = 1;
    record.mIconRefId = 4;
    record.mPriority = 2;
    record.mTextIdHmi = 70;
    record.mTimestamp = 1234;
    record.mTriggerAction = 1;
    return record;
}

// Removes an attribute of a notification as the notification manager may.
void deleteField(const std::string& uri, const std::string& field)
{
    auto rest = kelp::BraxClientFactory::instance().get(kelp::BraxClientConnectOption(
        vyn::testing::SimPorts::NOTIFICATION, "::1", false, false, kelp::BraxClientConnectOption::DEFAULT_USER, true));
    kelp::BraxClientRequest request(kelp::BraxClientRequest::METHOD_DELETE, uri + "?$fields=" + field);
    kelp::BraxServerResponse response(request);
    rest->send(request, response);
}

// Requests of the simulation that are exactly `line` (a delete of a field is not a delete).
std::size_t exactly(const vyn::testing::HeadUnitSim& sim, const std::string& line)
{
    const std::vector<std::string> lines = sim.log.lines();
    return static_cast<std::size_t>(std::count(lines.begin(), lines.end(), line));
}

TEST(NotificationClient, NotificationsArePostedWatchedAndDeletedOnceDismissed)
{
    vyn::testing::HeadUnitSim& sim = sharedSim();
    plumex::LogCapture log;
    auto client = std::make_unique<VynNotificationClient>();
    client->hanldeJronUpdateWlanNoti(notice("too early"));
    EXPECT_THAT(log, zorv::test::Logged("[VYN][Client][exception] : Client not set. Must startBraxClient first!"));
    client->start();

    // Two equal notices: two notifications.
    const std::string body = R"({"dismissable":true,"dismissed":false,"headline":"","iconRefID":4,"name":"WlanOff",)"
                             R"("priority":2,"text":"","textIdHmi":70,"timestamp":1234,"triggerAction":true})";
    const std::size_t before = sim.log.count({"POST " + kPath + " " + body});
    client->hanldeJronUpdateWlanNoti(notice("WlanOff"));
    client->hanldeJronUpdateWlanNoti(notice("WlanOff"));
    EXPECT_EQ(before + 2, sim.log.count({"POST " + kPath + " " + body}));
    const std::vector<std::string> notifications = client->notificationUris();
    ASSERT_EQ(2u, notifications.size());
    for (const std::string& uri : notifications) {
        EXPECT_TRUE(sim.log.waitFor({"SUBSCRIBE " + uri + "?$fields=dismissed"}));
    }
    const std::string first = notifications[0];
    const std::string second = notifications[1];

    // Changes that are no dismissal leave the first notification alone; the second one's
    // dismissal, delivered after them, shows they were handled.
    sim.notifications.update(vyn::client::test::idOf(first), "dismissed", false);
    deleteField(first, "dismissed");
    sim.notifications.update(vyn::client::test::idOf(second), "dismissed", true);
    ASSERT_TRUE(zorv::test::waitFor([&] { return client->notificationUris() == std::vector<std::string>{first}; }));
    EXPECT_TRUE(sim.log.waitFor({"DELETE " + second}));
    EXPECT_EQ(0u, exactly(sim, "DELETE " + first));
    EXPECT_THAT(log,
                zorv::test::EventuallyLogged("[VYN][Client] Event [" + second + "?$fields=dismissed] - isUnsubscribe 1"));
    EXPECT_THAT(log, zorv::test::EventuallyLogged("[VYN][Client][VynNotificationClient] Delete " + second + " successful"));

    sim.notifications.update(vyn::client::test::idOf(first), "dismissed", true);
    ASSERT_TRUE(zorv::test::waitFor([&] { return client->notificationUris().empty(); }));
    // The notification leaves the client's list before its delete has reached the service. The
    // log already holds "DELETE <first>/dismissed" (the field's delete above), so the wait is for
    // the notification's own delete, line for line.
    EXPECT_TRUE(zorv::test::waitFor([&] { return exactly(sim, "DELETE " + first) >= 1; }));
    client->hanldeJronUpdateWlanNoti(notice("WlanOn"));
    ASSERT_EQ(1u, client->notificationUris().size());
    const std::string third = client->notificationUris()[0];

    // At the end of the process the notification still shown goes; the dismissed ones are not
    // deleted a second time. (A dismissal may arrive twice, with the subscription's first data
    // and with the change, and each is answered; the end adds nothing to that.)
    const std::size_t firstDeletes = exactly(sim, "DELETE " + first);
    const std::size_t secondDeletes = exactly(sim, "DELETE " + second);
    EXPECT_LE(1u, firstDeletes);
    EXPECT_LE(1u, secondDeletes);
    client.reset();
    EXPECT_EQ(1u, exactly(sim, "DELETE " + third));
    EXPECT_EQ(firstDeletes, exactly(sim, "DELETE " + first));
    EXPECT_EQ(secondDeletes, exactly(sim, "DELETE " + second));
}

TEST(NotificationClient, ADismissalOfAnUnknownNotificationStillEndsItsWatchAndDeletesIt)
{
    vyn::testing::HeadUnitSim& sim = sharedSim();
    // The simulator's request log is the program's: a repeated run of this case finds the
    // deletes of the runs before it there.
    const std::size_t deletesBefore = sim.log.count({"DELETE " + kPath + "unknown"});
    plumex::LogCapture log;
    VynNotificationClient client;
    client.start();
    kelp::WsSubscribeClient subscription("::1", 1, false, "");
    client.onData(subscription, message(R"({"type": "data", "data": {"uri": ")" + kPath +
                                        R"(unknown", "dismissed": true}})"));
    EXPECT_THAT(log, zorv::test::Logged("[VYN][Client] Event [" + kPath + "unknown?$fields=dismissed] - isUnsubscribe 0"));
    EXPECT_EQ(deletesBefore + 1u, sim.log.count({"DELETE " + kPath + "unknown"}));
    EXPECT_THAT(log, zorv::test::Logged("[VYN][Client][VynNotificationClient] Can not delete " + kPath + "unknown"));
    client.onData(subscription, message(R"({"type": "data"})"));
    EXPECT_THAT(log, zorv::test::Logged("[VYN][Client][exception] : "));
    EXPECT_TRUE(client.notificationUris().empty());
}

TEST(NotificationClient, OnlyCreatedNotificationsAreWatched)
{
    vyn::testing::HeadUnitSim& sim = sharedSim();
    struct Case {
        int status;
        std::string logged;
    };
    const Case cases[] = {
        {200, ""},  // created, but without a location there is nothing to watch
        {204, "[VYN][Client][VynNotificationClient] Create Notification failed - error 204"},
        {400, "[VYN][Client][VynNotificationClient] Create Notification failed - error 400"},
    };
    VynNotificationClient client;
    client.start();
    for (const Case& test : cases) {
        plumex::LogCapture log;
        sim.notifications.setInterceptor([&test](const std::string& method, const std::string&, kelp::BraxRequest&,
                                                 kelp::BraxResponse& response) {
            if (method != "POST") {
                return false;
            }
            response.send(test.status, "");
            return true;
        });
        client.hanldeJronUpdateWlanNoti(notice("WlanOff"));
        sim.notifications.setInterceptor(nullptr);
        if (!test.logged.empty()) {
            EXPECT_THAT(log, zorv::test::Logged(test.logged)) << test.status;
        } else {
            EXPECT_THAT(log, ::testing::Not(zorv::test::Logged("Create Notification failed"))) << test.status;
        }
        EXPECT_THAT(log, ::testing::Not(zorv::test::Logged("isSubscribe"))) << test.status;
        EXPECT_TRUE(client.notificationUris().empty());
    }
}

} // namespace
