// The calls collection: the session phone's call reports, kept in step with its instance.

#include "vynd/resources/VynResCall.h"

#include "vynd/common/VynLog.h"
#include "vynd/resources/MemberOrder.h"
#include "vynd/resources/CollectionCapacity.h"
#include "vynd/resources/ListAsItIs.h"
#include "vynd/resources/VynResConferCall.h"
#include "vynd/resources/VynResPhoneInstance.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <memory>

namespace vyn {

namespace {

bool isCallIdCharacter(unsigned char c)
{
    return std::isalnum(c) != 0 || c == '.' || c == '_' || c == '-';
}

} // namespace

VynResCall& VynResCall::getInstance()
{
    static VynResCall resource;
    return resource;
}

VynResCall::VynResCall() : ReferencedCollection("calls"), mCapacity(collectionCapacity()) {}

ElementOrder<VynElementCall> VynResCall::attributeOrder(const std::string& member)
{
    static const std::map<std::string, ElementOrder<VynElementCall>> orders{
        {"m_activePhoneNumber", memberOrder(&VynElementCall::m_activePhoneNumber)},
        {"m_callState", memberOrder(&VynElementCall::m_callState)},
        {"m_callType", memberOrder(&VynElementCall::m_callType)},
        {"m_contactName", memberOrder(&VynElementCall::m_contactName)},
    };
    const auto found = orders.find(member);
    return found != orders.end() ? found->second : ElementOrder<VynElementCall>{};
}

std::string VynResCall::callIdOf(const stCalls& record)
{
    std::string id = recordText(record.id);
    if (id.empty() || id.size() >= sizeof(record.id) ||
        !std::all_of(id.begin(), id.end(), [](unsigned char c) { return isCallIdCharacter(c); })) {
        return {};
    }
    std::transform(id.begin(), id.end(), id.begin(), [](unsigned char c) { return std::tolower(c); });
    return id;
}

void VynResCall::setCapacity(std::size_t capacity)
{
    mCapacity = capacity;
}

bool VynResCall::updateCallElement(const std::string& id, const stCalls& record)
{
    {
        const kelp::Util::ScopedWriteLock writing(mLock);
        auto* call = dynamic_cast<VynElementCall*>(getElement(id));
        if (call == nullptr) {
            return false;
        }
        call->convertDataFromJorn(record);
    }
    if (record.callState != callDisconnected) {
        publishStored(id);
        return true;
    }
    // A call that ends reaches its subscribers, and the list's, in its last state before it
    // goes; only the manager thread changes calls, so it is still there.
    std::string uri;
    {
        const kelp::Util::ScopedReadLock reading(mLock);
        kelp::BraxElement* call = getElement(id);
        publishElement(call);
        publishListAsItIs<VynResCall, VynElementCall>(*this, mElements);
        uri = call->getURI();
    }
    std::unique_ptr<VynElementCall> ended;
    {
        const kelp::Util::ScopedWriteLock writing(mLock);
        ended.reset(detach_l(id));
    }
    if (!uri.empty()) {
        VYN_LOG(kLogInfo, "[VYN][Server] call uri : %s", uri.c_str());
        VynResPhoneInstance::getInstance().deleteCall(uri);
        VynResConferCall::getInstance().deleteRefCall(uri);
    }
    publishList();
    return true;
}

void VynResCall::createNewCallElement(const stCalls& record)
{
    // Only the manager thread adds calls, so the count still holds when the call is added.
    const std::size_t count = size();
    if (count >= mCapacity) {
        VYN_LOG(kLogError, "[VYN][Server] calls are full: %lu, call %s dropped", static_cast<unsigned long>(count),
                callIdOf(record).c_str());
        return;
    }
    auto call = std::make_unique<VynElementCall>(this);
    call->setName("Call-" + recordText(record.activePhoneNumber));
    call->convertDataFromJorn(record);
    VynResPhoneInstance& phone = VynResPhoneInstance::getInstance();
    const std::string instance = phone.isHasElement() ? phone.getUriOfElement() : std::string();
    if (!instance.empty()) {
        call->m_callCarryingInstance = kelp::BraxElementRef(instance);
    }
    const std::string uri = call->getURI();
    {
        const kelp::Util::ScopedWriteLock writing(mLock);
        VYN_LOG(kLogVerbose, "[VYN][Server] Add new call element: %s ", uri.c_str());
        addElement(call.release());
    }
    // The phone instance learns of the call once it is stored, so that its publication shows
    // the call; no lock of this collection is held then.
    if (!instance.empty()) {
        phone.updateCallRefOfElement(uri);
    }
}

std::vector<kelp::BraxElementRef> VynResCall::getCallsBraxElementRef() const
{
    const kelp::Util::ScopedReadLock reading(mLock);
    std::vector<kelp::BraxElementRef> references;
    for (const auto& [id, call] : mElements) {
        const std::string uri = call->getURI();
        VYN_LOG(kLogVerbose, "[VYN][Server] call uri : %s", uri.c_str());
        references.emplace_back(uri);
    }
    return references;
}

void VynResCall::addCarryingInstanceRef(const std::string& uri)
{
    VYN_LOG(kLogInfo, "[VYN][Server] Add phoneInstance ref: %s", uri.c_str());
    if (uri.empty()) {
        return;
    }
    const kelp::BraxElementRef reference(uri);
    std::vector<std::string> changed;
    {
        const kelp::Util::ScopedWriteLock writing(mLock);
        for (const auto& [id, call] : mElements) {
            VYN_LOG(kLogVerbose, "[VYN][Server] Add call Instance ref: %s", call->getURI().c_str());
            call->m_callCarryingInstance = reference;
            changed.push_back(id);
        }
    }
    for (const std::string& id : changed) {
        publishStored(id);
    }
}

void VynResCall::onUpdateElement(const std::string&, kelp::BraxRequest&, kelp::BraxResponse&)
{
    refuseVerb("onUpdateElement");
}

} // namespace vyn
