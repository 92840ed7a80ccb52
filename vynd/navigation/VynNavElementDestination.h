#pragma once

// The element of the destination of the route the phone guides to.

#include "common/VynNavigationPackets.h"
#include "platform/brax/core/BraxElement.h"
#include "platform/brax/core/BraxElementRef.h"
#include "platform/brax/util/ReadWriteLock.h"

#include <string>

namespace vyn {

// The destination of the route the phone guides to; the element's name is the destination's
// name. Its own reference "destination" is never set by the navigation service and is written
// as the empty object.
class VynNavElementDestination : public kelp::BraxElement {
public:
    explicit VynNavElementDestination(kelp::BraxObject* parent);

    static std::string convertDistanceUnit(unsigned int code);

    // CarPlay: name, distance, unit and remaining time; true when any of them changed.
    bool convertFromJornData(const stDestinations& record);
    // Android Auto: distance, unit and remaining time; true when any of them changed.
    bool convertFromJornData(const stDestinationsAA& record);

    bool match(const kelp::BraxQueryOption& option) const override;
    bool textSearch(const kelp::BraxQueryOption& option) const override;
    void toJSON(Poco::JSON::Object& object, const kelp::BraxQueryOption& option, int depth) const override;
    // Nothing of a destination is written by a client; only the base handling.
    kelp::BraxElement* fromJSON(const Poco::JSON::Object* body) override;

    double m_distance = 0;
    std::string m_distanceUnit;
    std::string m_remainingTravelTime;
    kelp::BraxElementRef m_destination;

private:
    // Takes the distance, unit and remaining time; true when any changed.
    bool takeValues(double distance, uint32_t unitCode, const std::string& remainingTravelTime);

    // Guards m_destination while the JSON copies it.
    mutable kelp::Util::TimedReadWriteLock m_lock;
};

} // namespace vyn
