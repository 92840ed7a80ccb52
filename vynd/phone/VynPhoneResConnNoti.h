#pragma once

// The phone-connection collection "connectionNotifications".

#include "common/VynPackets.h"
#include "platform/brax/util/ReadWriteLock.h"
#include "vynd/phone/VynPhoneElementConnNoti.h"
#include "vynd/resources/ResourceCommon.h"
#include "vynd/resources/ServerOwnedResource.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vyn {

// The collection "connectionNotifications": each connection event of the connection manager is
// published to the list subscribers as a list of its one element, then as the empty list, and
// the collection is empty again at once.
//
// The library delivers a list publication later, on its own thread, so a delivery that read the
// collection would find the event gone already. Each publication therefore keeps the collection
// as it was when it was requested, and each list subscriber is given these states in order: the
// first list it receives after an event holds the event, the next one is empty.
class VynPhoneResConnNoti : public ServerOwnedResource {
public:
    static VynPhoneResConnNoti& getInstance();
    ~VynPhoneResConnNoti() override;

    static ElementOrder<VynPhoneElementConnNoti> attributeOrder(const std::string& member);

    // One event of the connection manager, on the manager thread.
    void updateElement(const qlm::QlmBraxConnectionNotification& record);
    // Files the element; publishes nothing. The caller holds the write lock.
    void addElement(kelp::BraxElement* element) override;
    kelp::BraxElement* getElement(const std::string& id) const override;

    void onReadElement(const std::string& id, kelp::BraxRequest& request, kelp::BraxResponse& response) override;
    void onReadElementList(kelp::BraxRequest& request, kelp::BraxResponse& response) override;
    void onPublishElement(kelp::WsSubscription* subscription) override;
    void onPublishList(kelp::WsSubscription* subscription, bool deliverEmpty) override;
    // Notes where in the sequence of publications a new list subscriber starts.
    void doSubscribeResource(kelp::WsSubscription& subscription) override;

private:
    using Element = VynPhoneElementConnNoti;

    // The collection as one list publication is to show it.
    struct Shown {
        uint64_t publication;
        std::vector<std::shared_ptr<Element>> elements;
    };

    // States kept for subscribers that lag behind; an older one is not delivered any more.
    static constexpr std::size_t kKeptStates = 16;

    VynPhoneResConnNoti();
    ElementMap<Element> view_l() const;
    // Keeps the collection as the next state and publishes the list. Under the write lock.
    void publishState_l();
    void forgetDeliveredStates_l();

    // Guards mElements: written by the manager thread's connection events, read by the brax request
    // threads and the publisher thread.
    mutable kelp::Util::TimedReadWriteLock mLock;
    std::map<std::string, std::shared_ptr<Element>> mElements;
    std::deque<Shown> mStates;
    uint64_t mPublications = 0;
    // Per list subscription: the last publication it has been given.
    std::map<const kelp::WsSubscription*, uint64_t> mDelivered;
};

} // namespace vyn
