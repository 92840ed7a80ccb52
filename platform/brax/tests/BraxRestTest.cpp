/*
 * Drives an in-process HTTP server through a client and checks the status, the body and the stored
 * items after requests. Most tests build their own TestServer, so items, hook counts and ports
 * start fresh and no test depends on another. Data is either sent over the wire or put straight
 * into test.resource, which lets a test set up items without going through the request path it
 * checks. The later tests turn to the client side: parallel clients, finding a service's address
 * by name, and what a caller sees when no server answers.
 */
#include "platform/brax/tests/TestServer.h"

#include "platform/brax/core/BraxException.h"
#include "testsupport/ScopedSetting.h"

#include <gtest/gtest.h>

#include <Poco/Net/HTTPClientSession.h>
#include <Poco/Net/HTTPRequest.h>
#include <Poco/Net/HTTPRequestHandler.h>
#include <Poco/Net/HTTPRequestHandlerFactory.h>
#include <Poco/Net/HTTPResponse.h>
#include <Poco/Net/HTTPServer.h>
#include <Poco/Net/HTTPServerRequest.h>
#include <Poco/Net/HTTPServerResponse.h>
#include <Poco/Net/ServerSocket.h>

#include <cstdlib>
#include <thread>

using namespace brax_test;

// One item goes through its whole life, and each step relies on the state the one before left
// behind. The location answered by the create is the only address used for the later single reads,
// the update and the delete.
TEST(BraxRest, CreateReadUpdateDeleteFollowTheWireFormat)
{
    TestServer test;

    const Answer created = test.call("POST", kItems, R"({"color":"red","size":3})");
    ASSERT_EQ(created.status, 201) << created.body;
    // rfind with start position 0 can match at index 0 only, so this is a "starts with" check. It
    // has to stop the test on failure, since the substr below throws when the location is shorter
    // than kItems.
    ASSERT_EQ(created.location.rfind(kItems, 0), 0u) << created.location;
    const std::string id = created.location.substr(kItems.size());
    EXPECT_EQ(created.json()->getValue<std::string>("uri"), created.location);
    EXPECT_EQ(created.json()->getValue<std::string>("id"), id);
    EXPECT_EQ(created.json()->getValue<std::string>("name"), "Item");

    const Answer read = test.call("GET", created.location);
    ASSERT_EQ(read.status, 200);
    EXPECT_EQ(read.json()->getValue<std::string>("color"), "red");
    EXPECT_EQ(read.json()->getValue<int>("size"), 3);

    // The body names the colour alone. The size of 3 from the create has to survive, so an update
    // changes the keys it is given and leaves the others.
    const Answer updated = test.call("PUT", created.location, R"({"color":"blue"})");
    ASSERT_EQ(updated.status, 200);
    EXPECT_EQ(updated.json()->getValue<std::string>("color"), "blue");
    EXPECT_EQ(updated.json()->getValue<int>("size"), 3);

    const Answer list = test.call("GET", kItems);
    ASSERT_EQ(list.status, 200);
    const Poco::JSON::Array::Ptr data = list.json()->getArray("data");
    // Stops here on a wrong count, because getObject(0) on an empty array gives a null pointer and
    // reading through it would end the test with an exception instead of a clear message.
    ASSERT_EQ(data->size(), 1u);
    EXPECT_EQ(data->getObject(0)->getValue<std::string>("color"), "blue");

    EXPECT_EQ(test.call("DELETE", created.location).status, 200);
    EXPECT_EQ(test.call("GET", created.location).status, 404);
    // Removing the last item leaves a list that still answers with an empty "data" array. A
    // missing array would come back as a null pointer and throw here.
    EXPECT_EQ(test.call("GET", kItems).json()->getArray("data")->size(), 0u);
}

TEST(BraxRest, ErrorsAreAnsweredWithTheirStatusAndAnErrorBody)
{
    TestServer test;
    // Created directly on the resource, so this test does not depend on POST working. The URI has
    // no trailing slash, which is why the rows below append "/more/segments" or a query to it.
    const std::string existing = test.resource.create("Lamp", "red")->getURI();
    struct Case {
        const char* what;
        std::string method;
        std::string uri;
        std::string body;
        int status;
    };
    // Several causes share one status, so the text in the first column is what tells failed rows
    // apart. The POST row sends a valid empty object: its 403 is then about the verb and cannot be
    // mixed up with the 400 of a body that does not parse. The lamp is red, so "?color=blue" finds
    // the element but fails the match and gives 400, not 404.
    const Case cases[] = {
        {"unknown service", "GET", "/nothing/items/", "", 404},
        {"unknown resource", "GET", "/shop/nothing/", "", 404},
        {"path too deep", "GET", existing + "/more/segments", "", 404},
        {"unknown element", "GET", kItems + "no-such-id", "", 404},
        {"verb the resource refuses", "DELETE", kItems, "", 403},
        {"verb left to the library", "POST", existing, "{}", 403},
        {"method that is not served", "PATCH", existing, "", 403},
        {"element refuses the name key", "PUT", existing, R"({"name":"x"})", 400},
        {"element refuses a wrong type", "PUT", existing, R"({"color":5})", 400},
        {"single read that fails the match", "GET", existing + "?color=blue", "", 400},
        {"unknown query option", "GET", kItems + "?$limit=3", "", 400},
    };
    for (const Case& c : cases) {
        const Answer answer = test.call(c.method, c.uri, c.body);
        EXPECT_EQ(answer.status, c.status) << c.what;
        const Poco::JSON::Object::Ptr error = answer.json();
        // The status is carried twice, in the HTTP answer and as errCode in the body, and the two
        // have to agree.
        EXPECT_EQ(error->getValue<int>("errCode"), c.status) << c.what;
        EXPECT_TRUE(error->has("errMsg")) << c.what;
    }
    EXPECT_EQ(test.call("GET", existing + "?color=blue").json()->getValue<std::string>("errMsg"),
              "Query option non match");
}

TEST(BraxRest, APathNamesAListOrAnElementOnlyInTheShapesServed)
{
    TestServer test;
    const std::string existing = test.resource.create("Lamp", "red")->getURI();
    struct Case {
        std::string path;
        int status;
        // What the answer holds: a list ("data"), the element ("uri") or the error's text.
        std::string holds;
    };
    // The error texts show how far a path got. "no resource at" repeats the whole path and means
    // that its shape is not served, while "no service" and "no resource nothing in shop" mean that
    // the shape was fine and a name was not found. One trailing slash after an element is
    // accepted, a second one is not.
    const Case cases[] = {
        {"/shop/items", 200, "data"},
        {kItems, 200, "data"},
        {existing, 200, "uri"},
        {existing + "/", 200, "uri"},
        {existing + "//", 404, "no resource at " + existing + "//"},
        {existing + "/more/segments", 404, "no resource at " + existing + "/more/segments"},
        {"/a/b/c/d/e/f/g", 404, "no resource at /a/b/c/d/e/f/g"},
        {"//shop/items/", 404, "no resource at //shop/items/"},
        {"/shop//", 404, "no resource at /shop//"},
        {"/shop/items/a/b", 404, "no resource at /shop/items/a/b"},
        // A service alone, a single segment and the root name the root service's resource,
        // which this server does not have.
        {"/shop/", 404, "no service \"\""},
        {"/shop", 404, "no service \"\""},
        {"/", 404, "no service \"\""},
        {"/nothing/items/", 404, "no service \"nothing\""},
        {"/shop/nothing/x", 404, "no resource nothing in shop"},
    };
    for (const Case& c : cases) {
        const Answer answer = test.call("GET", c.path);
        EXPECT_EQ(answer.status, c.status) << c.path;
        const Poco::JSON::Object::Ptr json = answer.json();
        // The meaning of holds depends on the status: for 200 it is a key that must be present,
        // otherwise it is the complete error text.
        if (c.status == 200) {
            EXPECT_TRUE(json->has(c.holds)) << c.path << ": " << answer.body;
        } else {
            EXPECT_EQ(json->getValue<std::string>("errMsg"), c.holds) << c.path;
        }
    }
}

TEST(BraxRest, InvalidJsonIsRefusedBeforeAnyHookRuns)
{
    TestServer test;
    const std::string existing = test.resource.create("Lamp", "red")->getURI();
    Poco::Net::HTTPClientSession session(test.server.getHost(), test.server.getPort());
    // The first body is cut off in the middle. The other two are valid JSON but not objects, and
    // they are refused in the same way. The requests are written with a plain Poco session, so the
    // bytes reach the server exactly as listed.
    for (const std::string body : {"{\"color\": ", "[1, 2]", "42"}) {
        Poco::Net::HTTPRequest request("PUT", existing, Poco::Net::HTTPMessage::HTTP_1_1);
        // The session is reused for all three bodies, so the server must be told where each one
        // ends.
        request.setContentLength(static_cast<std::streamsize>(body.size()));
        session.sendRequest(request) << body;
        Poco::Net::HTTPResponse response;
        // Reads the answer to its end, at most 1048576 bytes, so that nothing of it is left in the
        // stream when the next request goes out on the same session.
        session.receiveResponse(response).ignore(1 << 20);
        EXPECT_EQ(response.getStatus(), 400) << body;
    }
    // Creating the lamp directly on the resource does not count as a hook call, so zero means that
    // none of the three requests got as far as the resource.
    EXPECT_EQ(test.resource.hookCalls.load(), 0);
    EXPECT_EQ(test.resource.items.begin()->second->color, "red");
}

TEST(BraxRest, OversizedBodyIsRefusedWith413)
{
    TestServer test({"-brax-server.maxBodySize=256"});
    // The key and its punctuation add 12 characters to the 1000, so the body is 1012 bytes against
    // the limit of 256.
    const std::string big = R"({"color":")" + std::string(1000, 'x') + R"("})";
    const Answer refused = test.call("POST", kItems, big);
    EXPECT_EQ(refused.status, 413);
    // A 413 alone could also come from a hook, so the count and the empty item map show that the
    // refusal came earlier and left no trace.
    EXPECT_EQ(test.resource.hookCalls.load(), 0);
    EXPECT_TRUE(test.resource.items.empty());

    // A body far larger than the socket buffers still gets its answer.
    const std::string huge = R"({"color":")" + std::string(4 * 1024 * 1024, 'x') + R"("})";
    EXPECT_EQ(test.call("POST", kItems, huge).status, 413);
    EXPECT_EQ(test.resource.hookCalls.load(), 0);

    // A body that fits is served on the same client.
    EXPECT_EQ(test.call("POST", kItems, R"({"color":"red"})").status, 201);
}

TEST(BraxRest, ALockThatIsNotGrantedInTimeIsAnsweredUnavailable)
{
    TestServer test({}, 50);
    const std::string existing = test.resource.create("Lamp", "red")->getURI();
    // The test thread keeps the write lock until the end of the scope. The read is served on
    // another thread and cannot get the lock, so it has to give up with 503 instead of hanging.
    // Being declared after the server, the lock is released before the server is torn down.
    kelp::Util::ScopedWriteLock held(test.resource.lock);
    EXPECT_EQ(test.call("GET", existing).status, 503);
}

TEST(BraxRest, FieldSelectionMatchSearchAndSortShapeTheAnswer)
{
    TestServer test;
    const Item* lamp = test.resource.create("Lamp", "red", 1);
    test.resource.create("Chair", "blue", 2);
    test.resource.create("Table", "green", 3);

    // The selection drops "size" but not the base keys: uri, id and name are written whatever
    // $fields names.
    const Poco::JSON::Object::Ptr onlyColor = test.call("GET", lamp->getURI() + "?$fields=color").json();
    EXPECT_EQ(onlyColor->getValue<std::string>("color"), "red");
    EXPECT_FALSE(onlyColor->has("size"));
    EXPECT_TRUE(onlyColor->has("uri") && onlyColor->has("id") && onlyColor->has("name"));

    // Returns the names in the order of the answer, so one comparison checks both which items
    // passed the filter and how they were sorted.
    auto names = [&](const std::string& query) {
        std::vector<std::string> result;
        const Poco::JSON::Array::Ptr data = test.call("GET", kItems + query).json()->getArray("data");
        for (std::size_t i = 0; i < data->size(); ++i) {
            result.push_back(data->getObject(static_cast<unsigned>(i))->getValue<std::string>("name"));
        }
        return result;
    };
    using Names = std::vector<std::string>;
    // A comma means "either of these", so red and green let Lamp and Table through and drop the
    // blue Chair. The minus sorts downwards, which puts Table before Lamp.
    EXPECT_EQ(names("?color=red,green&$sort=-name"), (Names{"Table", "Lamp"}));
    // The search ignores case and accepts a part of a value: "BLU" finds "blue".
    EXPECT_EQ(names("?$search=BLU"), (Names{"Chair"}));
    EXPECT_EQ(names("?size=2"), (Names{"Chair"}));
    // A query without matches still answers with a "data" array, an empty one, which the lambda
    // turns into no names.
    EXPECT_EQ(names("?$search=a%20b"), (Names{}));
    EXPECT_EQ(names("?$sort=-name"), (Names{"Table", "Lamp", "Chair"}));

    const Poco::JSON::Array::Ptr sizes = test.call("GET", kItems + "?$fields=size").json()->getArray("data");
    // No order is asked for here, so index 0 may be any of the three items. The check holds for
    // each of them because all have a colour and a size.
    EXPECT_FALSE(sizes->getObject(0)->has("color"));
    EXPECT_TRUE(sizes->getObject(0)->has("size"));
}

TEST(BraxRest, ReferencedElementsAreWrittenOneLevelShallower)
{
    TestServer test;
    Item* chair = test.resource.create("Chair", "blue");
    Item* lamp = test.resource.create("Lamp", "red");
    // The two references form a circle, lamp to chair and back to lamp. Writing it ends only
    // because every step inwards lowers the depth by one.
    lamp->partner.set(chair->getURI());
    chair->partner.set(lamp->getURI());

    const Poco::JSON::Object::Ptr written = test.call("GET", lamp->getURI()).json();
    const Poco::JSON::Object::Ptr partner = written->getObject("partner");
    ASSERT_FALSE(partner.isNull());
    EXPECT_EQ(partner->getValue<std::string>("uri"), chair->getURI());
    EXPECT_EQ(partner->getValue<std::string>("color"), "blue");
    // The partner's own reference is at depth -1: base keys only.
    EXPECT_EQ(partner->getObject("partner")->getValue<std::string>("uri"), lamp->getURI());
    EXPECT_FALSE(partner->getObject("partner")->has("color"));

    // A reference to an element that is gone writes nothing.
    lamp->partner.set(kItems + "gone");
    // The key is left out altogether; it is not written as null or as an empty object.
    EXPECT_FALSE(test.call("GET", lamp->getURI()).json()->has("partner"));
}

TEST(BraxRest, ServersListenOnLoopbackUnlessTheWildcardIsSet)
{
    TestServer local;
    // Either address family is accepted, since which loopback address is used can differ between
    // machines. The address is printed on failure.
    EXPECT_TRUE(local.server.getHost() == "::1" || local.server.getHost() == "127.0.0.1") << local.server.getHost();

    TestServer wide({"-brax-server.wildcard=true"});
    EXPECT_TRUE(wide.server.getHost() == "::" || wide.server.getHost() == "0.0.0.0") << wide.server.getHost();
    EXPECT_EQ(wide.call("GET", kItems).status, 200);
}

TEST(BraxRest, ConcurrentClientsAreAllServed)
{
    TestServer test;
    constexpr int kClients = 8;
    constexpr int kRequestsEach = 20;
    std::atomic<int> good{0};
    std::vector<std::thread> clients;
    for (int c = 0; c < kClients; ++c) {
        // The loop variable is captured by value because it changes while the threads already run.
        // Everything else is captured by reference and stays alive until the joins below.
        clients.emplace_back([&, c] {
            Poco::SharedPtr<kelp::BraxClient> client = kelp::BraxClientFactory::instance().get(test.option());
            for (int r = 0; r < kRequestsEach; ++r) {
                // The size is different for every request: client 3 sends 307 in its round 7, and
                // r stays below 100, so no two clients overlap. An answer that reached the wrong
                // client would show a foreign number.
                const Answer created =
                    TestServer::callWith(*client, "POST", kItems, R"({"size":)" + std::to_string(c * 100 + r) + "}");
                const Answer read = TestServer::callWith(*client, "GET", created.location);
                // The statuses are tested first, so the body is read only after both calls
                // succeeded. Failures are counted by leaving out the increment and are reported
                // once, on the main thread.
                if (created.status == 201 && read.status == 200 &&
                    read.json()->getValue<int>("size") == c * 100 + r) {
                    ++good;
                }
            }
        });
    }
    for (std::thread& client : clients) {
        client.join();
    }
    EXPECT_EQ(good.load(), kClients * kRequestsEach);
    // The server's own view has to agree: 8 clients with 20 requests each leave 160 items, none
    // lost and none doubled.
    EXPECT_EQ(test.call("GET", kItems).json()->getArray("data")->size(),
              static_cast<std::size_t>(kClients * kRequestsEach));
}

namespace {

// The head unit's service registry as the library asks it: GET "/?name=<name>".
class RegistryHandler : public Poco::Net::HTTPRequestHandler {
public:
    explicit RegistryHandler(unsigned short servicePort) : mServicePort(servicePort) {}
    void handleRequest(Poco::Net::HTTPServerRequest& request, Poco::Net::HTTPServerResponse& response) override
    {
        const bool asksForShop = request.getURI() == "/?name=shop";
        const std::string body = asksForShop ? R"({"data":[{"name":"shop","uri":"http://[::1]:)" +
                                                   std::to_string(mServicePort) + R"(/shop"}]})"
                                             : R"({"data":[]})";
        response.setContentType("application/json");
        response.setContentLength(static_cast<std::streamsize>(body.size()));
        response.send() << body;
    }

private:
    // The port of the service that is looked up, not the port the registry itself listens on.
    unsigned short mServicePort;
};

class RegistryFactory : public Poco::Net::HTTPRequestHandlerFactory {
public:
    explicit RegistryFactory(unsigned short servicePort) : mServicePort(servicePort) {}
    Poco::Net::HTTPRequestHandler* createRequestHandler(const Poco::Net::HTTPServerRequest&) override
    {
        // The HTTP server takes ownership of the handler and deletes it after the request, so a
        // new one is made each time.
        return new RegistryHandler(mServicePort);
    }

private:
    unsigned short mServicePort;
};

} // namespace

TEST(BraxRest, ServiceNamesResolveThroughTheSettingsMapOrTheRegistry)
{
    TestServer test;
    test.resource.create("Lamp", "red");
    auto& factory = kelp::BraxClientFactory::instance();
    const auto& host = kelp::BraxClientConnectOption::DEFAULT_HOST;
    const auto& user = kelp::BraxClientConnectOption::DEFAULT_USER;

    // The wanted entry comes second, after a comma and a space, so the lookup has to get past
    // "other" and cope with the space. The host stands in brackets to keep its colons apart from
    // the one before the port.
    const std::string map = "other=[::1]:1, shop=[" + test.server.getHost() + "]:" +
                            std::to_string(test.server.getPort());
    {
        // Limited to this block, so that the map is out of the way when the same name is looked up
        // through the registry below.
        const zorv::test::ScopedSetting serviceMap("BRAX_SERVICE_MAP", map.c_str());
        // The name is given with a leading slash here and without one further down; both forms
        // find the service. The 0 passed as the port does not end up in the client, which takes
        // the port from the map.
        Poco::SharedPtr<kelp::BraxClient> byMap = factory.get("/shop", 0, host, false, user);
        EXPECT_EQ(byMap->getHost(), test.server.getHost());
        EXPECT_EQ(byMap->getPort(), test.server.getPort());
        EXPECT_EQ(TestServer::callWith(*byMap, "GET", kItems).status, 200);
    }

    // Port 0 lets the system pick a free port. The real number is known only once the socket is
    // bound, so the setting for the registry port has to come after this.
    Poco::Net::ServerSocket socket(Poco::Net::SocketAddress("[::1]:0"));
    // The server takes over the factory and the parameters, so neither is deleted here.
    Poco::Net::HTTPServer registry(new RegistryFactory(test.server.getPort()), socket,
                                   new Poco::Net::HTTPServerParams());
    registry.start();
    const zorv::test::ScopedSetting registryPort("BRAX_REGISTRY_PORT", std::to_string(socket.address().port()).c_str());
    Poco::SharedPtr<kelp::BraxClient> byRegistry = factory.get("shop", 0, host, false, user);
    EXPECT_EQ(byRegistry->getHost(), "::1");
    EXPECT_EQ(byRegistry->getPort(), test.server.getPort());
    EXPECT_EQ(TestServer::callWith(*byRegistry, "GET", kItems).json()->getArray("data")->size(), 1u);

    // A URL names the address itself.
    const std::string url = "ws://[::1]:" + std::to_string(test.server.getPort()) + "/";
    const Poco::SharedPtr<kelp::WsSubscribeClient> byUrl = kelp::WsSubscribeClientFactory::instance().get(url, false, user);
    EXPECT_EQ(byUrl->getHost(), "::1");
    EXPECT_EQ(byUrl->getPort(), test.server.getPort());

    // The registry still runs at this point and answers with an empty list, so both exceptions
    // come from a name that is not registered and not from a failed connection.
    EXPECT_THROW(factory.get("unknown", 0, host, false, user), kelp::BraxClientException);
    EXPECT_THROW(kelp::WsSubscribeClientFactory::instance().get("unknown", false, user), kelp::BraxClientException);
    registry.stop();
}

TEST(BraxRest, ARequestWithoutServerFailsWithAClientException)
{
    unsigned short freePort = 0;
    {
        // Binds to a port chosen by the system only to learn its number. The block closes the
        // socket again, which leaves a port with no listener.
        Poco::Net::ServerSocket probe(Poco::Net::SocketAddress("[::1]:0"));
        freePort = probe.address().port();
    }
    kelp::BraxClient client("::1", freePort, false, false, "", true);
    kelp::BraxClientGetRequest request("/shop/items/");
    kelp::BraxServerResponse response(request);
    // Building the client does not need a server; the failure shows at the first send.
    EXPECT_THROW(client.send(request, response), kelp::BraxClientException);
    // With the third argument true the constructor itself already throws, so no client object
    // comes into being.
    EXPECT_THROW(kelp::BraxClient("::1", freePort, true, false, "", true), kelp::BraxClientException);
}
