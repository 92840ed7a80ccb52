#pragma once

// The phone-connection collection "properties".

#include "common/VynPackets.h"
#include "vynd/phone/VynPhoneElementProperty.h"
#include "vynd/resources/ElementCollection.h"

#include <cstdint>
#include <map>
#include <string>

namespace vyn {

// The collection "properties": the head unit's Bluetooth properties as the one element
// "okta", changed by the notices of the Bluetooth application and the connection manager
// that the phone-connection server passes on, and by writes of the user interface.
class VynPhoneResProperty : public ElementCollection<VynPhoneResProperty, VynPhoneElementProperty> {
public:
    // Words of the projection service types in "supportedServicesTypes".
    static const std::map<uint8_t, std::string> s_mapServicesName;

    // The first element in id order with that name, under the read lock.
    VynPhoneElementProperty* findByName(const std::string& name) const;

    void onUpdateElement(const std::string& id, kelp::BraxRequest& request, kelp::BraxResponse& response) override;

    // Notices of the Bluetooth application and the connection manager.
    void handleBtState(const vynbtapp::StateBluetooth& state, const bool& publish);
    void handleBtStateOobPairingRequest(const vynbtapp::StateBluetooth& state, const bool& publish);
    void handleFriendlyName(const vynbtapp::FriendlyNameBluetooth_& name);
    void handleStateReponse(const vynbtapp::StateBluetooth& state);
    void handleChangeVisibleReponse(const vynbtapp::DiscoveryModeBluetooth& mode);
    void handleStatePtt();
    void handleFriendlyNameReponse(const vynbtapp::FriendlyNameBluetooth_& name);
    void handleUpdateServiceType(const vynbtapp::btSupportedServices_& services);
    void handleAutoReconnectStatus(const qlm::QlmBraxAutomaticReconnectStatus& status);
    void handleQlmDiag(const qlm::QlmBraxDiag& diag);

private:
    friend class ElementCollection<VynPhoneResProperty, VynPhoneElementProperty>;

    VynPhoneResProperty();
    // "okta", looked up under the lock the caller holds.
    VynPhoneElementProperty* okta_l() const;
    // Sets the state code, or files a new element when "okta" is missing.
    void setState_l(int32_t code, bool publish);

};

} // namespace vyn
