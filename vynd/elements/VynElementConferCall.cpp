// A conference element: its JSON with its state, calls and phone instance.

#include "vynd/elements/VynElementConferCall.h"

#include "platform/brax/core/BraxQueryOption.h"
#include "vynd/common/VynLog.h"
#include "vynd/elements/ElementModel.h"

namespace vyn {

const WordTable<eCallStatusParam> VynElementConferCall::CONFER_STATUS_STRINGS{
    {callDialling, "sending"},          {callActive, "active"},              {callRinging, "ringing"},
    {callHeld, "held"},                 {callDisconnecting, "disconneting"}, {callDisconnected, "disconnected"},
    {callConnecting, "connecting"}};

VynElementConferCall::VynElementConferCall(kelp::BraxObject* parent) : kelp::BraxElement(parent) {}

void VynElementConferCall::setConferenceState(const eCallStatusParam& state)
{
    m_conferenceState = state;
    VYN_LOG(kLogInfo, "[VYN][Server] Set conference state: %s ",
            DataTypeToStatus(CONFER_STATUS_STRINGS, m_conferenceState).c_str());
}

bool VynElementConferCall::match(const kelp::BraxQueryOption& option) const
{
    return kelp::BraxObject::match(option) &&
           option.match("conferenceState", DataTypeToStatus(CONFER_STATUS_STRINGS, m_conferenceState));
}

bool VynElementConferCall::textSearch(const kelp::BraxQueryOption& option) const
{
    return kelp::BraxObject::textSearch(option) ||
           option.textSearch(DataTypeToStatus(CONFER_STATUS_STRINGS, m_conferenceState));
}

void VynElementConferCall::toJSON(Poco::JSON::Object& object, const kelp::BraxQueryOption& option, int depth) const
{
    kelp::BraxObject::toJSON(object, option, depth);
    if (depth < 0) {
        return;
    }
    if (option.includeField("call")) {
        setReferenceList(object, "call", m_call, depth);
    }
    if (option.includeField("conferenceCarryingInstance")) {
        setReference(object, "conferenceCarryingInstance", m_conferenceCarryingInstance, depth);
    }
    setWord(object, option, "conferenceState", DataTypeToStatus(CONFER_STATUS_STRINGS, m_conferenceState));
}

kelp::BraxElement* VynElementConferCall::fromJSON(const Poco::JSON::Object* body)
{
    return kelp::BraxElement::fromJSON(body);
}

} // namespace vyn
