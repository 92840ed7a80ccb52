/*
 * Turns calls on a resource into entries of the publishing queue. Each publishing method looks up
 * the publisher through the parent service at the moment of the call and holds a shared pointer
 * while it queues. A resource without a WsService parent, or whose service has no publisher
 * attached, therefore drops the publication.
 */
#include "platform/brax/server/WsResource.h"

#include "platform/brax/core/BraxElement.h"
#include "platform/brax/core/BraxQueryOption.h"
#include "platform/brax/core/Json.h"
#include "platform/brax/core/Log.h"
#include "platform/brax/server/Publisher.h"
#include "platform/brax/server/WsService.h"

namespace kelp {

WsResource::WsResource(const std::string& name, BraxObject* parent) : BraxResource(name, parent) {}

WsResource::~WsResource()
{
    // The service keeps a plain pointer, so the resource takes itself out before it is gone. This
    // belongs in this destructor because removeResource casts back to WsResource, which works only
    // while this part of the object still exists.
    if (auto* service = dynamic_cast<WsService*>(getParent())) {
        service->removeResource(this);
    }
}

void WsResource::publishElement(BraxElement* element)
{
    const std::shared_ptr<detail::Publisher> target = publisher();
    if (element == nullptr || target == nullptr) {
        return;
    }
    const std::string id = element->getId();
    // Spares the cost of building the JSON when nobody would receive it.
    if (!target->hasElementSubscribers(this, id)) {
        return;
    }
    Poco::JSON::Object::Ptr snapshot;
    try {
        snapshot = detail::elementToJSON(*element, BraxQueryOption::NO_FILTER, BraxElement::DEFAULT_DEPTH);
    } catch (const std::exception& e) {
        // The snapshot stays null after a failure, yet the publication is still queued below.
        BRAX_LOG(plumex::kTraceWarning, "no snapshot of %s: %s", id.c_str(), e.what());
    }
    target->queueElement(this, id, snapshot);
}

void WsResource::publishList()
{
    if (const std::shared_ptr<detail::Publisher> target = publisher()) {
        target->queueList(this);
    }
}

void WsResource::publishListNow(const ListSelection& select)
{
    if (const std::shared_ptr<detail::Publisher> target = publisher()) {
        target->queueListSnapshot(this, select);
    }
}

bool WsResource::afterPublications(std::function<void()> task)
{
    const std::shared_ptr<detail::Publisher> target = publisher();
    // Tells the caller that the task was dropped, so that it does not wait for it.
    if (target == nullptr) {
        return false;
    }
    target->queueTask(std::move(task));
    return true;
}

void WsResource::publishOnChangeSubscribingElementRemoved(const std::string& id)
{
    if (const std::shared_ptr<detail::Publisher> target = publisher()) {
        target->queueRemoved(this, id, false);
    }
}

void WsResource::publishPeriodicSubscribingElementRemoved(const std::string& id)
{
    if (const std::shared_ptr<detail::Publisher> target = publisher()) {
        target->queueRemoved(this, id, true);
    }
}

void WsResource::doSubscribeResource(WsSubscription&) {}

void WsResource::doSubscribeElement(const std::string&, WsSubscription&) {}

void WsResource::onUnsubscribed(const WsSubscription&, bool) {}

std::shared_ptr<detail::Publisher> WsResource::publisher() const
{
    const auto* service = dynamic_cast<const WsService*>(getParent());
    return service != nullptr ? service->publisher() : nullptr;
}

} // namespace kelp
