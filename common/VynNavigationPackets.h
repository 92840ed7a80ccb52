#pragma once

// The turn-by-turn records of the projection protocol, one layout per technology.

#include "common/WireRecord.h"

#include <cstddef>
#include <cstdint>

// Turn-by-turn records of the projection protocol (E_TURN_BY_TURN, E_TURN_BY_TURN_MANEUVER,
// E_TURN_BY_TURN_DESTINATION, E_TURN_BY_TURN_LANE_GUIDANCE), one layout per technology. The
// projection service forwards them whole to its navigation service. Counts above a record's
// capacity are read as the capacity.
namespace vyn {

#pragma pack(push, 1)

// Android Auto E_TURN_BY_TURN, bytes 0 to 271: the progress of the current maneuver.
struct stManeuvers_distance {
    double distance;
    uint32_t distanceUnit;
    wire::Flag hasTurnToStreetName;
    char turnToStreetName[128];
    wire::Flag hasFormattedLine;
    char formattedLine[128];
    uint8_t reserved270[2];
};
static_assert(sizeof(stManeuvers_distance) == 272);
static_assert(offsetof(stManeuvers_distance, distanceUnit) == 8);
static_assert(offsetof(stManeuvers_distance, hasTurnToStreetName) == 12);
static_assert(offsetof(stManeuvers_distance, turnToStreetName) == 13);
static_assert(offsetof(stManeuvers_distance, hasFormattedLine) == 141);
static_assert(offsetof(stManeuvers_distance, formattedLine) == 142);
static_assert(offsetof(stManeuvers_distance, reserved270) == 270);

// Android Auto E_TURN_BY_TURN, from byte 272: the destination.
struct stDestinationsAA {
    double distance;
    uint32_t distanceUnit;
    char remainingTravelTime[156];
};
static_assert(sizeof(stDestinationsAA) == 168);
static_assert(offsetof(stDestinationsAA, distanceUnit) == 8);
static_assert(offsetof(stDestinationsAA, remainingTravelTime) == 12);

// The whole Android Auto E_TURN_BY_TURN record.
struct stTurnByTurnAA {
    stManeuvers_distance maneuver;
    stDestinationsAA destination;
};
static_assert(sizeof(stTurnByTurnAA) == 440);
static_assert(offsetof(stTurnByTurnAA, destination) == 272);

constexpr int kMaxLanes = 4;
constexpr int kMaxLaneDirections = 4;

struct stLaneDirectionAA {
    int32_t type;
    int32_t recommendation;
};
static_assert(sizeof(stLaneDirectionAA) == 8);
static_assert(offsetof(stLaneDirectionAA, recommendation) == 4);

struct stLaneAA {
    wire::Flag moreLanesExistentToTheLeft;
    wire::Flag moreLanesExistentToTheRight;
    uint8_t reserved2[2];
    int32_t directionCount;
    stLaneDirectionAA directions[kMaxLaneDirections];
};
static_assert(sizeof(stLaneAA) == 40);
static_assert(offsetof(stLaneAA, moreLanesExistentToTheRight) == 1);
static_assert(offsetof(stLaneAA, directionCount) == 4);
static_assert(offsetof(stLaneAA, directions) == 8);

// Android Auto E_TURN_BY_TURN_MANEUVER and E_TURN_BY_TURN_DESTINATION.
struct stManeuversAA {
    char destinationName[128];
    int32_t directionType;
    int32_t mainType;
    char formattedLine[128];
    char turnToStreetName[128];
    int32_t stage;
    uint32_t laneCount;
    stLaneAA lanes[kMaxLanes];
};
static_assert(sizeof(stManeuversAA) == 560);
static_assert(offsetof(stManeuversAA, directionType) == 128);
static_assert(offsetof(stManeuversAA, mainType) == 132);
static_assert(offsetof(stManeuversAA, formattedLine) == 136);
static_assert(offsetof(stManeuversAA, turnToStreetName) == 264);
static_assert(offsetof(stManeuversAA, stage) == 392);
static_assert(offsetof(stManeuversAA, laneCount) == 396);
static_assert(offsetof(stManeuversAA, lanes) == 400);

constexpr int kMaxCurrentManeuvers = 20;

struct stCarPlayManeuverCurrentList {
    uint32_t count;
    uint16_t indices[kMaxCurrentManeuvers];
};
static_assert(sizeof(stCarPlayManeuverCurrentList) == 44);
static_assert(offsetof(stCarPlayManeuverCurrentList, indices) == 4);

struct stDestinations {
    double distance;
    uint32_t distanceUnit;
    char destinationName[128];
    char remainingTravelTime[28];
};
static_assert(sizeof(stDestinations) == 168);
static_assert(offsetof(stDestinations, distanceUnit) == 8);
static_assert(offsetof(stDestinations, destinationName) == 12);
static_assert(offsetof(stDestinations, remainingTravelTime) == 140);

struct stDrivingContexts {
    char currentRoadName[128];
};
static_assert(sizeof(stDrivingContexts) == 128);

struct stCarPlayManeuvers {
    double approachingDistanceInPercent;
    double distance;
    uint32_t distanceUnit;
    int32_t stage;
};
static_assert(sizeof(stCarPlayManeuvers) == 24);
static_assert(offsetof(stCarPlayManeuvers, distance) == 8);
static_assert(offsetof(stCarPlayManeuvers, distanceUnit) == 16);
static_assert(offsetof(stCarPlayManeuvers, stage) == 20);

// CarPlay E_TURN_BY_TURN.
struct stCarPlayRouteGuidance {
    uint32_t turnByTurnState;
    uint32_t routeGuidanceState;
    stCarPlayManeuverCurrentList currentList;
    uint8_t reserved52[4];
    stDestinations destination;
    stDrivingContexts drivingContext;
    stCarPlayManeuvers maneuver;
};
static_assert(sizeof(stCarPlayRouteGuidance) == 376);
static_assert(offsetof(stCarPlayRouteGuidance, routeGuidanceState) == 4);
static_assert(offsetof(stCarPlayRouteGuidance, currentList) == 8);
static_assert(offsetof(stCarPlayRouteGuidance, reserved52) == 52);
static_assert(offsetof(stCarPlayRouteGuidance, destination) == 56);
static_assert(offsetof(stCarPlayRouteGuidance, drivingContext) == 224);
static_assert(offsetof(stCarPlayRouteGuidance, maneuver) == 352);

constexpr int kMaxSideStreets = 20;

// CarPlay E_TURN_BY_TURN_MANEUVER.
struct stCarPlayManeuverUpdate {
    uint16_t index;
    uint8_t reserved2[2];
    int32_t mainType;
    int32_t directionType;
    int32_t maneuverKind;  // non-zero: "location", zero: "directions"
    int32_t sideStreetCount;
    int32_t sideStreets[kMaxSideStreets];
    char turnToStreetName[128];
    char formattedLine[128];
    wire::Flag hasLaneGuidance;
    uint8_t reserved357;
    uint16_t laneGuidanceIndex;
};
static_assert(sizeof(stCarPlayManeuverUpdate) == 360);
static_assert(offsetof(stCarPlayManeuverUpdate, mainType) == 4);
static_assert(offsetof(stCarPlayManeuverUpdate, directionType) == 8);
static_assert(offsetof(stCarPlayManeuverUpdate, maneuverKind) == 12);
static_assert(offsetof(stCarPlayManeuverUpdate, sideStreetCount) == 16);
static_assert(offsetof(stCarPlayManeuverUpdate, sideStreets) == 20);
static_assert(offsetof(stCarPlayManeuverUpdate, turnToStreetName) == 100);
static_assert(offsetof(stCarPlayManeuverUpdate, formattedLine) == 228);
static_assert(offsetof(stCarPlayManeuverUpdate, hasLaneGuidance) == 356);
static_assert(offsetof(stCarPlayManeuverUpdate, laneGuidanceIndex) == 358);

// The pair is recommendation first, type second: the reverse of Android Auto's.
struct stLaneDirectionCP {
    int32_t recommendation;
    int32_t type;
};
static_assert(sizeof(stLaneDirectionCP) == 8);
static_assert(offsetof(stLaneDirectionCP, type) == 4);

struct stLaneCP {
    int16_t laneNumber;
    wire::Flag moreLanesExistentToTheLeft;
    wire::Flag moreLanesExistentToTheRight;
    int32_t directionCount;
    stLaneDirectionCP directions[kMaxLaneDirections];
};
static_assert(sizeof(stLaneCP) == 40);
static_assert(offsetof(stLaneCP, moreLanesExistentToTheLeft) == 2);
static_assert(offsetof(stLaneCP, moreLanesExistentToTheRight) == 3);
static_assert(offsetof(stLaneCP, directionCount) == 4);
static_assert(offsetof(stLaneCP, directions) == 8);

// CarPlay E_TURN_BY_TURN_LANE_GUIDANCE.
struct stCarPlayLaneGuidanceInfoUpdate {
    int16_t index;
    uint8_t reserved2[2];
    int32_t laneCount;
    stLaneCP lanes[kMaxLanes];
};
static_assert(sizeof(stCarPlayLaneGuidanceInfoUpdate) == 168);
static_assert(offsetof(stCarPlayLaneGuidanceInfoUpdate, laneCount) == 4);
static_assert(offsetof(stCarPlayLaneGuidanceInfoUpdate, lanes) == 8);

// CarLife E_TURN_BY_TURN and E_TURN_BY_TURN_MANEUVER: units and maneuver type come as words.
struct stManeuversCL {
    uint8_t reserved0[8];
    double approachingDistanceInPercent;
    int32_t directionType;
    uint8_t reserved20[4];
    double distance;
    int32_t mainType;
    int32_t locationSide;
    uint8_t reserved40[2];
    char turnToStreetName[128];
    char type[12];
    char formattedLine[40];
    char distanceUnit[12];
    char mainTypeIcon[134];
};
static_assert(sizeof(stManeuversCL) == 368);
static_assert(offsetof(stManeuversCL, approachingDistanceInPercent) == 8);
static_assert(offsetof(stManeuversCL, directionType) == 16);
static_assert(offsetof(stManeuversCL, distance) == 24);
static_assert(offsetof(stManeuversCL, mainType) == 32);
static_assert(offsetof(stManeuversCL, locationSide) == 36);
static_assert(offsetof(stManeuversCL, turnToStreetName) == 42);
static_assert(offsetof(stManeuversCL, type) == 170);
static_assert(offsetof(stManeuversCL, formattedLine) == 182);
static_assert(offsetof(stManeuversCL, distanceUnit) == 222);
static_assert(offsetof(stManeuversCL, mainTypeIcon) == 234);

#pragma pack(pop)

} // namespace vyn
