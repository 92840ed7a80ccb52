#pragma once

// The common base of every client through which vynd reaches another head-unit service: one
// REST client for requests and one WebSocket subscription client for notifications, plus the
// standard handling of the answers to subscriptions. A concrete client starts both for its
// service's address, subscribes what it follows and implements onData.

#include "platform/brax/client/BraxClient.h"
#include "platform/brax/client/WsClientMessage.h"
#include "platform/brax/client/WsClientMessageCallback.h"
#include "platform/brax/client/WsSubscribeClient.h"

#include <Poco/JSON/Object.h>
#include <Poco/SharedPtr.h>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

namespace vyn::client {

class SBraxClientBase {
public:
    static const std::string LOCAL_HOST;   // "::1"
    static const std::string FIELD_URI;    // "uri"
    static const std::string FIELD_NAME;   // "name"
    static const std::string FIELD_DATA;   // "data"
    static const std::string VALUE_TRUE;   // "true"
    static const std::string VALUE_FALSE;  // "false"

    SBraxClientBase() = default;
    virtual ~SBraxClientBase();
    SBraxClientBase(const SBraxClientBase&) = delete;
    SBraxClientBase& operator=(const SBraxClientBase&) = delete;

    // Each start keeps the new client in place of an earlier one and answers whether a client
    // is held afterwards: a failed start still answers true while an earlier client is held.
    bool startBraxClient(const std::string& host, uint16_t port);
    bool startBraxClient(const std::string& uri);
    bool startWsClientInstance(uint16_t port, const std::string& host);
    bool startWsClientInstance(const std::string& uri);

    // The library's answer; false after a handled failure.
    bool subscribe(const std::string& uri, const Poco::SharedPtr<kelp::AbsWsSubscribeMessageCallback>& callback);
    bool unsubscribe(const std::string& uri);

    // Synchronous requests; they answer the HTTP status. Without a REST client they throw
    // std::invalid_argument; the library's failures reach the caller.
    virtual int32_t sendGet(const std::string& uri, Poco::JSON::Object::Ptr& response);
    virtual int32_t sendPost(const std::string& uri, const Poco::JSON::Object& body, std::string& location);
    virtual int32_t sendDelete(const std::string& uri);

    virtual void onSuccess(kelp::WsSubscribeClient& client, const kelp::WsClientMessage& message);
    virtual void onFail(kelp::WsSubscribeClient& client, const kelp::WsClientMessage& message);
    virtual void onData(kelp::WsSubscribeClient& client, const kelp::WsClientMessage& message) = 0;

    // A JSON value as text: a string as it is, another value converted.
    static std::string textOf(const Poco::Dynamic::Var& value);

protected:
    // Whether a REST client and a subscription client are held.
    bool holdsBraxClient() const;
    bool holdsWsClient() const;

    // Releases both connections; the subscription client's thread has ended when it returns, so
    // no handler runs afterwards. Every concrete client calls it first thing in its destructor:
    // the base's own release would come after the concrete part is gone.
    void stopConnections();

    // The "data" member of a body as an object, or the first object of an array; null
    // otherwise.
    static Poco::JSON::Object::Ptr dataObject(const Poco::JSON::Object::Ptr& body);
    // The object under "data" of a REST answer, or the first object of its array; null when
    // there is none. An answer without "data" logs "No data object in response", a "data" of
    // another kind "Format unknown"; an empty array gives null without a log.
    static Poco::JSON::Object::Ptr answerDataObject(const Poco::JSON::Object::Ptr& response);

private:
    Poco::SharedPtr<kelp::BraxClient> braxClient() const;
    // Runs `call` on the subscription client, held for the call (throws
    // Poco::NullPointerException without one). stopConnections() waits for the calls that hold
    // it: a subscription that a handler makes runs on the client's own thread, and were it the
    // last holder, the client would end there, unable to wait for its own thread, while the
    // handler went on in a client whose destructor had returned.
    bool callWsClient(const std::function<bool(kelp::WsSubscribeClient&)>& call);
    bool keepBraxClient(const Poco::SharedPtr<kelp::BraxClient>& client);
    bool keepWsClient(const Poco::SharedPtr<kelp::WsSubscribeClient>& client);

    // Guards the two pointers and the count of calls: a concrete client may be used from the
    // manager thread while its own start-up thread still replaces them. Requests run outside
    // the lock.
    mutable std::mutex mClientsMutex;
    Poco::SharedPtr<kelp::BraxClient> mBraxClient;
    Poco::SharedPtr<kelp::WsSubscribeClient> mWsClient;
    int mWsCalls = 0;  // calls that hold the subscription client
    std::condition_variable mWsCallsEnded;
};

} // namespace vyn::client
