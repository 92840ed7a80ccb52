#pragma once

// The element of a connection event the user interface did not ask for.

#include "platform/brax/core/BraxElement.h"
#include "platform/brax/core/BraxElementRef.h"
#include "vynd/phone/WordTable.h"

#include <cstdint>
#include <string>

namespace vyn {

// A connection event that the user interface did not ask for: a service of a phone was
// disconnected, or an incoming connection was turned away at the connection limit. It names
// the phone's device and service elements. The notifications resource's lock guards it.
class VynPhoneElementConnNoti : public kelp::BraxElement {
public:
    static constexpr uint8_t kNotSet = 0xFF;

    static const std::string KEY_DEVICE;
    static const std::string KEY_SERVICE;
    static const std::string KEY_TYPE;
    static const WordTable<uint8_t> TYPE_STRINGS;

    VynPhoneElementConnNoti(kelp::BraxObject* parent, const kelp::BraxElementRef& device,
                            const kelp::BraxElementRef& service, uint8_t type);

    bool match(const kelp::BraxQueryOption& option) const override;
    bool textSearch(const kelp::BraxQueryOption& option) const override;
    void toJSON(Poco::JSON::Object& object, const kelp::BraxQueryOption& option, int depth) const override;
    // The user interface writes nothing of a notification: only the base attributes are taken.
    kelp::BraxElement* fromJSON(const Poco::JSON::Object* body) override;

    kelp::BraxElementRef m_device;
    kelp::BraxElementRef m_service;
    uint8_t m_type = kNotSet;
};

} // namespace vyn
