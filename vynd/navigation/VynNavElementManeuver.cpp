// A maneuver element: its JSON, its values from the phone's records and its follow-up.

#include "vynd/navigation/VynNavElementManeuver.h"

#include "platform/brax/core/BraxQueryOption.h"
#include "platform/brax/util/StringUtil.h"
#include "vynd/common/VynLog.h"
#include "vynd/elements/ElementModel.h"
#include "vynd/navigation/NavJson.h"
#include "vynd/navigation/NavRecords.h"

#include <Poco/JSON/Array.h>

namespace vyn {

namespace {

const std::string kManeuverApproachingDistanceInPercent = "approachingDistanceInPercent";
const std::string kManeuverDirectionType = "directionType";
const std::string kManeuverDistance = "distance";
const std::string kManeuverDistanceUnit = "distanceUnit";
const std::string kManeuverFollowUp = "followUp";
const std::string kManeuverFormattedLine = "formattedLine";
const std::string kManeuverMainType = "mainType";
const std::string kManeuverMainTypeIcon = "mainTypeIcon";
const std::string kManeuverSideStreets = "sideStreets";
const std::string kManeuverStage = "stage";
const std::string kManeuverTurnToStreetName = "turnToStreetName";
const std::string kManeuverTurnToStreetNameLong = "turnToStreetNameLong";
const std::string kManeuverType = "type";
const std::string kManeuverLanes = "lanes";

template <typename T>
bool take(T& member, const T& value)
{
    if (member == value) {
        return false;
    }
    member = value;
    return true;
}

bool takeDistance(double& member, double value)
{
    if (sameDistance(value, member)) {
        return false;
    }
    member = value;
    return true;
}

} // namespace

VynNavElementManeuver::VynNavElementManeuver(kelp::BraxObject* parent) : kelp::BraxElement(parent) {}

std::string VynNavElementManeuver::convertStage(unsigned int code) const
{
    return stageWord(code, m_stage);
}

std::string VynNavElementManeuver::convertDistanceUnit(unsigned int code)
{
    return distanceUnitWord(code);
}

bool VynNavElementManeuver::convertFromJornData(const stManeuversCL& record)
{
    VYN_LOG(kLogVerbose,
            "[VYN][Server] approachingDistanceInPercent = %lf directionType = %d distance = %lf mainType = %d "
            "locationSide = %d turnToStreetName = %s type = %s formattedLine = %s distanceUnit = %s mainTypeIcon = %s",
            record.approachingDistanceInPercent, record.directionType, record.distance, record.mainType,
            record.locationSide, fieldText(record.turnToStreetName).c_str(), fieldText(record.type).c_str(),
            fieldText(record.formattedLine).c_str(), fieldText(record.distanceUnit).c_str(),
            fieldText(record.mainTypeIcon).c_str());
    bool changed = takeDistance(m_approachingDistanceInPercent, record.approachingDistanceInPercent);
    changed = take(m_directionType, record.directionType) || changed;
    changed = takeDistance(m_distance, record.distance) || changed;
    changed = take(m_distanceUnit, fieldText(record.distanceUnit)) || changed;
    changed = take(m_mainTypeIcon, fieldText(record.mainTypeIcon)) || changed;
    changed = take(m_formattedLine, fieldText(record.formattedLine)) || changed;
    changed = take(m_mainType, record.mainType) || changed;
    changed = take(m_turnToStreetName, fieldText(record.turnToStreetName)) || changed;
    changed = take(m_type, fieldText(record.type)) || changed;
    VYN_LOG(kLogVerbose, "[VYN][Server] VynNavElementManeuver: isShouldPublish = %d", static_cast<int>(changed));
    return changed;
}

bool VynNavElementManeuver::convertFromJornData(const stManeuvers_distance& record)
{
    bool changed = takeDistance(m_distance, record.distance);
    changed = take(m_distanceUnit, convertDistanceUnit(record.distanceUnit)) || changed;
    if (record.hasTurnToStreetName) {
        m_turnToStreetName = fieldText(record.turnToStreetName);
        changed = true;
    }
    if (record.hasFormattedLine) {
        m_formattedLine = fieldText(record.formattedLine);
        changed = true;
    }
    VYN_LOG(kLogVerbose, "[VYN][Server] - distance = %lf distanceUnit = %d isShouldPublish %d", record.distance,
            static_cast<int>(record.distanceUnit), static_cast<int>(changed));
    return changed;
}

bool VynNavElementManeuver::convertFromJornManeuerDataUpdate(const stCarPlayManeuvers& record)
{
    bool changed = takeDistance(m_approachingDistanceInPercent, record.approachingDistanceInPercent);
    changed = takeDistance(m_distance, record.distance) || changed;
    changed = take(m_distanceUnit, convertDistanceUnit(record.distanceUnit)) || changed;
    changed = take(m_stage, convertStage(static_cast<uint32_t>(record.stage))) || changed;
    VYN_LOG(kLogVerbose,
            "[VYN][Server] approachingDistanceInPercent =%lf distance =%lf, distanceUnits =%d,  stage =%d, "
            "isShouldPublish = %d",
            record.approachingDistanceInPercent, record.distance, static_cast<int>(record.distanceUnit), record.stage,
            static_cast<int>(changed));
    return changed;
}

std::string VynNavElementManeuver::followUpUri() const
{
    const kelp::Util::ScopedWriteLock copying(m_lock);
    return m_followUp.getURI();
}

void VynNavElementManeuver::setFollowUp(const std::string& uri)
{
    const kelp::Util::ScopedWriteLock writing(m_lock);
    m_followUp = kelp::BraxElementRef(uri);
}

std::vector<std::pair<const std::string*, std::string>> VynNavElementManeuver::scalarTexts() const
{
    using kelp::Util::StringUtil;
    return {
        {&kManeuverApproachingDistanceInPercent, StringUtil::toString(m_approachingDistanceInPercent)},
        {&kManeuverDirectionType, StringUtil::toString(static_cast<int>(m_directionType))},
        {&kManeuverDistance, StringUtil::toString(m_distance)},
        {&kManeuverDistanceUnit, m_distanceUnit},
        {&kManeuverFormattedLine, m_formattedLine},
        {&kManeuverMainType, StringUtil::toString(static_cast<int>(m_mainType))},
        {&kManeuverMainTypeIcon, m_mainTypeIcon},
        {&kManeuverStage, m_stage},
        {&kManeuverTurnToStreetName, m_turnToStreetName},
        {&kManeuverTurnToStreetNameLong, m_turnToStreetNameLong},
        {&kManeuverType, m_type},
    };
}

bool VynNavElementManeuver::match(const kelp::BraxQueryOption& option) const
{
    if (!kelp::BraxObject::match(option)) {
        return false;
    }
    for (const auto& [key, text] : scalarTexts()) {
        if (!option.match(*key, text)) {
            return false;
        }
    }
    return true;
}

bool VynNavElementManeuver::textSearch(const kelp::BraxQueryOption& option) const
{
    if (kelp::BraxObject::textSearch(option)) {
        return true;
    }
    for (const auto& [key, text] : scalarTexts()) {
        if (option.textSearch(text)) {
            return true;
        }
    }
    return false;
}

void VynNavElementManeuver::toJSON(Poco::JSON::Object& object, const kelp::BraxQueryOption& option, int depth) const
{
    kelp::BraxElement::toJSON(object, option, depth);
    if (depth < 0) {
        return;
    }
    if (option.includeField(kManeuverApproachingDistanceInPercent)) {
        // Before the approach the phone's percentage says nothing yet.
        if (m_stage == "follow" || m_stage == "prepare") {
            object.remove(kManeuverApproachingDistanceInPercent);
        } else {
            object.set(kManeuverApproachingDistanceInPercent, m_approachingDistanceInPercent);
        }
    }
    if (option.includeField(kManeuverDirectionType)) {
        object.set(kManeuverDirectionType, static_cast<int>(m_directionType));
    }
    if (option.includeField(kManeuverDistance)) {
        object.set(kManeuverDistance, m_distance);
    }
    if (option.includeField(kManeuverDistanceUnit)) {
        object.set(kManeuverDistanceUnit, m_distanceUnit);
    }
    if (option.includeField(kManeuverFollowUp)) {
        // Resolved after the element's lock is released: the follow-up is written with its
        // own lock, and a chain must never hold two element locks at once.
        setReference(object, kManeuverFollowUp, kelp::BraxElementRef(followUpUri()), depth);
    }
    if (option.includeField(kManeuverFormattedLine)) {
        object.set(kManeuverFormattedLine, m_formattedLine);
    }
    if (option.includeField(kManeuverMainType)) {
        object.set(kManeuverMainType, static_cast<int>(m_mainType));
    }
    if (option.includeField(kManeuverMainTypeIcon)) {
        object.set(kManeuverMainTypeIcon, m_mainTypeIcon);
    }
    if (option.includeField(kManeuverSideStreets)) {
        Poco::JSON::Array::Ptr streets = new Poco::JSON::Array();
        for (const int32_t street : m_sideStreets) {
            streets->add(static_cast<int>(street));
        }
        object.set(kManeuverSideStreets, streets);
    }
    if (option.includeField(kManeuverStage)) {
        object.set(kManeuverStage, m_stage);
    }
    if (option.includeField(kManeuverTurnToStreetName)) {
        object.set(kManeuverTurnToStreetName, m_turnToStreetName);
    }
    if (option.includeField(kManeuverTurnToStreetNameLong)) {
        object.set(kManeuverTurnToStreetNameLong, m_turnToStreetNameLong);
    }
    if (option.includeField(kManeuverType)) {
        object.set(kManeuverType, m_type);
    }
    if (option.includeField(kManeuverLanes)) {
        setPresentReferenceList(object, kManeuverLanes, m_lanes, depth);
    }
}

kelp::BraxElement* VynNavElementManeuver::fromJSON(const Poco::JSON::Object* body)
{
    return kelp::BraxElement::fromJSON(body);
}

} // namespace vyn
