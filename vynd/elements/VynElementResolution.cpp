// A resolution element: its attributes in JSON, query and record order.

#include "vynd/elements/VynElementResolution.h"

#include "platform/brax/core/BraxQueryOption.h"
#include "vynd/common/VynLog.h"
#include "vynd/elements/ElementModel.h"

#include <cstring>

namespace vyn {

namespace {

struct ResolutionAttribute {
    const char* key;
    int VynElementResolution::*member;
};

// Member order, JSON order, query order and record order from offset 40 are all this one.
const ResolutionAttribute kResolutionAttributes[] = {
    {"canvasHeightInMM", &VynElementResolution::m_canvasHeightInMm},
    {"visibleWidth", &VynElementResolution::m_visibleWidth},
    {"canvasOffsetX", &VynElementResolution::m_canvasOffsetX},
    {"canvasOffsetY", &VynElementResolution::m_canvasOffsetY},
    {"canvasWidthInMM", &VynElementResolution::m_canvasWidthInMm},
    {"canvasWidthInPx", &VynElementResolution::m_canvasWidthInPx},
    {"codecHeightInPx", &VynElementResolution::m_codecHeightInPx},
    {"codecWidthInPx", &VynElementResolution::m_codecWidthInPx},
    {"canvasHeightInPx", &VynElementResolution::m_canvasHeightInPx},
    {"videostreamDPIAndroid", &VynElementResolution::m_videostreamDpiAndroid},
    {"visibleHeight", &VynElementResolution::m_visibleHeight},
    {"visibleOffsetX", &VynElementResolution::m_visibleOffsetX},
    {"visibleOffsetY", &VynElementResolution::m_visibleOffsetY},
};
constexpr std::size_t kRecordFieldsOffset = offsetof(stResolution, canvasHeightInMM);

} // namespace

VynElementResolution::VynElementResolution(kelp::BraxObject* parent) : kelp::BraxElement(parent) {}

VynElementResolution::VynElementResolution(kelp::BraxObject* parent, int canvasHeightInMm, int visibleWidth,
                                           int canvasOffsetX, int canvasOffsetY, int canvasWidthInMm,
                                           int canvasWidthInPx, int codecHeightInPx, int codecWidthInPx,
                                           int canvasHeightInPx, int videostreamDpiAndroid, int visibleHeight,
                                           int visibleOffsetX, int visibleOffsetY)
    : kelp::BraxElement(parent),
      m_canvasHeightInMm(canvasHeightInMm),
      m_visibleWidth(visibleWidth),
      m_canvasOffsetX(canvasOffsetX),
      m_canvasOffsetY(canvasOffsetY),
      m_canvasWidthInMm(canvasWidthInMm),
      m_canvasWidthInPx(canvasWidthInPx),
      m_codecHeightInPx(codecHeightInPx),
      m_codecWidthInPx(codecWidthInPx),
      m_canvasHeightInPx(canvasHeightInPx),
      m_videostreamDpiAndroid(videostreamDpiAndroid),
      m_visibleHeight(visibleHeight),
      m_visibleOffsetX(visibleOffsetX),
      m_visibleOffsetY(visibleOffsetY)
{
}

void VynElementResolution::convertToJornData(stResolution& record) const
{
    char* fields = reinterpret_cast<char*>(&record) + kRecordFieldsOffset;
    for (const ResolutionAttribute& attribute : kResolutionAttributes) {
        const int32_t value = this->*attribute.member;
        std::memcpy(fields, &value, sizeof(value));
        fields += sizeof(value);
    }
    VYN_LOG(kLogVerbose, "[VYN][Server] - canvasHeightInMM = %d visibleWidth = %d canvasOffsetX = %d",
            m_canvasHeightInMm, m_visibleWidth, m_canvasOffsetX);
}

void VynElementResolution::convertFromJornData(const stResolution& record)
{
    m_canvasOffsetX = record.canvasOffsetX;
    m_canvasOffsetY = record.canvasOffsetY;
    m_canvasWidthInPx = record.canvasWidthInPx;
    m_canvasHeightInPx = record.canvasHeightInPx;
    m_codecHeightInPx = record.codecHeightInPx;
    m_codecWidthInPx = record.codecWidthInPx;
    VYN_LOG(kLogVerbose,
            "[VYN][Server] canvasOffsetX:%d, canvasOffsetY:%d canvasWidthInPx:%d canvasHeightInPx:%d "
            "codecHeightInPx:%d codecWidthInPx:%d ",
            m_canvasOffsetX, m_canvasOffsetY, m_canvasWidthInPx, m_canvasHeightInPx, m_codecHeightInPx,
            m_codecWidthInPx);
}

bool VynElementResolution::sameGeometry(const stResolution& record) const
{
    return m_canvasOffsetX == record.canvasOffsetX && m_canvasOffsetY == record.canvasOffsetY &&
           m_canvasWidthInPx == record.canvasWidthInPx && m_canvasHeightInPx == record.canvasHeightInPx &&
           m_codecHeightInPx == record.codecHeightInPx && m_codecWidthInPx == record.codecWidthInPx;
}

bool VynElementResolution::match(const kelp::BraxQueryOption& option) const
{
    if (!kelp::BraxObject::match(option)) {
        return false;
    }
    for (const ResolutionAttribute& attribute : kResolutionAttributes) {
        if (!matchInt(option, attribute.key, this->*attribute.member)) {
            return false;
        }
    }
    return true;
}

bool VynElementResolution::textSearch(const kelp::BraxQueryOption& option) const
{
    if (kelp::BraxObject::textSearch(option)) {
        return true;
    }
    for (const ResolutionAttribute& attribute : kResolutionAttributes) {
        if (textSearchInt(option, this->*attribute.member)) {
            return true;
        }
    }
    return false;
}

void VynElementResolution::toJSON(Poco::JSON::Object& object, const kelp::BraxQueryOption& option, int depth) const
{
    kelp::BraxObject::toJSON(object, option, depth);
    if (depth < 0) {
        return;
    }
    for (const ResolutionAttribute& attribute : kResolutionAttributes) {
        const int value = this->*attribute.member;
        if (value != -1 && option.includeField(attribute.key)) {
            object.set(attribute.key, value);
        }
    }
}

kelp::BraxElement* VynElementResolution::fromJSON(const Poco::JSON::Object* body)
{
    if (body == nullptr) {
        return this;
    }
    refuseNameKey(*body);
    for (const ResolutionAttribute& attribute : kResolutionAttributes) {
        if (body->has(attribute.key)) {
            strictInt(*body, attribute.key);
        }
    }
    kelp::BraxElement::fromJSON(body);
    for (const ResolutionAttribute& attribute : kResolutionAttributes) {
        if (body->has(attribute.key)) {
            this->*attribute.member = strictInt(*body, attribute.key);
        }
    }
    return this;
}

} // namespace vyn
