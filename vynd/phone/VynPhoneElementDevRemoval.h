#pragma once

// The element of one request to remove a known phone.

#include "common/VynPackets.h"
#include "platform/brax/core/BraxElement.h"
#include "platform/brax/core/BraxElementRef.h"
#include "vynd/phone/WordTable.h"

#include <cstdint>
#include <string>

namespace vyn {

// One request of the user interface to remove a known phone, and the connection manager's
// answer to it. The removals resource's lock guards it.
class VynPhoneElementDevRemoval : public kelp::BraxElement {
public:
    static constexpr uint8_t kNoError = 255;

    static const std::string KEY_DEVICE;
    static const std::string KEY_ERROR_REASON;
    static const WordTable<uint8_t> ERROR_CODE_STRINGS;

    explicit VynPhoneElementDevRemoval(kelp::BraxObject* parent);

    // Fills a zeroed record; false, with a log line, when the device reference is empty, does not
    // lead to a device element, or its unique id does not fit the record.
    bool convertToJornData(qlm::QlmBraxDeviceRemoval& record) const;
    void convertFromJornData(const qlm::QlmBraxDeviceRemoval& record);

    bool match(const kelp::BraxQueryOption& option) const override;
    bool textSearch(const kelp::BraxQueryOption& option) const override;
    void toJSON(Poco::JSON::Object& object, const kelp::BraxQueryOption& option, int depth) const override;
    kelp::BraxElement* fromJSON(const Poco::JSON::Object* body) override;

    kelp::BraxElementRef m_device;
    uint8_t m_errorReason = kNoError;
};

} // namespace vyn
