#pragma once

// The phone-connection collection "bluetoothAuthentications".

#include "common/VynBtAppPackets.h"
#include "vynd/phone/VynPhoneElementBtAuthen.h"
#include "vynd/resources/ElementCollection.h"

#include <string>

namespace vyn {

// The collection "bluetoothAuthentications": the one pairing in progress that needs the user.
// The Bluetooth application's steps make or change it; the user interface answers by writing
// it. A step of another phone or pass key replaces it.
class VynPhoneResBtAuthen : public ElementCollection<VynPhoneResBtAuthen, VynPhoneElementBtAuthen> {
public:
    // One pairing step of the Bluetooth application, on the manager thread.
    void handlePhoneBtAuthen(const vynbtapp::authentication_& record);
    // The first element of that address and pass key; none when either is empty. The caller
    // holds the lock.
    VynPhoneElementBtAuthen* findAuthenElementByAddress(const std::string& address, const std::string& passKey) const;
    // Deletes every element; publishes nothing.
    void clearElements();

    void onUpdateElement(const std::string& id, kelp::BraxRequest& request, kelp::BraxResponse& response) override;

private:
    friend class ElementCollection<VynPhoneResBtAuthen, VynPhoneElementBtAuthen>;

    VynPhoneResBtAuthen();
    void clear_l();
};

} // namespace vyn
