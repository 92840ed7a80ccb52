#include "vynd/resources/VynResResolution.h"

#include "platform/brax/core/BraxException.h"
#include "platform/brax/server/BraxRequest.h"
#include "platform/brax/server/BraxResponse.h"
#include "vynd/common/VynLog.h"
#include "vynd/resources/CollectionCapacity.h"

namespace vyn {

VynResResolution& VynResResolution::getInstance()
{
    static VynResResolution resource;
    return resource;
}

VynResResolution::VynResResolution() : ElementCollection("resolutions"), mCapacity(collectionCapacity()) {}

ElementOrder<VynElementResolution> VynResResolution::attributeOrder(const std::string&)
{
    return {};
}

void VynResResolution::setCapacity(std::size_t capacity)
{
    const kelp::Util::ScopedWriteLock writing(mLock);
    mCapacity = capacity;
}

kelp::BraxElementRef VynResResolution::createElement(const stResolution& record, const std::string& name)
{
    const kelp::Util::ScopedWriteLock writing(mLock);
    for (const auto& [id, element] : mElements) {
        if (element->sameGeometry(record)) {
            return kelp::BraxElementRef(element->getURI());
        }
    }
    auto* element = new VynElementResolution(this);
    element->setName(name);
    element->convertFromJornData(record);
    addElement(element);
    return kelp::BraxElementRef(element->getURI());
}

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
        removeElement_l(kelp::BraxElementRef(uri).getId());
    }
    publishList();
}

void VynResResolution::onCreateElement(kelp::BraxRequest& request, kelp::BraxResponse& response)
{
    auto element = std::make_unique<VynElementResolution>(this);
    element->setName("resolution");
    element->fromJSON(request.getBodyAsJSON().get());
    const kelp::Util::ScopedWriteLock writing(mLock);
    if (mElements.size() >= mCapacity) {
        VYN_LOG(kLogError, "[VYN][Server] resolutions are full: %lu", static_cast<unsigned long>(mElements.size()));
        throw kelp::BraxBadRequestException("too many resolutions");
    }
    VynElementResolution* stored = element.release();
    addElement(stored);
    response.sendCreated(stored);
}

void VynResResolution::onCreateElement(const std::string&, kelp::BraxRequest& request, kelp::BraxResponse& response)
{
    onCreateElement(request, response);
}

} // namespace vyn
