#pragma once

#include "platform/brax/core/BraxQueryOption.h"

#include <Poco/Dynamic/Var.h>
#include <Poco/JSON/Object.h>

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace kelp {

class BraxElement;
class WsResource;
namespace detail {
class Publisher;
class WsSession;
class WsMessageHandler;
} // namespace detail

// One subscriber's subscription to an element ("/service/resource/id") or to a resource's
// list ("/service/resource/"), with the query option of the subscribed URI. Resources deliver
// through sendElement and sendList in their publication hooks.
class WsSubscription {
public:
    WsSubscription(std::weak_ptr<detail::WsSession> session, const std::string& uri, WsResource* resource,
                   const std::string& elementId, const BraxQueryOption& option, int depth, int intervalMillis);

    // The URI as subscribed, query included.
    const std::string& getURI() const;
    // The subscribed element's id; empty for a list subscription.
    const std::string& getElementId() const;
    bool isElementSubscription() const;
    const BraxQueryOption& getQueryOption() const;
    int getDepth() const;
    // Period of a periodic subscription in milliseconds; 0 for an on-change subscription.
    int getInterval() const;
    WsResource* getResource() const;

    // A data message with the element, written with the subscription's option and depth.
    void sendElement(const BraxElement* element);
    // A data message with the list of elements.
    void sendList(const std::vector<BraxElement*>& list);
    template <typename E>
    void sendList(const std::vector<E*>& list)
    {
        sendList(std::vector<BraxElement*>(list.begin(), list.end()));
    }

private:
    friend class detail::Publisher;
    friend class detail::WsMessageHandler;

    void sendData(const Poco::Dynamic::Var& data);
    // A data message made by `data`, or its text from an earlier subscription of the same
    // URI and depth in the same delivery round.
    void sendDataOnce(const std::function<Poco::Dynamic::Var()>& data);
    Poco::JSON::Object dataMessage(const Poco::Dynamic::Var& data) const;
    void sendText(const std::string& text);
    void sendError(int code, const std::string& text);
    void send(const Poco::JSON::Object& message);
    // No message is sent after close() has returned.
    void close();
    unsigned long deliveries() const;
    const detail::WsSession* session() const;
    // True while the subscriber's connection takes messages.
    bool sessionOpen() const;
    // The connection while it is there, for the server's count of its subscriptions.
    std::shared_ptr<detail::WsSession> sessionPointer() const { return mSession.lock(); }
    // The memory the subscription takes, itself included, for that count.
    std::size_t heldBytes() const;

    std::weak_ptr<detail::WsSession> mSession;
    const detail::WsSession* mSessionId;
    std::string mUri;
    WsResource* mResource;
    std::string mElementId;
    BraxQueryOption mOption;
    int mDepth;
    int mInterval;
    // Guards the closed flag and the delivery count, which the publisher's thread and the
    // connection's close change apart.
    mutable std::mutex mMutex;
    bool mClosed = false;
    unsigned long mDeliveries = 0;
};

} // namespace kelp
