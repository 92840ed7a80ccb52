// The playback-item collection: one item per session from the playback reports.

#include "vynd/resources/VynResPlaybackItem.h"

#include "vynd/common/VynLog.h"

#include <map>

namespace vyn {

namespace {

// Keeps the playback items of the sessions and applies playback reports to them. createElement
// makes an empty item and returns its URI; the update methods later receive a reference to that
// item and pass a lambda to change, which finds the item, runs the lambda and publishes the
// element under one hold of the write lock. A reference that matches no item leaves the collection
// as it was and is only logged. attributeOrder supplies the comparison for sorting by an attribute
// name.
template <typename T>
ElementOrder<VynElementPlaybackItem> orderBy(T VynElementPlaybackItem::*member)
{
    return [member](const VynElementPlaybackItem& a, const VynElementPlaybackItem& b) { return a.*member < b.*member; };
}

} // namespace

VynResPlaybackItem::VynResPlaybackItem() : ElementCollection("playbackItems") {}

// An unknown attribute name yields an empty order, so the caller has to test the result before
// calling it. The map is built on the first call and shared by later ones.
ElementOrder<VynElementPlaybackItem> VynResPlaybackItem::attributeOrder(const std::string& member)
{
    static const std::map<std::string, ElementOrder<VynElementPlaybackItem>> orders{
        {"m_album", orderBy(&VynElementPlaybackItem::m_album)},
        {"m_artist", orderBy(&VynElementPlaybackItem::m_artist)},
        {"m_currentPlayPosition", orderBy(&VynElementPlaybackItem::m_currentPlayPosition)},
        {"m_duration", orderBy(&VynElementPlaybackItem::m_duration)},
        {"m_genre", orderBy(&VynElementPlaybackItem::m_genre)},
        {"m_title", orderBy(&VynElementPlaybackItem::m_title)},
    };
    const auto found = orders.find(member);
    return found != orders.end() ? found->second : ElementOrder<VynElementPlaybackItem>{};
}

std::string VynResPlaybackItem::createElement()
{
    VYN_LOG(kLogVerbose, "[VYN][Server] create_element");
    auto* element = new VynElementPlaybackItem(this);
    element->setName("PlaybackItem");
    // The element is built before the lock is taken; insertion and reading its URI share one hold.
    const kelp::Util::ScopedWriteLock writing(mLock);
    addElement(element);
    return element->getURI();
}

// The result tells whether the item was found, not whether a value differed: a found item is
// published even when the lambda wrote the same values again. The lambda runs with mLock held for
// writing, so it should stay short.
template <typename Change>
bool VynResPlaybackItem::change(const kelp::BraxElementRef& item, Change apply)
{
    const kelp::Util::ScopedWriteLock writing(mLock);
    const auto found = mElements.find(item.getId());
    if (found == mElements.end()) {
        return false;
    }
    apply(*found->second);
    publishElement(found->second);
    return true;
}

void VynResPlaybackItem::updatePlaybackMetainfo(const kelp::BraxElementRef& item, const stPlaybackMetaInfo& record,
                                                const eTechnology& technology)
{
    if (change(item, [&](VynElementPlaybackItem& element) {
            element.convertFromJornData(record, technology);
            VYN_LOG(kLogVerbose, "[VYN][Server] update element %s from jorn: PLAYBACKMETAINFO", element.getId().c_str());
        })) {
        return;
    }
    VYN_LOG(kLogInfo, "[VYN][Server] Update playbackItems metainfo failed");
}

// The path replaces the previous cover as it stands, so an empty path clears it.
void VynResPlaybackItem::updatePlaybackCoverpath(const kelp::BraxElementRef& item, const std::string& path)
{
    if (change(item, [&](VynElementPlaybackItem& element) {
            element.m_cover = path;
            VYN_LOG(kLogVerbose, "[VYN][Server] update element %s coverPath = %s", element.getId().c_str(),
                    path.c_str());
        })) {
        return;
    }
    VYN_LOG(kLogInfo, "[VYN][Server] Update playbackItems metainfo failed");
}

void VynResPlaybackItem::updatePlaybackState(const kelp::BraxElementRef& item, const stPlaybackState& record)
{
    if (change(item, [&](VynElementPlaybackItem& element) {
            element.convertFromJornData(record);
            VYN_LOG(kLogVerbose, "[VYN][Server] update element %s from jorn: PLAYBACK_STATE", element.getId().c_str());
        })) {
        return;
    }
    VYN_LOG(kLogInfo, "[VYN][Server] Update playbackItems state failed");
}

} // namespace vyn
