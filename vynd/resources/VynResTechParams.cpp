// The technology-parameters collection: the coding's technologies and their transports.

#include "vynd/resources/VynResTechParams.h"

#include "platform/brax/core/BraxException.h"
#include "platform/brax/server/BraxRequest.h"
#include "platform/brax/server/BraxResponse.h"
#include "vynd/common/VynLog.h"
#include "vynd/hmi/HandlerHmi.h"
#include "vynd/resources/VynResKeyEvent.h"

#include <cstring>
#include <map>

namespace vyn {

namespace {

// The transports of a technology's diagnosis byte: 1 wired and wireless, 2 wired, 3 none.
std::vector<uint8_t> transportsOf(uint8_t flag)
{
    // Bytes other than 1 and 2 give an empty list, so 0 and 7 end up like 3.
    // isPhysicalTransportAvailable counts an element only when this list has an entry.
    switch (flag) {
    case 1:
        return {transportWired, transportWireless};
    case 2:
        return {transportWired};
    default:
        return {};
    }
}

// The member pointer is captured by value, so the returned order stays usable after this call. T
// is deduced from the member, which lets members of different types share one definition.
template <typename T>
ElementOrder<VynElementTechParams> orderBy(T VynElementTechParams::*member)
{
    return [member](const VynElementTechParams& a, const VynElementTechParams& b) { return a.*member < b.*member; };
}

} // namespace

VynResTechParams::VynResTechParams() : ElementCollection("staticTechnologyParameters") {}

// A name without an entry gives a default-constructed order, so the caller must test the result
// before using it. Names match exactly, prefix included: "m_iconWidth" is found, "iconWidth" is
// not.
ElementOrder<VynElementTechParams> VynResTechParams::attributeOrder(const std::string& member)
{
    static const std::map<std::string, ElementOrder<VynElementTechParams>> orders{
        {"m_iconHeight", orderBy(&VynElementTechParams::m_iconHeight)},
        {"m_iconWidth", orderBy(&VynElementTechParams::m_iconWidth)},
        {"m_notificationsActionNameMaxLength", orderBy(&VynElementTechParams::m_notificationsActionNameMaxLength)},
        {"m_notificationsBodyMaxLength", orderBy(&VynElementTechParams::m_notificationsBodyMaxLength)},
        {"m_iconColourDepth", orderBy(&VynElementTechParams::m_iconColourDepth)},
        {"m_notificationsMaxNumberOfActions", orderBy(&VynElementTechParams::m_notificationsMaxNumberOfActions)},
        {"m_notificationsTitleMaxLength", orderBy(&VynElementTechParams::m_notificationsTitleMaxLength)},
        {"m_oemIconPresentCarPlay", orderBy(&VynElementTechParams::m_oemIconPresentCarPlay)},
        {"m_notificationsEnabled", orderBy(&VynElementTechParams::m_notificationsEnabled)},
        {"m_technology", orderBy(&VynElementTechParams::m_technology)},
    };
    const auto found = orders.find(member);
    return found != orders.end() ? found->second : ElementOrder<VynElementTechParams>{};
}

// Searches by technology because mElements is keyed by element id. The caller must hold mLock for
// as long as it uses the pointer, since updateElement can remove the element once the lock is
// free. Null means the technology has no element.
VynElementTechParams* VynResTechParams::find_l(eTechnology technology) const
{
    for (const auto& [id, element] : mElements) {
        if (element->m_technology == technology) {
            return element;
        }
    }
    return nullptr;
}

// Brings the elements into line with the four diagnosis bytes under one write lock: existing
// elements are changed or marked for removal, the marked ones go, and enabled technologies still
// without an element get one. If mAA goes from 1 to 2 while androidAuto has an element, that
// element stays and its transports shrink to wired.
void VynResTechParams::updateElement(const qlm::QlmBraxDiag& diag)
{
    std::map<eTechnology, uint8_t> flags{
        {androidAuto, diag.mAA}, {appleCarPlay, diag.mCP}, {baiduCarlife, diag.mCL}, {huaweiHiCar, diag.mHC}};
    const kelp::Util::ScopedWriteLock writing(mLock);
    bool listChanged = false;
    std::vector<std::string> removed;
    for (const auto& [id, element] : mElements) {
        const auto flag = flags.find(element->m_technology);
        const uint8_t value = flag != flags.end() ? flag->second : 0;
        if (flag != flags.end()) {
            // A byte that has met its element leaves the map, so what remains after the loop are
            // the technologies without an element.
            flags.erase(flag);
        }
        if (isTechnologyEnabled(value)) {
            VYN_LOG(kLogVerbose, "[VYN][Server] update transsport: %d", element->m_technology);
            element->m_physicalTransport = transportsOf(value);
            publishElement(element);
        } else {
            VYN_LOG(kLogVerbose, "[VYN][Server] DELETE: %d", element->m_technology);
            // Only the id is noted here: removing the element now would change mElements while the
            // loop is still walking through it.
            removed.push_back(id);
        }
    }
    for (const std::string& id : removed) {
        removeElement_l(id);
        listChanged = true;
    }
    for (const auto& [technology, value] : flags) {
        if (!isTechnologyEnabled(value)) {
            continue;
        }
        auto* element = new VynElementTechParams(this);
        element->setName(DataTypeToStatus(VynElementTechParams::TECH_STRINGS, technology));
        element->m_technology = technology;
        element->m_physicalTransport = transportsOf(value);
        // The element is filled in before it enters mElements, and the write lock is held
        // throughout, so no reader that takes mLock sees it half made.
        mElements[element->getId()] = element;
        VYN_LOG(kLogVerbose, "[VYN][Server] updateElement insert new OK: %d, UUID: %s", technology,
                element->getId().c_str());
        listChanged = true;
    }
    // The list is published only when an element came or went; changed transports were published
    // with their own element above.
    if (listChanged) {
        publishList();
    }
}

std::string VynResTechParams::getUri(eTechnology technology) const
{
    const kelp::Util::ScopedReadLock reading(mLock);
    const VynElementTechParams* element = find_l(technology);
    return element != nullptr ? element->getURI() : std::string();
}

kelp::BraxElementRef VynResTechParams::getElementRefByTechnology(eTechnology technology) const
{
    const kelp::Util::ScopedReadLock reading(mLock);
    const VynElementTechParams* element = find_l(technology);
    // front() on an empty vector is undefined, so a missing element and an empty list both give an
    // empty reference, which callers test with empty().
    if (element == nullptr || element->m_requestedResolutions.empty()) {
        return kelp::BraxElementRef();
    }
    return element->m_requestedResolutions.front();
}

stRenderingSurfaceID VynResTechParams::getRenderingSurfaceId(eTechnology technology) const
{
    const kelp::Util::ScopedReadLock reading(mLock);
    const VynElementTechParams* element = find_l(technology);
    if (element == nullptr) {
        return {};
    }
    // The element's own lock comes second, after the collection's, as in
    // updateElementRenderingSurface. Taking the two the other way round in one place could leave
    // two threads waiting for each other.
    const kelp::Util::ScopedReadLock guarded(element->m_lock);
    return element->m_renderingSurfaceId;
}

void VynResTechParams::updateElementRenderingSurface(eTechnology technology, const kelp::BraxElementRemoteRef& surface,
                                                     const stRenderingSurfaceID& id)
{
    const kelp::Util::ScopedWriteLock writing(mLock);
    VynElementTechParams* element = find_l(technology);
    if (element == nullptr) {
        VYN_LOG(kLogInfo, "[VYN][Server] Cannot found renderingSurface element for %d", technology);
        return;
    }
    {
        const kelp::Util::ScopedWriteLock guarded(element->m_lock);
        element->m_renderingSurface = surface;
        element->m_renderingSurfaceId = id;
    }
    publishElement(element);
    VYN_LOG(kLogInfo, "[VYN][Server] Publish with new rendering surfaceID in ele TechParams: %s",
            element->getURI().c_str());
}

void VynResTechParams::updateElementInputTarget(const kelp::BraxElementRemoteRef& touch,
                                                const kelp::BraxElementRemoteRef& ptt)
{
    // The collection's lock is taken anew for each technology, so another thread can get in
    // between and find some elements with the new targets and others with the old.
    for (const eTechnology technology : {androidAuto, appleCarPlay, mirrorlink, baiduCarlife, huaweiHiCar}) {
        const kelp::Util::ScopedWriteLock writing(mLock);
        VynElementTechParams* element = find_l(technology);
        if (element == nullptr) {
            continue;
        }
        {
            const kelp::Util::ScopedWriteLock guarded(element->m_lock);
            element->m_touchInputTarget = touch;
        }
        element->m_pttButtonInputTarget = ptt;
        publishElement(element);
    }
}

bool VynResTechParams::convertToJornData(const eTechnology& technology, stMlReqClientCapabilities& record) const
{
    const kelp::Util::ScopedReadLock reading(mLock);
    const VynElementTechParams* element = find_l(technology);
    if (element == nullptr) {
        VYN_LOG(kLogInfo, "[VYN][Service] Get Techparam Element by tech is NULL");
        return false;
    }
    element->convertToJornData(record);
    return true;
}

bool VynResTechParams::isPhysicalTransportAvailable() const
{
    const kelp::Util::ScopedReadLock reading(mLock);
    for (const auto& [id, element] : mElements) {
        if (!element->m_physicalTransport.empty()) {
            return true;
        }
    }
    return false;
}

void VynResTechParams::onUpdateElement(const std::string& id, kelp::BraxRequest& request, kelp::BraxResponse& response)
{
    core::AvailableKeys keys{};
    std::vector<kelp::BraxElementRef> references;
    VynElementTechParams::refuseUnknownReferences(request.getBodyAsJSON().get());
    {
        const kelp::Util::ScopedWriteLock writing(mLock);
        // The cast gives null for an unknown id, and the request is then answered as not found;
        // the throw releases the lock.
        auto* element = dynamic_cast<VynElementTechParams*>(getElement(id));
        if (element == nullptr) {
            throw kelp::BraxNotFoundException();
        }
        element->fromJSON(request.getBodyAsJSON().get());
        response.sendOk(element);
        publishElement(element);
        keys.technology = element->m_technology;
        references = element->m_availableKeys;
    }
    // Resolved after this resource's lock is let go of: the key events' lock is not waited for
    // while it is held.
    for (const kelp::BraxElementRef& reference : references) {
        const eKeycode key = VynResKeyEvent::getInstance().keyCodeOf(reference);
        // The key code is an index into keys.keys, so one at or past the end is logged and skipped
        // while the other references still count. Codes 2 and 5 set entries 2 and 5 to 1 and leave
        // the rest at 0.
        if (key >= kAvailableKeyCount) {
            VYN_LOG(kLogError, "[VYN][Jorn] can not find keyEvent element %s", reference.getURI().c_str());
            continue;
        }
        keys.keys[key] = 1;
    }
    core::CHandlerHmi::getInstance().msgHandler(core::eHmiAvailableKeys, &keys, technologyNone);
}

} // namespace vyn
