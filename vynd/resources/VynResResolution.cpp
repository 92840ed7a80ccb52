// The resolutions collection: the reported and the posted geometries, posts capped.

#include "vynd/resources/VynResResolution.h"

#include "platform/brax/core/BraxException.h"
#include "platform/brax/server/BraxRequest.h"
#include "platform/brax/server/BraxResponse.h"
#include "vynd/common/VynLog.h"
#include "vynd/resources/CollectionCapacity.h"

#include <map>
#include <memory>

namespace vyn {

namespace {

// Stores display geometries from two sources: reports, which enter through createElement, and
// posts, which enter through onCreateElement. Reports are matched by name and geometry, so a
// repeated one gets the reference of the element already there, while each accepted post makes a
// new element. Only posts are checked against mCapacity, though reported elements count towards
// it. Lookups take mLock for reading and changes take it for writing; the method ending in _l
// expects its caller to hold the lock.
ElementOrder<VynElementResolution> orderBy(int VynElementResolution::*member)
{
    return [member](const VynElementResolution& a, const VynElementResolution& b) { return a.*member < b.*member; };
}

} // namespace

VynResResolution::VynResResolution() : ElementCollection("resolutions"), mCapacity(collectionCapacity()) {}

// Gives an empty order for a name that is not in the map; the caller has to test for that before
// sorting.
ElementOrder<VynElementResolution> VynResResolution::attributeOrder(const std::string& member)
{
    static const std::map<std::string, ElementOrder<VynElementResolution>> orders{
        {"m_canvasHeightInMm", orderBy(&VynElementResolution::m_canvasHeightInMm)},
        {"m_visibleWidth", orderBy(&VynElementResolution::m_visibleWidth)},
        {"m_canvasOffsetX", orderBy(&VynElementResolution::m_canvasOffsetX)},
        {"m_canvasOffsetY", orderBy(&VynElementResolution::m_canvasOffsetY)},
        {"m_canvasWidthInMm", orderBy(&VynElementResolution::m_canvasWidthInMm)},
        {"m_canvasWidthInPx", orderBy(&VynElementResolution::m_canvasWidthInPx)},
        {"m_codecHeightInPx", orderBy(&VynElementResolution::m_codecHeightInPx)},
        {"m_codecWidthInPx", orderBy(&VynElementResolution::m_codecWidthInPx)},
        {"m_canvasHeightInPx", orderBy(&VynElementResolution::m_canvasHeightInPx)},
        {"m_videostreamDpiAndroid", orderBy(&VynElementResolution::m_videostreamDpiAndroid)},
        {"m_visibleHeight", orderBy(&VynElementResolution::m_visibleHeight)},
        {"m_visibleOffsetX", orderBy(&VynElementResolution::m_visibleOffsetX)},
        {"m_visibleOffsetY", orderBy(&VynElementResolution::m_visibleOffsetY)},
    };
    const auto found = orders.find(member);
    return found != orders.end() ? found->second : ElementOrder<VynElementResolution>{};
}

// A lower cap removes nothing: elements already stored stay, and it only decides whether later
// posts are accepted.
void VynResResolution::setCapacity(std::size_t capacity)
{
    const kelp::Util::ScopedWriteLock writing(mLock);
    mCapacity = capacity;
}

// Requires mLock to be held by the caller, for reading or writing. Both name and geometry have to
// match, so the same geometry under another name is not found. An empty result means no match.
std::string VynResResolution::checkResolutionExisted_l(const stResolution& record, const std::string& name) const
{
    for (const auto& [id, element] : mElements) {
        if (element->getName() == name && element->sameGeometry(record)) {
            return element->getURI();
        }
    }
    return {};
}

std::string VynResResolution::checkResolutionExisted(const stResolution& record, const std::string& name) const
{
    const kelp::Util::ScopedReadLock reading(mLock);
    return checkResolutionExisted_l(record, name);
}

kelp::BraxElementRef VynResResolution::createElement(const stResolution& record, const std::string& name)
{
    // One lock hold for the check and the insertion: two reports of one geometry never make two
    // elements.
    const kelp::Util::ScopedWriteLock writing(mLock);
    // Uses the _l form because the write lock is already held here; the public form would ask for
    // mLock a second time.
    const std::string existing = checkResolutionExisted_l(record, name);
    if (!existing.empty()) {
        VYN_LOG(kLogInfo, "[VYN][Server] Reuse resolution id = %s", existing.c_str());
        return kelp::BraxElementRef(existing);
    }
    auto* element = new VynElementResolution(this);
    element->convertFromJornData(record);
    element->setName(name);
    addElement(element);
    VYN_LOG(kLogInfo, "[VYN][Server] Created new resolution id = %s", element->getId().c_str());
    return kelp::BraxElementRef(element->getURI());
}

// When the reference matches nothing, the record is left untouched, so the caller should check the
// result before using it.
bool VynResResolution::getResolutionByElementRef(const kelp::BraxElementRef& reference, stResolution& record) const
{
    const kelp::Util::ScopedReadLock reading(mLock);
    const auto found = mElements.find(reference.getId());
    if (found == mElements.end()) {
        return false;
    }
    found->second->convertToJornData(record);
    return true;
}

void VynResResolution::clearElements(const std::vector<std::string>& uris)
{
    const kelp::Util::ScopedWriteLock writing(mLock);
    for (const std::string& uri : uris) {
        const std::string id = kelp::BraxElementRef(uri).getId();
        // An unknown id is skipped, and so is a URI listed twice, because its element is gone by
        // the second pass. The list is published once at the end, even if nothing was removed.
        if (mElements.count(id) != 0) {
            VYN_LOG(kLogVerbose, "[VYN][Server] id: %s", id.c_str());
            removeElement_l(id);
        }
    }
    publishList();
}

void VynResResolution::onCreateElement(kelp::BraxRequest& request, kelp::BraxResponse& response)
{
    // The unique_ptr owns the element until it is stored, so it is freed if reading the body
    // throws or the collection is full. The body is applied before the lock is taken, which keeps
    // parsing out of the locked section.
    auto element = std::make_unique<VynElementResolution>(this);
    element->setName("Resolution-" + element->getId());
    element->fromJSON(request.getBodyAsJSON().get());
    const kelp::Util::ScopedWriteLock writing(mLock);
    // The size is tested before insertion: with a cap of 3, a post that finds 2 elements is stored
    // as the third, and the next one is refused. Test and insertion share one lock hold, so two
    // simultaneous posts cannot both take the last place.
    if (mElements.size() >= mCapacity) {
        VYN_LOG(kLogError, "[VYN][Server] resolutions are full: %lu", static_cast<unsigned long>(mElements.size()));
        throw kelp::BraxBadRequestException("too many resolutions");
    }
    // Ownership leaves the unique_ptr here, since the collection keeps the raw pointer from now
    // on.
    VynElementResolution* stored = element.release();
    addElement(stored);
    response.sendCreated(stored);
}

void VynResResolution::onUpdateElementList(kelp::BraxRequest& request, kelp::BraxResponse& response)
{
    // The body is fetched once, before the lock, and the same object is applied to each selected
    // element. A query that selects none still gets an OK reply.
    const Poco::JSON::Object::Ptr body = request.getBodyAsJSON();
    const kelp::Util::ScopedWriteLock writing(mLock);
    for (VynElementResolution* element : selectElements(mElements, request.getQueryOption())) {
        element->fromJSON(body.get());
        publishElement(element);
    }
    response.sendOk();
}

} // namespace vyn
