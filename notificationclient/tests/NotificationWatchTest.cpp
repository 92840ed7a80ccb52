// The watch of notifications with the subscriptions played by the test.

#include "notificationclient/NotificationWatch.h"

#include "platform/brax/client/WsClientMessage.h"
#include "platform/brax/core/Json.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using zorv::notifications::NotificationWatch;

// Plays the subscription service: it logs each call in order and answers with the current value of
// accept, so a test can switch to refusals halfway through.
struct Subscriptions {
    bool accept = true;
    std::vector<std::string> calls;

    // Both callbacks capture this object's address, so it must outlive the watch built from them,
    // and a copy of it would not receive their calls.
    NotificationWatch::Subscriptions made()
    {
        return {[this](const std::string& uri) {
                    calls.push_back("subscribe " + uri);
                    return accept;
                },
                [this](const std::string& uri) {
                    calls.push_back("unsubscribe " + uri);
                    return accept;
                }};
    }
};

TEST(NotificationWatch, BodyHoldsTheTenKeysWithEmptyTexts)
{
    zorv::notifications::Notice notice;
    notice.name = "WlanOff";
    notice.dismissable = true;
    notice.iconRefID = 3;
    notice.priority = 2;
    notice.textIdHmi = 70;
    notice.timestamp = 1000;
    const Poco::JSON::Object body = zorv::notifications::notificationBody(notice);
    // Only six fields were set above, yet ten keys are expected: a field left at its default is
    // still written, as the empty headline and the false dismissed show.
    EXPECT_EQ(10u, body.size());
    EXPECT_EQ("WlanOff", body.getValue<std::string>("name"));
    // Checks the stored type itself, because getValue<bool> converts and would also accept a
    // number.
    EXPECT_TRUE(body.get("dismissable").isBoolean());
    EXPECT_FALSE(body.getValue<bool>("dismissed"));
    EXPECT_EQ("", body.getValue<std::string>("headline"));
    EXPECT_EQ("", body.getValue<std::string>("text"));
    EXPECT_EQ(70, body.getValue<int>("textIdHmi"));
    EXPECT_FALSE(body.getValue<bool>("triggerAction"));
}

TEST(NotificationWatch, ANotificationIsKeptUnderItsOwnUriUntilItIsForgotten)
{
    // Declared before the watch, so it is destroyed after it.
    Subscriptions subscriptions;
    NotificationWatch watch(subscriptions.made());
    // The argument is also an output: watch() replaces the plain URI with the one it subscribed
    // to.
    std::string location = "/n/x";
    EXPECT_EQ(NotificationWatch::Watched::Subscribed, watch.watch(location));
    EXPECT_EQ("/n/x?$fields=dismissed", location);
    std::string again = "/n/x";
    // Watching twice subscribes twice, as the log at the end shows, but keeps one entry.
    watch.watch(again);
    std::string empty;
    // An empty location is turned down before subscribing, so it leaves no line in the log.
    EXPECT_EQ(NotificationWatch::Watched::NoLocation, watch.watch(empty));
    EXPECT_EQ(std::vector<std::string>{"/n/x?$fields=dismissed"}, watch.watchUris());

    // A dismissal names the notification itself; its watch ends under the subscribed URI.
    EXPECT_EQ("/n/x?$fields=dismissed", watch.watchUriOf("/n/x", ""));
    // An unknown notification gets the default query, while a URI given as the second argument
    // comes back unchanged.
    EXPECT_EQ("/n/y?$fields=dismissed", watch.watchUriOf("/n/y", ""));
    EXPECT_EQ("/n/y?$fields=dismissed,name", watch.watchUriOf("/n/y", "/n/y?$fields=dismissed,name"));

    subscriptions.accept = false;
    // A refused unsubscribe returns false and keeps the entry.
    EXPECT_FALSE(watch.unwatch("/n/x?$fields=dismissed"));
    EXPECT_EQ(1u, watch.kept().size());
    // Takes the notification's own URI and drops the entry without an unsubscribe call: the log
    // holds just the refused one.
    watch.forget("/n/x");
    EXPECT_TRUE(watch.kept().empty());

    std::string refused = "/n/z";
    EXPECT_EQ(NotificationWatch::Watched::Refused, watch.watch(refused));
    EXPECT_TRUE(watch.kept().empty());
    // The extra parentheses keep the commas in the braces from splitting the macro's arguments.
    EXPECT_EQ((std::vector<std::string>{"subscribe /n/x?$fields=dismissed", "subscribe /n/x?$fields=dismissed",
                                        "unsubscribe /n/x?$fields=dismissed", "subscribe /n/z?$fields=dismissed"}),
              subscriptions.calls);
}

TEST(NotificationWatch, ChangesAsATable)
{
    // With hasData false no change is expected, so dismissed is not compared.
    struct Case {
        const char* json;
        bool hasData;
        bool dismissed;
    };
    const Case cases[] = {
        {R"({"type": "data", "data": {"uri": "/n/x", "dismissed": true}})", true, true},
        {R"({"type": "data", "data": {"uri": "/n/x", "dismissed": false}})", true, false},
        {R"({"type": "data", "data": {"uri": "/n/x"}})", true, false},
        {R"({"type": "data"})", false, false},
    };
    for (const Case& test : cases) {
        const auto change = zorv::notifications::changeOf(
            kelp::WsClientMessage(kelp::detail::parseJSONObject(test.json, "test message")));
        // Stops the test on a mismatch, before the optional is read.
        ASSERT_EQ(test.hasData, change.has_value()) << test.json;
        if (change) {
            EXPECT_EQ("/n/x", change->uri);
            EXPECT_EQ(test.dismissed, change->dismissed) << test.json;
        }
    }
    // Missing data gives an empty result, but data without a uri throws.
    EXPECT_ANY_THROW(zorv::notifications::changeOf(kelp::WsClientMessage(
        kelp::detail::parseJSONObject(R"({"type": "data", "data": {"dismissed": true}})", "test message"))));
}

} // namespace
