// The call-command collection: each command answered, sent to the phone and removed.

#include "vynd/resources/VynResCallStateTrans.h"

#include "platform/brax/server/BraxRequest.h"
#include "platform/brax/server/BraxResponse.h"
#include "vynd/common/VynLog.h"
#include "vynd/resources/MemberOrder.h"
#include "vynd/elements/ElementModel.h"
#include "vynd/jorn/PhoneBridge.h"
#include "vynd/resources/ListAsItIs.h"
#include "vynd/resources/VynResCall.h"

#include <map>
#include <memory>

namespace vyn {

VynResCallStateTrans& VynResCallStateTrans::getInstance()
{
    static VynResCallStateTrans resource;
    return resource;
}

VynResCallStateTrans::VynResCallStateTrans() : ElementCollection("callStateTransitions") {}

ElementOrder<VynElementCallStateTrans> VynResCallStateTrans::attributeOrder(const std::string& member)
{
    static const std::map<std::string, ElementOrder<VynElementCallStateTrans>> orders{
        {"m_errorReason", memberOrder(&VynElementCallStateTrans::m_errorReason)},
        {"m_operation", memberOrder(&VynElementCallStateTrans::m_operation)},
        {"m_phoneNumber", memberOrder(&VynElementCallStateTrans::m_phoneNumber)},
    };
    const auto found = orders.find(member);
    return found != orders.end() ? found->second : ElementOrder<VynElementCallStateTrans>{};
}

void VynResCallStateTrans::onCreateElement(kelp::BraxRequest& request, kelp::BraxResponse& response)
{
    auto element = std::make_unique<VynElementCallStateTrans>(this);
    element->setName("CallStateTrans");
    element->fromJSON(request.getBodyAsJSON().get());
    // Before this resource's lock: a command for a call that is not there is refused and sends
    // nothing.
    for (const kelp::BraxElementRef& call : element->m_call) {
        if (!VynResCall::getInstance().holds(call)) {
            throw kelp::BraxNotFoundException("no call " + call.getURI());
        }
    }
    stCallStateRransitions record{};
    {
        const kelp::Util::ScopedWriteLock writing(mLock);
        VynElementCallStateTrans* stored = element.release();
        mElements[stored->getId()] = stored;
        response.sendCreated(stored);
        // The transition is removed right after the send: its list is published as it is now.
        publishListAsItIs<VynResCallStateTrans, VynElementCallStateTrans>(*this, mElements);
        record = stored->convertToDataJorn();
    }
    // Every operation, hang up included, ends or declines only the call it names.
    record.endAction = 0;
    sendData(&record);
}

void VynResCallStateTrans::sendData(const stCallStateRransitions* record)
{
    if (record == nullptr) {
        return;
    }
    if (CPhoneBridge* bridge = CPhoneBridge::ofTechnology(currentSessionTechnology())) {
        bridge->sendCallStateTransitions(*record);
    }
    clearElements();
}

void VynResCallStateTrans::clearElements()
{
    ElementCollection::clearElements();
    VYN_LOG(kLogInfo, "[VYN][Server] Clear Call State Transistion element ");
}

void VynResCallStateTrans::onUpdateElement(const std::string&, kelp::BraxRequest&, kelp::BraxResponse&)
{
    refuseVerb("onUpdateElement");
}

} // namespace vyn
