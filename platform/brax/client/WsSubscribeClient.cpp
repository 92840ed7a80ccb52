#include "platform/brax/client/WsSubscribeClient.h"

#include "platform/brax/client/WsClientMessageCallback.h"
#include "platform/brax/client/WsSubscribeCondition.h"
#include "platform/brax/core/Addressing.h"
#include "platform/brax/core/BraxException.h"
#include "platform/brax/core/Json.h"
#include "platform/brax/core/Log.h"
#include "platform/brax/wire/WireNames.h"

#include <Poco/Buffer.h>
#include <Poco/Net/HTTPClientSession.h>
#include <Poco/Net/HTTPRequest.h>
#include <Poco/Net/HTTPResponse.h>
#include <Poco/Net/WebSocket.h>

namespace kelp {

namespace {

// How long a read waits before the reader checks whether the client ends.
const Poco::Timespan kReadPoll(0, 200 * 1000);
const Poco::Timespan kConnectTimeout(10, 0);
const Poco::Timespan kSendTimeout(5, 0);

Poco::JSON::Object::Ptr connectionLostMessage(const std::string& uri)
{
    Poco::JSON::Object::Ptr message = new Poco::JSON::Object();
    message->set(wire::FIELD_TYPE, wire::TYPE_ERROR);
    message->set(wire::FIELD_URI, uri);
    message->set(wire::FIELD_ERR_CODE, wire::ERR_CONNECTION_LOST);
    message->set(wire::FIELD_ERR_MSG, "connection lost");
    return message;
}

} // namespace

const int WsSubscribeClient::MAX_MESSAGE_SIZE = 16 * 1024 * 1024;

WsSubscribeClient::WsSubscribeClient(const std::string& host, unsigned short port, bool secure,
                                     const std::string& /*user*/)
    : mHost(host), mPort(port)
{
    if (secure) {
        throw BraxClientException("secure connections are not offered");
    }
    // The reader keeps its own reference to the flag: it may outlive the client (see below).
    mReader = std::thread([this, ended = mEndedOnReader] { read(*ended); });
}

WsSubscribeClient::~WsSubscribeClient()
{
    std::shared_ptr<Poco::Net::WebSocket> socket;
    {
        std::lock_guard<std::mutex> guard(mMutex);
        mStopping = true;
        socket = mSocket;
    }
    mConnected.notify_all();
    if (socket != nullptr) {
        try {
            socket->shutdown();
        } catch (const Poco::Exception&) {
            // The connection is gone already.
        }
    }
    if (mReader.get_id() == std::this_thread::get_id()) {
        // Destroyed by one of its own callbacks, on the reader: the reader returns as soon as
        // that callback has, touching nothing of the client any more.
        mEndedOnReader->store(true);
        mReader.detach();
    } else {
        mReader.join();
    }
}

const std::string& WsSubscribeClient::getHost() const
{
    return mHost;
}

unsigned short WsSubscribeClient::getPort() const
{
    return mPort;
}

bool WsSubscribeClient::subscribe(const WsSubscribeCondition& condition,
                                  Poco::SharedPtr<AbsWsSubscribeMessageCallback> callback)
{
    if (callback.isNull()) {
        throw WsClientException("subscription without callback", 400);
    }
    const std::shared_ptr<Poco::Net::WebSocket> socket = connection();
    const std::string& uri = condition.getURI();
    Poco::JSON::Object message;
    message.set(wire::FIELD_TYPE, wire::TYPE_SUBSCRIBE);
    message.set(wire::FIELD_URI, uri);
    message.set(wire::FIELD_INTERVAL, condition.getInterval());
    message.set(wire::FIELD_DEPTH, condition.getDepth());
    if (!condition.getAuthToken().empty()) {
        message.set(wire::FIELD_AUTH_TOKEN, condition.getAuthToken());
    }
    message.set(wire::FIELD_NO_INITIAL, condition.isNoInitialData());
    {
        std::lock_guard<std::mutex> guard(mMutex);
        mCallbacks[uri] = callback;
    }
    try {
        send(socket, detail::toJSONText(message));
    } catch (const WsClientException&) {
        std::lock_guard<std::mutex> guard(mMutex);
        mCallbacks.erase(uri);
        throw;
    }
    return true;
}

bool WsSubscribeClient::unsubscribe(const std::string& uri)
{
    std::shared_ptr<Poco::Net::WebSocket> socket;
    std::string subscribed;
    {
        std::lock_guard<std::mutex> guard(mMutex);
        socket = mSocket;
        if (mCallbacks.count(uri) != 0) {
            subscribed = uri;
        } else if (uri.find('?') == std::string::npos) {
            for (const auto& entry : mCallbacks) {
                if (entry.first.compare(0, entry.first.find('?'), uri) == 0) {
                    subscribed = entry.first;
                    break;
                }
            }
        }
    }
    if (socket == nullptr || subscribed.empty()) {
        return false;
    }
    Poco::JSON::Object message;
    message.set(wire::FIELD_TYPE, wire::TYPE_UNSUBSCRIBE);
    message.set(wire::FIELD_URI, subscribed);
    send(socket, detail::toJSONText(message));
    return true;
}

std::shared_ptr<Poco::Net::WebSocket> WsSubscribeClient::connection()
{
    std::lock_guard<std::mutex> connecting(mConnectMutex);
    {
        std::lock_guard<std::mutex> guard(mMutex);
        if (mSocket != nullptr) {
            return mSocket;
        }
    }
    std::shared_ptr<Poco::Net::WebSocket> socket;
    try {
        Poco::Net::HTTPClientSession session(detail::connectHost(mHost), detail::mappedPort(mPort));
        session.setTimeout(kConnectTimeout);
        Poco::Net::HTTPRequest request(Poco::Net::HTTPRequest::HTTP_GET, "/", Poco::Net::HTTPMessage::HTTP_1_1);
        Poco::Net::HTTPResponse response;
        socket = std::make_shared<Poco::Net::WebSocket>(session, request, response);
        socket->setMaxPayloadSize(MAX_MESSAGE_SIZE);
        socket->setReceiveTimeout(kReadPoll);
        socket->setSendTimeout(kSendTimeout);
    } catch (const Poco::Exception& e) {
        throw WsClientException("cannot connect to [" + mHost + "]:" + std::to_string(mPort) + ": " + e.displayText(),
                                wire::ERR_CONNECTION_LOST);
    }
    {
        std::lock_guard<std::mutex> guard(mMutex);
        mSocket = socket;
    }
    mConnected.notify_all();
    return socket;
}

void WsSubscribeClient::send(const std::shared_ptr<Poco::Net::WebSocket>& socket, const std::string& text)
{
    std::lock_guard<std::mutex> guard(mSendMutex);
    try {
        if (socket->sendFrame(text.data(), static_cast<int>(text.size()), Poco::Net::WebSocket::FRAME_TEXT) ==
            static_cast<int>(text.size())) {
            return;
        }
    } catch (const Poco::Exception& e) {
        throw WsClientException("send to [" + mHost + "]:" + std::to_string(mPort) + " failed: " + e.displayText(),
                                wire::ERR_CONNECTION_LOST);
    }
    throw WsClientException("send to [" + mHost + "]:" + std::to_string(mPort) + " incomplete",
                            wire::ERR_CONNECTION_LOST);
}

void WsSubscribeClient::read(const std::atomic<bool>& ended)
{
    using Poco::Net::WebSocket;
    std::string message;
    Poco::Buffer<char> frame(0);
    while (true) {
        std::shared_ptr<WebSocket> socket;
        {
            std::unique_lock<std::mutex> lock(mMutex);
            mConnected.wait(lock, [this] { return mStopping.load() || mSocket != nullptr; });
            if (mStopping) {
                return;
            }
            socket = mSocket;
        }
        int flags = 0;
        int length = 0;
        frame.resize(0);
        try {
            length = socket->receiveFrame(frame, flags);
        } catch (const Poco::TimeoutException&) {
            continue;
        } catch (const Poco::Exception&) {
            message.clear();
            if (!connectionLost(socket, ended)) {
                return;
            }
            continue;
        }
        const int opcode = flags & WebSocket::FRAME_OP_BITMASK;
        if ((length == 0 && flags == 0) || opcode == WebSocket::FRAME_OP_CLOSE) {
            message.clear();
            if (!connectionLost(socket, ended)) {
                return;
            }
            continue;
        }
        if (opcode == WebSocket::FRAME_OP_PING || opcode == WebSocket::FRAME_OP_PONG) {
            continue;
        }
        message.append(frame.begin(), frame.size());
        if (message.size() > static_cast<std::size_t>(MAX_MESSAGE_SIZE)) {
            message.clear();
            if (!connectionLost(socket, ended)) {
                return;
            }
            continue;
        }
        if ((flags & WebSocket::FRAME_FLAG_FIN) != 0) {
            dispatch(message);
            if (ended) {
                return;
            }
            message.clear();
        }
    }
}

void WsSubscribeClient::dispatch(const std::string& text)
{
    Poco::JSON::Object::Ptr body;
    try {
        body = detail::parseJSONObject(text, "server message");
    } catch (const BraxException& e) {
        BRAX_LOG(plumex::kTraceWarning, "%s", e.what());
        return;
    }
    const WsClientMessage message(body);
    Poco::SharedPtr<AbsWsSubscribeMessageCallback> callback;
    {
        std::lock_guard<std::mutex> guard(mMutex);
        const auto found = mCallbacks.find(message.getURI());
        if (found == mCallbacks.end()) {
            return;
        }
        callback = found->second;
        const bool refused = message.getType() == WsClientMessage::TYPE_SUBSCRIBE &&
                             body->optValue<std::string>(wire::FIELD_STATUS, "") != wire::STATUS_OK;
        // An error, an unsubscribe answer and a refused subscription end the subscription.
        if (refused || message.getType() == WsClientMessage::TYPE_ERROR ||
            message.getType() == WsClientMessage::TYPE_UNSUBSCRIBE) {
            mCallbacks.erase(found);
        }
    }
    try {
        callback->onMessage(*this, message);
    } catch (const std::exception& e) {
        BRAX_LOG(plumex::kTraceWarning, "callback for %s failed: %s", message.getURI().c_str(), e.what());
    }
}

bool WsSubscribeClient::connectionLost(const std::shared_ptr<Poco::Net::WebSocket>& socket,
                                       const std::atomic<bool>& ended)
{
    Callbacks lost;
    {
        std::lock_guard<std::mutex> guard(mMutex);
        if (mSocket != socket) {
            return true;
        }
        mSocket.reset();
        lost.swap(mCallbacks);
    }
    {
        // A send in flight on another thread still uses the descriptor: it is closed once that
        // send is done, never under it (its number could meanwhile name another file).
        std::lock_guard<std::mutex> sending(mSendMutex);
        try {
            socket->close();
        } catch (const Poco::Exception&) {
            // Closed already.
        }
    }
    if (mStopping) {
        return true;
    }
    for (auto& [uri, callback] : lost) {
        if (ended) {
            return false;  // an earlier callback ended the client
        }
        try {
            callback->onMessage(*this, WsClientMessage(connectionLostMessage(uri)));
        } catch (const std::exception& e) {
            BRAX_LOG(plumex::kTraceWarning, "callback for %s failed: %s", uri.c_str(), e.what());
        }
    }
    return !ended;
}

} // namespace kelp
