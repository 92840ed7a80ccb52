#pragma once

// The navigation resource "maneuvers" and the phones' lane codes.

#include "vynd/navigation/NavResource.h"
#include "vynd/navigation/VynNavElementManeuver.h"
#include "vynd/phone/WordTable.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace vyn {

class VynNavElementLane;

// The kinds of direction a lane allows and the phone's recommendation of one, as the phones
// code them.
enum eLaneDirectionsType : int32_t {
    laneDirectionLeft = 0,
    laneDirectionRight = 1,
    laneDirectionHalfLeft = 2,
    laneDirectionStraight = 3,
    laneDirectionHalfRight = 4,
    laneDirectionSharpLeft = 5,
    laneDirectionSharpRight = 6,
    laneDirectionUTurnLeft = 7,
    laneDirectionUTurnRight = 8,
};
enum eLaneDirectionsRecommendType : int32_t {
    laneRecommended = 0,
    lanePossible = 1,
    laneNotPossible = 2,
};

// One lane as a phone describes it: its two flags and its directions as (type, recommendation)
// code pairs, at most four of each already.
struct LaneCodes {
    bool moreLanesLeft = false;
    bool moreLanesRight = false;
    std::vector<std::pair<int32_t, int32_t>> directions;
};

// The maneuver indexes that a CarPlay current list names, in order, at most as many as the
// list has room for.
std::vector<uint16_t> listedIndexes(const stCarPlayManeuverCurrentList& list);

// The resource "maneuvers". Android Auto and CarLife keep one maneuver "maneuvers"; CarPlay
// keeps one per listed index, "maneuvers<index>", chained by follow-up references in list
// order. Removing a maneuver removes its lanes and their directions.
class VynNavResManeuver : public NavResource<VynNavResManeuver, VynNavElementManeuver> {
public:
    static const WordTable<eLaneDirectionsType> TYPE_STRINGS;
    static const WordTable<eLaneDirectionsRecommendType> RECOMMENDATION_STRINGS;

    static VynNavResManeuver& getInstance();
    static ElementOrder<VynNavElementManeuver> attributeOrder(const std::string& member);

    // Makes the lane "lanes-<a>-<b>" with one direction "laneDirection-<a>-<b>-<position>" per
    // pair; the pair of the lane's id and the lane.
    static std::pair<std::string, VynNavElementLane*> createLane(const LaneCodes& codes, short a, short b);

    // Android Auto.
    void udpateAaManeuverDistance(const stManeuvers_distance& record);
    std::string udpateAaManeuverElement(const stManeuversAA& record);
    void handleTurnByTurnLaneUpdate(const stManeuversAA& record);
    // CarLife.
    std::string clearThenCreateClManeuverElement(const stManeuversCL& record);
    std::string udpateClManeuverElement(const stManeuversCL& record);
    // CarPlay.
    bool deleteNoLongReportManeuvers(const stCarPlayManeuverCurrentList& list);
    bool updateExistBraxElements(int index, const stCarPlayManeuvers& values);
    bool createCpManeuerElement(int index, const stCarPlayManeuverUpdate& update, const stCarPlayManeuvers& values);
    // Appends references to the lanes to the maneuver of the index.
    void appendLanes(int index, const std::vector<VynNavElementLane*>& lanes);
    bool updateElementsFollowUp(const stCarPlayManeuverCurrentList& list);
    // The URI of the current maneuver: the first listed index that has a maneuver; empty when
    // none has. At route-guidance state 5 the phone only leads on, which the maneuver shows as
    // direction 0 and main type 9.
    std::string currentManeuverUri(const std::vector<uint16_t>& indexes, bool followRoad);

    // Removes every maneuver with its lanes.
    void clearElements();

private:
    VynNavResManeuver();

    // The first maneuver in id order with the CarPlay index, or null. The caller holds the lock.
    VynNavElementManeuver* findIndex_l(int index) const;
    // Takes the maneuver out with its lanes and their directions. The caller holds the lock.
    void removeManeuver_l(const std::string& id);
    void removeAllManeuvers_l();
    // A new maneuver of the name, filed. The caller holds the lock.
    VynNavElementManeuver* create_l(const std::string& name);
    // The Android Auto lanes of the record, made in lane order.
    static std::vector<VynNavElementLane*> createLaneAndLaneDirectionElements(const stManeuversAA& record);
};

} // namespace vyn
