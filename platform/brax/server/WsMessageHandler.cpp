/*
 * Carries out the JSON requests that clients send over a WebSocket connection. handle() parses a
 * text and picks subscribe() or unsubscribe() by its type, these change the publisher's
 * subscriptions, and answer() sends the outcome back on the same session. Errors caught on the way
 * become answers and leave the connection open.
 */
#include "platform/brax/server/WsMessageHandler.h"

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

#include <Poco/URI.h>

namespace kelp::detail {

WsMessageHandler::WsMessageHandler(ServerCore& core) : mCore(core) {}

void WsMessageHandler::handle(const std::shared_ptr<WsSession>& session, const std::string& text)
{
    Poco::JSON::Object::Ptr message;
    try {
        message = parseJSONObject(text, "message");
    } catch (const BraxException& e) {
        answer(*session, wire::TYPE_ERROR, "", e.code(), e.message());
        return;
    }
    // A missing type reads as "" and so ends in the unknown-type answer.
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

// Checks run from the URI to the resource's own consent, and the publisher learns of the
// subscription only after all have passed. A refusal at any step therefore leaves nothing to undo
// there.
void WsMessageHandler::subscribe(const std::shared_ptr<WsSession>& session, const Poco::JSON::Object& message,
                                 const std::string& uri)
{
    std::shared_ptr<WsSubscription> subscription;
    // Declared outside the try block because it is needed once the checks are over.
    bool initialData = true;
    try {
        Poco::URI parsed;
        try {
            parsed = Poco::URI(uri);
        } catch (const Poco::Exception& e) {
            // Translated because a Poco exception would otherwise reach the std::exception handler
            // below and be answered as 500.
            throw BraxBadRequestException("malformed URI: " + e.message());
        }
        // One connection may not make the server hold without end: a subscription of a new URI
        // beyond the bound is refused, one that replaces a subscription of the same URI is not.
        if (mCore.publisher()->othersOf(session.get(), uri) >= mCore.maxSubscriptions) {
            throw BraxException("more than " + std::to_string(mCore.maxSubscriptions) +
                                    " subscriptions on one connection",
                                429);
        }
        const ServerCore::Target target = mCore.route(parsed.getPath());
        auto* resource = dynamic_cast<WsResource*>(target.resource);
        // The cast gives null both for a null resource and for one that is no WsResource, so one
        // test refuses both.
        if (resource == nullptr) {
            throw BraxForbiddenException("resource cannot be subscribed");
        }
        const BraxQueryOption option = BraxQueryOption::fromQuery(parsed.getRawQuery());
        int interval = 0;
        int depth = 0;
        try {
            // Absent fields take the defaults: interval 0, depth 0 and, through the negation,
            // initial data wanted.
            interval = message.optValue<int>(wire::FIELD_INTERVAL, 0);
            depth = message.optValue<int>(wire::FIELD_DEPTH, 0);
            initialData = !message.optValue<bool>(wire::FIELD_NO_INITIAL, false);
        } catch (const Poco::Exception&) {
            throw BraxBadRequestException("interval, depth and noInitialData must be numbers and a boolean");
        }
        if (interval < 0 || depth < 0) {
            throw BraxBadRequestException("interval and depth must not be negative");
        }
        // A depth of 0, given or absent, becomes DEFAULT_DEPTH, while 3 stays 3. The URI is kept
        // as the client wrote it, the same text that othersOf() was given.
        subscription = std::make_shared<WsSubscription>(session, uri, resource, target.id, option,
                                                        depth > 0 ? depth : BraxElement::DEFAULT_DEPTH, interval);
        // Without an id the path names the whole resource, otherwise one element of it. Either
        // call can refuse by throwing, and the new subscription is then simply released.
        if (target.id.empty()) {
            resource->doSubscribeResource(*subscription);
        } else {
            resource->doSubscribeElement(target.id, *subscription);
        }
    } catch (const WsException& e) {
        answer(*session, wire::TYPE_SUBSCRIBE, uri, e.code(), e.errorText());
        return;
    } catch (const BraxException& e) {
        // The refusal with 429 above arrives here, as do the other Brax exceptions thrown by the
        // checks.
        answer(*session, wire::TYPE_SUBSCRIBE, uri, e.code(), e.message());
        return;
    } catch (const std::exception& e) {
        // Anything else derived from std::exception counts as a server error. This handler has to
        // stay last, as a base class placed earlier would take the exceptions meant for the
        // others.
        answer(*session, wire::TYPE_SUBSCRIBE, uri, 500, e.what());
        return;
    }
    // Registered before the answer, so that nothing published after the answer is missed; the
    // publications and the first delivery run after this on the same thread.
    mCore.publisher()->add(subscription, initialData);
    answer(*session, wire::TYPE_SUBSCRIBE, uri, 0, "");
}

void WsMessageHandler::unsubscribe(const std::shared_ptr<WsSession>& session, const std::string& uri)
{
    if (mCore.publisher()->remove(session.get(), uri)) {
        answer(*session, wire::TYPE_UNSUBSCRIBE, uri, 0, "");
    } else {
        // A result of false from remove() is reported to the client but changes nothing else.
        answer(*session, wire::TYPE_UNSUBSCRIBE, uri, 404, "not subscribed");
    }
}

// An errorCode of 0 means success. Unsubscribing with 0 gives type, URI and STATUS_OK; with 404 it
// gives STATUS_ERR plus code and text.
void WsMessageHandler::answer(WsSession& session, const std::string& type, const std::string& uri, int errorCode,
                              const std::string& errorText)
{
    Poco::JSON::Object message;
    message.set(wire::FIELD_TYPE, type);
    message.set(wire::FIELD_URI, uri);
    // A general error belongs to no request type, so it carries code and text but no status.
    if (type != wire::TYPE_ERROR) {
        message.set(wire::FIELD_STATUS, errorCode == 0 ? wire::STATUS_OK : wire::STATUS_ERR);
    }
    if (errorCode != 0) {
        message.set(wire::FIELD_ERR_CODE, errorCode);
        message.set(wire::FIELD_ERR_MSG, errorText);
    }
    session.sendText(toJSONText(message));
}

} // namespace kelp::detail
