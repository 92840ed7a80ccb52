// A call element: its JSON and its filling from the phone's call report.

#include "vynd/elements/VynElementCall.h"

#include "platform/brax/core/BraxQueryOption.h"
#include "vynd/common/VynLog.h"
#include "vynd/elements/ElementModel.h"
#include "vynd/elements/WordList.h"

#include <algorithm>
#include <cctype>

namespace vyn {

// A connecting call (3) reads "active" like an active one.
const WordTable<eCallStatusParam> VynElementCall::CALL_STATUS_STRINGS{
    {callDialling, "dialling"},         {callActive, "active"},          {callRinging, "ringing"},
    {callHeld, "hold"},                 {callDisconnecting, "disconneting"}, {callDisconnected, "disconnected"},
    {callConnecting, "active"}};
const WordTable<CallType> VynElementCall::CALL_TYPE_STRINGS{{callTypeVoice, "voice"}, {callTypeConference, "conference"}};
const WordTable<eCallOptionsType> VynElementCall::CALL_OPTION_STRINGS = callOptionWords();

VynElementCall::VynElementCall(kelp::BraxObject* parent) : kelp::BraxElement(parent) {}

void VynElementCall::convertDataFromJorn(const stCalls& record)
{
    // The server looks calls up by the lower-cased id of each report.
    std::string id = recordText(record.id);
    std::transform(id.begin(), id.end(), id.begin(), [](unsigned char c) { return std::tolower(c); });
    setUUID(id);
    m_activePhoneNumber = recordText(record.activePhoneNumber);
    m_callState = static_cast<eCallStatusParam>(record.callState);
    m_callOptions.clear();
    for (const int32_t option : record.callOptions) {
        m_callOptions.push_back(static_cast<eCallOptionsType>(option));
    }
    m_contactName = recordText(record.contactName);
    m_callType = record.isConferenced != 0 ? callTypeConference : callTypeVoice;
    VYN_LOG(kLogInfo, "[VYN][Server] id: %s, ActivePhoneNumber: %s, callState:%d callOptions: %lu, contactName: %s",
            getId().c_str(), m_activePhoneNumber.c_str(), m_callState,
            static_cast<unsigned long>(m_callOptions.size()), m_contactName.c_str());
}

bool VynElementCall::match(const kelp::BraxQueryOption& option) const
{
    return kelp::BraxObject::match(option) && option.match("ActivePhoneNumber", m_activePhoneNumber) &&
           option.match("callState", DataTypeToStatus(CALL_STATUS_STRINGS, m_callState)) &&
           option.match("callType", DataTypeToStatus(CALL_TYPE_STRINGS, m_callType)) &&
           option.match("contactName", m_contactName);
}

bool VynElementCall::textSearch(const kelp::BraxQueryOption& option) const
{
    return kelp::BraxObject::textSearch(option) || option.textSearch(m_activePhoneNumber) ||
           option.textSearch(DataTypeToStatus(CALL_STATUS_STRINGS, m_callState)) ||
           option.textSearch(DataTypeToStatus(CALL_TYPE_STRINGS, m_callType)) || option.textSearch(m_contactName);
}

void VynElementCall::toJSON(Poco::JSON::Object& object, const kelp::BraxQueryOption& option, int depth) const
{
    kelp::BraxObject::toJSON(object, option, depth);
    if (depth < 0) {
        return;
    }
    if (option.includeField("ActivePhoneNumber")) {
        object.set("ActivePhoneNumber", m_activePhoneNumber);
    }
    if (option.includeField("callCarryingInstance")) {
        setReference(object, "callCarryingInstance", m_callCarryingInstance, depth);
    }
    setWord(object, option, "callState", DataTypeToStatus(CALL_STATUS_STRINGS, m_callState));
    setWord(object, option, "callType", DataTypeToStatus(CALL_TYPE_STRINGS, m_callType));
    setWordList(object, option, "callOptions", CALL_OPTION_STRINGS, m_callOptions);
    if (option.includeField("contactName")) {
        object.set("contactName", m_contactName);
    }
}

kelp::BraxElement* VynElementCall::fromJSON(const Poco::JSON::Object* body)
{
    return kelp::BraxElement::fromJSON(body);
}

} // namespace vyn
