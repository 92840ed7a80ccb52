// The REST and WebSocket clients shared by the CarLife service's clients of head-unit services.

#include "selkra/src/brax/CarLifeBRAXBase.h"

#include "selkra/src/utils/Lasting.h"
#include "selkra/src/utils/Log.h"

#include "platform/brax/client/BraxClient.h"
#include "platform/brax/client/BraxClientConnectOption.h"
#include "platform/brax/client/BraxClientFactory.h"
#include "platform/brax/client/BraxClientRequest.h"
#include "platform/brax/client/WsSubscribeClient.h"
#include "platform/brax/client/WsSubscribeClientFactory.h"
#include "platform/brax/client/WsSubscribeCondition.h"
#include "platform/brax/core/BraxException.h"

#include <Poco/Exception.h>
#include <Poco/Net/NetException.h>

#include <exception>
#include <utility>

namespace {
constexpr const char* kBaseLog = "selkra/src/brax/CarLifeBRAXBase";
const std::string& kKeyName = selkra::lasting<std::string>("name");
const std::string& kKeyUri = selkra::lasting<std::string>("uri");

#define BASE_LOG(level, ...) CARLIFE_LOG(kBaseLog, level, __VA_ARGS__)

kelp::BraxClientConnectOption connectOption(unsigned short port, const std::string& host)
{
    return kelp::BraxClientConnectOption(port, host, false, false, kelp::BraxClientConnectOption::DEFAULT_USER, true);
}

// Replaces `held` with what the library gives, an empty client included; a library failure
// keeps the client held before. True when a client is held afterwards.
template <typename Client, typename Acquire>
bool keepClient(Poco::SharedPtr<Client>& held, Acquire acquire)
{
    try {
        held = acquire();
    } catch (const kelp::BraxClientException& error) {
        BASE_LOG(plumex::kTraceError, "[CARLIFE] [kelp::BraxClientException] : %s\n", error.what());
    }
    return !held.isNull();
}

// A field of a failure answer as text; a value that has none (null) gives an empty text.
std::string fieldText(const Poco::JSON::Object::Ptr& body, const std::string& key)
{
    try {
        return body->get(key).convert<std::string>();
    } catch (const Poco::Exception&) {
        return "";
    }
}
} // namespace

CBraxClientBase::CBraxClientBase() = default;

CBraxClientBase::~CBraxClientBase() = default;

bool CBraxClientBase::getBraxClientInstance(unsigned short port, const std::string& host)
{
    const bool held =
        keepClient(mBraxClient, [&] { return kelp::BraxClientFactory::instance().get(connectOption(port, host)); });
    BASE_LOG(plumex::kTraceInfo, "[CARLIFE] Port %d - isSuccess %d\n", port, held);
    return held;
}

bool CBraxClientBase::getWsClientInstance(unsigned short port, const std::string& host)
{
    const bool held = replaceWebSocketClient(
        [&] { return kelp::WsSubscribeClientFactory::instance().get(connectOption(port, host)); });
    BASE_LOG(plumex::kTraceInfo, "[CARLIFE] Port %d - isSuccess %d\n", port, held);
    return held;
}

bool CBraxClientBase::getWsClientInstance(const std::string& serviceName)
{
    const bool held = replaceWebSocketClient([&] {
        return kelp::WsSubscribeClientFactory::instance().get(serviceName, false,
                                                              kelp::BraxClientConnectOption::DEFAULT_USER);
    });
    BASE_LOG(plumex::kTraceInfo, "[CARLIFE] %s service - isSuccess %d\n", serviceName.c_str(), held);
    return held;
}

bool CBraxClientBase::replaceWebSocketClient(const std::function<Poco::SharedPtr<kelp::WsSubscribeClient>()>& acquire)
{
    Poco::SharedPtr<kelp::WsSubscribeClient> client;
    {
        std::lock_guard<std::mutex> guard(mWsClientMutex);
        client = mWsClient;
    }
    const bool held = keepClient(client, acquire);
    {
        std::lock_guard<std::mutex> guard(mWsClientMutex);
        std::swap(mWsClient, client);
    }
    return held;  // the client held before goes here, outside the lock
}

bool CBraxClientBase::subscribe(const std::string& uri, Poco::SharedPtr<kelp::AbsWsSubscribeMessageCallback> callback)
{
    bool subscribed = false;
    // Under the lock, so that the destructor cannot let the client go meanwhile; the call only
    // sends, it never waits for the reader.
    std::lock_guard<std::mutex> guard(mWsClientMutex);
    if (!mWsClient.isNull()) {
        try {
            const kelp::WsSubscribeCondition condition(uri, 0, 0, kelp::WsSubscribeCondition::NO_AUTH_TOKEN, false);
            subscribed = mWsClient->subscribe(condition, callback);
        } catch (const kelp::WsClientException& error) {
            BASE_LOG(plumex::kTraceError, "[CARLIFE] [WsClientException] : %s\n", error.what());
        } catch (const Poco::Net::NetException& error) {
            BASE_LOG(plumex::kTraceError, "[CARLIFE] [Poco::Net::NetException] : %s\n", error.what());
        } catch (const Poco::NullPointerException& error) {
            BASE_LOG(plumex::kTraceError, "[CARLIFE] [Poco::NullPointerException] : %s\n", error.what());
        } catch (const std::exception& error) {
            BASE_LOG(plumex::kTraceError, "[CARLIFE] [exception] : %s\n", error.what());
        }
    }
    BASE_LOG(plumex::kTraceVerbose, "[CARLIFE] Event [%s] - isSubscribe %d\n", uri.c_str(), subscribed);
    return subscribed;
}

void CBraxClientBase::closeWebSocketClient()
{
    // The factory gives each holder a client of its own: releasing it ends and joins its reader,
    // outside the lock, which that reader may be waiting for in a callback.
    Poco::SharedPtr<kelp::WsSubscribeClient> client;
    {
        std::lock_guard<std::mutex> guard(mWsClientMutex);
        std::swap(mWsClient, client);
    }
    client = nullptr;
}

bool CBraxClientBase::unsubscribe(const std::string& uri)
{
    bool unsubscribed = false;
    std::lock_guard<std::mutex> guard(mWsClientMutex);
    if (!mWsClient.isNull()) {
        try {
            unsubscribed = mWsClient->unsubscribe(uri);
        } catch (const kelp::WsClientException& error) {
            BASE_LOG(plumex::kTraceError, "[CARLIFE] [kelp::WsClientException] : %s\n", error.what());
        } catch (const Poco::NullPointerException& error) {
            BASE_LOG(plumex::kTraceError, "[CARLIFE] [Poco::NullPointerException : %s\n", error.what());
        }
    }
    BASE_LOG(plumex::kTraceVerbose, "[CARLIFE] Event [%s] - isUnsubscribe %d\n", uri.c_str(), unsubscribed);
    return unsubscribed;
}

void CBraxClientBase::onSuccess(kelp::WsSubscribeClient&, const kelp::WsClientMessage&)
{
}

void CBraxClientBase::onFail(kelp::WsSubscribeClient&, const kelp::WsClientMessage& message)
{
    const std::string& type = message.getType();
    if (type == kelp::WsClientMessage::TYPE_SUBSCRIBE) {
        BASE_LOG(plumex::kTraceInfo, "[CARLIFE] Subscribe Fail!");
    } else if (type == kelp::WsClientMessage::TYPE_UNSUBSCRIBE) {
        BASE_LOG(plumex::kTraceInfo, "[CARLIFE] Unsubscribe Fail!");
    } else {
        BASE_LOG(plumex::kTraceInfo, "[CARLIFE] Unknown type: %s", type.c_str());
    }
    const Poco::JSON::Object::Ptr body = message.getBody();
    if (body.isNull()) {
        return;
    }
    if (body->has(kelp::WsClientMessage::FIELD_ERR_CODE)) {
        BASE_LOG(plumex::kTraceInfo, "[CARLIFE] Error code: %s",
                 fieldText(body, kelp::WsClientMessage::FIELD_ERR_CODE).c_str());
    }
    if (body->has(kelp::WsClientMessage::FIELD_ERR_MSG)) {
        BASE_LOG(plumex::kTraceInfo, "[CARLIFE] Error message: %s",
                 fieldText(body, kelp::WsClientMessage::FIELD_ERR_MSG).c_str());
    }
}

template <typename Value>
Value CBraxClientBase::valueOf(const Poco::JSON::Object::Ptr& object, const std::string& key, const Value& fallback)
{
    try {
        if (!object->has(key)) {
            BASE_LOG(plumex::kTraceWarning, "[CARLIFE] No [%s] key in Object\n", key.c_str());
            return fallback;
        }
        return object->get(key).convert<Value>();
    } catch (const Poco::NullPointerException& error) {
        BASE_LOG(plumex::kTraceError, "[CARLIFE] Poco::NullPointerException: %s\n", error.what());
    } catch (const Poco::BadCastException& error) {
        BASE_LOG(plumex::kTraceError, "[CARLIFE] Poco::BadCastException: %s\n", error.what());
    } catch (const Poco::Exception& error) {
        // A null member, a text that is no number or a number out of range: these readers
        // serve answers from other services and never end the caller's work for them.
        BASE_LOG(plumex::kTraceError, "[CARLIFE] Poco::Exception: %s\n", error.displayText().c_str());
    }
    return fallback;
}

int CBraxClientBase::getIntValue(const Poco::JSON::Object::Ptr& object, const std::string& key)
{
    return valueOf<int>(object, key, 0);
}

bool CBraxClientBase::getBoolValue(const Poco::JSON::Object::Ptr& object, const std::string& key)
{
    return valueOf<bool>(object, key, false);
}

std::string CBraxClientBase::getStringValue(const Poco::JSON::Object::Ptr& object, const std::string& key)
{
    return valueOf<std::string>(object, key, std::string());
}

void CBraxClientBase::getUriInArray(const Poco::JSON::Array::Ptr& array, const std::string& name, std::string& uri)
{
    try {
        const std::size_t count = array->size();
        for (std::size_t index = 0; index < count; ++index) {
            const Poco::JSON::Object::Ptr element = array->getObject(static_cast<unsigned int>(index));
            if (element->has(kKeyName) && element->has(kKeyUri) && getStringValue(element, kKeyName) == name) {
                uri = getStringValue(element, kKeyUri);
                return;
            }
        }
    } catch (const Poco::NullPointerException& error) {
        BASE_LOG(plumex::kTraceError, "[CARLIFE] Poco::NullPointerException: %s\n", error.what());
    }
}

void CBraxClientBase::getUriInSubObject(const Poco::JSON::Array::Ptr& array, const std::string& key,
                                        std::string& uri)
{
    try {
        const std::size_t count = array->size();
        for (std::size_t index = 0; index < count; ++index) {
            const Poco::JSON::Object::Ptr element = array->getObject(static_cast<unsigned int>(index));
            if (element->has(key)) {
                uri = getStringValue(element->getObject(key), kKeyUri);
                return;
            }
        }
    } catch (const Poco::NullPointerException& error) {
        BASE_LOG(plumex::kTraceError, "[CARLIFE] Poco::NullPointerException: %s\n", error.what());
    }
}

bool CBraxClientBase::sendPost(const std::string& uri, const Poco::JSON::Object& body)
{
    if (mBraxClient.isNull()) {
        return false;
    }
    try {
        kelp::BraxClientPostRequest request(uri);
        request.setBody(body);
        kelp::BraxServerResponse response(request);
        mBraxClient->send(request, response);
        const int status = response.getStatus();
        return status == Poco::Net::HTTPResponse::HTTP_OK || status == Poco::Net::HTTPResponse::HTTP_CREATED;
    } catch (const std::exception& error) {
        BASE_LOG(plumex::kTraceError, "[CARLIFE] [send exception] : %s\n", error.what());
    }
    return false;
}
