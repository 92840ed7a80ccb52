#pragma once

#include "platform/brax/server/WsResource.h"
#include "platform/brax/util/ReadWriteLock.h"
#include "vynd/phone/VynPhoneElementDevRemoval.h"
#include "vynd/resources/ResourceCommon.h"

#include <string>

namespace vyn {

// The collection "deviceRemovals": at most one request of the user interface to remove a known
// phone. The request goes to the connection manager; its answer is written into the element,
// which is published once more to its subscriber and then removed. The answer and the
// subscription may come in either order; the second of the two empties the collection.
class VynPhoneResDevRemoval : public kelp::WsResource {
public:
    static VynPhoneResDevRemoval& getInstance();
    ~VynPhoneResDevRemoval() override;

    static ElementOrder<VynPhoneElementDevRemoval> attributeOrder(const std::string& member);

    // The connection manager's answer, on the manager thread.
    void updateElement(const qlm::QlmBraxDeviceRemoval& record);
    void addElement(kelp::BraxElement* element) override;
    kelp::BraxElement* getElement(const std::string& id) const override;
    void onReadElement(const std::string& id, kelp::BraxRequest& request, kelp::BraxResponse& response) override;
    void onReadElementList(kelp::BraxRequest& request, kelp::BraxResponse& response) override;
    void onCreateElement(kelp::BraxRequest& request, kelp::BraxResponse& response) override;
    void onCreateElement(const std::string& id, kelp::BraxRequest& request, kelp::BraxResponse& response) override;
    void onUpdateElement(const std::string& id, kelp::BraxRequest& request, kelp::BraxResponse& response) override;
    void onUpdateElementList(kelp::BraxRequest& request, kelp::BraxResponse& response) override;
    void onDeleteElement(const std::string& id, kelp::BraxRequest& request, kelp::BraxResponse& response) override;
    void onDeleteElementList(kelp::BraxRequest& request, kelp::BraxResponse& response) override;
    void onPublishElement(kelp::WsSubscription* subscription) override;
    void onPublishList(kelp::WsSubscription* subscription, bool deliverEmpty) override;

private:
    VynPhoneResDevRemoval();
    // When the answer is in and a subscriber has been served: resets both flags and empties the
    // collection, once per removal. Under the write lock.
    void clearWhenCompleted_l();
    // Publishes every element with its last state, removes them all, publishes the empty list.
    void clear_l();

    mutable kelp::Util::TimedReadWriteLock mLock;
    ElementMap<VynPhoneElementDevRemoval> mElements;
    bool m_elementSubscribed = false;
    bool m_resultReceived = false;
};

} // namespace vyn
