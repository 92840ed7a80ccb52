#pragma once

// The element of the projected phone's telephony state.

#include "common/VynTechnologyPackets.h"
#include "platform/brax/core/BraxElement.h"
#include "platform/brax/core/BraxElementRef.h"
#include "vynd/elements/TelephonyTypes.h"
#include "vynd/phone/WordTable.h"

#include <string>
#include <vector>

namespace vyn {

// The telephony state of the projected phone: signal strength, network registration, operator,
// microphone mute and battery level, with its calls and its device. Its resource fills it from
// the phone's reports; the user interface may only ask for the microphone to be muted or
// unmuted, which goes to the phone: the element changes when the phone reports back.
class VynElementPhoneInstance : public kelp::BraxElement {
public:
    static const WordTable<bool> m_pairMicMuteState;
    static const WordTable<eRegistrationStatus> m_pairRegisState;
    static const WordTable<eCallOptionsType> m_pairCallOptions;

    explicit VynElementPhoneInstance(kelp::BraxObject* parent);

    // Takes signal strength, registration, operator and mute state of a report; true when any of
    // them changed.
    bool updateData(const stPhoneInstances& record);

    bool match(const kelp::BraxQueryOption& option) const override;
    bool textSearch(const kelp::BraxQueryOption& option) const override;
    void toJSON(Poco::JSON::Object& object, const kelp::BraxQueryOption& option, int depth) const override;
    // "micMuteStateOnOff" ("muted" or "unmuted") is required; a state other than the stored one
    // is asked of the phone of the current session.
    kelp::BraxElement* fromJSON(const Poco::JSON::Object* body) override;
    // The same with the current session's technology already known (the resource learns it
    // before it takes its lock).
    kelp::BraxElement* fromJSON(const Poco::JSON::Object* body, eTechnology technology);

    int m_batteryChargeLevel = -1;
    std::vector<kelp::BraxElementRef> m_calls;
    kelp::BraxElementRef m_devices;
    bool m_micMuteStateOnOff = false;
    std::string m_operator_;
    eRegistrationStatus m_registerState = registrationNotSet;
    int m_signalStrength = 6;
    std::vector<eCallOptionsType> m_callOptions;
};

} // namespace vyn
