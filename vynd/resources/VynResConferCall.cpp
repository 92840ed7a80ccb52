// The conference collection: follows the conference flag of the call reports.

#include "vynd/resources/VynResConferCall.h"

#include "vynd/common/VynLog.h"
#include "vynd/resources/MemberOrder.h"
#include "vynd/resources/VynResCall.h"
#include "vynd/resources/VynResPhoneInstance.h"

#include <algorithm>
#include <memory>

namespace vyn {

namespace {

const std::string kCallUriPrefix = "/smartphoneintegration/calls/";

} // namespace

VynResConferCall& VynResConferCall::getInstance()
{
    static VynResConferCall resource;
    return resource;
}

VynResConferCall::VynResConferCall() : ReferencedCollection("conferences") {}

ElementOrder<VynElementConferCall> VynResConferCall::attributeOrder(const std::string& member)
{
    return member == "m_conferenceState" ? memberOrder(&VynElementConferCall::m_conferenceState)
                                         : ElementOrder<VynElementConferCall>{};
}

void VynResConferCall::createNewElement(const eCallStatusParam& state)
{
    auto conference = std::make_unique<VynElementConferCall>(this);
    conference->setConferenceState(state);
    const std::vector<kelp::BraxElementRef> calls = VynResCall::getInstance().getCallsBraxElementRef();
    VYN_LOG(kLogInfo, "[VYN][Server] calls Size : %lu", static_cast<unsigned long>(calls.size()));
    conference->m_call = calls;
    const std::string instance = VynResPhoneInstance::getInstance().getUriOfElement();
    if (!instance.empty()) {
        conference->m_conferenceCarryingInstance = kelp::BraxElementRef(instance);
    }
    const kelp::Util::ScopedWriteLock writing(mLock);
    VYN_LOG(kLogInfo, "[VYN][Server] Add new Conference call data: %s ", conference->getURI().c_str());
    addElement(conference.release());
}

template <typename Change>
bool VynResConferCall::changeConference(Change change)
{
    std::string id;
    {
        const kelp::Util::ScopedWriteLock writing(mLock);
        if (mElements.empty()) {
            return false;
        }
        VynElementConferCall& conference = *mElements.begin()->second;
        change(conference);
        id = conference.getId();
    }
    publishStored(id);
    return true;
}

bool VynResConferCall::updateConferCallState(const eCallStatusParam& state, const std::string& callId)
{
    return changeConference([&](VynElementConferCall& conference) {
        conference.setConferenceState(state);
        if (state == callDisconnected) {
            return;
        }
        for (const kelp::BraxElementRef& call : conference.m_call) {
            VYN_LOG(kLogVerbose, "[VYN][Server] call uuid : %s", call.getId().c_str());
            if (call.getId() == callId) {
                return;
            }
        }
        conference.m_call.emplace_back(kCallUriPrefix + callId);
    });
}

void VynResConferCall::updateRefToCall(const std::string& callId)
{
    bool empty = false;
    const bool found = changeConference([&](VynElementConferCall& conference) {
        auto& calls = conference.m_call;
        const auto call = std::find_if(calls.begin(), calls.end(),
                                       [&](const kelp::BraxElementRef& reference) { return reference.getId() == callId; });
        if (call != calls.end()) {
            VYN_LOG(kLogVerbose, "[VYN][Server] refCall uuid : %s", call->getId().c_str());
            calls.erase(call);
        }
        empty = calls.empty();
    });
    if (found && empty) {
        clearElements();
    }
}

void VynResConferCall::deleteRefCall(const std::string& callUri)
{
    changeConference([&](VynElementConferCall& conference) {
        auto& calls = conference.m_call;
        const auto call = std::find_if(calls.begin(), calls.end(),
                                       [&](const kelp::BraxElementRef& reference) { return reference.getURI() == callUri; });
        if (call != calls.end()) {
            calls.erase(call);
        }
    });
}

void VynResConferCall::updatePhoneInstanceRef(const std::string& uri)
{
    if (uri.empty()) {
        return;
    }
    changeConference(
        [&](VynElementConferCall& conference) { conference.m_conferenceCarryingInstance = kelp::BraxElementRef(uri); });
}

bool VynResConferCall::isHasElement() const
{
    return size() > 0;
}

void VynResConferCall::clearElements()
{
    ReferencedCollection::clearElements();
    VYN_LOG(kLogInfo, "[VYN][Server] Clear conference elements");
}

void VynResConferCall::onUpdateElement(const std::string&, kelp::BraxRequest&, kelp::BraxResponse&)
{
    refuseVerb("onUpdateElement");
}

} // namespace vyn
