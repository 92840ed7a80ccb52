#pragma once

// The element of one maneuver of the phone's turn-by-turn guidance.

#include "common/VynNavigationPackets.h"
#include "platform/brax/core/BraxElement.h"
#include "platform/brax/core/BraxElementRef.h"
#include "platform/brax/util/ReadWriteLock.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vyn {

// One maneuver of the phone's turn-by-turn guidance, with references to the maneuver that
// follows it (CarPlay) and to its lanes. The maneuver resource's lock guards the attributes and
// the lane references; the follow-up reference has the element's own lock besides.
class VynNavElementManeuver : public kelp::BraxElement {
public:
    explicit VynNavElementManeuver(kelp::BraxObject* parent);

    // The stage word of a code; any other code keeps the element's stage.
    std::string convertStage(unsigned int code) const;
    static std::string convertDistanceUnit(unsigned int code);

    // CarLife maneuver; true when any attribute changed.
    bool convertFromJornData(const stManeuversCL& record);
    // Android Auto distance update; a flagged text counts as a change even when it is the same.
    bool convertFromJornData(const stManeuvers_distance& record);
    // CarPlay values of the current maneuver.
    bool convertFromJornManeuerDataUpdate(const stCarPlayManeuvers& record);

    // The follow-up reference, under the element's own lock.
    std::string followUpUri() const;
    void setFollowUp(const std::string& uri);

    bool match(const kelp::BraxQueryOption& option) const override;
    bool textSearch(const kelp::BraxQueryOption& option) const override;
    void toJSON(Poco::JSON::Object& object, const kelp::BraxQueryOption& option, int depth) const override;
    // Nothing of a maneuver is written by a client; only the base handling.
    kelp::BraxElement* fromJSON(const Poco::JSON::Object* body) override;

    double m_approachingDistanceInPercent = 100;
    int32_t m_directionType = -1;
    double m_distance = 0;
    std::string m_distanceUnit;
    std::string m_formattedLine;
    int32_t m_mainType = -1;
    std::string m_mainTypeIcon;
    std::vector<int32_t> m_sideStreets;
    std::string m_stage;
    std::string m_turnToStreetName;
    std::string m_turnToStreetNameLong;
    std::string m_type;
    std::vector<kelp::BraxElementRef> m_lanes;
    // The CarPlay maneuver index; never published.
    int32_t m_index = -1;

private:
    // The texts of the eleven scalar attributes in table order, as queries compare them.
    std::vector<std::pair<const std::string*, std::string>> scalarTexts() const;

    kelp::BraxElementRef m_followUp;
    // Guards m_followUp: set by the navigation updates, copied by followUpUri for the JSON.
    mutable kelp::Util::TimedReadWriteLock m_lock;
};

} // namespace vyn
