// The maneuvers resource: the phones' maneuver records with their lanes and follow-ups.

#include "vynd/navigation/VynNavResManeuver.h"

#include "vynd/common/VynLog.h"
#include "vynd/navigation/NavRecords.h"
#include "vynd/navigation/VynNavResLane.h"
#include "vynd/navigation/VynNavResLaneDirection.h"

#include <algorithm>
#include <map>

namespace vyn {

namespace {

// Turns the phones' maneuver records into elements with lanes, directions and follow-ups. Android
// Auto and CarLife keep one maneuver that is replaced or updated in place, while CarPlay keeps
// several, found by their index and chained in the order of the phone's current list. Public calls
// that change elements take this resource's write lock, and the _l helpers expect it to be held;
// lanes and lane directions are locked after it. New maneuvers mark the list as changed, altered
// ones the element.
template <typename T>
ElementOrder<VynNavElementManeuver> orderBy(T VynNavElementManeuver::*member)
{
    return [member](const VynNavElementManeuver& a, const VynNavElementManeuver& b) { return a.*member < b.*member; };
}

// Keeps the order of the lanes. Only URIs are stored, so the lanes remain with their own resource
// and have to be cleared there when the maneuver goes.
std::vector<kelp::BraxElementRef> referencesTo(const std::vector<VynNavElementLane*>& lanes)
{
    std::vector<kelp::BraxElementRef> references;
    for (const VynNavElementLane* lane : lanes) {
        references.emplace_back(lane->getURI());
    }
    return references;
}

void logManeuver(const VynNavElementManeuver& maneuver)
{
    VYN_LOG(kLogVerbose, "[VYN][Server] MainType = %x DirectionType = %x FormattedLine %s",
            static_cast<unsigned>(maneuver.m_mainType), static_cast<unsigned>(maneuver.m_directionType),
            maneuver.m_formattedLine.c_str());
}

} // namespace

const WordTable<eLaneDirectionsType> VynNavResManeuver::TYPE_STRINGS{
    {laneDirectionLeft, "left"},           {laneDirectionRight, "right"},
    {laneDirectionHalfLeft, "half-left"},  {laneDirectionStraight, "straight"},
    {laneDirectionHalfRight, "half-right"}, {laneDirectionSharpLeft, "sharp-left"},
    {laneDirectionSharpRight, "sharp-right"}, {laneDirectionUTurnLeft, "u-turn-left"},
    {laneDirectionUTurnRight, "u-turn-right"},
};

const WordTable<eLaneDirectionsRecommendType> VynNavResManeuver::RECOMMENDATION_STRINGS{
    {laneRecommended, "recommended"}, {lanePossible, "possible"}, {laneNotPossible, "not-possible"}};

std::vector<uint16_t> listedIndexes(const stCarPlayManeuverCurrentList& list)
{
    // The count comes from the phone's record and serves as a pointer offset below, so it is
    // limited first; a larger one would read past the array.
    const int count = clampedCount(list.count, kMaxCurrentManeuvers);
    return std::vector<uint16_t>(list.indices, list.indices + count);
}

VynNavResManeuver& VynNavResManeuver::getInstance()
{
    static VynNavResManeuver resource;
    return resource;
}

VynNavResManeuver::VynNavResManeuver() : NavResource("maneuvers", "") {}

ElementOrder<VynNavElementManeuver> VynNavResManeuver::attributeOrder(const std::string& member)
{
    // Holds the scalar attributes only: asking for m_lanes or m_sideStreets yields an empty order.
    // Text attributes compare character by character, so "10" sorts before "9".
    static const std::map<std::string, ElementOrder<VynNavElementManeuver>> orders{
        {"m_approachingDistanceInPercent", orderBy(&VynNavElementManeuver::m_approachingDistanceInPercent)},
        {"m_directionType", orderBy(&VynNavElementManeuver::m_directionType)},
        {"m_distance", orderBy(&VynNavElementManeuver::m_distance)},
        {"m_distanceUnit", orderBy(&VynNavElementManeuver::m_distanceUnit)},
        {"m_formattedLine", orderBy(&VynNavElementManeuver::m_formattedLine)},
        {"m_mainType", orderBy(&VynNavElementManeuver::m_mainType)},
        {"m_mainTypeIcon", orderBy(&VynNavElementManeuver::m_mainTypeIcon)},
        {"m_stage", orderBy(&VynNavElementManeuver::m_stage)},
        {"m_turnToStreetName", orderBy(&VynNavElementManeuver::m_turnToStreetName)},
        {"m_turnToStreetNameLong", orderBy(&VynNavElementManeuver::m_turnToStreetNameLong)},
        {"m_type", orderBy(&VynNavElementManeuver::m_type)},
    };
    const auto found = orders.find(member);
    return found != orders.end() ? found->second : ElementOrder<VynNavElementManeuver>{};
}

// Creates the directions first, then the lane that references them. With a = 2, b = 1 and two
// directions, this gives "laneDirection-2-1-0", "laneDirection-2-1-1" and the lane "lanes-2-1".
// Each create call releases its lock before the next one starts, so the lane directions lock is
// not held when the lanes lock is taken.
std::pair<std::string, VynNavElementLane*> VynNavResManeuver::createLane(const LaneCodes& codes, short a, short b)
{
    std::vector<std::pair<std::string, VynNavElementLaneDirection*>> directions;
    short position = 0;
    for (const auto& [type, recommendation] : codes.directions) {
        VynNavElementLaneDirection* direction = VynNavResLaneDirection::getInstance().createLaneDirectionElement(
            DataTypeToStatus(TYPE_STRINGS, static_cast<eLaneDirectionsType>(type)),
            DataTypeToStatus(RECOMMENDATION_STRINGS, static_cast<eLaneDirectionsRecommendType>(recommendation)), a, b,
            position++);
        directions.emplace_back(direction->getId(), direction);
    }
    VynNavElementLane* lane =
        VynNavResLane::getInstance().createLaneElement(codes.moreLanesLeft, codes.moreLanesRight, a, b, directions);
    return {lane->getId(), lane};
}

std::vector<VynNavElementLane*> VynNavResManeuver::createLaneAndLaneDirectionElements(const stManeuversAA& record)
{
    std::vector<VynNavElementLane*> lanes;
    // Both counts, here and for the directions of each lane, are limited to the record's array
    // sizes before they bound a loop.
    const int laneCount = clampedCount(record.laneCount, kMaxLanes);
    for (int i = 0; i < laneCount; ++i) {
        const stLaneAA& lane = record.lanes[i];
        LaneCodes codes{lane.moreLanesExistentToTheLeft, lane.moreLanesExistentToTheRight, {}};
        const int directionCount = clampedCount(lane.directionCount, kMaxLaneDirections);
        for (int j = 0; j < directionCount; ++j) {
            codes.directions.emplace_back(lane.directions[j].type, lane.directions[j].recommendation);
        }
        // Every lane of an Android Auto record gets the numbers 0 and 0, so the lanes share the
        // name "lanes-0-0" and cannot be told apart by it; the maneuver's references go by URI.
        lanes.push_back(createLane(codes, 0, 0).second);
    }
    return lanes;
}

// A linear search, because the map is keyed by element id and not by the CarPlay index. Maneuvers
// that did not come from CarPlay keep the index -1.
VynNavElementManeuver* VynNavResManeuver::findIndex_l(int index) const
{
    for (const auto& [id, maneuver] : mElements) {
        if (maneuver->m_index == index) {
            return maneuver;
        }
    }
    return nullptr;
}

void VynNavResManeuver::removeManeuver_l(const std::string& id)
{
    const auto found = mElements.find(id);
    if (found == mElements.end()) {
        return;
    }
    // The lanes have to go before the maneuver, as its m_lanes is the only record here of which
    // lanes belong to it. Calling removeElement_l alone would leave them behind in their resource.
    VynNavResLane::getInstance().clearElements(found->second);
    removeElement_l(id);
}

void VynNavResManeuver::removeAllManeuvers_l()
{
    // Starts again from begin() each time, since every removal alters the map and would invalidate
    // an iterator to the removed entry. It goes through removeManeuver_l so that lanes and
    // directions are cleared too.
    while (!mElements.empty()) {
        removeManeuver_l(mElements.begin()->first);
    }
}

VynNavElementManeuver* VynNavResManeuver::create_l(const std::string& name)
{
    auto* maneuver = new VynNavElementManeuver(this);
    maneuver->setName(name);
    addElement(maneuver);
    markListChanged();
    return maneuver;
}

void VynNavResManeuver::udpateAaManeuverDistance(const stManeuvers_distance& record)
{
    const NavWriteGuard writing(mLock);
    // The distance record names no maneuver, so it can be applied only when exactly one is held;
    // with none or several it is dropped.
    if (mElements.size() != 1) {
        VYN_LOG(kLogInfo, "[VYN][Server] haven't any maneuver element");
        return;
    }
    VynNavElementManeuver& maneuver = *first_l();
    if (maneuver.convertFromJornData(record)) {
        markElementChanged(maneuver);
    }
}

std::string VynNavResManeuver::udpateAaManeuverElement(const stManeuversAA& record)
{
    const NavWriteGuard writing(mLock);
    if (!mElements.empty()) {
        VYN_LOG(kLogVerbose, "[VYN][Server] Number of maneuver element: %lu",
                static_cast<unsigned long>(mElements.size()));
        removeAllManeuvers_l();
    }
    VynNavElementManeuver* maneuver = create_l("maneuvers");
    maneuver->m_directionType = record.directionType;
    // On a new maneuver, a code without a stage word leaves the stage empty, because convertStage
    // then returns the stage the element already has.
    maneuver->m_stage = maneuver->convertStage(static_cast<uint32_t>(record.stage));
    maneuver->m_formattedLine = fieldText(record.formattedLine);
    maneuver->m_mainType = record.mainType;
    maneuver->m_turnToStreetName = fieldText(record.turnToStreetName);
    logManeuver(*maneuver);
    // Runs with the maneuvers lock held and takes the lanes and lane directions locks inside,
    // which is the permitted order.
    maneuver->m_lanes = referencesTo(createLaneAndLaneDirectionElements(record));
    VYN_LOG(kLogVerbose, "[VYN][Server] Lane Guidance update sizeLanes = %lu",
            static_cast<unsigned long>(maneuver->m_lanes.size()));
    return maneuver->getURI();
}

void VynNavResManeuver::handleTurnByTurnLaneUpdate(const stManeuversAA& record)
{
    const NavWriteGuard writing(mLock);
    // The list is marked before the check, so it counts as changed even when no maneuver is held
    // and the lanes are dropped.
    markListChanged();
    VynNavElementManeuver* maneuver = first_l();
    if (maneuver == nullptr) {
        return;
    }
    // The update holds the maneuver's lanes as they are now: the lanes of the last update go,
    // so that a phone that keeps sending them does not pile them up.
    VynNavResLane::getInstance().clearElements(maneuver);
    // Assigned, not appended: the old references name lanes that were removed just above.
    maneuver->m_lanes = referencesTo(createLaneAndLaneDirectionElements(record));
    VYN_LOG(kLogVerbose, "[VYN][Server] Lane Guidance update sizeLanes = %lu",
            static_cast<unsigned long>(maneuver->m_lanes.size()));
    markElementChanged(*maneuver);
}

std::string VynNavResManeuver::clearThenCreateClManeuverElement(const stManeuversCL& record)
{
    const NavWriteGuard writing(mLock);
    removeAllManeuvers_l();
    VynNavElementManeuver* maneuver = create_l("maneuvers");
    // The result is ignored, because create_l has already marked the list and the new maneuver is
    // announced with it.
    maneuver->convertFromJornData(record);
    return maneuver->getURI();
}

std::string VynNavResManeuver::udpateClManeuverElement(const stManeuversCL& record)
{
    const NavWriteGuard writing(mLock);
    // More than one maneuver does not fit this update, so all are dropped and the block below
    // makes a single new one. With none held it does the same, and with exactly one the element
    // keeps its URI.
    if (mElements.size() > 1) {
        VYN_LOG(kLogError, "[VYN][Server] Number of maneuver element is invalid (number of maneuver element: %lu)",
                static_cast<unsigned long>(mElements.size()));
        removeAllManeuvers_l();
    }
    if (mElements.empty()) {
        VynNavElementManeuver* maneuver = create_l("maneuvers");
        maneuver->convertFromJornData(record);
        return maneuver->getURI();
    }
    VynNavElementManeuver& maneuver = *first_l();
    if (maneuver.convertFromJornData(record)) {
        markElementChanged(maneuver);
    }
    return maneuver.getURI();
}

// Removes every maneuver whose index the phone no longer lists and tells the caller whether any
// went. With 3, 4 and 5 held and 4 and 5 listed, 3 is removed and the result is true. An empty
// list removes all of them. A maneuver with index -1 always goes, since the listed indexes are
// unsigned and cannot equal it.
bool VynNavResManeuver::deleteNoLongReportManeuvers(const stCarPlayManeuverCurrentList& list)
{
    const std::vector<uint16_t> indexes = listedIndexes(list);
    const NavWriteGuard writing(mLock);
    if (mElements.empty()) {
        return false;
    }
    // The ids are gathered first and removed afterwards, because erasing from the map inside the
    // range loop would invalidate its iterator.
    std::vector<std::string> gone;
    for (const auto& [id, maneuver] : mElements) {
        if (std::find(indexes.begin(), indexes.end(), maneuver->m_index) == indexes.end()) {
            gone.push_back(id);
        }
    }
    for (const std::string& id : gone) {
        removeManeuver_l(id);
    }
    VYN_LOG(kLogVerbose, "[VYN][Server] isShouldPublish = %d", static_cast<int>(!gone.empty()));
    return !gone.empty();
}

bool VynNavResManeuver::updateExistBraxElements(int index, const stCarPlayManeuvers& values)
{
    const NavWriteGuard writing(mLock);
    VynNavElementManeuver* maneuver = findIndex_l(index);
    // False means either that no maneuver has this index or that its values were already the same;
    // the caller cannot tell the two apart from the result.
    if (maneuver == nullptr) {
        return false;
    }
    VYN_LOG(kLogVerbose, "[VYN][Server] Update maneuver element index = %d ", index);
    const bool changed = maneuver->convertFromJornManeuerDataUpdate(values);
    if (changed) {
        markElementChanged(*maneuver);
    }
    return changed;
}

bool VynNavResManeuver::createCpManeuerElement(int index, const stCarPlayManeuverUpdate& update,
                                               const stCarPlayManeuvers& values)
{
    const NavWriteGuard writing(mLock);
    // A new update of an index replaces the maneuver the index had: the phone describes each
    // maneuver anew, and keeping both would grow the list with every repetition.
    if (const VynNavElementManeuver* held = findIndex_l(index)) {
        removeManeuver_l(held->getId());
    }
    // The name is built from the index in the update, for example "maneuvers3" for 3, while later
    // lookups use m_index, which comes from the argument.
    VynNavElementManeuver* maneuver = create_l("maneuvers" + std::to_string(update.index));
    maneuver->m_index = index;
    maneuver->m_approachingDistanceInPercent = values.approachingDistanceInPercent;
    maneuver->m_distance = values.distance;
    maneuver->m_stage = maneuver->convertStage(static_cast<uint32_t>(values.stage));
    maneuver->m_distanceUnit = VynNavElementManeuver::convertDistanceUnit(values.distanceUnit);
    maneuver->m_formattedLine = fieldText(update.formattedLine);
    maneuver->m_directionType = update.directionType;
    maneuver->m_mainType = update.mainType;
    // Limited before it is used as the end of the copied range; a count of 0 leaves the list
    // empty.
    const int streets = clampedCount(update.sideStreetCount, kMaxSideStreets);
    maneuver->m_sideStreets.assign(update.sideStreets, update.sideStreets + streets);
    maneuver->m_turnToStreetName = fieldText(update.turnToStreetName);
    maneuver->m_type = update.maneuverKind != 0 ? "location" : "directions";
    logManeuver(*maneuver);
    return true;
}

// Adds to the lanes the maneuver already has, unlike the Android Auto update, which replaces them.
// If no maneuver has the index, the lanes are referenced by none and removeManeuver_l will not
// reach them, so the maneuver has to be created first.
void VynNavResManeuver::appendLanes(int index, const std::vector<VynNavElementLane*>& lanes)
{
    const NavWriteGuard writing(mLock);
    if (VynNavElementManeuver* maneuver = findIndex_l(index)) {
        const std::vector<kelp::BraxElementRef> references = referencesTo(lanes);
        maneuver->m_lanes.insert(maneuver->m_lanes.end(), references.begin(), references.end());
        markElementChanged(*maneuver);
    }
}

// Links each listed maneuver to the next one held. For the list 4, 5, 6 with 5 not held, 4 is
// followed by 6 and 6 by nothing; for 4, 5, 4 the second 4 is skipped and the chain ends at 5. It
// resolves indexes against the held maneuvers, so creations and deletions for the same list should
// come first. Held maneuvers that are not listed keep their follow-up.
bool VynNavResManeuver::updateElementsFollowUp(const stCarPlayManeuverCurrentList& list)
{
    const std::vector<uint16_t> indexes = listedIndexes(list);
    const NavWriteGuard writing(mLock);
    bool changed = false;
    std::vector<VynNavElementManeuver*> chained;
    for (const uint16_t index : indexes) {
        VynNavElementManeuver* maneuver = findIndex_l(index);
        // An index the list names again is chained once: a maneuver never follows itself or
        // one that comes before it.
        if (maneuver == nullptr || std::find(chained.begin(), chained.end(), maneuver) != chained.end()) {
            continue;
        }
        // Only a differing follow-up is written, so sending the same list again marks nothing and
        // returns false.
        if (!chained.empty() && chained.back()->followUpUri() != maneuver->getURI()) {
            chained.back()->setFollowUp(maneuver->getURI());
            markElementChanged(*chained.back());
            changed = true;
        }
        chained.push_back(maneuver);
    }
    // Nothing follows the last listed maneuver, also when an earlier list had it followed.
    if (!chained.empty() && !chained.back()->followUpUri().empty()) {
        chained.back()->setFollowUp("");
        markElementChanged(*chained.back());
        changed = true;
    }
    VYN_LOG(kLogVerbose, "[VYN][Server] isShouldPublish = %d", static_cast<int>(changed));
    return changed;
}

std::string VynNavResManeuver::currentManeuverUri(const std::vector<uint16_t>& indexes, bool followRoad)
{
    const NavWriteGuard writing(mLock);
    // The first listed index that is held decides, so with 7 and 8 listed and only 8 held, the URI
    // of 8 is returned. If none is held, the result is an empty string.
    for (const uint16_t index : indexes) {
        VynNavElementManeuver* maneuver = findIndex_l(index);
        if (maneuver == nullptr) {
            continue;
        }
        // The two types are overwritten in the held element itself, not just for this answer.
        // Comparing first keeps repeated calls from marking it as changed again.
        if (followRoad && (maneuver->m_directionType != 0 || maneuver->m_mainType != 9)) {
            maneuver->m_directionType = 0;
            maneuver->m_mainType = 9;
            markElementChanged(*maneuver);
        }
        return maneuver->getURI();
    }
    return {};
}

void VynNavResManeuver::clearElements()
{
    const NavWriteGuard writing(mLock);
    removeAllManeuvers_l();
}

} // namespace vyn
