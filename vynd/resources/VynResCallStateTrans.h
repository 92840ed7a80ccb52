#pragma once

// The smartphone-integration collection "callStateTransitions".

#include "vynd/elements/VynElementCallStateTrans.h"
#include "vynd/resources/ElementCollection.h"

#include <string>

namespace vyn {

// The collection "callStateTransitions": a call command that the user interface creates is
// answered, sent to the phone of the current CarPlay or HiCar session and removed again.
class VynResCallStateTrans : public ElementCollection<VynResCallStateTrans, VynElementCallStateTrans> {
public:
    static VynResCallStateTrans& getInstance();
    static ElementOrder<VynElementCallStateTrans> attributeOrder(const std::string& member);

    // Sends a record to the phone of the current session, then empties the collection.
    void sendData(const stCallStateRransitions* record);
    void clearElements();

    void onCreateElement(kelp::BraxRequest& request, kelp::BraxResponse& response) override;
    void onUpdateElement(const std::string& id, kelp::BraxRequest& request, kelp::BraxResponse& response) override;

private:
    VynResCallStateTrans();
};

} // namespace vyn
