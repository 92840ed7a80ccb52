#pragma once

// The smartphone-integration collection "playbackItems".

#include "vynd/elements/VynElementPlaybackItem.h"
#include "vynd/resources/ElementCollection.h"

#include <string>

namespace vyn {

// The collection "playbackItems": one item per session, fed by the session technology's
// playback reports; the user interface only reads it.
class VynResPlaybackItem : public ElementCollection<VynResPlaybackItem, VynElementPlaybackItem> {
public:
    static ElementOrder<VynElementPlaybackItem> attributeOrder(const std::string& member);

    // The URI of a new, empty item.
    std::string createElement();
    void updatePlaybackMetainfo(const kelp::BraxElementRef& item, const stPlaybackMetaInfo& record,
                                const eTechnology& technology);
    void updatePlaybackCoverpath(const kelp::BraxElementRef& item, const std::string& path);
    void updatePlaybackState(const kelp::BraxElementRef& item, const stPlaybackState& record);

private:
    friend class ElementCollection<VynResPlaybackItem, VynElementPlaybackItem>;

    VynResPlaybackItem();
    // False when the reference names no item.
    template <typename Change>
    bool change(const kelp::BraxElementRef& item, Change apply);
};

} // namespace vyn
