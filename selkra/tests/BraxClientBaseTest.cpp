// The base of the service clients against a service on loopback.

#include "selkra/src/brax/CarLifeBRAXBase.h"

#include "vynd/testing/RequestLog.h"
#include "vynd/testing/SimResource.h"

#include "platform/brax/client/WsClientMessageCallback.h"
#include "platform/brax/core/Json.h"
#include "platform/brax/server/BraxResponse.h"
#include "platform/brax/server/BraxServer.h"
#include "platform/brax/server/WsService.h"
#include "platform/plumex/LogCapture.h"
#include "testsupport/LogMatchers.h"
#include "testsupport/WaitFor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

namespace {

// A client of the base's own: it counts what its subscriptions deliver and opens the base's
// operations to the test.
class ItemsClient : public CBraxClientBase {
public:
    using CBraxClientBase::closeWebSocketClient;
    using CBraxClientBase::getBoolValue;
    using CBraxClientBase::getBraxClientInstance;
    using CBraxClientBase::getIntValue;
    using CBraxClientBase::getStringValue;
    using CBraxClientBase::getUriInArray;
    using CBraxClientBase::getUriInSubObject;
    using CBraxClientBase::getWsClientInstance;
    using CBraxClientBase::sendPost;
    using CBraxClientBase::unsubscribe;

    // Subscribes with the three handlers below. This overload hides the base's two-argument one,
    // which is why the call at its end names the base class.
    bool subscribe(const std::string& uri)
    {
        // The callback is given `this` as a plain pointer, so the client has to outlive the
        // deliveries made through it.
        Poco::SharedPtr<kelp::AbsWsSubscribeMessageCallback> callback(new kelp::WsClientMessageCallback<ItemsClient>(
            this, &ItemsClient::onData, &ItemsClient::onSuccess, &ItemsClient::onFail));
        return CBraxClientBase::subscribe(uri, callback);
    }
    // Notes the colour of each delivered message. A message without a readable colour adds an
    // empty text, because getStringValue falls back to that.
    void onData(kelp::WsSubscribeClient&, const kelp::WsClientMessage& message) override
    {
        const Poco::JSON::Object::Ptr body = message.getBody();
        {
            // The lock ends with the inner block, before the unsubscribe request, so the mutex is
            // not held while the library is called.
            std::lock_guard<std::mutex> guard(mMutex);
            mColours.push_back(getStringValue(body->getObject(kelp::WsClientMessage::FIELD_DATA), "colour"));
        }
        // Set by the test thread and read on the reader thread, hence an atomic.
        if (unsubscribeOnData) {
            // As the service clients do: a message leads to another request on the reader thread.
            unsubscribe("/svc/items/none");
        }
    }
    // Counts confirmations of both kinds: a subscription that is confirmed and later ended brings
    // the counter to 2.
    void onSuccess(kelp::WsSubscribeClient& client, const kelp::WsClientMessage& message) override
    {
        CBraxClientBase::onSuccess(client, message);
        ++successes;
    }
    void onFail(kelp::WsSubscribeClient& client, const kelp::WsClientMessage& message) override
    {
        // The base writes its log lines before the counter moves. A test that has seen the counter
        // change can therefore look for those lines at once; the other order would make that a
        // race.
        CBraxClientBase::onFail(client, message);
        ++failures;
    }
    // Returns a copy taken under the lock. Two calls in one condition see two copies, which does
    // no harm because the list is only ever added to.
    std::vector<std::string> colours()
    {
        std::lock_guard<std::mutex> guard(mMutex);
        return mColours;
    }

    std::atomic<int> successes{0};
    std::atomic<int> failures{0};
    std::atomic<bool> unsubscribeOnData{false};

private:
    // Guards the list of colours, which the reader thread fills and the test thread copies; the
    // counters and the flag are atomics and need no lock.
    std::mutex mMutex;
    std::vector<std::string> mColours;
};

class BraxClientBaseTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* argv[] = {"items-service"};
        mServer.init(1, argv);
        // The resource goes into the service and the service into the server before the start, so
        // the first request already finds them. The port is asked from the server afterwards,
        // since it was constructed with 0.
        mService.addResource(&mItems);
        mServer.addService(mService);
        mServer.start();
    }
    // Stops the server while the resource and the service it was given still exist; the members
    // are destroyed after TearDown.
    void TearDown() override { mServer.stop(true); }

    unsigned short port() const { return mServer.getPort(); }

    static Poco::JSON::Object::Ptr object(const std::string& json)
    {
        return kelp::detail::parseJSONObject(json, "test object");
    }
    static Poco::JSON::Array::Ptr array(const std::string& json)
    {
        // The parser used here returns an object, so the array is wrapped: "[3]" becomes {"a":
        // [3]} and is then taken out under "a".
        return object("{\"a\": " + json + "}")->getArray("a");
    }

    plumex::LogCapture mLog;
    // Declared before the resource, which is given it on construction. Destruction runs the other
    // way, so the log outlives the resource that writes to it.
    vyn::testing::RequestLog mRequests;
    vyn::testing::SimResource mItems{"items", mRequests};
    kelp::WsService mService{"svc"};
    kelp::BraxServer mServer{"svc", 0};
};

// Before any client instance is acquired, each operation returns false. Subscribing and
// unsubscribing still log their result as 0, while a POST leaves no line, which is why the log is
// cleared in between.
TEST_F(BraxClientBaseTest, WithoutClientsNothingReachesTheLibrary)
{
    ItemsClient client;
    EXPECT_FALSE(client.subscribe("/svc/items/"));
    EXPECT_THAT(mLog, zorv::test::Logged("[CARLIFE] Event [/svc/items/] - isSubscribe 0\n"));
    EXPECT_EQ(32, mLog.levelOf("isSubscribe 0"));
    EXPECT_FALSE(client.unsubscribe("/svc/items/"));
    EXPECT_THAT(mLog, zorv::test::Logged("[CARLIFE] Event [/svc/items/] - isUnsubscribe 0\n"));
    mLog.clear();
    EXPECT_FALSE(client.sendPost("/svc/items/", Poco::JSON::Object()));
    EXPECT_TRUE(mLog.texts().empty());
    EXPECT_TRUE(mRequests.lines().empty());
}

TEST_F(BraxClientBaseTest, SubscriptionDeliversDataUntilUnsubscribed)
{
    Poco::JSON::Object attributes;
    attributes.set("colour", "red");
    const std::string id = mItems.add("lamp", attributes)->getId();
    const std::string uri = "/svc/items/" + id;

    ItemsClient client;
    // The WebSocket client has to be acquired first; without it subscribe returns false, as the
    // test before this one shows.
    ASSERT_TRUE(client.getWsClientInstance(port(), mServer.getHost()));
    EXPECT_THAT(mLog, zorv::test::Logged("[CARLIFE] Port " + std::to_string(port()) + " - isSuccess 1\n"));
    ASSERT_TRUE(client.subscribe(uri));
    EXPECT_THAT(mLog, zorv::test::Logged("[CARLIFE] Event [" + uri + "] - isSubscribe 1\n"));
    // The service's answer comes in on the reader thread and may be later than the return of
    // subscribe, so the test waits for it.
    ASSERT_TRUE(zorv::test::eventuallyMatches([&] { return client.successes.load(); }, ::testing::Eq(1)));
    ASSERT_TRUE(mItems.update(id, "colour", "green"));
    // Compares the latest colour and not the first, since a delivery with the initial "red" can
    // come before the change.
    ASSERT_TRUE(zorv::test::waitFor([&] { return !client.colours().empty() && client.colours().back() == "green"; }));

    EXPECT_TRUE(client.unsubscribe(uri));
    EXPECT_THAT(mLog, zorv::test::Logged("[CARLIFE] Event [" + uri + "] - isUnsubscribe 1\n"));
    // Ending the subscription is confirmed through the same success handler, which takes the
    // counter from 1 to 2.
    ASSERT_TRUE(zorv::test::eventuallyMatches([&] { return client.successes.load(); }, ::testing::Eq(2)));
}

TEST_F(BraxClientBaseTest, TheWebSocketClientGoesWhileItsCallbacksStillUseIt)
{
    Poco::JSON::Object attributes;
    attributes.set("colour", "c0");
    const std::string id = mItems.add("lamp", attributes)->getId();
    ItemsClient client;
    // Set before subscribing, so that the very first message already makes the reader thread use
    // the client.
    client.unsubscribeOnData = true;
    ASSERT_TRUE(client.getWsClientInstance(port(), mServer.getHost()));
    ASSERT_TRUE(client.subscribe("/svc/items/" + id));
    // No change has been made yet: subscribing alone delivers the current state. Once a colour is
    // there, the callback is known to run.
    ASSERT_TRUE(zorv::test::waitFor([&] { return !client.colours().empty(); }));
    // Changes keep the reader thread in the callback while the client is let go.
    for (int change = 1; change <= 20; ++change) {
        ASSERT_TRUE(mItems.update(id, "colour", "c" + std::to_string(change)));
    }
    // Some of the twenty changes may still be on their way, so the callback can be asking for the
    // client while this call lets it go.
    client.closeWebSocketClient();
    // The client is no longer held, so a new subscription is refused just as if none had ever been
    // acquired.
    EXPECT_FALSE(client.subscribe("/svc/items/" + id));
}

TEST_F(BraxClientBaseTest, FailedSubscriptionIsLoggedWithItsError)
{
    ItemsClient client;
    ASSERT_TRUE(client.getWsClientInstance(port(), mServer.getHost()));
    // The return value is not checked: the refusal is the service's answer and arrives later
    // through onFail, with code 404.
    client.subscribe("/svc/nosuchresource/");
    ASSERT_TRUE(zorv::test::eventuallyMatches([&] { return client.failures.load(); }, ::testing::Eq(1)));
    EXPECT_THAT(mLog, zorv::test::Logged("[CARLIFE] Subscribe Fail!"));
    EXPECT_THAT(mLog, zorv::test::Logged("[CARLIFE] Error code: 404"));
    EXPECT_THAT(mLog, zorv::test::Logged("[CARLIFE] Error message: "));
}

TEST_F(BraxClientBaseTest, AcquisitionsReplaceTheHeldClientOnlyWithWhatTheLibraryGives)
{
    ItemsClient client;
    EXPECT_TRUE(client.getBraxClientInstance(port(), mServer.getHost()));
    // An empty host is refused by the library: the client held before stays.
    EXPECT_TRUE(client.getBraxClientInstance(port(), ""));
    // The refusal is logged at level 192 as the library's exception. The call still returns true,
    // because its result tells whether a client is held and the earlier one is.
    EXPECT_EQ(192, mLog.levelOf("[CARLIFE] [kelp::BraxClientException] : "));
    // No WebSocket client was acquired before, so there is none to fall back on and the result is
    // false, unlike the refused host above.
    EXPECT_FALSE(client.getWsClientInstance("nosuchservice"));
    EXPECT_THAT(mLog, zorv::test::Logged("[CARLIFE] nosuchservice service - isSuccess 0\n"));

    ::setenv("BRAX_SERVICE_MAP", ("svc=[" + mServer.getHost() + "]:" + std::to_string(port())).c_str(), 1);
    // The name is now found through the environment variable, written as "svc=[host]:port". The
    // check is an EXPECT, which goes on after a failure, so the variable is removed in either case
    // and does not reach later tests.
    EXPECT_TRUE(client.getWsClientInstance("svc"));
    ::unsetenv("BRAX_SERVICE_MAP");
    EXPECT_THAT(mLog, zorv::test::Logged("[CARLIFE] svc service - isSuccess 1\n"));
}

TEST_F(BraxClientBaseTest, PostCountsCreatedAndOkOnly)
{
    ItemsClient client;
    ASSERT_TRUE(client.getBraxClientInstance(port(), mServer.getHost()));
    for (const int status : {200, 201, 202, 204, 404}) {
        SCOPED_TRACE(status);
        // Answers in place of the resource. The status is captured by value because the
        // interceptor stays installed after the round that set it.
        mItems.setInterceptor([status](const std::string&, const std::string&, kelp::BraxRequest&,
                                       kelp::BraxResponse& response) {
            kelp::BraxResponse::send(response, status, "", 0);
            return true;
        });
        Poco::JSON::Object body;
        body.set("colour", "blue");
        // 200 and 201 give true; 202, 204 and 404 give false, although the first two of these are
        // success codes in HTTP.
        EXPECT_EQ(status == 200 || status == 201, client.sendPost("/svc/items/", body));
    }
    // One line for each of the five statuses: the request with its body reaches the service
    // whatever the answer turns out to be.
    EXPECT_EQ(5u, mRequests.count({"POST /svc/items/", R"("colour":"blue")"}));
}

TEST_F(BraxClientBaseTest, ValueReadersFallBackWithALogLine)
{
    struct Case {
        const char* json;  // "" for no object
        const char* key;
        int asInt;
        bool asBool;
        const char* asText;
        const char* logged;
    };
    // A text holding a number is converted, so "17" reads as 17. A missing key has a log line of
    // its own, while a null value, a text that is no number and a null object are logged as Poco
    // exceptions. The fallbacks are 0, false and the empty text.
    const Case cases[] = {
        {R"({"n": 42})", "n", 42, true, "42", nullptr},
        {R"({"n": "17"})", "n", 17, true, "17", nullptr},
        {R"({"b": true})", "b", 1, true, "true", nullptr},
        {R"({"s": "word"})", "s", 0, false, "word", "[CARLIFE] Poco::"},
        {R"({"n": 1})", "missing", 0, false, "", "[CARLIFE] No [missing] key in Object\n"},
        {R"({"n": null})", "n", 0, false, "", "[CARLIFE] Poco::"},
        {"", "n", 0, false, "", "[CARLIFE] Poco::NullPointerException: "},
    };
    ItemsClient client;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.json) + " " + c.key);
        // An empty text gives a null pointer and not an empty object; an empty object would take
        // the missing-key path instead.
        const Poco::JSON::Object::Ptr target = *c.json ? object(c.json) : Poco::JSON::Object::Ptr();
        mLog.clear();
        EXPECT_EQ(c.asInt, client.getIntValue(target, c.key));
        // The log is examined right after the integer reader, because the other two readers can
        // add lines of their own.
        if (c.logged == nullptr) {
            EXPECT_TRUE(mLog.texts().empty());
        } else {
            EXPECT_THAT(mLog, zorv::test::Logged(c.logged));
        }
        EXPECT_EQ(c.asText, client.getStringValue(target, c.key));
        // The bool reader is not asked about "word", so the asBool value of that row is not
        // compared.
        if (std::string(c.key) != "s") {
            EXPECT_EQ(c.asBool, client.getBoolValue(target, c.key));
        }
    }
    mLog.clear();
    EXPECT_EQ(0, client.getIntValue(object("{}"), "missing"));
    // A missing key is logged at level 160, whereas the null array in the URI searches below is
    // logged at 192.
    EXPECT_EQ(160, mLog.levelOf("No [missing] key"));
}

TEST_F(BraxClientBaseTest, UriSearchesStopAtTheFirstElementThatIsNoObject)
{
    struct Case {
        const char* what;
        bool inSubObject;
        const char* json;
        const char* wanted;
        const char* uri;  // after the search, which starts from "before"
    };
    // An element without the wanted name or key, or a named one without a URI, is passed over. A
    // number ends the search even if a match follows: in [3, {"name": "b", ...}] the URI stays
    // "before". In the sub-object search, a key that is found but gives no URI empties the result.
    const Case cases[] = {
        {"name found", false, R"([{"name": "a", "uri": "/a"}, {"name": "b", "uri": "/b"}])", "b", "/b"},
        {"first without uri passed over", false, R"([{"name": "b"}, {"name": "b", "uri": "/b2"}])", "b", "/b2"},
        {"case counts", false, R"([{"name": "b", "uri": "/b"}])", "B", "before"},
        {"number first ends it", false, R"([3, {"name": "b", "uri": "/b"}])", "b", "before"},
        {"empty array", false, "[]", "b", "before"},
        {"key in second element", true, R"([{"x": 1}, {"k": {"uri": "/k"}}])", "k", "/k"},
        {"text under the key", true, R"([{"k": "/k"}])", "k", ""},
        {"object without uri", true, R"([{"k": {}}])", "k", ""},
        {"no element has it", true, R"([{"x": 1}])", "k", "before"},
        {"number first ends the sub-object search", true, R"([3, {"k": {"uri": "/k"}}])", "k", "before"},
    };
    ItemsClient client;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A starting value no row can find, so that a URI left alone ("before") can be told from
        // one that was emptied ("").
        std::string uri = "before";
        if (c.inSubObject) {
            client.getUriInSubObject(array(c.json), c.wanted, uri);
        } else {
            client.getUriInArray(array(c.json), c.wanted, uri);
        }
        EXPECT_EQ(c.uri, uri);
    }
    mLog.clear();
    std::string uri = "before";
    // A null array does not throw to the caller: the exception is logged and the URI keeps its
    // value.
    client.getUriInArray(Poco::JSON::Array::Ptr(), "b", uri);
    EXPECT_EQ("before", uri);
    EXPECT_EQ(192, mLog.levelOf("[CARLIFE] Poco::NullPointerException: "));
}

} // namespace
