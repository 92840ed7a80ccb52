// A lane element: its JSON with its neighbours and its direction references.

#include "vynd/navigation/VynNavElementLane.h"

#include "platform/brax/core/BraxQueryOption.h"
#include "vynd/elements/ElementModel.h"
#include "vynd/navigation/NavJson.h"
#include "vynd/navigation/VynNavElementLaneDirection.h"

namespace vyn {

namespace {

const std::string kLaneLaneDirections = "laneDirections";
const std::string kLaneMoreLanesLeft = "moreLanesExistentToTheLeft";
const std::string kLaneMoreLanesRight = "moreLanesExistentToTheRight";

} // namespace

VynNavElementLane::VynNavElementLane(kelp::BraxObject* parent) : kelp::BraxElement(parent) {}

void VynNavElementLane::updateLaneDirections(
    std::vector<std::pair<std::string, VynNavElementLaneDirection*>> directions)
{
    m_laneDirections.clear();
    for (const auto& [id, direction] : directions) {
        if (direction != nullptr) {
            m_laneDirections.emplace_back(direction->getURI());
        }
    }
}

bool VynNavElementLane::match(const kelp::BraxQueryOption& option) const
{
    return kelp::BraxObject::match(option) && matchBool(option, kLaneMoreLanesLeft, m_moreLanesExistentToTheLeft) &&
           matchBool(option, kLaneMoreLanesRight, m_moreLanesExistentToTheRight);
}

bool VynNavElementLane::textSearch(const kelp::BraxQueryOption& option) const
{
    return kelp::BraxObject::textSearch(option) || textSearchBool(option, m_moreLanesExistentToTheLeft) ||
           textSearchBool(option, m_moreLanesExistentToTheRight);
}

void VynNavElementLane::toJSON(Poco::JSON::Object& object, const kelp::BraxQueryOption& option, int depth) const
{
    kelp::BraxElement::toJSON(object, option, depth);
    if (depth < 0) {
        return;
    }
    if (option.includeField(kLaneLaneDirections)) {
        setPresentReferenceList(object, kLaneLaneDirections, m_laneDirections, depth);
    }
    if (option.includeField(kLaneMoreLanesLeft)) {
        object.set(kLaneMoreLanesLeft, m_moreLanesExistentToTheLeft);
    }
    if (option.includeField(kLaneMoreLanesRight)) {
        object.set(kLaneMoreLanesRight, m_moreLanesExistentToTheRight);
    }
}

kelp::BraxElement* VynNavElementLane::fromJSON(const Poco::JSON::Object* body)
{
    return kelp::BraxElement::fromJSON(body);
}

} // namespace vyn
