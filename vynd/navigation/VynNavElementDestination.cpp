// The destination element: its JSON and its values from the phone's records.

#include "vynd/navigation/VynNavElementDestination.h"

#include "platform/brax/core/BraxQueryOption.h"
#include "platform/brax/util/StringUtil.h"
#include "vynd/common/VynLog.h"
#include "vynd/navigation/NavRecords.h"

namespace vyn {

namespace {

const std::string kDestDistance = "distance";
const std::string kDestDistanceUnit = "distanceUnit";
const std::string kDestRemainingTravelTime = "remainingTravelTime";
const std::string kDestDestination = "destination";

} // namespace

VynNavElementDestination::VynNavElementDestination(kelp::BraxObject* parent) : kelp::BraxElement(parent) {}

std::string VynNavElementDestination::convertDistanceUnit(unsigned int code)
{
    return distanceUnitWord(code);
}

bool VynNavElementDestination::takeValues(double distance, uint32_t unitCode, const std::string& remainingTravelTime)
{
    bool changed = false;
    if (!sameDistance(distance, m_distance)) {
        m_distance = distance;
        changed = true;
    }
    const std::string unit = convertDistanceUnit(unitCode);
    if (unit != m_distanceUnit) {
        m_distanceUnit = unit;
        changed = true;
    }
    if (remainingTravelTime != m_remainingTravelTime) {
        m_remainingTravelTime = remainingTravelTime;
        changed = true;
    }
    return changed;
}

bool VynNavElementDestination::convertFromJornData(const stDestinations& record)
{
    bool changed = false;
    const std::string name = fieldText(record.destinationName);
    if (name != getName()) {
        setName(name);
        changed = true;
    }
    const std::string remaining = fieldText(record.remainingTravelTime);
    changed = takeValues(record.distance, record.distanceUnit, remaining) || changed;
    VYN_LOG(kLogVerbose,
            "[VYN][Server][CarPlay]: m_name =%s, m_distance =%0.2f, m_distanceUnits =%s, m_remainingTravelTime =%s, "
            "distance =%f, distanceUnits =%d, name =%s, remainingTravelTime =%s, isShouldPublish = %d ",
            getName().c_str(), m_distance, m_distanceUnit.c_str(), m_remainingTravelTime.c_str(), record.distance,
            static_cast<int>(record.distanceUnit), name.c_str(), remaining.c_str(), static_cast<int>(changed));
    return changed;
}

bool VynNavElementDestination::convertFromJornData(const stDestinationsAA& record)
{
    const std::string remaining = fieldText(record.remainingTravelTime);
    const bool changed = takeValues(record.distance, record.distanceUnit, remaining);
    VYN_LOG(kLogVerbose,
            "[VYN][Server][AndroidAuto]: m_distance =%f m_distanceUnit =%s, m_remainingTravelTime =%s distance =%f "
            "distanceUnits =%d, remainingTravelTime =%s, isShouldPublish = %d ",
            m_distance, m_distanceUnit.c_str(), m_remainingTravelTime.c_str(), record.distance,
            static_cast<int>(record.distanceUnit), remaining.c_str(), static_cast<int>(changed));
    return changed;
}

bool VynNavElementDestination::match(const kelp::BraxQueryOption& option) const
{
    return kelp::BraxObject::match(option) && option.match(kDestDistanceUnit, m_distanceUnit) &&
           option.match(kDestRemainingTravelTime, m_remainingTravelTime) &&
           option.match(kDestDistance, kelp::Util::StringUtil::toString(m_distance));
}

bool VynNavElementDestination::textSearch(const kelp::BraxQueryOption& option) const
{
    return kelp::BraxObject::textSearch(option) || option.textSearch(kelp::Util::StringUtil::toString(m_distance)) ||
           option.textSearch(m_distanceUnit) || option.textSearch(m_remainingTravelTime);
}

void VynNavElementDestination::toJSON(Poco::JSON::Object& object, const kelp::BraxQueryOption& option,
                                      int depth) const
{
    kelp::BraxElement::toJSON(object, option, depth);
    if (depth < 0) {
        return;
    }
    if (option.includeField(kDestDistance)) {
        object.set(kDestDistance, m_distance);
    }
    if (option.includeField(kDestDistanceUnit)) {
        object.set(kDestDistanceUnit, m_distanceUnit);
    }
    if (option.includeField(kDestRemainingTravelTime)) {
        object.set(kDestRemainingTravelTime, m_remainingTravelTime);
    }
    if (option.includeField(kDestDestination)) {
        kelp::BraxElementRef destination;
        {
            const kelp::Util::ScopedWriteLock copying(m_lock);
            destination = m_destination;
        }
        Poco::JSON::Object::Ptr referenced = new Poco::JSON::Object();
        destination.refToJSON(*referenced, kelp::BraxQueryOption::NO_FILTER, depth - 1);
        object.set(kDestDestination, referenced);
    }
}

kelp::BraxElement* VynNavElementDestination::fromJSON(const Poco::JSON::Object* body)
{
    return kelp::BraxElement::fromJSON(body);
}

} // namespace vyn
