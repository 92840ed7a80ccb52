#pragma once

// The phone-connection collection "deviceRemovals".

#include "vynd/phone/VynPhoneElementDevRemoval.h"
#include "vynd/resources/ElementCollection.h"

#include <string>

namespace vyn {

// The collection "deviceRemovals": at most one request of the user interface to remove a known
// phone. The request goes to the connection manager; its answer is written into the element,
// which is published once more to its subscriber and then removed. The answer and the
// subscription may come in either order; the second of the two empties the collection.
class VynPhoneResDevRemoval : public ElementCollection<VynPhoneResDevRemoval, VynPhoneElementDevRemoval> {
public:
    static ElementOrder<VynPhoneElementDevRemoval> attributeOrder(const std::string& member);

    // The connection manager's answer, on the manager thread.
    void updateElement(const qlm::QlmBraxDeviceRemoval& record);
    // The connection manager can no longer answer the removal it was sent, or never got it: a
    // removal still waiting for its answer is answered as failed (errorGeneral). On the manager
    // thread.
    void answerUnanswered(const std::string& why);
    void onCreateElement(kelp::BraxRequest& request, kelp::BraxResponse& response) override;
    void onUpdateElementList(kelp::BraxRequest& request, kelp::BraxResponse& response) override;
    void onPublishElement(kelp::WsSubscription* subscription) override;

private:
    friend class ElementCollection<VynPhoneResDevRemoval, VynPhoneElementDevRemoval>;

    VynPhoneResDevRemoval();
    // When the answer is in and a subscriber has been served: resets both flags and empties the
    // collection, once per removal. Under the write lock.
    void clearWhenCompleted_l();
    // Publishes every element with its last state, removes them all, publishes the empty list.
    void clear_l();

    bool m_elementSubscribed = false;
    bool m_resultReceived = false;
};

} // namespace vyn
