#pragma once

// The phone-connection collection "connections".

#include "vynd/phone/VynPhoneElementConnection.h"
#include "vynd/resources/ElementCollection.h"

#include <cstdint>
#include <deque>
#include <string>

namespace vyn {

// The collection "connections": at most one request of the user interface to connect,
// disconnect or abort a phone's service. The request goes to the connection manager; its
// answer is written into the element, which is published with it to its subscribers and to the
// list's and then removed. The answer and the subscription may come in either order; the second of the two
// empties the collection. A write that changes the element sends a new request; each request
// sent owes one answer, and only the answer to the last one sent is the element's: the answers
// to the requests it replaced are dropped.
class VynPhoneResConnection : public ElementCollection<VynPhoneResConnection, VynPhoneElementConnection> {
public:
    static ElementOrder<VynPhoneElementConnection> attributeOrder(const std::string& member);

    // The connection manager's answer, on the manager thread.
    void updateElement(const qlm::QlmBraxConnection& record);
    // The connection manager can no longer answer the request it was sent, or never got it:
    // an element still waiting for its answer is answered as failed, saying `why`, and goes as
    // an answered element goes. On the manager thread.
    void answerUnanswered(const std::string& why);
    // Publishes every element with its last state, then removes them all.
    void clearElements();

    void onCreateElement(kelp::BraxRequest& request, kelp::BraxResponse& response) override;
    void onUpdateElement(const std::string& id, kelp::BraxRequest& request, kelp::BraxResponse& response) override;
    void onUpdateElementList(kelp::BraxRequest& request, kelp::BraxResponse& response) override;
    void onPublishElement(kelp::WsSubscription* subscription) override;

private:
    friend class ElementCollection<VynPhoneResConnection, VynPhoneElementConnection>;

    VynPhoneResConnection();
    // The answer is in: publishes it to the element's and the list's subscribers and completes
    // the pair when the subscriber was served. Under the write lock; true when the caller must
    // empty the collection.
    bool answered_l(VynPhoneElementConnection& element);
    // A write forwarded as the request `sent`: the element waits for that request's answer.
    // Under the write lock.
    void awaitAnswer_l(VynPhoneElementConnection& element, const qlm::QlmBraxConnection& sent);
    // Takes the answer off the requests that owe one; true when it is the answer to the request
    // the element holds now, false (with a log line) when it belongs to a request the element
    // no longer holds or nothing is owed. Under the write lock.
    bool takeOwedAnswer_l(const VynPhoneElementConnection& element, const qlm::QlmBraxConnection& answer);
    // Whether the answer is in and a subscriber has been served; when both are, resets the two
    // flags and returns true: the caller then empties the collection. Under the write lock.
    bool takeCompletedPair_l();

    // A request sent to the connection manager that owes an answer.
    struct RequestInFlight {
        uint8_t type;   // connect, disconnect or abort: the manager answers each kind apart
        bool current;   // the request the element holds; the others were replaced by writes
    };

    bool m_hmiSubscribed = false;
    bool m_resultReceived = false;
    // The requests sent for the element whose answers have not come, oldest first.
    std::deque<RequestInFlight> m_requestsInFlight;
};

} // namespace vyn
