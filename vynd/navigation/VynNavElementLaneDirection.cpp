// A lane-direction element: its JSON with the direction and the recommendation.

#include "vynd/navigation/VynNavElementLaneDirection.h"

#include "platform/brax/core/BraxQueryOption.h"

namespace vyn {

namespace {

const std::string kDirectionType = "type";
const std::string kDirectionRecommendation = "recommendation";

} // namespace

VynNavElementLaneDirection::VynNavElementLaneDirection(kelp::BraxObject* parent) : kelp::BraxElement(parent) {}

bool VynNavElementLaneDirection::match(const kelp::BraxQueryOption& option) const
{
    return kelp::BraxObject::match(option) && option.match(kDirectionType, m_type) &&
           option.match(kDirectionRecommendation, m_recommendation);
}

bool VynNavElementLaneDirection::textSearch(const kelp::BraxQueryOption& option) const
{
    return kelp::BraxObject::textSearch(option) || option.textSearch(m_type) || option.textSearch(m_recommendation);
}

void VynNavElementLaneDirection::toJSON(Poco::JSON::Object& object, const kelp::BraxQueryOption& option,
                                        int depth) const
{
    kelp::BraxElement::toJSON(object, option, depth);
    if (depth < 0) {
        return;
    }
    if (option.includeField(kDirectionType)) {
        object.set(kDirectionType, m_type);
    }
    if (option.includeField(kDirectionRecommendation)) {
        object.set(kDirectionRecommendation, m_recommendation);
    }
}

kelp::BraxElement* VynNavElementLaneDirection::fromJSON(const Poco::JSON::Object* body)
{
    return kelp::BraxElement::fromJSON(body);
}

} // namespace vyn
