#pragma once

// The element of one display geometry of a projection.

#include "common/VynTechnologyPackets.h"
#include "platform/brax/core/BraxElement.h"

namespace vyn {

// One display geometry of a projection: canvas, codec and visible-area sizes and offsets,
// physical size and video density. Every attribute is an integer whose not-set value is -1.
class VynElementResolution : public kelp::BraxElement {
public:
    explicit VynElementResolution(kelp::BraxObject* parent);
    VynElementResolution(kelp::BraxObject* parent, int canvasHeightInMm, int visibleWidth, int canvasOffsetX,
                         int canvasOffsetY, int canvasWidthInMm, int canvasWidthInPx, int codecHeightInPx,
                         int codecWidthInPx, int canvasHeightInPx, int videostreamDpiAndroid, int visibleHeight,
                         int visibleOffsetX, int visibleOffsetY);

    // Writes the thirteen attributes from offset 40 on; the first 40 bytes stay as given.
    void convertToJornData(stResolution& record) const;
    // Takes the six canvas and codec values of a technology's report.
    void convertFromJornData(const stResolution& record);
    // Whether the element holds the six values of a report that convertFromJornData takes.
    bool sameGeometry(const stResolution& record) const;

    bool match(const kelp::BraxQueryOption& option) const override;
    bool textSearch(const kelp::BraxQueryOption& option) const override;
    void toJSON(Poco::JSON::Object& object, const kelp::BraxQueryOption& option, int depth) const override;
    // Every key must hold an integer (a JSON boolean counts as 0 or 1); a body is checked
    // whole before anything is stored.
    kelp::BraxElement* fromJSON(const Poco::JSON::Object* body) override;

    int m_canvasHeightInMm = -1;
    int m_visibleWidth = -1;
    int m_canvasOffsetX = -1;
    int m_canvasOffsetY = -1;
    int m_canvasWidthInMm = -1;
    int m_canvasWidthInPx = -1;
    int m_codecHeightInPx = -1;
    int m_codecWidthInPx = -1;
    int m_canvasHeightInPx = -1;
    int m_videostreamDpiAndroid = -1;
    int m_visibleHeight = -1;
    int m_visibleOffsetX = -1;
    int m_visibleOffsetY = -1;
};

} // namespace vyn
