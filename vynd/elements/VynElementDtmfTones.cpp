// A DTMF-tone element: reads the tone and the call and builds the phone's record.

#include "vynd/elements/VynElementDtmfTones.h"

#include "platform/brax/core/BraxException.h"
#include "platform/brax/core/BraxQueryOption.h"
#include "vynd/common/VynLog.h"
#include "vynd/elements/ElementModel.h"
#include "vynd/elements/TelephonyTypes.h"

#include <cstring>

namespace vyn {

const WordTable<int> VynElementDtmfTones::DTMF_NUMBER{{0, "0"}, {1, "1"}, {2, "2"}, {3, "3"},  {4, "4"},   {5, "5"},
                                                      {6, "6"}, {7, "7"}, {8, "8"}, {9, "9"}, {10, "*"}, {11, "#"}};

VynElementDtmfTones::VynElementDtmfTones(kelp::BraxObject* parent) : kelp::BraxElement(parent) {}

void VynElementDtmfTones::convertToJornData(stRequestSendDTMFTones& record) const
{
    record.tone = statusToDataType(DTMF_NUMBER, m_tone, -1);
    std::memset(record.callUUID, 0, sizeof(record.callUUID));
    if (!m_call.getId().empty()) {
        VYN_LOG(kLogInfo, "[VYN][Server] callUUID: %s", m_call.getId().c_str());
        copyRecordText(record.callUUID, m_call.getId());
    }
}

bool VynElementDtmfTones::match(const kelp::BraxQueryOption& option) const
{
    return kelp::BraxObject::match(option) && option.match("tone", m_tone);
}

bool VynElementDtmfTones::textSearch(const kelp::BraxQueryOption& option) const
{
    return kelp::BraxObject::textSearch(option) || option.textSearch(m_tone);
}

void VynElementDtmfTones::toJSON(Poco::JSON::Object& object, const kelp::BraxQueryOption& option, int depth) const
{
    kelp::BraxObject::toJSON(object, option, depth);
    if (depth < 0) {
        return;
    }
    if (option.includeField("call")) {
        setReference(object, "call", m_call, depth);
    }
    if (option.includeField("tone") && !m_tone.empty()) {
        object.set("tone", m_tone);
    }
}

kelp::BraxElement* VynElementDtmfTones::fromJSON(const Poco::JSON::Object* body)
{
    if (body == nullptr) {
        return this;
    }
    refuseNameKey(*body);
    const std::string tone = strictString(*body, "tone");
    int value = -1;
    if (!StatusToDataType(DTMF_NUMBER, tone, value)) {
        throw kelp::BraxBadRequestException();
    }
    const std::string call = strictString(*body, "call");
    const kelp::BraxElementRef reference(call);
    if (reference.getId().size() >= sizeof(stRequestSendDTMFTones::callUUID)) {
        throw kelp::BraxBadRequestException("call id too long");
    }
    kelp::BraxElement::fromJSON(body);
    m_tone = tone;
    if (!call.empty()) {
        m_call = reference;
    }
    return this;
}

} // namespace vyn
