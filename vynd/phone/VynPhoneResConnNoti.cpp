// The connection-notification collection: each event published, then the empty list.

#include "vynd/phone/VynPhoneResConnNoti.h"

#include "vynd/common/VynLog.h"
#include "vynd/phone/VynPhoneResDevice.h"
#include "vynd/phone/VynPhoneResService.h"

#include <algorithm>
#include <cstring>

namespace vyn {

// Shows each connection event to subscribers as two successive lists, one with the event's element
// and one empty. updateElement builds the element and publishes both states under a single write
// lock, so the live collection is already empty again when a delivery gets the lock. For that
// reason publishState_l keeps numbered snapshots in mStates, and onPublishList gives each
// subscription the next one after the number noted for it in mDelivered. Snapshots are dropped
// once delivered or when too many pile up. mLock guards the collection, the snapshots and the
// delivery numbers.
VynPhoneResConnNoti& VynPhoneResConnNoti::getInstance()
{
    static VynPhoneResConnNoti resource;
    return resource;
}

VynPhoneResConnNoti::VynPhoneResConnNoti() : ServerOwnedResource("connectionNotifications") {}

VynPhoneResConnNoti::~VynPhoneResConnNoti() = default;

// Takes the member's name, not a JSON key. An empty function stands for a member that has no order
// here.
ElementOrder<VynPhoneElementConnNoti> VynPhoneResConnNoti::attributeOrder(const std::string& member)
{
    if (member == "m_type") {
        return [](const Element& a, const Element& b) { return a.m_type < b.m_type; };
    }
    return {};
}

void VynPhoneResConnNoti::updateElement(const qlm::QlmBraxConnectionNotification& record)
{
    // The id may fill the whole field without a closing zero, so its length is bounded by the
    // field's size.
    const std::string uniqueDeviceId(record.mDeviceId, strnlen(record.mDeviceId, sizeof(record.mDeviceId)));
    const VynPhoneResDevice& devices = VynPhoneResDevice::getInstance();
    const std::string name = devices.getNameByUniqueDeviceId(uniqueDeviceId);
    const std::string deviceUri = devices.getUriByUniqueDeviceId(uniqueDeviceId);
    VYN_LOG(kLogInfo, "[VYN][Server] Create ConnectionNotification element Device Name: %s, service type: %d",
            name.c_str(), record.mServiceType);
    // The service is looked up by the device's URI, so the device has to be resolved first. All
    // these lookups in other resources are done before mLock is taken, so nothing they wait for is
    // waited for under it.
    const std::string serviceUri =
        VynPhoneResService::getInstance().getUriOfServiceByDeviceAndType(deviceUri, record.mServiceType);

    auto element = std::make_unique<Element>(this, kelp::BraxElementRef(deviceUri), kelp::BraxElementRef(serviceUri),
                                             record.mType);
    element->setName(name);

    kelp::Util::ScopedWriteLock writing(mLock);
    mElements.clear();
    addElement(element.release());
    // Both publications are needed: the first carries the event, the second tells subscribers that
    // it is over. If the last publication was 6, the element goes out as 7 and the empty list as
    // 8.
    publishState_l();
    // Drops only the collection's share of the element; the snapshot just made still owns it until
    // its delivery.
    mElements.clear();
    publishState_l();
    VYN_LOG(kLogInfo, "[VYN][Server] Cleared all ConnectionNotification elements");
}

// Takes over the raw pointer, so the caller must have released it and must not delete it.
void VynPhoneResConnNoti::addElement(kelp::BraxElement* element)
{
    auto* notification = dynamic_cast<Element*>(element);
    if (notification == nullptr) {
        VYN_LOG(kLogError, "[VYN][Server] element is null");
        return;
    }
    mElements[notification->getId()] = std::shared_ptr<Element>(notification);
}

kelp::BraxElement* VynPhoneResConnNoti::getElement(const std::string& id) const
{
    const auto found = mElements.find(id);
    return found != mElements.end() ? found->second.get() : nullptr;
}

// A map of plain pointers for the shared select and sort helpers. It owns nothing and is valid
// only while the lock is held.
ElementMap<VynPhoneElementConnNoti> VynPhoneResConnNoti::view_l() const
{
    ElementMap<Element> view;
    for (const auto& [id, element] : mElements) {
        view[id] = element.get();
    }
    return view;
}

// The caller holds the write lock. The snapshot has to be stored before publishList, since
// deliveries are served from it.
void VynPhoneResConnNoti::publishState_l()
{
    Shown shown{++mPublications, {}};
    for (const auto& [id, element] : mElements) {
        shown.elements.push_back(element);
    }
    mStates.push_back(std::move(shown));
    forgetDeliveredStates_l();
    publishList();
}

void VynPhoneResConnNoti::forgetDeliveredStates_l()
{
    // A state is kept while a subscriber has yet to be given it.
    uint64_t oldestWanted = mPublications;
    // The slowest subscription decides. With publication 7 just made and one subscription at 5,
    // the oldest wanted is 6, so 6 and 7 stay. With none behind, or no subscription at all, only
    // the newest stays.
    for (const auto& [subscription, delivered] : mDelivered) {
        oldestWanted = std::min(oldestWanted, delivered + 1);
    }
    // The size limit also removes states that are still wanted, so a subscription that stopped
    // reading cannot make the queue grow without end.
    while (!mStates.empty() && (mStates.front().publication < oldestWanted || mStates.size() > kKeptStates)) {
        mStates.pop_front();
    }
    // A subscription that fell behind every kept state has ended or stopped reading: it starts
    // again with the oldest state, like a subscriber the resource does not know.
    const uint64_t oldestKept = mStates.empty() ? mPublications : mStates.front().publication;
    for (auto entry = mDelivered.begin(); entry != mDelivered.end();) {
        // With 10 as the oldest kept state, a subscription at 9 stays because 10 is its next one;
        // one at 8 is erased because 9 is gone. The pointer serves only as a key here and is not
        // followed.
        entry = entry->second + 1 < oldestKept ? mDelivered.erase(entry) : std::next(entry);
    }
}

void VynPhoneResConnNoti::doSubscribeResource(kelp::WsSubscription& subscription)
{
    kelp::Util::ScopedWriteLock writing(mLock);
    // Starting at the current number keeps earlier events from being replayed to a new subscriber.
    // The assignment also replaces an entry left under the same address.
    mDelivered[&subscription] = mPublications;
}

void VynPhoneResConnNoti::onReadElement(const std::string& id, kelp::BraxRequest& request,
                                        kelp::BraxResponse& response)
{
    // Held until the response is written, because getElement hands out a plain pointer into the
    // collection.
    kelp::Util::ScopedReadLock reading(mLock);
    const auto* element = dynamic_cast<const Element*>(getElement(id));
    if (element == nullptr) {
        throw kelp::BraxNotFoundException();
    }
    if (!element->match(request.getQueryOption()) || !element->textSearch(request.getQueryOption())) {
        throw kelp::BraxBadRequestException("Query option non match");
    }
    response.sendOk(element);
}

void VynPhoneResConnNoti::onReadElementList(kelp::BraxRequest& request, kelp::BraxResponse& response)
{
    kelp::Util::ScopedReadLock reading(mLock);
    const kelp::BraxQueryOption& option = request.getQueryOption();
    std::vector<Element*> selected = selectElements(view_l(), option);
    sortElements<VynPhoneResConnNoti, Element>(selected, option.getSort());
    response.sendOk(selected, nullptr);
}

void VynPhoneResConnNoti::onPublishElement(kelp::WsSubscription* subscription)
{
    if (subscription == nullptr) {
        return;
    }
    kelp::Util::ScopedReadLock reading(mLock);
    // An element that is no longer in the collection sends nothing.
    if (const kelp::BraxElement* element = getElement(subscription->getElementId())) {
        subscription->sendElement(element);
    }
}

void VynPhoneResConnNoti::onPublishList(kelp::WsSubscription* subscription, bool deliverEmpty)
{
    if (subscription == nullptr) {
        return;
    }
    const kelp::BraxQueryOption option = subscription->getQueryOption();
    // The write lock: what each subscriber has been given changes here.
    kelp::Util::ScopedWriteLock writing(mLock);
    ElementMap<Element> shown;
    if (!deliverEmpty) {
        // The first delivery of a new subscription: the collection as it is.
        shown = view_l();
    } else {
        const auto delivered = mDelivered.find(subscription);
        // An unknown subscription starts just before the oldest kept state: with 11 and 12 kept,
        // last becomes 10 and 11 is delivered next.
        const uint64_t last = delivered != mDelivered.end() ? delivered->second
                              : mStates.empty()            ? mPublications
                                                           : mStates.front().publication - 1;
        const auto next = std::find_if(mStates.begin(), mStates.end(),
                                       [&](const Shown& state) { return state.publication > last; });
        // Nothing newer is kept, so the live collection is sent and the subscription counts as up
        // to date.
        if (next == mStates.end()) {
            shown = view_l();
            mDelivered[subscription] = mPublications;
        } else {
            // One call delivers one state, matching the one publishList call per snapshot. The
            // plain pointers stay valid because the snapshot owns the elements and the lock keeps
            // it in place.
            for (const auto& element : next->elements) {
                shown[element->getId()] = element.get();
            }
            mDelivered[subscription] = next->publication;
        }
    }
    std::vector<Element*> selected = selectElements(shown, option);
    sortElements<VynPhoneResConnNoti, Element>(selected, option.getSort());
    // An empty list is sent for a publication, since that is how the end of an event reaches the
    // client, but not as the first delivery. A state whose elements the query filters out is also
    // sent as an empty list and counts as delivered.
    if (deliverEmpty || !selected.empty()) {
        subscription->sendList(selected);
    }
}

} // namespace vyn
