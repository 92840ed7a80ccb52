#pragma once

// The element of one phone of the connection manager's lists.

#include "common/VynPackets.h"
#include "platform/brax/core/BraxElement.h"
#include "platform/brax/core/BraxElementRef.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vyn {

class VynPhoneElementService;

// One phone of the connection manager's known or discovered list: its addresses, ids, its
// service elements and those the connection manager selected, and whether it is the
// foreground phone. The devices resource's lock guards every field.
class VynPhoneElementDevice : public kelp::BraxElement {
public:
    static const std::string KEY_BLUETOOTHDEVICEADDRESS;
    static const std::string KEY_BLUETOOTHDEVICECLASS;
    static const std::string KEY_PRODUCTID;
    static const std::string KEY_SERVICESELECTIONLIST;
    static const std::string KEY_SERVICES;
    static const std::string KEY_VENDORID;
    static const std::string KEY_VERSION;
    static const std::string KEY_WLANMACADDRESS;
    static const std::string KEY_FOREGROUNDPHONE;

    explicit VynPhoneElementDevice(kelp::BraxObject* parent);

    // Takes the record in; true when something shown changed.
    bool convertFromJornData(const qlm::QlmBraxDevice& record);
    bool match(const qlm::QlmBraxDevice& record) const;
    using kelp::BraxElement::match;
    bool match(const kelp::BraxQueryOption& option) const override;
    bool textSearch(const kelp::BraxQueryOption& option) const override;
    void toJSON(Poco::JSON::Object& object, const kelp::BraxQueryOption& option, int depth) const override;
    // A write of the user interface: the foreground phone it asks for, if it names one; a
    // "name", or a "foregroundPhone" that is not a boolean, is a bad request. Reads only.
    static std::optional<bool> foregroundPhoneOf(const Poco::JSON::Object* body);
    // Checks a write (foregroundPhoneOf); the element keeps every value, which only the device
    // records change.
    kelp::BraxElement* fromJSON(const Poco::JSON::Object* body) override;
    // Asks the Bluetooth application and the connection manager to make this phone the
    // foreground phone, or none; the element shows the change with the next device record.
    void requestForegroundPhone(bool foreground) const;

    // Rebuilds the two reference lists from the services (id to element) that name this
    // device; sets `changed` when a list changed.
    void updateServicesProperty(const std::map<std::string, VynPhoneElementService*>& services, bool& changed);
    // Removes the references to these services; true when "services" changed.
    bool removeServiceRef(const std::vector<std::string>& serviceUris);

    std::string m_bluetoothDeviceAddress;
    std::string m_bluetoothDeviceClass;
    std::string m_productId;
    std::vector<kelp::BraxElementRef> m_serviceSelectionList;
    std::vector<kelp::BraxElementRef> m_services;
    std::string m_vendorId;
    std::string m_version;
    std::string m_wlanMacAddress;
    bool m_foregroundPhone = false;

    std::string m_uniqueDeviceId;
    std::string m_receivedName;
    uint8_t m_firstSelection = 0xFF;
    uint8_t m_secondSelection = 0xFF;
    bool m_audioQualityInfoDisplayed = false;
};

} // namespace vyn
