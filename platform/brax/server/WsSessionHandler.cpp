/*
 * Serves one WebSocket connection for as long as it lasts, on the thread that handles its request.
 * After the handshake the session is registered with the core, and a loop reads frames, joins them
 * into messages and acts on each complete one before reading on. A subscription is routed,
 * checked, offered to the resource's hook, registered with the publisher and only then opened.
 * Refusals are answered on the connection, which stays open for further messages.
 */
#include "platform/brax/server/WsSessionHandler.h"

#include "platform/brax/core/BraxElement.h"
#include "platform/brax/core/BraxException.h"
#include "platform/brax/core/Json.h"
#include "platform/brax/core/Log.h"
#include "platform/brax/server/Publisher.h"
#include "platform/brax/server/ServerCore.h"
#include "platform/brax/server/WsResource.h"
#include "platform/brax/server/WsSession.h"
#include "platform/brax/server/WsSubscription.h"
#include "platform/brax/wire/WireNames.h"

#include <Poco/Buffer.h>
#include <Poco/Net/HTTPServerRequest.h>
#include <Poco/Net/HTTPServerResponse.h>
#include <Poco/Net/NetException.h>
#include <Poco/URI.h>

namespace kelp::detail {

namespace {

// How long a read waits before the reader checks whether the server stops.
const Poco::Timespan kReadPoll(0, 200 * 1000);
// A peer that takes no data for this long is dropped.
const Poco::Timespan kSendTimeout(5, 0);

} // namespace

WsSessionHandler::WsSessionHandler(ServerCore& core) : mCore(core) {}

void WsSessionHandler::handleRequest(Poco::Net::HTTPServerRequest& request, Poco::Net::HTTPServerResponse& response)
{
    std::shared_ptr<WsSession> session;
    try {
        // The constructor performs the handshake and throws when the request is not a valid
        // upgrade. No session exists at that point, so the refusal is an ordinary HTTP response
        // with an empty body.
        Poco::Net::WebSocket socket(request, response);
        socket.setMaxPayloadSize(static_cast<int>(mCore.maxFrameSize));
        socket.setReceiveTimeout(kReadPoll);
        socket.setSendTimeout(kSendTimeout);
        session = std::make_shared<WsSession>(socket);
    } catch (const Poco::Net::WebSocketException& e) {
        BRAX_LOG(plumex::kTraceWarning, "WebSocket handshake refused: %s", e.displayText().c_str());
        response.setStatusAndReason(Poco::Net::HTTPResponse::HTTP_BAD_REQUEST);
        response.setContentLength(0);
        response.send();
        return;
    }
    mCore.addSession(session);
    // Returns only when the connection is to end. The publisher then drops the session's
    // subscriptions before the core forgets the session, so the session is registered in the core
    // for as long as it can have subscriptions.
    serve(session);
    mCore.publisher()->removeSession(session.get());
    mCore.removeSession(session);
    session->close(Poco::Net::WebSocket::WS_NORMAL_CLOSE, "");
}

void WsSessionHandler::serve(const std::shared_ptr<WsSession>& session)
{
    using Poco::Net::WebSocket;
    std::string message;
    Poco::Buffer<char> frame(0);
    // The condition is checked between frames and after each read timeout, so an idle connection
    // notices a stopping server within about 200 ms.
    while (session->isOpen() && !mCore.stopping()) {
        int flags = 0;
        int length = 0;
        // receiveFrame appends to the buffer, so without this the previous frame's bytes would be
        // read again.
        frame.resize(0);
        try {
            length = session->socket().receiveFrame(frame, flags);
        } catch (const Poco::TimeoutException&) {
            // A timeout only means that the peer was silent; a partly received message is kept.
            continue;
        } catch (const Poco::Net::WebSocketException& e) {
            if (e.code() == WebSocket::WS_ERR_PAYLOAD_TOO_BIG) {
                session->closeUnread(WebSocket::WS_PAYLOAD_TOO_BIG, "message too large");
            }
            return;
        } catch (const Poco::Exception&) {
            return;
        }
        const int opcode = flags & WebSocket::FRAME_OP_BITMASK;
        // An empty frame that ends a message also has length 0, but its flags are not 0, so it
        // does not count as a closed connection.
        if (length == 0 && flags == 0) {
            return;  // the peer closed the connection
        }
        if (opcode == WebSocket::FRAME_OP_CLOSE) {
            return;
        }
        if (opcode == WebSocket::FRAME_OP_PING) {
            // A pong has to carry the payload of the ping it answers.
            session->sendFrame(std::string(frame.begin(), frame.size()), WebSocket::FRAME_FLAG_FIN | WebSocket::FRAME_OP_PONG);
            continue;
        }
        if (opcode == WebSocket::FRAME_OP_PONG) {
            continue;
        }
        // Control frames may arrive between the fragments of a message; they were dealt with
        // above, so they never mix into its text.
        message.append(frame.begin(), frame.size());
        // The socket's limit holds for a single frame, this one for the joined message. With a
        // limit of 1000, two fragments of 600 bytes each pass the first, but their sum of 1200
        // ends the connection.
        if (message.size() > mCore.maxFrameSize) {
            session->closeUnread(WebSocket::WS_PAYLOAD_TOO_BIG, "message too large");
            return;
        }
        // Only the last fragment has this flag: "ab" without it followed by "cd" with it is
        // handled once, as "abcd". Clearing the text afterwards starts the next message afresh.
        if ((flags & WebSocket::FRAME_FLAG_FIN) != 0) {
            handleMessage(session, message);
            message.clear();
        }
    }
}

void WsSessionHandler::handleMessage(const std::shared_ptr<WsSession>& session, const std::string& text)
{
    Poco::JSON::Object::Ptr message;
    try {
        message = parseJSONObject(text, "message");
    } catch (const BraxException& e) {
        answer(*session, wire::TYPE_ERROR, "", e.code(), e.message());
        return;
    }
    // A missing field becomes an empty string, so a message without a type ends up in the unknown
    // type branch.
    const std::string type = message->optValue<std::string>(wire::FIELD_TYPE, "");
    const std::string uri = message->optValue<std::string>(wire::FIELD_URI, "");
    if (type == wire::TYPE_SUBSCRIBE) {
        subscribe(session, *message, uri);
    } else if (type == wire::TYPE_UNSUBSCRIBE) {
        unsubscribe(session, uri);
    } else {
        // Without a URI: an error about a URI would end that URI's subscription at the client.
        answer(*session, wire::TYPE_ERROR, "", 400, "unknown message type \"" + type + "\"");
    }
}

void WsSessionHandler::subscribe(const std::shared_ptr<WsSession>& session, const Poco::JSON::Object& message,
                                 const std::string& uri)
{
    std::shared_ptr<WsSubscription> subscription;
    // Declared outside the try block because the registration after it still needs the value.
    bool initialData = true;
    try {
        Poco::URI parsed;
        try {
            parsed = Poco::URI(uri);
        } catch (const Poco::Exception& e) {
            throw BraxBadRequestException("malformed URI: " + e.message());
        }
        // Only the path chooses the resource and element; the query is parsed separately below
        // into the option.
        const ServerCore::Target target = mCore.route(parsed.getPath());
        auto* resource = dynamic_cast<WsResource*>(target.resource);
        if (resource == nullptr) {
            throw BraxForbiddenException("resource cannot be subscribed");
        }
        const BraxQueryOption option = BraxQueryOption::fromQuery(parsed.getRawQuery());
        int interval = 0;
        int depth = 0;
        try {
            interval = message.optValue<int>(wire::FIELD_INTERVAL, 0);
            depth = message.optValue<int>(wire::FIELD_DEPTH, 0);
            initialData = !message.optValue<bool>(wire::FIELD_NO_INITIAL, false);
        } catch (const Poco::Exception&) {
            throw BraxBadRequestException("interval, depth and noInitialData must be numbers and a boolean");
        }
        // Zero passes because it also stands for a field that was left out. A depth of 3 is used
        // as given, 0 becomes DEFAULT_DEPTH and -1 is refused.
        if (interval < 0 || depth < 0) {
            throw BraxBadRequestException("interval and depth must not be negative");
        }
        subscription = std::make_shared<WsSubscription>(session, uri, resource, target.id, option,
                                                        depth > 0 ? depth : BraxElement::DEFAULT_DEPTH, interval);
        // An empty id means that the resource's list is subscribed, otherwise one element. The
        // hook may throw to refuse; the publisher does not know the subscription yet, so nothing
        // has to be undone.
        if (target.id.empty()) {
            resource->doSubscribeResource(*subscription);
        } else {
            resource->doSubscribeElement(target.id, *subscription);
        }
    } catch (const WsException& e) {
        answer(*session, wire::TYPE_SUBSCRIBE, uri, e.code(), e.errorText());
        return;
    } catch (const BraxException& e) {
        answer(*session, wire::TYPE_SUBSCRIBE, uri, e.code(), e.message());
        return;
    } catch (const std::exception& e) {
        // Other standard exceptions, such as one from a hook, cost the peer this subscription but
        // not its connection. The answer repeats the URI so that the client can match it to its
        // request.
        answer(*session, wire::TYPE_SUBSCRIBE, uri, 500, e.what());
        return;
    }
    // Registered before the answer, so that nothing published after the answer is missed;
    // the subscription holds its messages back until the answer is out.
    mCore.publisher()->add(subscription, initialData);
    subscription->open(toJSONText(answerMessage(wire::TYPE_SUBSCRIBE, uri, 0, "")));
}

void WsSessionHandler::unsubscribe(const std::shared_ptr<WsSession>& session, const std::string& uri)
{
    // The URI is passed as the client wrote it, just as subscribe stored it in the subscription,
    // without parsing or normalising.
    if (mCore.publisher()->remove(session.get(), uri)) {
        answer(*session, wire::TYPE_UNSUBSCRIBE, uri, 0, "");
    } else {
        answer(*session, wire::TYPE_UNSUBSCRIBE, uri, 404, "not subscribed");
    }
}

void WsSessionHandler::answer(WsSession& session, const std::string& type, const std::string& uri, int errorCode,
                              const std::string& errorText)
{
    session.sendText(toJSONText(answerMessage(type, uri, errorCode, errorText)));
}

Poco::JSON::Object WsSessionHandler::answerMessage(const std::string& type, const std::string& uri, int errorCode,
                                                   const std::string& errorText)
{
    Poco::JSON::Object message;
    message.set(wire::FIELD_TYPE, type);
    message.set(wire::FIELD_URI, uri);
    // An error message has no status field, since its type already says it. A subscribe answer
    // with code 0 carries STATUS_OK and no error fields; with code 404 it carries STATUS_ERR, the
    // code and the text.
    if (type != wire::TYPE_ERROR) {
        message.set(wire::FIELD_STATUS, errorCode == 0 ? wire::STATUS_OK : wire::STATUS_ERR);
    }
    if (errorCode != 0) {
        message.set(wire::FIELD_ERR_CODE, errorCode);
        message.set(wire::FIELD_ERR_MSG, errorText);
    }
    return message;
}

} // namespace kelp::detail
