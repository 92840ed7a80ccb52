// The discovery collection: the search's writes to the manager and its reports.

#include "vynd/phone/VynPhoneResDiscovery.h"

#include "vynd/common/VynLog.h"
#include "vynd/hmi/HandlerHmi.h"

namespace vyn {

VynPhoneResDiscovery::VynPhoneResDiscovery() : ElementCollection("discoveries", "[VYN][Server] Error: element is null")
{
    auto* element = new VynPhoneElementDiscovery(this);
    element->setName("Discovery" + element->getId());
    element->m_state = VynPhoneElementDiscovery::kStateInactive;
    kelp::Util::ScopedWriteLock writing(mLock);
    addElement(element);
}

ElementOrder<VynPhoneElementDiscovery> VynPhoneResDiscovery::attributeOrder(const std::string& member)
{
    using E = VynPhoneElementDiscovery;
    if (member == "m_errorReason") {
        return [](const E& a, const E& b) { return a.m_errorReason < b.m_errorReason; };
    }
    if (member == "m_infiniteIterations") {
        return [](const E& a, const E& b) { return a.m_infiniteIterations < b.m_infiniteIterations; };
    }
    if (member == "m_state") {
        return [](const E& a, const E& b) { return a.m_state < b.m_state; };
    }
    if (member == "m_remainingIterations") {
        return [](const E& a, const E& b) { return a.m_remainingIterations < b.m_remainingIterations; };
    }
    return {};
}

void VynPhoneResDiscovery::updateElement(const qlm::QlmBraxDiscovery& record, const std::string& id)
{
    kelp::Util::ScopedWriteLock writing(mLock);
    if (!id.empty()) {
        if (auto* element = dynamic_cast<VynPhoneElementDiscovery*>(getElement(id))) {
            element->convertFromJornData(record);
            publishElement(element);
            VYN_LOG(kLogInfo, "[VYN][Server] update element %s from jorn", id.c_str());
        }
        return;
    }
    if (mElements.empty()) {
        VYN_LOG(kLogError, "[VYN][Server] ERROR: there is NO element discovery");
        return;
    }
    for (auto& [key, element] : mElements) {
        element->convertFromJornData(record);
        publishElement(element);
        VYN_LOG(kLogInfo, "[VYN][Server] update element from jorn");
    }
}

void VynPhoneResDiscovery::onUpdateElement(const std::string& id, kelp::BraxRequest& request,
                                           kelp::BraxResponse& response)
{
    qlm::QlmBraxDiscovery record{};
    {
        kelp::Util::ScopedWriteLock writing(mLock);
        auto* element = dynamic_cast<VynPhoneElementDiscovery*>(getElement(id));
        if (element == nullptr) {
            throw kelp::BraxNotFoundException();
        }
        element->fromJSON(request.getBodyAsJSON().get());
        response.sendOk(element);
        element->convertToJornData(record);
    }
    // The connection manager's report of the search, not the request, is published.
    const core::eHmiMsgType type = core::eHmiDiscovery;
    const eTechnology technology = technologyNone;
    core::CHandlerHmi::getInstance().msgHandler(type, &record, technology);
}

void VynPhoneResDiscovery::onCreateElement(kelp::BraxRequest&, kelp::BraxResponse&)
{
    // The one search element exists from the start; a request for another is answered, not
    // left without an answer.
    VYN_LOG(kLogError, "[VYN][Server] HMI will not create new element, Initially, VYN will create a element ");
    throw kelp::BraxForbiddenException();
}

} // namespace vyn
