// The simulated head-unit services, over loopback, as vynd's clients and a shell use them.

#include "vynd/testing/HeadUnitSim.h"

#include "platform/brax/client/BraxClient.h"
#include "platform/brax/client/BraxClientFactory.h"
#include "platform/brax/client/BraxClientRequest.h"
#include "platform/brax/client/WsClientMessage.h"
#include "platform/brax/client/WsClientMessageCallback.h"
#include "platform/brax/client/WsSubscribeClient.h"
#include "platform/brax/client/WsSubscribeClientFactory.h"
#include "platform/brax/client/WsSubscribeCondition.h"
#include "platform/brax/core/Json.h"
#include "testsupport/ChildProcess.h"
#include "testsupport/FreePort.h"
#include "testsupport/LogMatchers.h"
#include "testsupport/WaitFor.h"


#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>

using vyn::testing::HeadUnitSim;
using vyn::testing::SimPorts;

namespace {

// Drives the simulated services from outside, through real REST and WebSocket clients on loopback,
// and compares the answers, the published messages and the request log. Most checks go through
// callSim for one request and through subscribe with a DataRecorder for publications. The
// fixture's tests share one simulation, so what a test changes is seen by those after it. A
// subscription test first waits for the initial message and only then makes its change, so that
// the second message is the one the change caused. The last two tests stand apart: one uses a bare
// log, the other the program as a child process.
struct SimAnswer {
    int status = 0;
    Poco::JSON::Object::Ptr body;
    std::string location;
};

// Sends one request and waits for its answer. The caller names a service's fixed port;
// BRAX_PORT_MAP, set by the fixture, leads the client to the port the simulation really listens
// on, so this works only while that variable is set.
SimAnswer callSim(unsigned short fixedPort, const std::string& method, const std::string& uri,
                  const std::string& jsonBody = "")
{
    auto client = kelp::BraxClientFactory::instance().get(kelp::BraxClientConnectOption(
        fixedPort, "::1", false, false, kelp::BraxClientConnectOption::DEFAULT_USER, true));
    kelp::BraxClientRequest request(method, uri);
    // An empty text sends no body at all, which differs from sending "{}".
    if (!jsonBody.empty()) {
        request.setBody(*kelp::detail::parseJSONObject(jsonBody, "test body"));
    }
    kelp::BraxServerResponse response(request);
    client->send(request, response);
    const std::string text = response.getBody();
    // The body stays null when the answer is empty or does not begin with an object, so a test
    // checks the status before it reads members from it.
    return {static_cast<int>(response.getStatus()),
            text.empty() || text[0] != '{' ? nullptr : kelp::detail::parseJSONObject(text, "answer"),
            response.getHeader(kelp::BraxServerResponse::HTTP_HEADER_LOCATION)};
}

// Data messages of one subscription.
class DataRecorder {
public:
    // The subscription's client delivers messages while the test polls data(), hence the mutex
    // around the list.
    void onData(kelp::WsSubscribeClient&, const kelp::WsClientMessage& message)
    {
        std::lock_guard<std::mutex> guard(mMutex);
        mData.push_back(message.getBody()->get(kelp::WsClientMessage::FIELD_DATA));
    }
    // Status messages are dropped, so the size of data() counts data messages alone and tests can
    // wait for exact numbers.
    void onStatus(kelp::WsSubscribeClient&, const kelp::WsClientMessage&) {}

    // Returns a copy, so that the test can index it while further messages arrive.
    std::vector<Poco::Dynamic::Var> data()
    {
        std::lock_guard<std::mutex> guard(mMutex);
        return mData;
    }

private:
    std::mutex mMutex;
    std::vector<Poco::Dynamic::Var> mData;
};

// An absent member gives an empty Var, and converting that would throw; here it becomes an empty
// text that a comparison can report.
std::string text(const Poco::Dynamic::Var& value)
{
    return value.isEmpty() ? "" : value.convert<std::string>();
}

// The simulation lives from the first test of the suite to its last. A test that alters something
// others rely on has to put it back, as the registry test does with the address of guidance.
class HeadUnitSimTest : public ::testing::Test {
protected:
    // One simulation for the program; the port map moves the clients of the test to it.
    static void SetUpTestSuite()
    {
        sSim = new HeadUnitSim(true);
        ::setenv("BRAX_PORT_MAP", sSim->portMap().c_str(), 1);
        sSim->listAll();
    }

    static void TearDownTestSuite()
    {
        delete sSim;
        ::unsetenv("BRAX_PORT_MAP");
    }

    // Opens a subscription whose messages go to `recorder`. The callback holds a plain pointer to
    // it, so the recorder must outlive the subscription: tests declare it before the client, which
    // is then released first. The caller has to keep the returned client for as long as it expects
    // messages.
    Poco::SharedPtr<kelp::WsSubscribeClient> subscribe(unsigned short fixedPort, const std::string& uri,
                                                       DataRecorder& recorder)
    {
        auto client = kelp::WsSubscribeClientFactory::instance().get(kelp::BraxClientConnectOption(
            fixedPort, "::1", false, false, kelp::BraxClientConnectOption::DEFAULT_USER, true));
        client->subscribe(kelp::WsSubscribeCondition(uri, 0, 0, kelp::WsSubscribeCondition::NO_AUTH_TOKEN, false),
                          new kelp::WsClientMessageCallback<DataRecorder>(&recorder, &DataRecorder::onData,
                                                                           &DataRecorder::onStatus,
                                                                           &DataRecorder::onStatus));
        return client;
    }

    static inline HeadUnitSim* sSim = nullptr;
};

// Covers both ways to learn where a service is: the lookup by a list of names, and a subscription
// that reports a changed address.
TEST_F(HeadUnitSimTest, RegistryAnswersByNameAndPublishesAvailability)
{
    sSim->registry.setService("guidance", "");  // gone for a while
    // Of the three names asked for, two come back: guidance is still listed although its address
    // is empty, while the name that was never registered is left out without an error.
    const SimAnswer answer = callSim(SimPorts::REGISTRY, "GET", "/?name=guidance,PermissionManagement,unknown");
    ASSERT_EQ(200, answer.status);
    const auto list = answer.body->getArray("data");
    ASSERT_EQ(2u, list->size());
    EXPECT_EQ("guidance", list->getObject(0)->getValue<std::string>("name"));
    EXPECT_EQ("", list->getObject(0)->getValue<std::string>("uri"));
    EXPECT_EQ("PermissionManagement", list->getObject(1)->getValue<std::string>("name"));
    EXPECT_EQ(sSim->urlOf(SimPorts::PERMISSION), list->getObject(1)->getValue<std::string>("uri"));
    EXPECT_EQ(1u, sSim->log.count({"GET /?name=guidance,PermissionManagement,unknown"}));

    DataRecorder recorder;
    auto client = subscribe(SimPorts::REGISTRY, "/?name=guidance", recorder);
    // The first message is the current state, sent on subscribing. Without this wait the PUT below
    // could come before it, and message 1 might not be the change.
    ASSERT_TRUE(zorv::test::eventuallyMatches([&] { return recorder.data().size(); }, ::testing::Eq(1)));
    EXPECT_EQ(1u, sSim->log.count({"SUBSCRIBE /?name=guidance"}));
    EXPECT_EQ(200, callSim(SimPorts::REGISTRY, "PUT", "/guidance", R"({"uri": "http://[::1]:49501/guidance"})").status);
    ASSERT_TRUE(zorv::test::eventuallyMatches([&] { return recorder.data().size(); }, ::testing::Eq(2)));
    // A subscription to the resource delivers an array of elements even when one matches; the
    // element subscriptions in the tests below deliver a single object.
    const auto published = recorder.data()[1].extract<Poco::JSON::Array::Ptr>();
    EXPECT_EQ("http://[::1]:49501/guidance", published->getObject(0)->getValue<std::string>("uri"));
    // Puts the real address back for the tests that share this simulation.
    sSim->registry.setService("guidance", sSim->urlOf(SimPorts::GUIDANCE));
}

// Creating an input target also creates a separate state object. The test follows the chain from
// the answer's location to the target, from its inputStateClass to the state's URI, and then
// subscribes to that URI.
TEST_F(HeadUnitSimTest, InputTargetGetsItsStateObjectAndStateChangesArePublished)
{
    const SimAnswer created =
        callSim(SimPorts::INPUT, "POST", "/input/inputTargets", R"({"name": "pontilo", "inputTypeSelector": "touch"})");
    ASSERT_EQ(201, created.status);
    ASSERT_FALSE(created.location.empty());
    // Both texts must be in the same log line, which ties the body to its request. The log writes
    // JSON condensed, so the expected text has no space after the colon.
    EXPECT_TRUE(sSim->log.waitFor({"POST /input/inputTargets", "\"inputTypeSelector\":\"touch\""}));

    const SimAnswer read = callSim(SimPorts::INPUT, "GET", created.location);
    ASSERT_EQ(200, read.status);
    const auto target = read.body->getArray("data")->getObject(0);
    const std::string stateUri = target->getObject("inputStateClass")->getValue<std::string>("uri");
    // A result of 0 from rfind with start position 0 means that the text begins with the prefix.
    EXPECT_EQ(0u, stateUri.rfind("/input/inputStates/", 0)) << stateUri;

    DataRecorder recorder;
    auto client = subscribe(SimPorts::INPUT, stateUri + "?$fields=advancedState", recorder);
    ASSERT_TRUE(zorv::test::eventuallyMatches([&] { return recorder.data().size(); }, ::testing::Eq(1)));
    // The second message is expected because the PUT changes the very field that the subscription
    // selects.
    EXPECT_EQ(200, callSim(SimPorts::INPUT, "PUT", stateUri, R"({"advancedState": "pressedNormal"})").status);
    ASSERT_TRUE(zorv::test::eventuallyMatches([&] { return recorder.data().size(); }, ::testing::Eq(2)));
    const auto state = recorder.data()[1].extract<Poco::JSON::Object::Ptr>();
    EXPECT_EQ("pressedNormal", text(state->get("advancedState")));
}

// One address takes several operations, told apart by the body's "action". Registering adds an
// element, unregistering removes it, and an action the service does not know is answered 400.
TEST_F(HeadUnitSimTest, PermissionsRegisterAndUnregisterApplications)
{
    const std::string path = "/PermissionManagement/permissions/";
    EXPECT_EQ(200, callSim(SimPorts::PERMISSION, "POST", path,
                           R"({"action": "registerPermission", "locationPermission": "true", "micPermission": "true",
                               "mobileDataPermission": "false", "targetApplicationName": "Carplay",
                               "targetApplicationNameCn": "Carplay"})")
                       .status);
    // Unregistering an application that this test has not registered is answered 200 as well.
    EXPECT_EQ(200, callSim(SimPorts::PERMISSION, "POST", path,
                           R"({"action": "unregisterPermission", "targetApplicationName": "HUAWEI HiCar"})")
                       .status);
    EXPECT_EQ(400, callSim(SimPorts::PERMISSION, "POST", path, R"({"action": "somethingElse"})").status);

    const SimAnswer list = callSim(SimPorts::PERMISSION, "GET", path);
    ASSERT_EQ(200, list.status);
    std::vector<std::string> names;
    for (const auto& element : *list.body->getArray("data")) {
        names.push_back(element.extract<Poco::JSON::Object::Ptr>()->getValue<std::string>("name"));
    }
    // The comparison is exact and ordered: "bt" stands before the application just registered
    // because lists keep the order of creation. An application left over from another test would
    // make this fail.
    EXPECT_EQ((std::vector<std::string>{"bt", "Carplay"}), names);

    const std::string carplay = sSim->permissions.findByName("Carplay");
    ASSERT_FALSE(carplay.empty());
    // With an id in the path the POST is an action on the element rather than on the list; the
    // test expects 200 and the request in the log.
    const SimAnswer apply = callSim(SimPorts::PERMISSION, "POST", path + carplay,
                                    R"({"action": "applyPermission", "type": "mic"})");
    EXPECT_EQ(200, apply.status);
    EXPECT_TRUE(sSim->log.waitFor({"POST " + path + carplay, "applyPermission"}));
    // Takes the registration back, so the shared simulation does not keep it.
    EXPECT_EQ(200, callSim(SimPorts::PERMISSION, "POST", path,
                           R"({"action": "unregisterPermission", "targetApplicationName": "Carplay"})")
                       .status);
}

// A surface can be read back at the location its creation gave, and it carries an identifier that
// the service assigns.
TEST_F(HeadUnitSimTest, RenderingSurfacesAnswerCreatedWithLocationAndIdentifier)
{
    // This path has no leading slash and the later one has both a leading and a trailing one; both
    // have to reach the same resource.
    const SimAnswer first = callSim(SimPorts::DISPLAY, "POST", "displaymanagement/renderingSurfaces",
                                    R"({"width": 800, "height": 480, "name": "pontilo"})");
    ASSERT_EQ(201, first.status);
    const SimAnswer read = callSim(SimPorts::DISPLAY, "GET", first.location);
    ASSERT_EQ(200, read.status);
    const auto surface = read.body->getArray("data")->getObject(0);
    EXPECT_EQ(800, surface->getValue<int>("width"));
    const int identifier = surface->getValue<int>("internalIdentifier");
    const SimAnswer second = callSim(SimPorts::DISPLAY, "POST", "/displaymanagement/renderingSurfaces/",
                                     R"({"width": 800, "height": 480, "name": "pontilo"})");
    // Name and size are the same as before, yet a new surface is made with the next number: if the
    // first got 5, the second must get 6. This value is read straight from the answer to the POST,
    // without a GET.
    EXPECT_EQ(identifier + 1, second.body->getValue<int>("internalIdentifier"));
}

// The item is there without being created by the test. Its own "uri" is the address that records
// are posted to, so the test takes it from the list instead of building it.
TEST_F(HeadUnitSimTest, DataCollectionOffersTheOnlineItemAndTakesRecords)
{
    const SimAnswer list = callSim(SimPorts::DATA_COLLECTION, "GET", "/osdatacollection/collectionItems/");
    ASSERT_EQ(200, list.status);
    const auto item = list.body->getArray("data")->getObject(0);
    EXPECT_EQ("datacollection_online", item->getValue<std::string>("name"));
    const std::string uri = item->getValue<std::string>("uri");
    const SimAnswer posted = callSim(SimPorts::DATA_COLLECTION, "POST", uri, R"({"dataType": "others"})");
    EXPECT_EQ(201, posted.status);
    // Exactly one line may hold both texts, so a request logged twice would fail here.
    EXPECT_EQ(1u, sSim->log.count({"POST " + uri, "\"dataType\":\"others\""}));
}

// Each assistant is paired with a state object under another path. The test checks the pairs
// present from the start, creates a third, changes its state through a POST and checks that both
// objects go together.
TEST_F(HeadUnitSimTest, SpeechAssistantsCarryStatesThatClientsSet)
{
    const std::string path = "/speechactivationcontroller/speechAssistants/";
    const SimAnswer list = callSim(SimPorts::SPEECH, "GET", path);
    ASSERT_EQ(200, list.status);
    std::vector<std::string> types;
    for (const auto& element : *list.body->getArray("data")) {
        const auto assistant = element.extract<Poco::JSON::Object::Ptr>();
        types.push_back(assistant->getValue<std::string>("type"));
        EXPECT_EQ(0u, assistant->getObject("speechAssistantState")->getValue<std::string>("uri").rfind(
                          "/speechactivationcontroller/speechAssistantStates/", 0));
    }
    // These two are present before any client registers, in order of creation, so this must be
    // checked before the assistant below is created.
    EXPECT_EQ((std::vector<std::string>{"native", "webapp"}), types);

    const SimAnswer created = callSim(SimPorts::SPEECH, "POST", "/speechactivationcontroller/speechAssistants",
                                      R"({"type": "pontilo", "name": "siri", "isClientReady": "true"})");
    ASSERT_EQ(201, created.status);
    // The id is what follows the last slash of the location: "/a/b/42" gives "42".
    const std::string assistant = created.location.substr(created.location.rfind('/') + 1);
    const std::string state = sSim->speechAssistants.stateOf(assistant);
    ASSERT_FALSE(state.empty());
    const std::string stateUri = "/speechactivationcontroller/speechAssistantStates/" + state;

    DataRecorder recorder;
    auto client = subscribe(SimPorts::SPEECH, stateUri + "?$fields=activationState", recorder);
    ASSERT_TRUE(zorv::test::eventuallyMatches([&] { return recorder.data().size(); }, ::testing::Eq(1)));
    // Here the change is made by a POST on the element, not by a PUT, and it must be published to
    // subscribers in the same way.
    EXPECT_EQ(200, callSim(SimPorts::SPEECH, "POST", stateUri + "?$fields=activationState",
                           R"({"activationState": "active"})")
                       .status);
    ASSERT_TRUE(zorv::test::eventuallyMatches([&] { return recorder.data().size(); }, ::testing::Eq(2)));
    EXPECT_EQ("active", text(recorder.data()[1].extract<Poco::JSON::Object::Ptr>()->get("activationState")));

    // Deleting the assistant takes its state with it.
    EXPECT_EQ(200, callSim(SimPorts::SPEECH, "DELETE", created.location).status);
    // A null snapshot means that the element is gone.
    EXPECT_TRUE(sSim->speechAssistantStates.snapshot(state).isNull());
    EXPECT_TRUE(sSim->speechAssistants.snapshot(assistant).isNull());
}

// Two attributes are set and one is deleted by selection; the other has to survive, which shows
// that the element itself was not removed.
TEST_F(HeadUnitSimTest, DeleteWithAFieldSelectionRemovesOnlyThoseAttributes)
{
    const SimAnswer list = callSim(SimPorts::GUIDANCE, "GET", "/guidance/drivingContexts/");
    ASSERT_EQ(200, list.status);
    const std::string uri = list.body->getArray("data")->getObject(0)->getValue<std::string>("uri");
    EXPECT_EQ(200, callSim(SimPorts::GUIDANCE, "PUT", uri, R"({"activeRoute": {"destination": "home"}, "mode": 1})")
                       .status);
    EXPECT_EQ(200, callSim(SimPorts::GUIDANCE, "DELETE", uri + "?$fields=activeRoute").status);
    // The log keeps the query part of the URI, so a selective delete can be told from a full one.
    EXPECT_TRUE(sSim->log.waitFor({"DELETE " + uri + "?$fields=activeRoute"}));
    const auto context = callSim(SimPorts::GUIDANCE, "GET", uri).body->getArray("data")->getObject(0);
    EXPECT_FALSE(context->has("activeRoute"));
    EXPECT_EQ(1, context->getValue<int>("mode"));
}

// Follows a notification from its creation to its dismissal, then a resettable from its
// registration to its reported state.
TEST_F(HeadUnitSimTest, NotificationsAndResettablesAnswerAsTheirServices)
{
    const SimAnswer posted = callSim(SimPorts::NOTIFICATION, "POST", "/notificationmanager/notifications/",
                                     R"({"name": "WlanOff", "dismissed": false})");
    ASSERT_EQ(201, posted.status);
    EXPECT_EQ(0u, posted.location.rfind("/notificationmanager/notifications/", 0)) << posted.location;
    DataRecorder dismissals;
    auto notificationClient = subscribe(SimPorts::NOTIFICATION, posted.location + "?$fields=dismissed", dismissals);
    ASSERT_TRUE(zorv::test::eventuallyMatches([&] { return dismissals.data().size(); }, ::testing::Eq(1)));
    EXPECT_EQ(200, callSim(SimPorts::NOTIFICATION, "PUT", posted.location, R"({"dismissed": true})").status);
    ASSERT_TRUE(zorv::test::eventuallyMatches([&] { return dismissals.data().size(); }, ::testing::Eq(2)));
    const auto dismissed = dismissals.data()[1].extract<Poco::JSON::Object::Ptr>();
    EXPECT_TRUE(dismissed->getValue<bool>("dismissed"));
    // Only "dismissed" is selected, yet the message must still carry the URI, so that a subscriber
    // can tell which notification it is about.
    EXPECT_EQ(posted.location, dismissed->getValue<std::string>("uri"));
    EXPECT_FALSE(dismissed->has("name") && dismissed->has("priority"));

    const SimAnswer registered =
        callSim(SimPorts::FACTORY_RESET, "POST", "/factoryresetcontroller/resettables",
                R"({"name": "pontilo", "category": "phoneConnectionManagement", "isFactoryDefault": "true"})");
    ASSERT_EQ(201, registered.status);
    // A POST on the registered element reports its state; the GET that follows must return the
    // stored value.
    EXPECT_EQ(200, callSim(SimPorts::FACTORY_RESET, "POST", registered.location, R"({"state": "ok"})").status);
    const auto resettable =
        callSim(SimPorts::FACTORY_RESET, "GET", registered.location).body->getArray("data")->getObject(0);
    EXPECT_EQ("ok", resettable->getValue<std::string>("state"));
}

// The program, moved off its fixed ports, prints what a shell sends it.
TEST(RequestLogBound, KeepsItsNewestLinesOnly)
{
    vyn::testing::RequestLog log;
    const std::size_t added = vyn::testing::RequestLog::kKeptLines + 10;
    for (std::size_t i = 0; i < added; ++i) {
        log.add("GET", "/item/" + std::to_string(i), "");
    }
    const std::vector<std::string> lines = log.lines();
    ASSERT_EQ(lines.size(), vyn::testing::RequestLog::kKeptLines);
    EXPECT_EQ(lines.front(), "GET /item/10");
    EXPECT_EQ(lines.back(), "GET /item/" + std::to_string(added - 1));
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "GET /item/9"), 0);
    // Every line that remains contains this text, so the count equals the limit.
    EXPECT_EQ(log.count({"GET /item/"}), vyn::testing::RequestLog::kKeptLines);
}

// Runs the real program and reads its standard output. The first part checks a plain request, the
// second the lines for a subscription that ends by unsubscribing and for one whose client goes
// away.
TEST(HeadUnitSimProgram, PrintsEveryRequestAsOneLine)
{
    std::string map;
    std::string registryPort;
    for (unsigned short fixed :
         {SimPorts::REGISTRY, SimPorts::INPUT, SimPorts::PERMISSION, SimPorts::DISPLAY, SimPorts::DATA_COLLECTION,
          SimPorts::SPEECH, SimPorts::GUIDANCE, SimPorts::CALL_SERVICES, SimPorts::FACTORY_RESET,
          SimPorts::NOTIFICATION}) {
        const std::string port = std::to_string(zorv::test::freeLoopbackPort());
        // Keeps the port of the first round only, which is the registry's because it leads the
        // list. Moving it in the list would send the requests below to another service.
        registryPort = registryPort.empty() ? port : registryPort;
        // Builds the map as from=to pairs with commas between them, such as "80=40001,81=40002".
        map += (map.empty() ? "" : ",") + std::to_string(fixed) + "=" + port;
    }
    // The map is given to the child alone. This process has no such variable set here, so the
    // clients below name the moved port themselves.
    zorv::test::ChildProcess sim(HEADUNIT_SIM_PROGRAM, {}, {"BRAX_PORT_MAP=" + map});
    // The program prints this line after its services are set up, so no request is sent before it.
    ASSERT_TRUE(sim.waitForLine("headunit-sim ready: " + map));

    auto client = kelp::BraxClientFactory::instance().get(kelp::BraxClientConnectOption(
        static_cast<unsigned short>(std::stoi(registryPort)), "::1", false, false,
        kelp::BraxClientConnectOption::DEFAULT_USER, true));
    kelp::BraxClientRequest request("GET", "/?name=osdatacollection");
    kelp::BraxServerResponse response(request);
    client->send(request, response);
    EXPECT_EQ(200, static_cast<int>(response.getStatus()));
    EXPECT_NE(std::string::npos, response.getBody().find("\"osdatacollection\""));
    EXPECT_TRUE(sim.waitForLine("GET /?name=osdatacollection"));

    // Subscriptions and their ends, by unsubscription and by the client's end, with their URIs.
    DataRecorder recorder;
    // Makes a new subscriber on each call. Both report to the same recorder, which is not
    // examined: the test looks at the program's output only.
    const auto subscribeGuidance = [&] {
        auto subscriber = kelp::WsSubscribeClientFactory::instance().get(kelp::BraxClientConnectOption(
            static_cast<unsigned short>(std::stoi(registryPort)), "::1", false, false,
            kelp::BraxClientConnectOption::DEFAULT_USER, true));
        subscriber->subscribe(
            kelp::WsSubscribeCondition("/guidance", 0, 0, kelp::WsSubscribeCondition::NO_AUTH_TOKEN, false),
            new kelp::WsClientMessageCallback<DataRecorder>(&recorder, &DataRecorder::onData, &DataRecorder::onStatus,
                                                            &DataRecorder::onStatus));
        return subscriber;
    };
    auto subscriber = subscribeGuidance();
    EXPECT_TRUE(sim.waitForLine("SUBSCRIBE /guidance"));
    subscriber->unsubscribe("/guidance");
    EXPECT_TRUE(sim.waitForLine("UNSUBSCRIBE /guidance"));
    // The second subscription must be in the output before the client is released, or its end
    // could come first. The three matches are the first subscription, its unsubscription and this
    // one.
    subscriber = subscribeGuidance();
    // The unsubscription's line holds the text too.
    ASSERT_TRUE(zorv::test::eventuallyMatches([&] { return sim.countLines("SUBSCRIBE /guidance"); }, ::testing::Eq(3)));
    // Releasing the client without unsubscribing ends its connection, and the program has to log
    // that as the reason.
    subscriber = nullptr;
    EXPECT_TRUE(sim.waitForLine("UNSUBSCRIBE /guidance connection ended")) << sim.output();
    // The first subscription ended by request, so its line carries no reason and only one line may
    // match.
    EXPECT_EQ(1u, sim.countLines("UNSUBSCRIBE /guidance connection ended"));
}

} // namespace
