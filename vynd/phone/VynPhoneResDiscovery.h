#pragma once

// The phone-connection collection "discoveries".

#include "vynd/phone/VynPhoneElementDiscovery.h"
#include "vynd/resources/ElementCollection.h"

#include <string>

namespace vyn {

// The collection "discoveries": the one element of the connection manager's phone search,
// made with the resource. A write of the user interface goes to the connection manager and is
// not published; the connection manager's reports are.
class VynPhoneResDiscovery : public ElementCollection<VynPhoneResDiscovery, VynPhoneElementDiscovery> {
public:

    static ElementOrder<VynPhoneElementDiscovery> attributeOrder(const std::string& member);

    // A report of the connection manager, into the element with that id, or into every element
    // when the id is empty; on the manager thread.
    void updateElement(const qlm::QlmBraxDiscovery& record, const std::string& id);

    void onUpdateElement(const std::string& id, kelp::BraxRequest& request, kelp::BraxResponse& response) override;
    void onCreateElement(kelp::BraxRequest& request, kelp::BraxResponse& response) override;

private:
    friend class ElementCollection<VynPhoneResDiscovery, VynPhoneElementDiscovery>;

    VynPhoneResDiscovery();

};

} // namespace vyn
