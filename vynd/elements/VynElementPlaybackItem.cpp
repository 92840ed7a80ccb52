// The playback-item element: its JSON from the technology processes' media reports.

#include "vynd/elements/VynElementPlaybackItem.h"

#include "platform/brax/core/BraxQueryOption.h"
#include "vynd/elements/ElementModel.h"

#include <cstring>

namespace vyn {

namespace {

template <std::size_t N>
std::string fieldText(const char (&field)[N])
{
    return std::string(field, strnlen(field, N));
}

} // namespace

VynElementPlaybackItem::VynElementPlaybackItem(kelp::BraxObject* parent) : kelp::BraxElement(parent) {}

void VynElementPlaybackItem::convertFromJornData(const stPlaybackMetaInfo& record, const eTechnology& technology)
{
    if (technology > huaweiHiCar || technology < androidAuto) {
        return;
    }
    m_album = fieldText(record.album);
    m_artist = fieldText(record.artist);
    m_genre = fieldText(record.genre);
    m_title = fieldText(record.title);
    m_duration = record.duration;
    if (technology != appleCarPlay) {
        m_cover = fieldText(record.cover);
    }
    if (technology == androidAuto || technology == baiduCarlife) {
        m_currentPlayPosition = 0;
    }
}

void VynElementPlaybackItem::convertFromJornData(const stPlaybackState& record)
{
    m_currentPlayPosition = record.position;
}

bool VynElementPlaybackItem::match(const kelp::BraxQueryOption& option) const
{
    return kelp::BraxObject::match(option) && option.match("album", m_album) && option.match("artist", m_artist) &&
           matchInt(option, "currentPlayPosition", m_currentPlayPosition) &&
           matchInt(option, "duration", m_duration) && option.match("genre", m_genre) &&
           option.match("title", m_title);
}

bool VynElementPlaybackItem::textSearch(const kelp::BraxQueryOption& option) const
{
    return kelp::BraxObject::textSearch(option) || option.textSearch(m_album) || option.textSearch(m_artist) ||
           textSearchInt(option, m_currentPlayPosition) || textSearchInt(option, m_duration) ||
           option.textSearch(m_genre) || option.textSearch(m_title);
}

void VynElementPlaybackItem::toJSON(Poco::JSON::Object& object, const kelp::BraxQueryOption& option, int depth) const
{
    kelp::BraxObject::toJSON(object, option, depth);
    if (depth < 0) {
        return;
    }
    const auto set = [&](const char* key, const auto& value) {
        if (option.includeField(key)) {
            object.set(key, value);
        }
    };
    set("album", m_album);
    set("artist", m_artist);
    set("cover", m_cover);
    set("currentPlayPosition", m_currentPlayPosition);
    set("duration", m_duration);
    set("genre", m_genre);
    set("title", m_title);
}

} // namespace vyn
