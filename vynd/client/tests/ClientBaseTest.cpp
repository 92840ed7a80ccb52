// The client base against the simulated services over loopback.

#include "vynd/client/SBraxClientBase.h"
#include "vynd/client/tests/SharedSim.h"

#include "platform/brax/server/BraxResponse.h"
#include "platform/plumex/LogCapture.h"
#include "testsupport/LogMatchers.h"
#include "testsupport/WaitFor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <stdexcept>

namespace {

using vyn::client::test::message;
using vyn::client::test::sharedSim;
using vyn::testing::SimPorts;

// The smallest concrete client: it counts data messages and leaves the other handlers to the base.
// The count is atomic because onData runs on the subscription's own thread while a test polls it.
class PlainClient : public vyn::client::SBraxClientBase {
public:
    // Stopping has to happen in the derived destructor. Once the base destructor runs,
    // dataMessages and the onData override are gone, and a message still being handled would reach
    // a half-destroyed object.
    ~PlainClient() override { stopConnections(); }
    void onData(kelp::WsSubscribeClient&, const kelp::WsClientMessage&) override { ++dataMessages; }
    std::atomic<int> dataMessages{0};
};

class ClientBaseTest : public ::testing::Test {
protected:
    void SetUp() override { sharedSim(); }
    // The interceptor sits in the shared simulator and outlives the test that set it. Clearing it
    // here also covers a test that left early through a failed ASSERT, so its canned answers do
    // not reach the next test.
    void TearDown() override { sharedSim().renderingSurfaces.setInterceptor(nullptr); }

    plumex::LogCapture mLog;
};

TEST_F(ClientBaseTest, RequestsBeforeAnyStartThrow)
{
    PlainClient client;
    Poco::JSON::Object::Ptr response;
    std::string location;
    try {
        client.sendGet("/input/inputTargets/", response);
        // Reached only if sendGet returns normally. The catch below then compares the whole text,
        // so a change in the wording of the exception fails this test.
        FAIL() << "no exception";
    } catch (const std::invalid_argument& error) {
        EXPECT_STREQ("Client not set. Must startBraxClient first!", error.what());
    }
    EXPECT_THROW(client.sendPost("/x/y/", Poco::JSON::Object(), location), std::invalid_argument);
    EXPECT_THROW(client.sendDelete("/x/y/z"), std::invalid_argument);
}

TEST_F(ClientBaseTest, PostGivesTheLocationOrAnEmptyText)
{
    PlainClient client;
    ASSERT_TRUE(client.startBraxClient(vyn::client::SBraxClientBase::LOCAL_HOST, SimPorts::DISPLAY));
    Poco::JSON::Object body;
    body.set("name", "pontilo");
    // A non-empty start value shows whether sendPost wrote to the argument. It matters most in the
    // second half, where the expected result is an empty text and an untouched argument would
    // still read "before".
    std::string location = "before";
    EXPECT_EQ(201, client.sendPost("/displaymanagement/renderingSurfaces/", body, location));
    // rfind with position 0 can match only at the very start, so a result of 0 means "begins with
    // this path". The generated id after it is left open.
    EXPECT_EQ(0u, location.rfind("/displaymanagement/renderingSurfaces/", 0)) << location;

    Poco::JSON::Object::Ptr read;
    EXPECT_EQ(200, client.sendGet(location, read));
    EXPECT_EQ("pontilo", read->getArray("data")->getObject(0)->getValue<std::string>("name"));
    EXPECT_EQ(200, client.sendDelete(location));
    // The element is already gone, and the refusal comes back as the return value: an HTTP error
    // status is not turned into an exception.
    EXPECT_EQ(404, client.sendDelete(location));

    sharedSim().renderingSurfaces.setInterceptor(
        [](const std::string&, const std::string&, kelp::BraxRequest&, kelp::BraxResponse& response) {
            // A 201 that carries no location. Returning true tells the simulator that the request
            // has been answered, so it creates nothing itself.
            kelp::BraxResponse::send(response, 201, "{}", 0);
            return true;
        });
    location = "before";
    EXPECT_EQ(201, client.sendPost("/displaymanagement/renderingSurfaces/", body, location));
    EXPECT_EQ("", location);
}

TEST_F(ClientBaseTest, AFailedRestartKeepsTheHeldClient)
{
    PlainClient client;
    EXPECT_FALSE(client.startBraxClient("nosuchservice"));
    EXPECT_THAT(mLog, zorv::test::Logged("[VYN][Client][BraxClientException] : "));
    ASSERT_TRUE(client.startBraxClient(vyn::client::SBraxClientBase::LOCAL_HOST, SimPorts::DATA_COLLECTION));
    // The same unknown name that gave false above gives true here, because a client is already
    // held. The result therefore says that there is a client to send with, not that this start
    // succeeded; the GET below shows that the earlier connection still serves.
    EXPECT_TRUE(client.startBraxClient("nosuchservice"));
    Poco::JSON::Object::Ptr read;
    EXPECT_EQ(200, client.sendGet("/osdatacollection/collectionItems/", read));
}

TEST_F(ClientBaseTest, SubscribeWithoutSubscriptionClientFails)
{
    PlainClient client;
    // Without startWsClientInstance there is no subscription client. Both calls report that as
    // false plus log lines, unlike the request methods, which throw when their client is not set.
    EXPECT_FALSE(client.subscribe("/input/inputStates/", nullptr));
    EXPECT_THAT(mLog, zorv::test::Logged("[VYN][Client][Poco::NullPointerException] : "));
    EXPECT_THAT(mLog, zorv::test::Logged("[VYN][Client] Event [/input/inputStates/] - isSubscribe 0"));
    EXPECT_FALSE(client.unsubscribe("/input/inputStates/"));
    EXPECT_THAT(mLog, zorv::test::Logged("[VYN][Client][Poco::NullPointerException : "));
    EXPECT_THAT(mLog, zorv::test::Logged("[VYN][Client] Event [/input/inputStates/] - isUnsubscribe 0"));
}

TEST_F(ClientBaseTest, SubscriptionDeliversDataAndAnswers)
{
    PlainClient client;
    // The port comes first and the host second here, the reverse of startBraxClient.
    ASSERT_TRUE(client.startWsClientInstance(SimPorts::DATA_COLLECTION, vyn::client::SBraxClientBase::LOCAL_HOST));
    // The callback is handed over with new and not deleted here: the subscription owns it from
    // then on. It holds a plain pointer to the client, which must outlive it.
    EXPECT_TRUE(client.subscribe("/osdatacollection/collectionItems/",
                                 new kelp::WsClientMessageCallback<PlainClient>(
                                     &client, &PlainClient::onData, &PlainClient::onSuccess, &PlainClient::onFail)));
    EXPECT_THAT(mLog, zorv::test::EventuallyLogged("Subscribe OK!"));
    EXPECT_TRUE(zorv::test::eventually([&] {
        return ::testing::AssertionResult(client.dataMessages > 0) << client.dataMessages << " data messages";
    }));
    // True again, although the resource does not exist: the result covers the sending of the
    // request. The service's verdict arrives later through onSuccess or onFail, which is why the
    // log is polled for the 404.
    EXPECT_TRUE(client.subscribe("/osdatacollection/nosuchresource/",
                                 new kelp::WsClientMessageCallback<PlainClient>(
                                     &client, &PlainClient::onData, &PlainClient::onSuccess, &PlainClient::onFail)));
    EXPECT_THAT(mLog, zorv::test::EventuallyLogged("[VYN][Client]Subscribe Fail!"));
    EXPECT_THAT(mLog, zorv::test::EventuallyLogged("[VYN][Client]Error code: 404"));
    EXPECT_TRUE(client.unsubscribe("/osdatacollection/collectionItems/"));
    EXPECT_THAT(mLog, zorv::test::EventuallyLogged("[VYN][Client]Unsubscribe OK!"));
}

TEST_F(ClientBaseTest, FailureAnswersAreLoggedByKind)
{
    PlainClient client;
    kelp::WsSubscribeClient subscription("::1", 1, false, "");
    struct Case {
        const char* json;
        std::vector<std::string> lines;
    };
    // errCode comes once as the number 404 and once as the text "404", and both must print alike.
    // The second case has no errMsg, so no message line is listed for it. The third has a type
    // that is neither subscribe nor unsubscribe.
    const Case cases[] = {
        {R"({"type": "subscribe", "status": "error", "errCode": 404, "errMsg": "no such resource"})",
         {"[VYN][Client]Subscribe Fail!", "[VYN][Client]Error code: 404", "[VYN][Client]Error message: no such resource"}},
        {R"({"type": "unsubscribe", "status": "error", "errCode": "404"})",
         {"[VYN][Client]Unsubscribe Fail!", "[VYN][Client]Error code: 404"}},
        {R"({"type": "error", "uri": "/a/b/c", "errCode": 503, "errMsg": "connection lost"})",
         {"[VYN][Client]Unknown type: error", "[VYN][Client]Error message: connection lost"}},
    };
    for (const Case& test : cases) {
        // Without this, lines of the case before could satisfy the next one: "Error code: 404" is
        // expected by both of the first two.
        mLog.clear();
        client.onFail(subscription, message(test.json));
        for (const std::string& line : test.lines) {
            EXPECT_THAT(mLog, zorv::test::Logged(line)) << test.json << " misses " << line;
        }
    }
    // Works on what the last case logged, which is still there because the loop clears before a
    // case and not after it.
    EXPECT_EQ(160, mLog.levelOf("[VYN][Client]Error message: connection lost"));
}

// A subscription that a handler makes runs on the subscription client's own thread and holds
// that client. A client destroyed meanwhile waits for it: its destructor returns only once the
// handler is done. The handler's subscription replaces one whose callback ends inside the call
// and holds it there until the client's destructor has returned (or a grace of its own has
// passed, as it does when the destructor waits); the handler then writes to its client.
TEST_F(ClientBaseTest, ADestroyedClientWaitsForTheSubscriptionItsHandlerMakes)
{
    struct EndsInsideTheCall : kelp::AbsWsSubscribeMessageCallback {
        std::atomic<bool>& inside;
        std::atomic<bool>& gone;
        EndsInsideTheCall(std::atomic<bool>& insideFlag, std::atomic<bool>& goneFlag)
            : inside(insideFlag), gone(goneFlag)
        {
        }
        ~EndsInsideTheCall() override
        {
            // Tells the test body that the handler is now inside its subscribe call. It has to be
            // set before the wait, since the test destroys the client only after seeing it.
            inside = true;
            // The time limit prevents a deadlock: gone is set only after the client's destructor
            // returns, and that destructor is waiting for the handler that is held here. When the
            // client behaves as expected, the full 300 ms pass.
            zorv::test::waitFor([this] { return gone.load(); }, std::chrono::milliseconds(300));
        }
        void onMessage(kelp::WsSubscribeClient&, const kelp::WsClientMessage&) override {}
    };
    struct Resubscriber : PlainClient {
        // Repeats the stop of PlainClient because list, handlerDone and subscribedAgain are
        // destroyed before ~PlainClient runs, and the handler uses all three.
        ~Resubscriber() override { stopConnections(); }
        std::string list;
        std::atomic<bool>* handlerDone = nullptr;
        bool subscribedAgain = false;
        void onElement(kelp::WsSubscribeClient&, const kelp::WsClientMessage&)
        {
            if (subscribedAgain) {
                return;
            }
            subscribe(list, new kelp::WsClientMessageCallback<PlainClient>(this, &PlainClient::onData, nullptr, nullptr));
            // This write lands in the client object itself, so it is valid only while the
            // destructor is still waiting for the handler.
            subscribedAgain = true;
            *handlerDone = true;
        }
    };

    vyn::testing::HeadUnitSim& sim = sharedSim();
    const std::string list = "/guidance/drivingContexts/";
    const std::string id = sim.drivingContexts.add("held", Poco::JSON::Object())->getId();
    // The flags are declared before the client, so they outlive it and the callbacks that refer to
    // them.
    std::atomic<bool> replacedInside{false};
    std::atomic<bool> clientGone{false};
    std::atomic<bool> handlerDone{false};
    auto client = std::make_unique<Resubscriber>();
    client->list = list;
    client->handlerDone = &handlerDone;
    ASSERT_TRUE(client->startWsClientInstance(SimPorts::GUIDANCE, vyn::client::SBraxClientBase::LOCAL_HOST));
    // The list has to be subscribed before the element: the first message for the element starts
    // onElement, which replaces this very callback.
    ASSERT_TRUE(client->subscribe(list, new EndsInsideTheCall(replacedInside, clientGone)));
    ASSERT_TRUE(client->subscribe(list + id, new kelp::WsClientMessageCallback<Resubscriber>(
                                                 client.get(), &Resubscriber::onElement, nullptr, nullptr)));
    ASSERT_TRUE(zorv::test::waitFor([&] { return replacedInside.load(); }));
    client.reset();
    clientGone = true;
    EXPECT_TRUE(handlerDone) << "the destructor returned before the handler's subscription ended";
    sim.drivingContexts.remove(id);
}

} // namespace
