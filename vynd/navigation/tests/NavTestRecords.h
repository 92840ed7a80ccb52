/*
 * Turns small input structs with ready defaults into the byte images of packets, so that a case
 * sets just the fields it is about. The larger builders zero-initialise a shared packet struct,
 * fill it from the input and wrap its bytes in a Record with the message subtype and technology.
 * Several counts can be set apart from the data, which lets a case send a count that disagrees
 * with its array. On the way back, valueAt() walks a JSON answer along a dotted path and gives
 * text, so a check compares two strings.
 */
#pragma once

// The phones' turn-by-turn records as the navigation tests send them, built from the shared
// headers, and the reading of values out of the JSON that the resources answer.

#include "vynd/navigation/SimpleNavServer.h"

#include "common/VynNavigationPackets.h"
#include "common/VynTechnologyPackets.h"
#include "testsupport/PacketBytes.h"

#include <Poco/Dynamic/Var.h>
#include <Poco/JSON/Array.h>
#include <Poco/JSON/Object.h>
#include <Poco/JSON/Stringifier.h>

#include <algorithm>
#include <cstring>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace nav_test {

using namespace vyn;
using vyn::core::eSimpleNavMsgType;

inline const std::string kDestinations = "/simplenavigation/destinations/";
inline const std::string kContexts = "/simplenavigation/drivingContexts/";
inline const std::string kManeuvers = "/simplenavigation/maneuvers/";
inline const std::string kLanes = "/simplenavigation/lanes/";
inline const std::string kDirections = "/simplenavigation/laneDirections/";
// Holds copies of the five strings above, so it has to stay below them: inline variables defined
// in one order everywhere are initialised in that order.
inline const std::vector<std::string> kLists{kDestinations, kContexts, kManeuvers, kLanes, kDirections};

// Clears the whole field before copying, so a shorter text is followed by zero bytes. The copy is
// cut at N: "Home" fills a char[4] completely and leaves no terminator, while "Hi" leaves two
// zeros.
template <std::size_t N>
void putText(char (&field)[N], const std::string& text)
{
    std::memset(field, 0, N);
    std::memcpy(field, text.data(), std::min(N, text.size()));
}

// One record as the manager thread hands it over.
struct Record {
    // The process tests send just the bytes and name the packet id themselves; subtype and
    // technology serve callers that hand the record straight to the server's message handler.
    eSimpleNavMsgType subtype;
    eTechnology technology;
    std::string bytes;
};

// The technology goes into the Record and not into the bytes: guidance(1, 1) and guidance(1, 1,
// baiduCarlife) have the same payload, and over a connection the sending peer makes the
// difference.
inline Record guidance(uint8_t status, uint8_t type, eTechnology technology = androidAuto)
{
    return {vyn::core::eNavRouteGuidanceState, technology, bytesOf(stGuidanceMsg{status, type})};
}

struct AaDistance {
    double distance = 0;
    uint32_t unit = 0;
    const char* street = nullptr;  // flagged when given
    const char* line = nullptr;
    double destinationDistance = 0;
    uint32_t destinationUnit = 0;
    std::string remaining;
};

inline Record aaTurnByTurn(const AaDistance& values)
{
    vyn::stTurnByTurnAA record{};
    record.maneuver.distance = values.distance;
    record.maneuver.distanceUnit = values.unit;
    // A null street clears the flag, an empty string sets it with empty text. The conditional on
    // the next line is needed because a std::string must not be built from a null pointer.
    record.maneuver.hasTurnToStreetName = values.street != nullptr;
    putText(record.maneuver.turnToStreetName, values.street != nullptr ? values.street : "");
    record.maneuver.hasFormattedLine = values.line != nullptr;
    putText(record.maneuver.formattedLine, values.line != nullptr ? values.line : "");
    record.destination.distance = values.destinationDistance;
    record.destination.distanceUnit = values.destinationUnit;
    putText(record.destination.remainingTravelTime, values.remaining);
    return {vyn::core::eNavAaTurnByTurn, androidAuto, bytesOf(record)};
}

// A lane: its flags and its (first, second) code pairs, in the phone's own pair order.
struct LaneInput {
    bool left = false;
    bool right = false;
    // What comes first depends on the builder: a straight, recommended direction is {3, 0} for
    // Android Auto, which puts the type first, and {0, 3} for CarPlay, which puts the
    // recommendation first.
    std::vector<std::pair<int32_t, int32_t>> pairs;
    int32_t directionCount = -1;  // -1: the number of pairs
    int16_t number = 0;           // CarPlay lane number
};

struct AaManeuver {
    std::string destination = "Home";
    int32_t directionType = 1;
    int32_t mainType = 2;
    std::string line = "Turn left";
    std::string street = "Main Street";
    // Stage 2 reads back as "instruction" in the maneuver resource.
    int32_t stage = 2;
    std::vector<LaneInput> lanes;
    int32_t laneCount = -1;  // -1: the number of lanes
};

inline vyn::stManeuversAA aaManeuverRecord(const AaManeuver& values)
{
    vyn::stManeuversAA record{};
    putText(record.destinationName, values.destination);
    record.directionType = values.directionType;
    record.mainType = values.mainType;
    putText(record.formattedLine, values.line);
    putText(record.turnToStreetName, values.street);
    record.stage = values.stage;
    // A laneCount of -3 is converted to the unsigned value 4294967293, so a negative input arrives
    // as a huge count. Because -1 stands for the number of lanes, it cannot itself be sent as a
    // count.
    record.laneCount =
        static_cast<uint32_t>(values.laneCount != -1 ? values.laneCount : static_cast<int32_t>(values.lanes.size()));
    // Lanes beyond kMaxLanes are not copied, as the loop stops there, but the count set above
    // still includes them unless laneCount overrides it.
    for (std::size_t i = 0; i < values.lanes.size() && i < vyn::kMaxLanes; ++i) {
        const LaneInput& lane = values.lanes[i];
        record.lanes[i].moreLanesExistentToTheLeft = lane.left;
        record.lanes[i].moreLanesExistentToTheRight = lane.right;
        record.lanes[i].directionCount =
            lane.directionCount != -1 ? lane.directionCount : static_cast<int32_t>(lane.pairs.size());
        for (std::size_t j = 0; j < lane.pairs.size() && j < vyn::kMaxLaneDirections; ++j) {
            record.lanes[i].directions[j] = {lane.pairs[j].first, lane.pairs[j].second};
        }
    }
    return record;
}

inline Record aaManeuver(const AaManeuver& values)
{
    return {vyn::core::eNavAaManeuverUpdate, androidAuto, bytesOf(aaManeuverRecord(values))};
}

inline Record aaLanes(const AaManeuver& values)
{
    return {vyn::core::eNavAaLaneUpdate, androidAuto, bytesOf(aaManeuverRecord(values))};
}

struct CpRoute {
    uint32_t turnByTurnState = 0;
    uint32_t routeGuidanceState = 1;
    std::vector<uint16_t> indexes;
    int32_t count = -1;  // -1: the number of indexes
    std::string destination = "Office";
    double destinationDistance = 12.5;
    uint32_t destinationUnit = 0;
    std::string remaining = "25 min";
    std::string road = "Ring Road";
    double percent = 40;
    double distance = 300;
    uint32_t unit = 2;
    int32_t stage = 1;
};

inline Record cpRoute(const CpRoute& values)
{
    vyn::stCarPlayRouteGuidance record{};
    record.turnByTurnState = values.turnByTurnState;
    record.routeGuidanceState = values.routeGuidanceState;
    // Count and array are independent: 20 indexes with a count of 30 send 30, while the loop below
    // copies at most kMaxCurrentManeuvers of them and leaves unused slots zero.
    record.currentList.count =
        static_cast<uint32_t>(values.count != -1 ? values.count : static_cast<int32_t>(values.indexes.size()));
    for (std::size_t i = 0; i < values.indexes.size() && i < vyn::kMaxCurrentManeuvers; ++i) {
        record.currentList.indices[i] = values.indexes[i];
    }
    record.destination.distance = values.destinationDistance;
    record.destination.distanceUnit = values.destinationUnit;
    putText(record.destination.destinationName, values.destination);
    putText(record.destination.remainingTravelTime, values.remaining);
    putText(record.drivingContext.currentRoadName, values.road);
    // The values are matched by position, so they must stay in the order of the packet struct's
    // members; swapping percent and distance, both doubles here, would still compile.
    record.maneuver = {values.percent, values.distance, values.unit, values.stage};
    return {vyn::core::eNavCpTurnByTurn, appleCarPlay, bytesOf(record)};
}

struct CpManeuver {
    uint16_t index = 0;
    int32_t mainType = 11;
    int32_t directionType = 3;
    int32_t kind = 0;
    std::vector<int32_t> sideStreets;
    int32_t sideStreetCount = -1;  // -1: the number of side streets
    std::string street = "Elm Street";
    std::string line = "Keep right";
    bool laneGuidance = false;
    // Matches the index given to cpLanes(): a maneuver with laneGuidance set and laneGuidanceIndex
    // 3 takes the lanes sent as cpLanes(3, ...). It is separate from the maneuver's own index.
    uint16_t laneGuidanceIndex = 0;
};

inline Record cpManeuver(const CpManeuver& values)
{
    vyn::stCarPlayManeuverUpdate record{};
    record.index = values.index;
    record.mainType = values.mainType;
    record.directionType = values.directionType;
    record.maneuverKind = values.kind;
    record.sideStreetCount = values.sideStreetCount != -1 ? values.sideStreetCount
                                                          : static_cast<int32_t>(values.sideStreets.size());
    for (std::size_t i = 0; i < values.sideStreets.size() && i < vyn::kMaxSideStreets; ++i) {
        record.sideStreets[i] = values.sideStreets[i];
    }
    putText(record.turnToStreetName, values.street);
    putText(record.formattedLine, values.line);
    record.hasLaneGuidance = values.laneGuidance;
    record.laneGuidanceIndex = values.laneGuidanceIndex;
    return {vyn::core::eNavCpManeuverUpdate, appleCarPlay, bytesOf(record)};
}

// CarPlay lane guidance; the lanes' pairs are (recommendation, type), as CarPlay sends them.
inline Record cpLanes(int16_t index, const std::vector<LaneInput>& lanes, int32_t laneCount = -1)
{
    vyn::stCarPlayLaneGuidanceInfoUpdate record{};
    record.index = index;
    record.laneCount = laneCount != -1 ? laneCount : static_cast<int32_t>(lanes.size());
    for (std::size_t i = 0; i < lanes.size() && i < vyn::kMaxLanes; ++i) {
        const LaneInput& lane = lanes[i];
        record.lanes[i].laneNumber = lane.number;
        record.lanes[i].moreLanesExistentToTheLeft = lane.left;
        record.lanes[i].moreLanesExistentToTheRight = lane.right;
        record.lanes[i].directionCount =
            lane.directionCount != -1 ? lane.directionCount : static_cast<int32_t>(lane.pairs.size());
        for (std::size_t j = 0; j < lane.pairs.size() && j < vyn::kMaxLaneDirections; ++j) {
            record.lanes[i].directions[j] = {lane.pairs[j].first, lane.pairs[j].second};
        }
    }
    return {vyn::core::eNavCpLaneGuidanceUpdate, appleCarPlay, bytesOf(record)};
}

struct ClManeuver {
    double percent = 20;
    int32_t directionType = 4;
    double distance = 150;
    int32_t mainType = 7;
    std::string street = "Bridge Road";
    std::string type = "turn";
    std::string line = "Turn right";
    std::string unit = "m";
    std::string icon = "icon://right";
};

// Both CarLife builders below use these bytes and differ in the subtype, so one ClManeuver can be
// sent either as a turn-by-turn record or as a maneuver update.
inline std::string clBytes(const ClManeuver& values)
{
    vyn::stManeuversCL record{};
    record.approachingDistanceInPercent = values.percent;
    record.directionType = values.directionType;
    record.distance = values.distance;
    record.mainType = values.mainType;
    putText(record.turnToStreetName, values.street);
    putText(record.type, values.type);
    putText(record.formattedLine, values.line);
    putText(record.distanceUnit, values.unit);
    putText(record.mainTypeIcon, values.icon);
    return bytesOf(record);
}

inline Record clTurnByTurn(const ClManeuver& values)
{
    return {vyn::core::eNavClTurnByTurn, baiduCarlife, clBytes(values)};
}

inline Record clManeuver(const ClManeuver& values)
{
    return {vyn::core::eNavClManeuverUpdate, baiduCarlife, clBytes(values)};
}

// A value inside a JSON answer, by a path of keys and array positions ("0.lanes.1.name"); a
// last step "#" gives the size of an array or object. "<none>" where the path leads nowhere.
inline std::string valueAt(const Poco::Dynamic::Var& root, const std::string& path)
{
    // Starts at the root and moves to a child with each step: "0.followUp.name" takes element 0 of
    // an array, its object followUp, then the name in it. An empty path has no steps and gives the
    // root itself.
    Poco::Dynamic::Var current = root;
    std::istringstream steps(path);
    std::string step;
    while (std::getline(steps, step, '.')) {
        if (current.isEmpty()) {
            return "<none>";
        }
        if (current.type() == typeid(Poco::JSON::Array::Ptr)) {
            const auto array = current.extract<Poco::JSON::Array::Ptr>();
            if (step == "#") {
                return std::to_string(array->size());
            }
            // In an array a step other than "#" has to be a number; std::stoul throws
            // std::invalid_argument for a step such as "name".
            const std::size_t position = std::stoul(step);
            if (position >= array->size()) {
                return "<none>";
            }
            current = array->get(static_cast<unsigned>(position));
        } else if (current.type() == typeid(Poco::JSON::Object::Ptr)) {
            const auto object = current.extract<Poco::JSON::Object::Ptr>();
            if (step == "#") {
                return std::to_string(object->size());
            }
            if (!object->has(step)) {
                return "<none>";
            }
            current = object->get(step);
        } else {
            return "<none>";
        }
    }
    // A path that ends at a container gives its JSON text; a plain value is converted, so the
    // boolean true reads as "true" and the number 120 as "120".
    if (current.type() == typeid(Poco::JSON::Array::Ptr) || current.type() == typeid(Poco::JSON::Object::Ptr)) {
        std::ostringstream text;
        Poco::JSON::Stringifier::stringify(current, text);
        return text.str();
    }
    return current.convert<std::string>();
}

} // namespace nav_test
