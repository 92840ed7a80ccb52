// A service of the empty name, served at "/": the head unit's service registry is asked
// GET "/?name=a,b" and subscribed the same way.

#include "platform/brax/tests/TestServer.h"

#include "platform/brax/core/BraxException.h"
#include "testsupport/ScopedSetting.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <memory>

using namespace brax_test;

namespace {

// A registry entry: the service's name and the URL it is reached at.
class Entry : public kelp::BraxElement {
public:
    Entry(kelp::BraxObject* parent, const std::string& name, const std::string& url) : BraxElement(parent), mUrl(url)
    {
        setName(name);
    }

    // The base class writes first and the address is set afterwards, because a later set replaces
    // the value of the same key. In the other order the element's own URI would overwrite the
    // address.
    void toJSON(Poco::JSON::Object& object, const kelp::BraxQueryOption& option, int depth) const override
    {
        BraxElement::toJSON(object, option, depth);
        object.set(KEY_URI, mUrl);  // the registry's "uri" is where the service is
    }

private:
    // May be empty, as for "callservices" in the fixture: the service is listed but has no
    // address.
    std::string mUrl;
};

// A resource without a name that keeps its entries in memory. Answers and publications are sent
// while mMutex is held, so the entry pointers handed over stay valid and the map cannot change
// until the call returns.
class Registry : public kelp::WsResource {
public:
    Registry() : WsResource("") {}

    Entry* add(const std::string& name, const std::string& url)
    {
        auto entry = std::make_unique<Entry>(this, name, url);
        // The plain pointer is taken before the move, since the unique_ptr is empty afterwards. It
        // stays valid as long as the registry lives, because entries are never removed.
        Entry* added = entry.get();
        std::lock_guard<std::mutex> guard(mMutex);
        mEntries[added->getId()] = std::move(entry);
        return added;
    }

    // Left empty because entries come in through add, which also takes over their ownership.
    void addElement(kelp::BraxElement*) override {}

    // Takes no lock itself. onReadElement calls it with mMutex held, and a std::mutex must not be
    // locked twice by the same thread.
    kelp::BraxElement* getElement(const std::string& id) const override
    {
        const auto found = mEntries.find(id);
        return found == mEntries.end() ? nullptr : found->second.get();
    }

    void onReadElement(const std::string& id, kelp::BraxRequest&, kelp::BraxResponse& response) override
    {
        std::lock_guard<std::mutex> guard(mMutex);
        const kelp::BraxElement* entry = getElement(id);
        if (entry == nullptr) {
            // Reaches the client as a 404 answer.
            throw kelp::BraxNotFoundException();
        }
        response.sendOk(entry);
    }

    void onReadElementList(kelp::BraxRequest& request, kelp::BraxResponse& response) override
    {
        std::lock_guard<std::mutex> guard(mMutex);
        response.sendOk(matching(request.getQueryOption()), nullptr);
    }

    // The registry is written by the services themselves, not over REST.
    void onCreateElement(kelp::BraxRequest&, kelp::BraxResponse& response) override
    {
        // The text becomes the body as it stands, without the JSON error object that the library's
        // own errors carry.
        kelp::BraxResponse::send(response, 400, "Entries are not created here", 0);
    }

    void onPublishElement(kelp::WsSubscription*) override {}

    // Without sendEmpty a query that matches nothing sends no message at all, so a subscriber
    // cannot take silence for an empty list.
    void onPublishList(kelp::WsSubscription* subscription, bool sendEmpty) override
    {
        std::lock_guard<std::mutex> guard(mMutex);
        const std::vector<kelp::BraxElement*> list = matching(subscription->getQueryOption());
        if (sendEmpty || !list.empty()) {
            subscription->sendList(list);
        }
    }

private:
    // The caller must hold mMutex, both for the walk through the map and for as long as it uses
    // the returned pointers, which the registry keeps owning. The order follows the map's keys,
    // the ids, not the names.
    std::vector<kelp::BraxElement*> matching(const kelp::BraxQueryOption& option) const
    {
        std::vector<kelp::BraxElement*> list;
        for (const auto& entry : mEntries) {
            if (entry.second->match(option)) {
                list.push_back(entry.second.get());
            }
        }
        return list;
    }

    mutable std::mutex mMutex;
    // Keyed by the element's id, and the owner of the entries.
    std::map<std::string, std::unique_ptr<Entry>> mEntries;
};

// One server is shared by all tests of the suite. That works because they only read, subscribe or
// get refused, and none of them adds or changes an entry. The state is static since the framework
// makes a new fixture object for each test.
class BraxRootService : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        root = new Root();
        guidance = root->registry.add("guidance", "http://[::1]:49501/");
        root->registry.add("callservices", "");
        root->registry.add("osdatacollection", "http://[::1]:30001/");
    }

    static void TearDownTestSuite()
    {
        // Deletes the entries too, as the registry owns them; guidance must not be used or deleted
        // after this.
        delete root;
        root = nullptr;
    }

    Answer call(const std::string& method, const std::string& uri)
    {
        // A new client for every call, so no test inherits a connection from another.
        kelp::BraxClient client(root->server.getHost(), root->server.getPort(), false, false, "", true);
        return TestServer::callWith(client, method, uri);
    }

    struct Root {
        Root() : service(""), server("registry", 0)
        {
            // The server is started last, so that the service and its resource are in place before
            // the first request can arrive.
            service.addResource(&registry);
            server.addService(service);
            server.start();
        }

        // The order of these members matters. They are destroyed from the bottom up, so the server
        // goes first and the registry, whose hooks it calls, goes last.
        Registry registry;
        kelp::WsService service;
        kelp::BraxServer server;
    };

    static Root* root;
    static Entry* guidance;
};

BraxRootService::Root* BraxRootService::root = nullptr;
Entry* BraxRootService::guidance = nullptr;

} // namespace

TEST_F(BraxRootService, TheListAndElementsAreReadAtTheRoot)
{
    // With both the service name and the resource name empty, nothing but the id is left after the
    // slash.
    EXPECT_EQ(guidance->getURI(), "/" + guidance->getId());

    const Answer list = call("GET", "/?name=guidance,callservices");
    ASSERT_EQ(list.status, 200) << list.body;
    const Poco::JSON::Array::Ptr data = list.json()->getArray("data");
    ASSERT_EQ(data->size(), 2u);
    // Collected by name because the answer's order depends on the ids. The list holds two of the
    // three entries, and the empty address of "callservices" is passed on as an empty string.
    std::map<std::string, std::string> urls;
    for (std::size_t i = 0; i < data->size(); ++i) {
        urls[data->getObject(i)->getValue<std::string>("name")] = data->getObject(i)->getValue<std::string>("uri");
    }
    EXPECT_EQ(urls, (std::map<std::string, std::string>{{"guidance", "http://[::1]:49501/"}, {"callservices", ""}}));

    // A single segment is taken for an element's id here, so "/unknown" is a missing element. A
    // path with two segments names another service, which this server does not have.
    const struct {
        std::string method;
        std::string uri;
        int status;
    } cases[] = {
        {"GET", "/", 200},
        {"GET", "/" + guidance->getId(), 200},
        {"GET", "/" + guidance->getId() + "/", 200},
        {"GET", "/unknown", 404},
        {"GET", "/shop/items/", 404},
        {"DELETE", "/", 403},
    };
    for (const auto& test : cases) {
        EXPECT_EQ(call(test.method, test.uri).status, test.status) << test.method << " " << test.uri;
    }
    EXPECT_EQ(call("GET", "/" + guidance->getId()).json()->getValue<std::string>("name"), "guidance");
}

TEST_F(BraxRootService, AHookAnswersWithPlainText)
{
    const Answer refused = call("POST", "/");
    EXPECT_EQ(refused.status, 400);
    // Compares the raw body, since it is plain text and could not be parsed as JSON.
    EXPECT_EQ(refused.body, "Entries are not created here");
}

TEST_F(BraxRootService, TheRegistryIsSubscribedAndAsked)
{
    Recorder recorder;
    const kelp::BraxClientConnectOption option(root->server.getPort(), root->server.getHost(), false, false,
                                               kelp::BraxClientConnectOption::DEFAULT_USER, true);
    Poco::SharedPtr<kelp::WsSubscribeClient> client = kelp::WsSubscribeClientFactory::instance().get(option);
    // The last argument is false, so the current list follows the answer without any change being
    // made. That gives the two messages waited for below.
    ASSERT_TRUE(client->subscribe(
        kelp::WsSubscribeCondition("/?name=guidance,osdatacollection", 0, 0, kelp::WsSubscribeCondition::NO_AUTH_TOKEN,
                                   false),
        recorder.callback()));
    const auto received = recorder.waitFor(2);
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0].handler, "success");
    EXPECT_EQ(received[1].handler, "data");
    EXPECT_EQ(received[1].body->getArray(kelp::WsClientMessage::FIELD_DATA)->size(), 2u);

    // The library's clients find services by name there.
    const zorv::test::ScopedSetting registryHost("BRAX_REGISTRY_HOST", root->server.getHost().c_str());
    const zorv::test::ScopedSetting registryPort("BRAX_REGISTRY_PORT", std::to_string(root->server.getPort()).c_str());
    // The lookup now goes to the fixture's own server and takes host and port from the entry's
    // "uri". The test starts nothing on port 49501; only the resolved address is compared.
    const Poco::SharedPtr<kelp::WsSubscribeClient> guidanceClient =
        kelp::WsSubscribeClientFactory::instance().get("guidance", false, kelp::BraxClientConnectOption::DEFAULT_USER);
    EXPECT_EQ(guidanceClient->getHost(), "::1");
    EXPECT_EQ(guidanceClient->getPort(), 49501);
    // The entry is found but its address is empty, which fails just like a name that is not
    // registered.
    EXPECT_THROW(kelp::WsSubscribeClientFactory::instance().get("callservices", false,
                                                                kelp::BraxClientConnectOption::DEFAULT_USER),
                 kelp::BraxClientException);
}
