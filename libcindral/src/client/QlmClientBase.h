#pragma once
// A client of one REST and WebSocket service: one REST client and one subscription client,
// each made once and then shared by every thread that sends or subscribes.

#include <Poco/JSON/Object.h>
#include <Poco/SharedPtr.h>

#include <cstdint>
#include <mutex>
#include <string>

namespace kelp {
class AbsWsSubscribeMessageCallback;
class BraxClient;
class WsClientMessage;
class WsSubscribeClient;
} // namespace kelp

namespace qlm::client {

class Qlm_Client_Base {
public:
    Qlm_Client_Base() = default;
    virtual ~Qlm_Client_Base();
    Qlm_Client_Base(const Qlm_Client_Base&) = delete;
    Qlm_Client_Base& operator=(const Qlm_Client_Base&) = delete;

    // Make the REST or the subscription client; true when one is held afterwards.
    bool startQlmClient(const std::string& host, uint16_t port);
    bool startWsClientInstance(uint16_t port, const std::string& host);
    bool startWsClientInstance(const std::string& url);

    // False, after a log line, when the subscription client is missing or refuses.
    bool subscribe(const std::string& uri, Poco::SharedPtr<kelp::AbsWsSubscribeMessageCallback> callback);
    bool unsubscribe(const std::string& uri);

    // Each returns the answer's status code and throws std::invalid_argument without a REST
    // client, kelp::BraxClientException without an answer.
    virtual int sendGet(const std::string& uri, Poco::JSON::Object::Ptr& body);
    virtual int sendPost(const std::string& uri, const Poco::JSON::Object& object, std::string& location);
    virtual int sendDelete(const std::string& uri);

    virtual void onSuccess(kelp::WsSubscribeClient& client, const kelp::WsClientMessage& message);
    virtual void onFail(kelp::WsSubscribeClient& client, const kelp::WsClientMessage& message);

protected:
    // The clients are set by the start thread and read by request and callback threads.
    Poco::SharedPtr<kelp::BraxClient> restClient() const;
    Poco::SharedPtr<kelp::WsSubscribeClient> wsClient() const;
    // The REST client; throws std::invalid_argument while there is none.
    Poco::SharedPtr<kelp::BraxClient> requiredRestClient() const;
    // Drops both clients; the subscription client's thread has ended when this returns.
    void stopClients();

private:
    // Guards mQlmClient and mWsClient: taken by the caller's threads as they start, use and stop
    // the clients.
    mutable std::mutex mClientsMutex;
    Poco::SharedPtr<kelp::BraxClient> mQlmClient;
    Poco::SharedPtr<kelp::WsSubscribeClient> mWsClient;
};

} // namespace qlm::client
