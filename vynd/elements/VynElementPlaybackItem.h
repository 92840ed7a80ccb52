#pragma once

// The element of the media item that the projected phone plays.

#include "common/VynTechnologyPackets.h"
#include "platform/brax/core/BraxElement.h"

#include <string>

namespace vyn {

// The media item that the projected phone plays. The user interface only reads it; the
// technology processes' reports fill it.
class VynElementPlaybackItem : public kelp::BraxElement {
public:
    explicit VynElementPlaybackItem(kelp::BraxObject* parent);

    // Meta information as the sending technology reports it: CarPlay sends no usable cover and
    // keeps the position; Android Auto and CarLife start the position again at 0.
    void convertFromJornData(const stPlaybackMetaInfo& record, const eTechnology& technology);
    void convertFromJornData(const stPlaybackState& record);

    bool match(const kelp::BraxQueryOption& option) const override;
    bool textSearch(const kelp::BraxQueryOption& option) const override;
    void toJSON(Poco::JSON::Object& object, const kelp::BraxQueryOption& option, int depth) const override;

    std::string m_album;
    std::string m_artist;
    std::string m_cover;
    int m_currentPlayPosition = -1;
    int m_duration = -1;
    std::string m_genre;
    std::string m_title;
};

} // namespace vyn
