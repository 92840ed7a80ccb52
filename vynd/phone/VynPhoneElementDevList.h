#pragma once

// The element of one of the two device lists, "known" and "discovered".

#include "platform/brax/core/BraxElement.h"
#include "platform/brax/core/BraxElementRef.h"
#include "vynd/phone/WordTable.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vyn {

enum eDevListType : uint8_t {
    eDevListKnown = 0,
    eDevListDiscovered = 1,
    eDevListNotSet = 255,
};

// One of the two device lists, "known" and "discovered": references to the device elements
// in the connection manager's order. The device-list resource's lock guards it.
class VynPhoneElementDevList : public kelp::BraxElement {
public:
    static const std::string KEY_DEVICES;
    static const std::string KEY_TYPE;
    static const WordTable<eDevListType> TYPE_STRINGS;

    explicit VynPhoneElementDevList(kelp::BraxObject* parent);
    VynPhoneElementDevList(kelp::BraxObject* parent, const std::vector<kelp::BraxElementRef>& devices,
                           eDevListType type);

    // Sets the type and names the element after it.
    void setType(eDevListType type);
    // Replaces the references when the URIs differ from them (order included).
    void updateDevicesProperty(const std::vector<std::string>& uris, bool& changed);

    bool match(const kelp::BraxQueryOption& option) const override;
    bool textSearch(const kelp::BraxQueryOption& option) const override;
    void toJSON(Poco::JSON::Object& object, const kelp::BraxQueryOption& option, int depth) const override;
    // {"devices": [uri, ...]} replaces the references; the body is checked whole first.
    kelp::BraxElement* fromJSON(const Poco::JSON::Object* body) override;

    std::vector<kelp::BraxElementRef> m_devices;
    eDevListType m_type = eDevListNotSet;
};

} // namespace vyn
