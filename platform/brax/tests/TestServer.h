#pragma once

// A server with the service "shop" and its resource "items" on a free loopback port, a REST
// caller and a recorder of subscription messages.

#include "platform/brax/tests/ItemResource.h"

#include "platform/brax/client/BraxClient.h"
#include "platform/brax/client/BraxClientFactory.h"
#include "platform/brax/client/BraxClientRequest.h"
#include "platform/brax/client/WsClientMessageCallback.h"
#include "platform/brax/client/WsSubscribeClient.h"
#include "platform/brax/client/WsSubscribeClientFactory.h"
#include "platform/brax/client/WsSubscribeCondition.h"
#include "platform/brax/core/Addressing.h"
#include "platform/brax/core/Json.h"
#include "platform/brax/server/BraxServer.h"
#include "testsupport/WaitFor.h"

#include <Poco/Net/SocketAddress.h>
#include <Poco/Net/StreamSocket.h>

#include <condition_variable>
#include <memory>
#include <string>
#include <vector>

namespace brax_test {

// The path of the test server's items resource.
inline const std::string kItems = "/shop/items/";

struct Answer {
    int status = 0;
    std::string body;
    std::string location;
    Poco::JSON::Object::Ptr json() const { return kelp::detail::parseJSONObject(body, "answer"); }
};

class TestServer {
public:
    explicit TestServer(std::vector<std::string> options = {}, long lockMillis = 3000)
        : resource(lockMillis), service("shop"), server("test_server", 0)
    {
        std::vector<const char*> argv{"brax_tests"};
        for (const std::string& option : options) {
            argv.push_back(option.c_str());
        }
        server.init(static_cast<int>(argv.size()), argv.data());
        service.addResource(&resource);
        server.addService(service);
        server.start();
    }

    ~TestServer() { server.stop(true); }

    kelp::BraxClientConnectOption option() const
    {
        return kelp::BraxClientConnectOption(server.getPort(), server.getHost(), /*secure=*/false, /*debug=*/false,
                                             kelp::BraxClientConnectOption::DEFAULT_USER, /*keepAlive=*/true);
    }

    Answer call(const std::string& method, const std::string& uri, const std::string& jsonBody = "")
    {
        if (client.isNull()) {
            client = kelp::BraxClientFactory::instance().get(option());
        }
        return callWith(*client, method, uri, jsonBody);
    }

    static Answer callWith(kelp::BraxClient& client, const std::string& method, const std::string& uri,
                           const std::string& jsonBody = "")
    {
        kelp::BraxClientRequest request(method, uri);
        if (!jsonBody.empty()) {
            request.setBody(*kelp::detail::parseJSONObject(jsonBody, "test body"));
        }
        kelp::BraxServerResponse response(request);
        client.send(request, response);
        return {static_cast<int>(response.getStatus()), response.getBody(),
                response.getHeader(kelp::BraxServerResponse::HTTP_HEADER_LOCATION)};
    }

    ItemResource resource;
    kelp::WsService service;
    kelp::BraxServer server;
    Poco::SharedPtr<kelp::BraxClient> client;
};

// Collects what a subscription callback receives, by handler.
class Recorder {
public:
    struct Received {
        std::string handler;  // "data", "success" or "fail"
        Poco::JSON::Object::Ptr body;
        std::string type;
        std::string uri;
    };

    Poco::SharedPtr<kelp::AbsWsSubscribeMessageCallback> callback()
    {
        return new kelp::WsClientMessageCallback<Recorder>(this, &Recorder::onData, &Recorder::onSuccess,
                                                           &Recorder::onFail);
    }

    void onData(kelp::WsSubscribeClient&, const kelp::WsClientMessage& message) { add("data", message); }
    void onSuccess(kelp::WsSubscribeClient&, const kelp::WsClientMessage& message) { add("success", message); }
    void onFail(kelp::WsSubscribeClient&, const kelp::WsClientMessage& message) { add("fail", message); }

    // Waits until `count` messages have come; returns them all.
    std::vector<Received> waitFor(std::size_t count, std::chrono::seconds limit = std::chrono::seconds(10))
    {
        std::unique_lock<std::mutex> lock(mMutex);
        mChanged.wait_for(lock, limit, [&] { return mReceived.size() >= count; });
        return mReceived;
    }

    std::vector<Received> received()
    {
        std::lock_guard<std::mutex> guard(mMutex);
        return mReceived;
    }

private:
    void add(const std::string& handler, const kelp::WsClientMessage& message)
    {
        {
            std::lock_guard<std::mutex> guard(mMutex);
            mReceived.push_back({handler, message.getBody(), message.getType(), message.getURI()});
        }
        mChanged.notify_all();
    }

    std::mutex mMutex;
    std::condition_variable mChanged;
    std::vector<Received> mReceived;
};

// A subscription client of the test server with its recorder.
struct Subscriber {
    explicit Subscriber(const TestServer& test) : client(kelp::WsSubscribeClientFactory::instance().get(test.option()))
    {
    }

    bool subscribe(const std::string& uri, int interval = 0)
    {
        return client->subscribe(kelp::WsSubscribeCondition(uri, interval, 0, kelp::WsSubscribeCondition::NO_AUTH_TOKEN,
                                                            false),
                                 recorder.callback());
    }

    Recorder recorder;  // outlives the client, whose thread calls it
    Poco::SharedPtr<kelp::WsSubscribeClient> client;
};

// The data object of a data message.
inline Poco::JSON::Object::Ptr dataOf(const Recorder::Received& received)
{
    return received.body->getObject(kelp::WsClientMessage::FIELD_DATA);
}

// Whether a server accepts TCP connections on the loopback port now.
inline bool accepts(unsigned short port)
{
    try {
        Poco::Net::StreamSocket socket;
        socket.connect(Poco::Net::SocketAddress(kelp::detail::connectHost("::1"), port), Poco::Timespan(2, 0));
        return true;
    } catch (const Poco::Exception&) {
        return false;
    }
}

} // namespace brax_test
