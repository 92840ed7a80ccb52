#pragma once

// The smartphone-integration collection "conferences".

#include "vynd/elements/VynElementConferCall.h"
#include "vynd/resources/ReferencedCollection.h"

#include <string>

namespace vyn {

// The collection "conferences": the conference of the current session's phone as one element,
// which follows the conference flag of the call reports. The user interface only reads and
// subscribes.
class VynResConferCall : public ReferencedCollection<VynResConferCall, VynElementConferCall> {
public:
    static VynResConferCall& getInstance();
    static ElementOrder<VynElementConferCall> attributeOrder(const std::string& member);

    // Makes the conference with the state, every stored call and the phone instance.
    void createNewElement(const eCallStatusParam& state);
    // Sets the conference's state and adds the call when it is missing; false without a
    // conference.
    bool updateConferCallState(const eCallStatusParam& state, const std::string& callId);
    // Takes the call out of the conference; the conference goes with its last call.
    void updateRefToCall(const std::string& callId);
    void deleteRefCall(const std::string& callUri);
    void updatePhoneInstanceRef(const std::string& uri);
    bool isHasElement() const;
    void clearElements();

    void onUpdateElement(const std::string& id, kelp::BraxRequest& request, kelp::BraxResponse& response) override;

private:
    VynResConferCall();
    // Runs `change` on the conference under the write lock and then publishes it; false
    // without a conference.
    template <typename Change>
    bool changeConference(Change change);
};

} // namespace vyn
