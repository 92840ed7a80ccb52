#include "vynd/resources/VynResPlaybackItem.h"

namespace vyn {

VynResPlaybackItem& VynResPlaybackItem::getInstance()
{
    static VynResPlaybackItem resource;
    return resource;
}

VynResPlaybackItem::VynResPlaybackItem() : ElementCollection("playbackItems") {}

ElementOrder<VynElementPlaybackItem> VynResPlaybackItem::attributeOrder(const std::string&)
{
    return {};
}

std::string VynResPlaybackItem::createElement()
{
    auto* element = new VynElementPlaybackItem(this);
    element->setName("PlaybackItem");
    const kelp::Util::ScopedWriteLock writing(mLock);
    addElement(element);
    return element->getURI();
}

template <typename Change>
void VynResPlaybackItem::change(const kelp::BraxElementRef& item, Change apply)
{
    const kelp::Util::ScopedWriteLock writing(mLock);
    const auto found = mElements.find(item.getId());
    if (found == mElements.end()) {
        return;
    }
    apply(*found->second);
    publishElement(found->second);
}

void VynResPlaybackItem::updatePlaybackMetainfo(const kelp::BraxElementRef& item, const stPlaybackMetaInfo& record,
                                                const eTechnology& technology)
{
    change(item, [&](VynElementPlaybackItem& element) { element.convertFromJornData(record, technology); });
}

void VynResPlaybackItem::updatePlaybackCoverpath(const kelp::BraxElementRef& item, const std::string& path)
{
    change(item, [&](VynElementPlaybackItem& element) { element.m_cover = path; });
}

void VynResPlaybackItem::updatePlaybackState(const kelp::BraxElementRef& item, const stPlaybackState& record)
{
    change(item, [&](VynElementPlaybackItem& element) { element.convertFromJornData(record); });
}

} // namespace vyn
