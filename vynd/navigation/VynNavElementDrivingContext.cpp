// The driving-context element: its JSON and its values from the phone's records.

#include "vynd/navigation/VynNavElementDrivingContext.h"

#include "platform/brax/core/BraxQueryOption.h"
#include "vynd/common/VynLog.h"
#include "vynd/elements/ElementModel.h"
#include "vynd/navigation/NavRecords.h"

namespace vyn {

namespace {

const std::string kContextNextManeuver = "nextManeuver";
const std::string kContextDestination = "destination";
const std::string kContextCurrentRoadName = "currentRoadName";
const std::string kContextTechnology = "technology";
const std::string kContextIsRouteGuidanceActive = "isRouteGuidanceActive";

} // namespace

const WordTable<eTechnology> VynNavElementDrivingContext::TECH_STRINGS{
    {androidAuto, "androidAuto"}, {appleCarPlay, "appleCarPlay"}, {baiduCarlife, "baiduCarlife"}};

VynNavElementDrivingContext::VynNavElementDrivingContext(kelp::BraxObject* parent) : kelp::BraxElement(parent) {}

bool VynNavElementDrivingContext::convertFromJornData(const stDrivingContexts& record,
                                                      const std::string& nextManeuverUri)
{
    bool changed = false;
    const std::string road = fieldText(record.currentRoadName);
    if (road != m_currentRoadName) {
        m_currentRoadName = road;
        changed = true;
    }
    if (m_nextManeuver.getURI() != nextManeuverUri) {
        m_nextManeuver = kelp::BraxElementRef(nextManeuverUri);
        changed = true;
    }
    VYN_LOG(kLogVerbose, "[VYN][Server] VYNNavElementDrivingContext: isShouldPublish = %d", static_cast<int>(changed));
    return changed;
}

bool VynNavElementDrivingContext::match(const kelp::BraxQueryOption& option) const
{
    return kelp::BraxObject::match(option) && option.match(kContextCurrentRoadName, m_currentRoadName) &&
           option.match(kContextTechnology, DataTypeToStatus(TECH_STRINGS, m_technology)) &&
           matchBool(option, kContextIsRouteGuidanceActive, m_isRouteGuidanceActive);
}

bool VynNavElementDrivingContext::textSearch(const kelp::BraxQueryOption& option) const
{
    return kelp::BraxObject::textSearch(option) || option.textSearch(m_currentRoadName) ||
           textSearchBool(option, m_isRouteGuidanceActive) ||
           option.textSearch(DataTypeToStatus(TECH_STRINGS, m_technology));
}

void VynNavElementDrivingContext::toJSON(Poco::JSON::Object& object, const kelp::BraxQueryOption& option,
                                         int depth) const
{
    kelp::BraxElement::toJSON(object, option, depth);
    if (depth < 0) {
        return;
    }
    if (option.includeField(kContextNextManeuver)) {
        setReference(object, kContextNextManeuver, m_nextManeuver, depth);
    }
    if (option.includeField(kContextDestination)) {
        // CarLife sends no destination.
        if (m_technology == baiduCarlife) {
            object.remove(kContextDestination);
        } else {
            setReference(object, kContextDestination, m_destination, depth);
        }
    }
    if (option.includeField(kContextCurrentRoadName)) {
        object.set(kContextCurrentRoadName, m_currentRoadName);
    }
    setWord(object, option, kContextTechnology, DataTypeToStatus(TECH_STRINGS, m_technology));
    if (option.includeField(kContextIsRouteGuidanceActive)) {
        object.set(kContextIsRouteGuidanceActive, m_isRouteGuidanceActive);
    }
}

kelp::BraxElement* VynNavElementDrivingContext::fromJSON(const Poco::JSON::Object* body)
{
    return kelp::BraxElement::fromJSON(body);
}

} // namespace vyn
