#pragma once

// The element of one lane of a maneuver's lane guidance.

#include "platform/brax/core/BraxElement.h"
#include "platform/brax/core/BraxElementRef.h"

#include <string>
#include <utility>
#include <vector>

namespace vyn {

class VynNavElementLaneDirection;

// One lane of a maneuver's lane guidance: whether more lanes lie to its left and right, and
// references to its directions.
class VynNavElementLane : public kelp::BraxElement {
public:
    explicit VynNavElementLane(kelp::BraxObject* parent);

    // Replaces the direction references by references to the given directions, in order; null
    // directions are skipped and the texts are not used.
    void updateLaneDirections(std::vector<std::pair<std::string, VynNavElementLaneDirection*>> directions);

    bool match(const kelp::BraxQueryOption& option) const override;
    bool textSearch(const kelp::BraxQueryOption& option) const override;
    void toJSON(Poco::JSON::Object& object, const kelp::BraxQueryOption& option, int depth) const override;
    // Nothing of a lane is written by a client; only the base handling.
    kelp::BraxElement* fromJSON(const Poco::JSON::Object* body) override;

    bool m_moreLanesExistentToTheLeft = false;
    bool m_moreLanesExistentToTheRight = false;
    std::vector<kelp::BraxElementRef> m_laneDirections;
};

} // namespace vyn
