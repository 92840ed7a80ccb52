#include "vynd/phone/VynPhoneResDiscovery.h"

#include "vynd/common/VynLog.h"
#include "vynd/hmi/HandlerHmi.h"
#include "vynd/phone/ElementFiling.h"

namespace vyn {

VynPhoneResDiscovery& VynPhoneResDiscovery::getInstance()
{
    static VynPhoneResDiscovery resource;
    return resource;
}

VynPhoneResDiscovery::VynPhoneResDiscovery() : kelp::WsResource("discoveries")
{
    auto* element = new VynPhoneElementDiscovery(this);
    element->setName("Discovery" + element->getId());
    element->m_state = VynPhoneElementDiscovery::kStateInactive;
    kelp::Util::ScopedWriteLock writing(mLock);
    addElement(element);
}

VynPhoneResDiscovery::~VynPhoneResDiscovery()
{
    clearElements();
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

void VynPhoneResDiscovery::clearElements()
{
    kelp::Util::ScopedWriteLock writing(mLock);
    for (auto& [id, element] : mElements) {
        delete element;
    }
    mElements.clear();
}

void VynPhoneResDiscovery::addElement(kelp::BraxElement* element)
{
    if (fileElement(mElements, element, "[VYN][Server] Error: element is null")) {
        publishList();
    }
}

kelp::BraxElement* VynPhoneResDiscovery::getElement(const std::string& id) const
{
    return getElementCommon(id, mElements);
}

void VynPhoneResDiscovery::onReadElement(const std::string& id, kelp::BraxRequest& request,
                                         kelp::BraxResponse& response)
{
    readElementCommon(id, request, response, mLock, mElements);
}

void VynPhoneResDiscovery::onReadElementList(kelp::BraxRequest& request, kelp::BraxResponse& response)
{
    readElementListCommon<VynPhoneResDiscovery>(request, response, mLock, mElements);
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

void VynPhoneResDiscovery::onCreateElement(const std::string&, kelp::BraxRequest&, kelp::BraxResponse&)
{
    refuseVerb("onCreateElement");
}

void VynPhoneResDiscovery::onDeleteElement(const std::string&, kelp::BraxRequest&, kelp::BraxResponse&)
{
    refuseVerb("onDeleteElement");
}

void VynPhoneResDiscovery::onUpdateElementList(kelp::BraxRequest&, kelp::BraxResponse&)
{
    refuseVerb("onUpdateElementList");
}

void VynPhoneResDiscovery::onDeleteElementList(kelp::BraxRequest&, kelp::BraxResponse&)
{
    refuseVerb("onDeleteElementList");
}

void VynPhoneResDiscovery::onPublishElement(kelp::WsSubscription* subscription)
{
    publicElementCommon(subscription, mLock, mElements);
}

void VynPhoneResDiscovery::onPublishList(kelp::WsSubscription* subscription, bool deliverEmpty)
{
    publishElementListCommon<VynPhoneResDiscovery>(subscription, deliverEmpty, mLock, mElements);
}

} // namespace vyn
