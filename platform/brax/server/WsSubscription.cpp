/*
 * Turns elements, lists and errors into JSON messages for one subscriber and passes the text to
 * its connection. Elements and lists go through sendDataOnce, which shares the written text within
 * a delivery round, while other messages are written anew by send. Both ways end in sendText,
 * where mMutex orders sending against close() and the delivery is counted. The connection is held
 * weakly, so a subscription does not keep it alive, and text for one that is gone is dropped.
 */
#include "platform/brax/server/WsSubscription.h"

#include "platform/brax/core/BraxElement.h"
#include "platform/brax/core/HeldBytes.h"
#include "platform/brax/core/Json.h"
#include "platform/brax/server/DeliveryRound.h"
#include "platform/brax/server/WsSession.h"
#include "platform/brax/wire/WireNames.h"

namespace kelp {

// mSessionId is read from the member because the parameter has been moved from, so mSession must
// stay declared before it. It is null if the connection is already gone and can outlive the
// connection, so it serves for comparing, not for dereferencing.
WsSubscription::WsSubscription(std::weak_ptr<detail::WsSession> session, const std::string& uri,
                               WsResource* resource, const std::string& elementId, const BraxQueryOption& option,
                               int depth, int intervalMillis)
    : mSession(std::move(session)),
      mSessionId(mSession.lock().get()),
      mUri(uri),
      mResource(resource),
      mElementId(elementId),
      mOption(option),
      mDepth(depth),
      mInterval(intervalMillis)
{
}

std::size_t WsSubscription::heldBytes() const
{
    // Made by std::make_shared: one allocation with the shared count.
    return detail::heapBytes(sizeof(*this) + 2 * sizeof(long)) + detail::heldByString(mUri) +
           detail::heldByString(mElementId) + mOption.heldBytes();
}

const std::string& WsSubscription::getURI() const
{
    return mUri;
}

const std::string& WsSubscription::getElementId() const
{
    return mElementId;
}

bool WsSubscription::isElementSubscription() const
{
    return !mElementId.empty();
}

const BraxQueryOption& WsSubscription::getQueryOption() const
{
    return mOption;
}

int WsSubscription::getDepth() const
{
    return mDepth;
}

int WsSubscription::getInterval() const
{
    return mInterval;
}

WsResource* WsSubscription::getResource() const
{
    return mResource;
}

void WsSubscription::sendElement(const BraxElement* element)
{
    if (element != nullptr) {
        sendDataOnce([&] { return Poco::Dynamic::Var(detail::elementToJSON(*element, mOption, mDepth)); });
    }
}

void WsSubscription::sendList(const std::vector<BraxElement*>& list)
{
    sendDataOnce([&] { return Poco::Dynamic::Var(detail::listToJSON(list, mOption, mDepth)); });
}

void WsSubscription::sendDataOnce(const std::function<Poco::Dynamic::Var()>& data)
{
    // The URI holds the query and so settles the option, but depth is a separate value and must be
    // in the key: "/shop/items/" at depth 1 gives that URI, a line break and "1". On a hit data()
    // is not called, so no JSON is built.
    const std::string key = mUri + "\n" + std::to_string(mDepth);
    if (const std::string* text = detail::DeliveryRound::find(key)) {
        sendText(*text);
        return;
    }
    const std::string text = detail::toJSONText(dataMessage(data()));
    detail::DeliveryRound::keep(key, text);
    sendText(text);
}

Poco::JSON::Object WsSubscription::dataMessage(const Poco::Dynamic::Var& data) const
{
    Poco::JSON::Object message;
    message.set(wire::FIELD_TYPE, wire::TYPE_DATA);
    message.set(wire::FIELD_URI, mUri);
    message.set(wire::FIELD_DATA, data);
    return message;
}

void WsSubscription::sendData(const Poco::Dynamic::Var& data)
{
    send(dataMessage(data));
}

void WsSubscription::sendError(int code, const std::string& text)
{
    Poco::JSON::Object message;
    message.set(wire::FIELD_TYPE, wire::TYPE_ERROR);
    message.set(wire::FIELD_URI, mUri);
    message.set(wire::FIELD_ERR_CODE, code);
    message.set(wire::FIELD_ERR_MSG, text);
    send(message);
}

void WsSubscription::send(const Poco::JSON::Object& message)
{
    sendText(detail::toJSONText(message));
}

void WsSubscription::sendText(const std::string& text)
{
    // Held through the session's sendText, so close() waits for a message under way and later ones
    // stop at mClosed.
    std::lock_guard<std::mutex> guard(mMutex);
    if (mClosed) {
        return;
    }
    // Counts even when the connection is gone, but not after close().
    ++mDeliveries;
    if (auto session = mSession.lock()) {
        session->sendText(text);
    }
}

void WsSubscription::close()
{
    std::lock_guard<std::mutex> guard(mMutex);
    mClosed = true;
}

unsigned long WsSubscription::deliveries() const
{
    std::lock_guard<std::mutex> guard(mMutex);
    return mDeliveries;
}

const detail::WsSession* WsSubscription::session() const
{
    return mSessionId;
}

bool WsSubscription::sessionOpen() const
{
    // The shared pointer keeps the connection alive during isOpen().
    const std::shared_ptr<detail::WsSession> session = mSession.lock();
    return session != nullptr && session->isOpen();
}

} // namespace kelp
