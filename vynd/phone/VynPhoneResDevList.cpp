#include "vynd/phone/VynPhoneResDevList.h"

#include "vynd/common/VynLog.h"

namespace vyn {

VynPhoneResDevList& VynPhoneResDevList::getInstance()
{
    static VynPhoneResDevList resource;
    return resource;
}

VynPhoneResDevList::VynPhoneResDevList() : ServerOwnedResource("deviceLists")
{
    VYN_LOG(kLogVerbose, "[VYN][Server] create 2 elements for this reource with type = know, discovered");
    auto* known = new VynPhoneElementDevList(this);
    auto* discovered = new VynPhoneElementDevList(this);
    known->setType(eDevListKnown);
    discovered->setType(eDevListDiscovered);
    kelp::Util::ScopedWriteLock writing(mLock);
    addElement(known);
    addElement(discovered);
}

VynPhoneResDevList::~VynPhoneResDevList()
{
    clearElements();
}

ElementOrder<VynPhoneElementDevList> VynPhoneResDevList::attributeOrder(const std::string& member)
{
    if (member == "m_type") {
        return [](const VynPhoneElementDevList& a, const VynPhoneElementDevList& b) { return a.m_type < b.m_type; };
    }
    return {};
}

VynPhoneElementDevList* VynPhoneResDevList::find_l(eDevListType type) const
{
    for (const auto& [id, element] : mElements) {
        if (element != nullptr && element->m_type == type) {
            return element;
        }
    }
    return nullptr;
}

VynPhoneElementDevList* VynPhoneResDevList::findElementByType(eDevListType type) const
{
    kelp::Util::ScopedReadLock reading(mLock);
    return find_l(type);
}

void VynPhoneResDevList::updateElement(const std::vector<std::string>& uris, eDevListType type)
{
    kelp::Util::ScopedWriteLock writing(mLock);
    if (VynPhoneElementDevList* list = find_l(type)) {
        bool changed = false;
        list->updateDevicesProperty(uris, changed);
        if (changed) {
            publishElement(list);
        }
    }
}

void VynPhoneResDevList::clearElements()
{
    ElementMap<VynPhoneElementDevList> elements;
    {
        kelp::Util::ScopedWriteLock writing(mLock);
        elements.swap(mElements);
    }
    for (auto& [id, element] : elements) {
        delete element;
    }
}

void VynPhoneResDevList::addElement(kelp::BraxElement* element)
{
    auto* list = dynamic_cast<VynPhoneElementDevList*>(element);
    if (list == nullptr) {
        VYN_LOG(kLogError, "[VYN][Server] element is null");
        return;
    }
    mElements[list->getId()] = list;
    publishList();
}

kelp::BraxElement* VynPhoneResDevList::getElement(const std::string& id) const
{
    return getElementCommon<VynPhoneElementDevList>(id, mElements);
}

void VynPhoneResDevList::onReadElement(const std::string& id, kelp::BraxRequest& request,
                                       kelp::BraxResponse& response)
{
    readElementCommon<VynPhoneElementDevList>(id, request, response, mLock, mElements);
}

void VynPhoneResDevList::onReadElementList(kelp::BraxRequest& request, kelp::BraxResponse& response)
{
    readElementListCommon<VynPhoneResDevList, VynPhoneElementDevList>(request, response, mLock, mElements);
}

void VynPhoneResDevList::onUpdateElement(const std::string& id, kelp::BraxRequest& request,
                                         kelp::BraxResponse& response)
{
    {
        kelp::Util::ScopedWriteLock writing(mLock);
        auto* list = dynamic_cast<VynPhoneElementDevList*>(getElement(id));
        if (list == nullptr) {
            throw kelp::BraxNotFoundException();
        }
        list->fromJSON(request.getBodyAsJSON().get());
        response.sendOk(list);
        publishElement(list);
    }
    // The user interface's handler has nothing to do with a written list.
    VYN_LOG(kLogInfo, "[VYN][Jorn] Received unhandled event");
}

void VynPhoneResDevList::onPublishElement(kelp::WsSubscription* subscription)
{
    publicElementCommon<VynPhoneElementDevList>(subscription, mLock, mElements);
}

void VynPhoneResDevList::onPublishList(kelp::WsSubscription* subscription, bool deliverEmpty)
{
    publishElementListCommon<VynPhoneResDevList, VynPhoneElementDevList>(subscription, deliverEmpty, mLock, mElements);
}

} // namespace vyn
