#pragma once

// The base of the CarLife service's clients of other head-unit services: it obtains the REST and
// WebSocket clients, subscribes and unsubscribes resources, reads typed values out of JSON
// answers and posts JSON bodies. Failures come back as results and log lines; the operations
// run on the caller's thread and take no lock, so a client is obtained before it is used.

#include "platform/brax/client/WsClientMessage.h"
#include "platform/brax/client/WsClientMessageCallback.h"

#include <Poco/JSON/Array.h>
#include <Poco/JSON/Object.h>
#include <Poco/SharedPtr.h>

#include <functional>
#include <mutex>
#include <string>

namespace kelp {
class BraxClient;
class WsSubscribeClient;
} // namespace kelp

class CBraxClientBase {
public:
    CBraxClientBase();
    virtual ~CBraxClientBase();
    CBraxClientBase(const CBraxClientBase&) = delete;
    CBraxClientBase& operator=(const CBraxClientBase&) = delete;

    // Reply handlers of the subscriptions, called on the library's threads. A subclass wraps
    // itself in kelp::WsClientMessageCallback over onData, onSuccess and onFail, in that order.
    virtual void onSuccess(kelp::WsSubscribeClient& client, const kelp::WsClientMessage& message);
    virtual void onFail(kelp::WsSubscribeClient& client, const kelp::WsClientMessage& message);
    virtual void onData(kelp::WsSubscribeClient& client, const kelp::WsClientMessage& message) = 0;

protected:
    // Each acquisition replaces the held client with what the library gives (an empty one
    // included) and answers whether a client is held; a library failure keeps the earlier one.
    bool getBraxClientInstance(unsigned short port, const std::string& host);
    bool getWsClientInstance(unsigned short port, const std::string& host);
    bool getWsClientInstance(const std::string& serviceName);

    // False without a WebSocket client, the library's answer otherwise.
    bool subscribe(const std::string& uri, Poco::SharedPtr<kelp::AbsWsSubscribeMessageCallback> callback);
    bool unsubscribe(const std::string& uri);
    // Lets the WebSocket client go, and with it the thread that hands its messages to this
    // object's callbacks. A subclass calls it in its own destructor: once that has run, a message
    // would reach an object that is no longer of the subclass's type.
    void closeWebSocketClient();

    // The member `key` converted to the type; 0, false or empty text when the object is
    // missing, the member is missing or does not convert.
    int getIntValue(const Poco::JSON::Object::Ptr& object, const std::string& key);
    bool getBoolValue(const Poco::JSON::Object::Ptr& object, const std::string& key);
    std::string getStringValue(const Poco::JSON::Object::Ptr& object, const std::string& key);

    // The "uri" of the first element whose "name" is `name`; `uri` is left as it is when there
    // is none. The search ends at the first element that is not an object.
    void getUriInArray(const Poco::JSON::Array::Ptr& array, const std::string& name, std::string& uri);
    // The "uri" of the object under `key` in the first element that has `key`.
    void getUriInSubObject(const Poco::JSON::Array::Ptr& array, const std::string& key, std::string& uri);

    // True when the service answered 200 or 201.
    bool sendPost(const std::string& uri, const Poco::JSON::Object& body);

private:
    template <typename Value>
    Value valueOf(const Poco::JSON::Object::Ptr& object, const std::string& key, const Value& fallback);

    // The WebSocket client, which the subscriptions, the unsubscriptions (also from the client's
    // reader thread, in the message callbacks) and the subclass's destructor use; held by
    // mWsClientMutex. The client is never let go under the lock: its release joins its reader.
    // Holds what `acquire` gives in place of the WebSocket client (a library failure keeps the one
    // held before); true when a client is held afterwards.
    bool replaceWebSocketClient(const std::function<Poco::SharedPtr<kelp::WsSubscribeClient>()>& acquire);
    Poco::SharedPtr<kelp::BraxClient> mBraxClient;
    // Guards the pointer mWsClient only: replaced by the connecting thread, copied by the threads
    // that subscribe; subscriptions run on the copy, outside the lock.
    std::mutex mWsClientMutex;
    Poco::SharedPtr<kelp::WsSubscribeClient> mWsClient;
};
