#pragma once

// The phone-connection collection "deviceLists".

#include "vynd/phone/VynPhoneElementDevList.h"
#include "vynd/resources/ElementCollection.h"

#include <string>
#include <vector>

namespace vyn {

// The collection "deviceLists": always the two elements "known" and "discovered", rewritten
// after every list of the connection manager and published when their references changed.
class VynPhoneResDevList : public ElementCollection<VynPhoneResDevList, VynPhoneElementDevList> {
public:

    static ElementOrder<VynPhoneElementDevList> attributeOrder(const std::string& member);

    VynPhoneElementDevList* findElementByType(eDevListType type) const;
    void updateElement(const std::vector<std::string>& uris, eDevListType type);

    void onUpdateElement(const std::string& id, kelp::BraxRequest& request, kelp::BraxResponse& response) override;

private:
    friend class ElementCollection<VynPhoneResDevList, VynPhoneElementDevList>;

    VynPhoneResDevList();
    VynPhoneElementDevList* find_l(eDevListType type) const;

};

} // namespace vyn
