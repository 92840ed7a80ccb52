#pragma once

// The element of what the phone's route guidance does now.

#include "common/VynNavigationPackets.h"
#include "common/VynTechnologyPackets.h"
#include "platform/brax/core/BraxElement.h"
#include "platform/brax/core/BraxElementRef.h"
#include "vynd/phone/WordTable.h"

#include <string>

namespace vyn {

// What the phone's route guidance does now: the road, whether guidance runs, the technology
// that feeds it and references to the destination and the next maneuver. It has no lock of its
// own: its resource's lock guards it.
class VynNavElementDrivingContext : public kelp::BraxElement {
public:
    static const WordTable<eTechnology> TECH_STRINGS;

    explicit VynNavElementDrivingContext(kelp::BraxObject* parent);

    // CarPlay: the road name and the next maneuver; true when either changed.
    bool convertFromJornData(const stDrivingContexts& record, const std::string& nextManeuverUri);

    bool match(const kelp::BraxQueryOption& option) const override;
    bool textSearch(const kelp::BraxQueryOption& option) const override;
    void toJSON(Poco::JSON::Object& object, const kelp::BraxQueryOption& option, int depth) const override;
    // Nothing of a driving context is written by a client; only the base handling.
    kelp::BraxElement* fromJSON(const Poco::JSON::Object* body) override;

    std::string m_currentRoadName;
    kelp::BraxElementRef m_destination;
    bool m_isRouteGuidanceActive = false;
    kelp::BraxElementRef m_nextManeuver;
    eTechnology m_technology = static_cast<eTechnology>(-1);
};

} // namespace vyn
