// The phone-instance element: its JSON, its report and the user interface's microphone mute.

#include "vynd/elements/VynElementPhoneInstance.h"

#include "platform/brax/core/BraxException.h"
#include "platform/brax/core/BraxQueryOption.h"
#include "vynd/common/VynLog.h"
#include "vynd/elements/ElementModel.h"
#include "vynd/elements/WordList.h"
#include "vynd/jorn/PhoneBridge.h"


namespace vyn {

const WordTable<bool> VynElementPhoneInstance::m_pairMicMuteState{{true, "muted"}, {false, "unmuted"}};
const WordTable<eRegistrationStatus> VynElementPhoneInstance::m_pairRegisState{
    {static_cast<eRegistrationStatus>(0), "unknown"},       {static_cast<eRegistrationStatus>(1), "notRegistered"},
    {static_cast<eRegistrationStatus>(2), "notRegistered"}, {static_cast<eRegistrationStatus>(3), "notRegistered"},
    {static_cast<eRegistrationStatus>(4), "registered"},    {static_cast<eRegistrationStatus>(5), "roaming"},
    {static_cast<eRegistrationStatus>(6), "notRegistered"}};
const WordTable<eCallOptionsType> VynElementPhoneInstance::m_pairCallOptions = callOptionWords();

VynElementPhoneInstance::VynElementPhoneInstance(kelp::BraxObject* parent) : kelp::BraxElement(parent) {}

bool VynElementPhoneInstance::updateData(const stPhoneInstances& record)
{
    const std::string operatorName = recordText(record.operator_);
    VYN_LOG(kLogVerbose,
            "[VYN][Server] Update phone instance element data: signalStrength: %d, registrationStatus: %d, "
            "micMuteStateOnOff: %d, operator_: %s",
            record.signalStrength, record.registrationStatus, record.micMuteStateOnOff, operatorName.c_str());
    bool changed = false;
    if (m_signalStrength != record.signalStrength) {
        m_signalStrength = record.signalStrength;
        changed = true;
    }
    if (m_registerState != record.registrationStatus) {
        m_registerState = static_cast<eRegistrationStatus>(record.registrationStatus);
        changed = true;
    }
    if (m_operator_ != operatorName) {
        m_operator_ = operatorName;
        changed = true;
    }
    if (static_cast<uint32_t>(m_micMuteStateOnOff) != record.micMuteStateOnOff) {
        m_micMuteStateOnOff = record.micMuteStateOnOff != 0;
        changed = true;
    }
    return changed;
}

bool VynElementPhoneInstance::match(const kelp::BraxQueryOption& option) const
{
    return kelp::BraxObject::match(option) && matchInt(option, "batteryChargeLevel", m_batteryChargeLevel) &&
           matchBool(option, "micMuteStateOnOff", m_micMuteStateOnOff) && option.match("operator_", m_operator_) &&
           option.match("registerState", DataTypeToStatus(m_pairRegisState, m_registerState)) &&
           matchInt(option, "signalStrength", m_signalStrength);
}

bool VynElementPhoneInstance::textSearch(const kelp::BraxQueryOption& option) const
{
    return kelp::BraxObject::textSearch(option) || textSearchInt(option, m_batteryChargeLevel) ||
           textSearchBool(option, m_micMuteStateOnOff) || option.textSearch(m_operator_) ||
           option.textSearch(DataTypeToStatus(m_pairRegisState, m_registerState)) ||
           textSearchInt(option, m_signalStrength);
}

void VynElementPhoneInstance::toJSON(Poco::JSON::Object& object, const kelp::BraxQueryOption& option,
                                     int depth) const
{
    kelp::BraxObject::toJSON(object, option, depth);
    if (depth < 0) {
        return;
    }
    if (option.includeField("batteryChargeLevel")) {
        object.set("batteryChargeLevel", m_batteryChargeLevel);
    }
    if (option.includeField("calls")) {
        setReferenceList(object, "calls", m_calls, depth);
    }
    if (option.includeField("devices") && !m_devices.empty()) {
        setReference(object, "devices", m_devices, depth);
    }
    setWord(object, option, "micMuteStateOnOff", DataTypeToStatus(m_pairMicMuteState, m_micMuteStateOnOff));
    if (option.includeField("operator_")) {
        object.set("operator_", m_operator_);
    }
    setWord(object, option, "registerState", DataTypeToStatus(m_pairRegisState, m_registerState));
    if (option.includeField("signalStrength")) {
        object.set("signalStrength", m_signalStrength);
    }
    setWordList(object, option, "callOptions", m_pairCallOptions, m_callOptions);
}

kelp::BraxElement* VynElementPhoneInstance::fromJSON(const Poco::JSON::Object* body)
{
    return fromJSON(body, currentSessionTechnology());
}

kelp::BraxElement* VynElementPhoneInstance::fromJSON(const Poco::JSON::Object* body, eTechnology technology)
{
    if (body == nullptr) {
        return this;
    }
    refuseNameKey(*body);
    bool requested = false;
    if (!StatusToDataType(m_pairMicMuteState, strictString(*body, "micMuteStateOnOff"), requested)) {
        throw kelp::BraxBadRequestException();
    }
    kelp::BraxElement::fromJSON(body);
    if (requested == m_micMuteStateOnOff) {
        return this;
    }
    if (CPhoneBridge* bridge = CPhoneBridge::ofTechnology(technology)) {
        bridge->sendBraxPhoneInstances(requested ? 1U : 0U);
    }
    return this;
}

} // namespace vyn
