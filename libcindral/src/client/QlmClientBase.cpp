// A client of one REST and WebSocket service.
#include "libcindral/src/client/QlmClientBase.h"

#include "libcindral/src/client/ClientTags.h"
#include "libmesquite/src/KLog.h"
#include "platform/brax/client/BraxClient.h"
#include "platform/brax/client/BraxClientConnectOption.h"
#include "platform/brax/client/BraxClientFactory.h"
#include "platform/brax/client/BraxClientRequest.h"
#include "platform/brax/client/WsClientMessage.h"
#include "platform/brax/client/WsClientMessageCallback.h"
#include "platform/brax/client/WsSubscribeClient.h"
#include "platform/brax/client/WsSubscribeClientFactory.h"
#include "platform/brax/client/WsSubscribeCondition.h"
#include "platform/brax/core/BraxException.h"

#include <Poco/Exception.h>
#include <Poco/Net/NetException.h>

#include <sstream>
#include <stdexcept>
#include <utility>

namespace qlm::client {

namespace {

kelp::BraxClientConnectOption connectOption(const std::string& host, uint16_t port)
{
    return kelp::BraxClientConnectOption(port, host, /*secure=*/false, /*debug=*/false,
                                         kelp::BraxClientConnectOption::DEFAULT_USER, /*keepAlive=*/true);
}

std::string compactText(const Poco::JSON::Object& object)
{
    std::ostringstream text;
    object.stringify(text);
    return text.str();
}

// A member of the message body as text, whatever its JSON type; empty when absent.
std::string bodyText(const kelp::WsClientMessage& message, const std::string& key)
{
    const Poco::JSON::Object::Ptr body = message.getBody();
    if (body.isNull() || !body->has(key)) {
        return {};
    }
    return body->get(key).toString();
}

} // namespace

Qlm_Client_Base::~Qlm_Client_Base()
{
    stopClients();
}

bool Qlm_Client_Base::startQlmClient(const std::string& host, uint16_t port)
{
    try {
        Poco::SharedPtr<kelp::BraxClient> client =
            kelp::BraxClientFactory::instance().get(connectOption(host, port));
        {
            std::lock_guard<std::mutex> guard(mClientsMutex);
            mQlmClient = client;
        }
        KLOG_DEBUG("[%s][%s] Start Qlm Client\n", kTagClient, kTagNotification);
    } catch (const kelp::BraxClientException& e) {
        KLOG_WARN("[%s][%s] : %s", kTagClient, kTagException, e.what());
    }
    return !restClient().isNull();
}

bool Qlm_Client_Base::startWsClientInstance(uint16_t port, const std::string& host)
{
    try {
        Poco::SharedPtr<kelp::WsSubscribeClient> client =
            kelp::WsSubscribeClientFactory::instance().get(connectOption(host, port));
        std::lock_guard<std::mutex> guard(mClientsMutex);
        mWsClient = client;
    } catch (const kelp::BraxClientException& e) {
        KLOG_WARN("[%s][%s][BraxClientException] : %s", kTagClient, kTagException, e.what());
    }
    return !wsClient().isNull();
}

bool Qlm_Client_Base::startWsClientInstance(const std::string& url)
{
    try {
        Poco::SharedPtr<kelp::WsSubscribeClient> client =
            kelp::WsSubscribeClientFactory::instance().get(url, false, kelp::BraxClientConnectOption::DEFAULT_USER);
        std::lock_guard<std::mutex> guard(mClientsMutex);
        mWsClient = client;
    } catch (const kelp::BraxClientException& e) {
        KLOG_WARN("[%s][%s][BraxClientException] : %s", kTagClient, kTagException, e.what());
    }
    return !wsClient().isNull();
}

bool Qlm_Client_Base::subscribe(const std::string& uri, Poco::SharedPtr<kelp::AbsWsSubscribeMessageCallback> callback)
{
    bool subscribed = false;
    try {
        Poco::SharedPtr<kelp::WsSubscribeClient> client = wsClient();
        if (client.isNull()) {
            throw Poco::NullPointerException("no subscription client");
        }
        subscribed = client->subscribe(
            kelp::WsSubscribeCondition(uri, 0, 0, kelp::WsSubscribeCondition::NO_AUTH_TOKEN, false), callback);
    } catch (const kelp::WsClientException& e) {
        KLOG_WARN("[%s][%s][WsClientException] : %s", kTagClient, kTagException, e.what());
    } catch (const Poco::Net::NetException& e) {
        KLOG_WARN("[%s][%s][Poco::Net::NetException] : %s", kTagClient, kTagException, e.displayText().c_str());
    } catch (const Poco::NullPointerException& e) {
        KLOG_WARN("[%s][%s][Poco::NullPointerException] : %s", kTagClient, kTagException, e.displayText().c_str());
    } catch (const std::exception& e) {
        KLOG_WARN("[%s][%s][exception] : %s", kTagClient, kTagException, e.what());
    }
    // A subscription made is the usual outcome; one refused stays a warning.
    KLOG(subscribed ? plumex::kTraceInfo : plumex::kTraceWarning, "[%s][%s] Event [%s] - isSubscribe %d", kTagClient, kTagException, uri.c_str(), subscribed ? 1 : 0);
    return subscribed;
}

bool Qlm_Client_Base::unsubscribe(const std::string& uri)
{
    bool unsubscribed = false;
    try {
        Poco::SharedPtr<kelp::WsSubscribeClient> client = wsClient();
        if (client.isNull()) {
            throw Poco::NullPointerException("no subscription client");
        }
        unsubscribed = client->unsubscribe(uri);
    } catch (const kelp::WsClientException& e) {
        KLOG_WARN("[%s][%s][WsClientException] : %s", kTagClient, kTagException, e.what());
    } catch (const Poco::NullPointerException& e) {
        KLOG_WARN("[%s][%s][Poco::NullPointerException] : %s", kTagClient, kTagException, e.displayText().c_str());
    }
    KLOG(unsubscribed ? plumex::kTraceInfo : plumex::kTraceWarning, "[[%s][%s] Event [%s] - isUnsubscribe %d", kTagClient, kTagException, uri.c_str(),
              unsubscribed ? 1 : 0);
    return unsubscribed;
}

int Qlm_Client_Base::sendGet(const std::string& uri, Poco::JSON::Object::Ptr& body)
{
    Poco::SharedPtr<kelp::BraxClient> client = requiredRestClient();
    kelp::BraxClientRequest request(kelp::BraxClientRequest::METHOD_GET, uri);
    kelp::BraxServerResponse response(request);
    client->send(request, response);
    const std::string location = response.getHeader(kelp::BraxServerResponse::HTTP_HEADER_LOCATION);
    KLOG_VERBOSE("[%s][%s] GET status: %d, reason: %s, location: %s, response body: %s", kTagNotification, kTagClient,
                 static_cast<int>(response.getStatus()), response.getReason().c_str(), location.c_str(),
                 response.getBody().c_str());
    body = response.getBodyAsJSON();
    return static_cast<int>(response.getStatus());
}

int Qlm_Client_Base::sendPost(const std::string& uri, const Poco::JSON::Object& object, std::string& location)
{
    Poco::SharedPtr<kelp::BraxClient> client = requiredRestClient();
    KLOG_VERBOSE("[%s][%s] POST to host: %s, port: %d, path: %s, object: %s", kTagNotification, kTagClient,
                 client->getHost().c_str(), static_cast<int>(client->getPort()), uri.c_str(),
                 compactText(object).c_str());
    kelp::BraxClientRequest request(kelp::BraxClientRequest::METHOD_POST, uri);
    request.setBody(object);
    kelp::BraxServerResponse response(request);
    client->send(request, response);
    location = response.getHeader(kelp::BraxServerResponse::HTTP_HEADER_LOCATION);
    KLOG_VERBOSE("[%s][%s] status: %d, reason: %s, location: %s, response body: %s", kTagNotification, kTagClient,
                 static_cast<int>(response.getStatus()), response.getReason().c_str(), location.c_str(),
                 response.getBody().c_str());
    return static_cast<int>(response.getStatus());
}

int Qlm_Client_Base::sendDelete(const std::string& uri)
{
    Poco::SharedPtr<kelp::BraxClient> client = requiredRestClient();
    KLOG_VERBOSE("[%s][%s] DELETE to host: %s, port: %d, t_path: %s", kTagNotification, kTagClient,
                 client->getHost().c_str(), static_cast<int>(client->getPort()), uri.c_str());
    kelp::BraxClientRequest request(kelp::BraxClientRequest::METHOD_DELETE, uri);
    kelp::BraxServerResponse response(request);
    client->send(request, response);
    KLOG_VERBOSE("[%s][%s] DELETE status: %d, reason: %s, response body: %s", kTagNotification, kTagClient,
                 static_cast<int>(response.getStatus()), response.getReason().c_str(), response.getBody().c_str());
    return static_cast<int>(response.getStatus());
}

void Qlm_Client_Base::onSuccess(kelp::WsSubscribeClient&, const kelp::WsClientMessage& message)
{
    if (message.getType() == kelp::WsClientMessage::TYPE_SUBSCRIBE) {
        KLOG_VERBOSE("[%s][%s] Subscribe OK!", kTagClient, kTagException);
    } else if (message.getType() == kelp::WsClientMessage::TYPE_UNSUBSCRIBE) {
        KLOG_VERBOSE("[%s][%s] Unsubscribe OK!", kTagClient, kTagException);
    } else {
        KLOG_VERBOSE("[%s][%s] Unknown type: %s", kTagClient, kTagException, message.getType().c_str());
    }
}

void Qlm_Client_Base::onFail(kelp::WsSubscribeClient&, const kelp::WsClientMessage& message)
{
    if (message.getType() == kelp::WsClientMessage::TYPE_SUBSCRIBE) {
        KLOG_WARN("[%s][%s] Subscribe Fail!", kTagClient, kTagException);
    } else if (message.getType() == kelp::WsClientMessage::TYPE_UNSUBSCRIBE) {
        KLOG_WARN("[%s][%s] Unsubscribe Fail!", kTagClient, kTagException);
    } else {
        KLOG_WARN("[%s][%s] Unknown type: %s", kTagClient, kTagException, message.getType().c_str());
    }
    const Poco::JSON::Object::Ptr body = message.getBody();
    if (!body.isNull() && body->has(kelp::WsClientMessage::FIELD_ERR_CODE)) {
        KLOG_WARN("[%s][%s] Error code: %s", kTagClient, kTagException,
                  bodyText(message, kelp::WsClientMessage::FIELD_ERR_CODE).c_str());
    }
    if (!body.isNull() && body->has(kelp::WsClientMessage::FIELD_ERR_MSG)) {
        KLOG_WARN("[%s][%s] Error message: %s", kTagClient, kTagException,
                  bodyText(message, kelp::WsClientMessage::FIELD_ERR_MSG).c_str());
    }
}

Poco::SharedPtr<kelp::BraxClient> Qlm_Client_Base::restClient() const
{
    std::lock_guard<std::mutex> guard(mClientsMutex);
    return mQlmClient;
}

Poco::SharedPtr<kelp::BraxClient> Qlm_Client_Base::requiredRestClient() const
{
    Poco::SharedPtr<kelp::BraxClient> client = restClient();
    if (client.isNull()) {
        throw std::invalid_argument("[Notification]Client not set. Must startQlmClient first!");
    }
    return client;
}

Poco::SharedPtr<kelp::WsSubscribeClient> Qlm_Client_Base::wsClient() const
{
    std::lock_guard<std::mutex> guard(mClientsMutex);
    return mWsClient;
}

void Qlm_Client_Base::stopClients()
{
    Poco::SharedPtr<kelp::BraxClient> rest;
    Poco::SharedPtr<kelp::WsSubscribeClient> ws;
    {
        std::lock_guard<std::mutex> guard(mClientsMutex);
        rest = std::move(mQlmClient);
        ws = std::move(mWsClient);
        mQlmClient.reset();
        mWsClient.reset();
    }
    // Released outside the lock: the subscription client joins its reader thread, whose
    // callbacks may ask for the clients.
}

} // namespace qlm::client
