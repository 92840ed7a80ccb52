// The device-list collection: the two lists, rewritten after each list of the manager.

#include "vynd/phone/VynPhoneResDevList.h"

#include "vynd/common/VynLog.h"

namespace vyn {

VynPhoneResDevList::VynPhoneResDevList() : ElementCollection("deviceLists")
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

} // namespace vyn
