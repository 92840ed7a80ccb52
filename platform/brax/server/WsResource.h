#pragma once

#include "platform/brax/server/BraxResource.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kelp {

class WsSubscription;
namespace detail {
class Publisher;
}

// A resource whose elements and list can be subscribed over WebSocket.
//
// publishElement and publishList only queue: the server's publishing thread later calls
// onPublishElement or onPublishList once per subscription that is due, never inside the
// caller. publishElement also keeps a snapshot of the element's JSON taken in the caller, so
// that a subscriber still receives the last state of an element that is gone by the time its
// publication runs.
class WsResource : public BraxResource {
public:
    // The elements of the list for one list subscription, in the order it delivers them.
    using ListSelection = std::function<std::vector<BraxElement*>(const WsSubscription&)>;

    explicit WsResource(const std::string& name, BraxObject* parent = nullptr);
    ~WsResource() override;

    void publishElement(BraxElement* element);
    void publishList();
    // Publishes the list as it is at the call: `select` gives each list subscription its
    // elements at once, on the caller's thread (which holds what guards them), and they are
    // written at once; the subscribers receive them in order with the other publications, also
    // when the elements are gone by then.
    void publishListNow(const ListSelection& select);
    // Runs `task` on the publishing thread once every publication queued before it has been
    // delivered, subscribers or not. False, and the task is never run, when the resource is not
    // served; a server that stops first drops it too.
    bool afterPublications(std::function<void()> task);
    // Ends the element's on-change (periodic) subscriptions, after what is queued for them:
    // each subscriber receives an error message with code 404.
    void publishOnChangeSubscribingElementRemoved(const std::string& id);
    void publishPeriodicSubscribingElementRemoved(const std::string& id);

    // Deliver the current state to one subscription (WsSubscription::sendElement, sendList).
    virtual void onPublishElement(WsSubscription* subscription) = 0;
    // `sendEmpty`: deliver an empty list too (true after a change of the list, false for the
    // first delivery of a new subscription).
    virtual void onPublishList(WsSubscription* subscription, bool sendEmpty) = 0;

    // Called before a subscription is accepted; throw a kelp::BraxException (or WsException)
    // to refuse it with its code. Accepted by default.
    virtual void doSubscribeResource(WsSubscription& subscription);
    virtual void doSubscribeElement(const std::string& id, WsSubscription& subscription);
    // Called after a subscription has ended: by its subscriber's unsubscription, or with
    // `connectionEnded` when the subscriber's connection ended. Nothing by default.
    virtual void onUnsubscribed(const WsSubscription& subscription, bool connectionEnded);

private:
    std::shared_ptr<detail::Publisher> publisher() const;
};

} // namespace kelp
