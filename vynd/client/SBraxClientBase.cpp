// The shared client base: connects, subscribes and sends requests to another head-unit service.

#include "vynd/client/SBraxClientBase.h"

#include "vynd/client/ClientFailure.h"
#include "vynd/common/VynLog.h"

#include "platform/brax/client/BraxClientConnectOption.h"
#include "platform/brax/client/BraxClientFactory.h"
#include "platform/brax/client/BraxClientRequest.h"
#include "platform/brax/client/WsSubscribeClientFactory.h"
#include "platform/brax/client/WsSubscribeCondition.h"
#include "platform/brax/core/BraxException.h"

#include <Poco/Exception.h>
#include <Poco/JSON/Array.h>
#include <Poco/Net/NetException.h>

#include <exception>
#include <functional>
#include <stdexcept>

namespace vyn::client {

const std::string SBraxClientBase::LOCAL_HOST = "::1";
const std::string SBraxClientBase::FIELD_URI = "uri";
const std::string SBraxClientBase::FIELD_NAME = "name";
const std::string SBraxClientBase::FIELD_DATA = "data";
const std::string SBraxClientBase::VALUE_TRUE = "true";
const std::string SBraxClientBase::VALUE_FALSE = "false";

namespace {

// Shared by the REST and the subscription start that take a host and a port, so both connect with
// the same flags and the same default user.
kelp::BraxClientConnectOption connectOption(const std::string& host, uint16_t port)
{
    return kelp::BraxClientConnectOption(port, host, false, false, kelp::BraxClientConnectOption::DEFAULT_USER, true);
}

// Runs one start of a connection; its failures are logged, never passed on.
template <typename Client>
Poco::SharedPtr<Client> startLogged(const std::function<Poco::SharedPtr<Client>()>& start)
{
    try {
        return start();
    } catch (...) {
        // The Poco and the standard entries get the same text here; only a Brax client exception
        // is told apart in the log.
        logCaughtClientFailure({kClientBraxFailure, kClientFailure, kClientFailure, kClientUnknownFailure});
    }
    // Null tells keepBraxClient() or keepWsClient() that this start failed, and they then leave an
    // earlier client where it is.
    return nullptr;
}

} // namespace

SBraxClientBase::~SBraxClientBase() = default;

// The connection is made while the argument is evaluated, before keepBraxClient() takes
// mClientsMutex, so a slow start does not hold up a thread that only wants the present client.
bool SBraxClientBase::startBraxClient(const std::string& host, uint16_t port)
{
    return keepBraxClient(startLogged<kelp::BraxClient>(
        [&] { return kelp::BraxClientFactory::instance().get(connectOption(host, port)); }));
}

bool SBraxClientBase::startBraxClient(const std::string& uri)
{
    return keepBraxClient(startLogged<kelp::BraxClient>([&] {
        return kelp::BraxClientFactory::instance().get(uri, 0, kelp::BraxClientConnectOption::DEFAULT_HOST, false,
                                                       kelp::BraxClientConnectOption::DEFAULT_USER);
    }));
}

bool SBraxClientBase::startWsClientInstance(uint16_t port, const std::string& host)
{
    return keepWsClient(startLogged<kelp::WsSubscribeClient>(
        [&] { return kelp::WsSubscribeClientFactory::instance().get(connectOption(host, port)); }));
}

bool SBraxClientBase::startWsClientInstance(const std::string& uri)
{
    return keepWsClient(startLogged<kelp::WsSubscribeClient>([&] {
        return kelp::WsSubscribeClientFactory::instance().get(uri, false, kelp::BraxClientConnectOption::DEFAULT_USER);
    }));
}

bool SBraxClientBase::subscribe(const std::string& uri,
                                const Poco::SharedPtr<kelp::AbsWsSubscribeMessageCallback>& callback)
{
    // Stays false when the call throws, so a missing subscription client and a failed request both
    // end as "not subscribed" for the caller.
    bool subscribed = false;
    try {
        subscribed = callWsClient([&](kelp::WsSubscribeClient& client) {
            return client.subscribe(
                kelp::WsSubscribeCondition(uri, 0, 0, kelp::WsSubscribeCondition::NO_AUTH_TOKEN, false), callback);
        });
    } catch (...) {
        // NetException and NullPointerException both derive from Poco::Exception, so they are
        // listed ahead of it to get their own texts. The NullPointerException entry also covers
        // the one that callWsClient() throws when no subscription client is held.
        logCaught({failureOf<kelp::WsClientException>("[VYN][Client][WsClientException] : %s"),
                   failureOf<Poco::Net::NetException>("[VYN][Client][Poco::Net::NetException] : %s"),
                   failureOf<Poco::NullPointerException>("[VYN][Client][Poco::NullPointerException] : %s"),
                   failureOf<Poco::Exception>(kClientFailure), failureOf<std::exception>(kClientFailure),
                   anyFailure(kClientUnknownFailure)});
    }
    VYN_LOG(kLogInfo, "[VYN][Client] Event [%s] - isSubscribe %d", uri.c_str(), subscribed ? 1 : 0);
    return subscribed;
}

bool SBraxClientBase::unsubscribe(const std::string& uri)
{
    bool unsubscribed = false;
    try {
        // Goes through callWsClient() like subscribe(), so that stopConnections() counts this call
        // too and waits for it.
        unsubscribed = callWsClient([&](kelp::WsSubscribeClient& client) { return client.unsubscribe(uri); });
    } catch (...) {
        logCaught({failureOf<kelp::WsClientException>("[VYN][Client][WsClientException] : %s"),
                   failureOf<Poco::NullPointerException>("[VYN][Client][Poco::NullPointerException : %s"),
                   failureOf<Poco::Exception>(kClientFailure), failureOf<std::exception>(kClientFailure)});
    }
    VYN_LOG(kLogInfo, "[VYN][Client] Event [%s] - isUnsubscribe %d", uri.c_str(), unsubscribed ? 1 : 0);
    return unsubscribed;
}

int32_t SBraxClientBase::sendGet(const std::string& uri, Poco::JSON::Object::Ptr& response)
{
    // This counted copy keeps the client alive for the whole request, even when another thread
    // replaces or releases the member meanwhile; mClientsMutex is free again before the request
    // blocks.
    Poco::SharedPtr<kelp::BraxClient> client = braxClient();
    if (client.isNull()) {
        throw std::invalid_argument("Client not set. Must startBraxClient first!");
    }
    kelp::BraxClientRequest request(kelp::BraxClientRequest::METHOD_GET, uri);
    kelp::BraxServerResponse answer(request);
    client->send(request, answer);
    // Set whatever the status is, so a caller has to look at both the status and a null response.
    // When send() throws, `response` keeps its earlier value.
    response = answer.getBodyAsJSON();
    return static_cast<int32_t>(answer.getStatus());
}

int32_t SBraxClientBase::sendPost(const std::string& uri, const Poco::JSON::Object& body, std::string& location)
{
    Poco::SharedPtr<kelp::BraxClient> client = braxClient();
    if (client.isNull()) {
        throw std::invalid_argument("Client not set. Must startBraxClient first!");
    }
    kelp::BraxClientRequest request(kelp::BraxClientRequest::METHOD_POST, uri);
    request.setBody(body);
    kelp::BraxServerResponse answer(request);
    client->send(request, answer);
    // Read for every status, not just for success; when send() throws, `location` is left as the
    // caller passed it.
    location = answer.getHeader(kelp::BraxServerResponse::HTTP_HEADER_LOCATION);
    return static_cast<int32_t>(answer.getStatus());
}

int32_t SBraxClientBase::sendDelete(const std::string& uri)
{
    Poco::SharedPtr<kelp::BraxClient> client = braxClient();
    if (client.isNull()) {
        throw std::invalid_argument("Client not set. Must startBraxClient first!");
    }
    kelp::BraxClientRequest request(kelp::BraxClientRequest::METHOD_DELETE, uri);
    kelp::BraxServerResponse answer(request);
    client->send(request, answer);
    return static_cast<int32_t>(answer.getStatus());
}

// Only logs. A confirmed subscription changes no state here; the data itself arrives through the
// handler that was given with the subscription.
void SBraxClientBase::onSuccess(kelp::WsSubscribeClient&, const kelp::WsClientMessage& message)
{
    const std::string& type = message.getType();
    if (type == kelp::WsClientMessage::TYPE_SUBSCRIBE) {
        VYN_LOG(kLogVerbose, "[VYN][Client]Subscribe OK!");
    } else if (type == kelp::WsClientMessage::TYPE_UNSUBSCRIBE) {
        VYN_LOG(kLogVerbose, "[VYN][Client]Unsubscribe OK!");
    } else {
        VYN_LOG(kLogVerbose, "[VYN][Client]Unknown type: %s", type.c_str());
    }
}

void SBraxClientBase::onFail(kelp::WsSubscribeClient&, const kelp::WsClientMessage& message)
{
    const std::string& type = message.getType();
    if (type == kelp::WsClientMessage::TYPE_SUBSCRIBE) {
        VYN_LOG(kLogError, "[VYN][Client]Subscribe Fail!");
    } else if (type == kelp::WsClientMessage::TYPE_UNSUBSCRIBE) {
        VYN_LOG(kLogVerbose, "[VYN][Client]Unsubscribe Fail!");
    } else {
        VYN_LOG(kLogVerbose, "[VYN][Client]Unknown type: %s", type.c_str());
    }
    // The kind of message is logged before this check, so that line is there even when the body is
    // missing. The exception then leaves the handler, which an override that calls onFail() has to
    // expect.
    const Poco::JSON::Object::Ptr body = message.getBody();
    if (body.isNull()) {
        throw Poco::NullPointerException("subscription message without a JSON object");
    }
    // Code and message are looked up separately, since an answer may carry only one of them;
    // textOf() lets a numeric code be logged as text.
    if (body->has(kelp::WsClientMessage::FIELD_ERR_CODE)) {
        VYN_LOG(kLogError, "[VYN][Client]Error code: %s",
                textOf(body->get(kelp::WsClientMessage::FIELD_ERR_CODE)).c_str());
    }
    if (body->has(kelp::WsClientMessage::FIELD_ERR_MSG)) {
        VYN_LOG(kLogError, "[VYN][Client]Error message: %s",
                textOf(body->get(kelp::WsClientMessage::FIELD_ERR_MSG)).c_str());
    }
}

Poco::JSON::Object::Ptr SBraxClientBase::dataObject(const Poco::JSON::Object::Ptr& body)
{
    if (body.isNull() || !body->has(FIELD_DATA)) {
        return nullptr;
    }
    if (body->isObject(FIELD_DATA)) {
        return body->getObject(FIELD_DATA);
    }
    // Only the first element counts: [{"a":1},{"b":2}] gives {"a":1}, while [] and [5] give null.
    // Unlike answerDataObject(), nothing is logged on the way.
    if (body->isArray(FIELD_DATA)) {
        const Poco::JSON::Array::Ptr array = body->getArray(FIELD_DATA);
        if (array->size() > 0 && array->isObject(0)) {
            return array->getObject(0);
        }
    }
    return nullptr;
}

// Swapping the pointers out first makes later calls find no subscription client, so the count of
// running calls can then only fall, as long as no start puts a new client in. It must not be
// called from within a callWsClient() call: that call's own count would keep the wait from ending.
void SBraxClientBase::stopConnections()
{
    // Both are declared ahead of `lock`. Locals end in reverse order, so the lock is given up
    // before the clients are released, and a handler that still needs mClientsMutex can finish
    // while the release joins its thread.
    Poco::SharedPtr<kelp::WsSubscribeClient> subscription;
    Poco::SharedPtr<kelp::BraxClient> rest;
    {
        std::lock_guard<std::mutex> guard(mClientsMutex);
        subscription.swap(mWsClient);
        rest.swap(mBraxClient);
    }
    // Released here, outside the lock, once no call holds the subscription client any more, so
    // that this is its last holder: the client joins its thread, and with it the handler that
    // runs there.
    std::unique_lock<std::mutex> lock(mClientsMutex);
    // The wait gives the mutex up while it sleeps, which lets a running call lower the count. With
    // no call running it returns at once.
    mWsCallsEnded.wait(lock, [this] { return mWsCalls == 0; });
}

Poco::JSON::Object::Ptr SBraxClientBase::answerDataObject(const Poco::JSON::Object::Ptr& response)
{
    if (response.isNull() || !response->has(FIELD_DATA)) {
        VYN_LOG(kLogError, "No data object in response");
        return nullptr;
    }
    if (response->isObject(FIELD_DATA)) {
        return response->getObject(FIELD_DATA);
    }
    if (response->isArray(FIELD_DATA)) {
        const Poco::JSON::Array::Ptr array = response->getArray(FIELD_DATA);
        // An array whose first element is not an object also ends as null, since Poco's
        // getObject() gives a null pointer for it.
        return array->size() == 0 ? nullptr : array->getObject(0);
    }
    VYN_LOG(kLogError, "Format unknown");
    return nullptr;
}

std::string SBraxClientBase::textOf(const Poco::Dynamic::Var& value)
{
    // The number 404 becomes "404". An empty value, such as a missing member or a JSON null, makes
    // convert() throw a Poco exception, so callers test with has() or run inside a try block.
    return value.isString() ? value.extract<std::string>() : value.convert<std::string>();
}

bool SBraxClientBase::holdsBraxClient() const
{
    // A snapshot only: another thread may replace or release the client right after the answer.
    return !braxClient().isNull();
}

bool SBraxClientBase::holdsWsClient() const
{
    std::lock_guard<std::mutex> guard(mClientsMutex);
    return !mWsClient.isNull();
}

Poco::SharedPtr<kelp::BraxClient> SBraxClientBase::braxClient() const
{
    std::lock_guard<std::mutex> guard(mClientsMutex);
    // The copy is made before the guard ends, so the caller owns a share of the client and can use
    // it without the lock.
    return mBraxClient;
}

bool SBraxClientBase::callWsClient(const std::function<bool(kelp::WsSubscribeClient&)>& call)
{
    Poco::SharedPtr<kelp::WsSubscribeClient> client;
    {
        // The null test, the copy and the count belong in one locked step: a stop then either sees
        // this call counted or has already emptied the pointer. Counting later would let a stop
        // pass between the copy and the count.
        std::lock_guard<std::mutex> guard(mClientsMutex);
        if (mWsClient.isNull()) {
            throw Poco::NullPointerException("no subscription client");
        }
        client = mWsClient;
        ++mWsCalls;
    }
    // The hold ends before the count does, also when the call throws: a stop that the count lets
    // go on then holds the client last.
    struct Ended {
        SBraxClientBase& base;
        // A reference to the local above. `ended` is built after `client` and therefore destroyed
        // before it, so the pointer is still there to be reset.
        Poco::SharedPtr<kelp::WsSubscribeClient>& client;
        ~Ended()
        {
            // Done before the lock is taken: if a new start has replaced the client meanwhile,
            // this may be its last holder, and releasing it can mean joining its thread.
            client.reset();
            // Told under the lock: the stop that this lets go on may end this object right after.
            std::lock_guard<std::mutex> guard(base.mClientsMutex);
            // With two calls running, the first end brings the count from 2 to 1 and a waiting
            // stop sleeps on; the second brings it to 0 and lets the stop go on.
            --base.mWsCalls;
            base.mWsCallsEnded.notify_all();
        }
    } ended{*this, client};
    return call(*client);
}

bool SBraxClientBase::keepBraxClient(const Poco::SharedPtr<kelp::BraxClient>& client)
{
    std::lock_guard<std::mutex> guard(mClientsMutex);
    // A null client is a failed start and replaces nothing. After one good start and one failed
    // one, the first client is still held and the answer is true.
    if (!client.isNull()) {
        mBraxClient = client;
    }
    return !mBraxClient.isNull();
}

bool SBraxClientBase::keepWsClient(const Poco::SharedPtr<kelp::WsSubscribeClient>& client)
{
    std::lock_guard<std::mutex> guard(mClientsMutex);
    if (!client.isNull()) {
        mWsClient = client;
    }
    // Answers for the client held now, which need not be the one just passed in.
    return !mWsClient.isNull();
}

} // namespace vyn::client
