// The destinations resource: the route's destination from the phones' records.

#include "vynd/navigation/VynNavResDestination.h"

#include "vynd/common/VynLog.h"
#include "vynd/navigation/NavRecords.h"

#include <map>

namespace vyn {

namespace {

// Keeps the route's single destination and hands out its URI for use as a reference. With Android
// Auto, createDestination makes or renames the element, and the handler for distance records then
// only updates what is held; with CarPlay one handler does both. Each of them takes the resource's
// write lock and works on the element first_l finds. A new element is reported as a change of the
// list, a changed value as a change of the element.
template <typename T>
ElementOrder<VynNavElementDestination> orderBy(T VynNavElementDestination::*member)
{
    return [member](const VynNavElementDestination& a, const VynNavElementDestination& b) {
        return a.*member < b.*member;
    };
}

} // namespace

VynNavResDestination& VynNavResDestination::getInstance()
{
    static VynNavResDestination resource;
    return resource;
}

VynNavResDestination::VynNavResDestination() : NavResource("destinations", "VynNavResDestination::") {}

ElementOrder<VynNavElementDestination> VynNavResDestination::attributeOrder(const std::string& member)
{
    // Built once, on the first call. The keys are the member names as spelled in the code, and a
    // name that is not listed gets an empty order, so a caller has to test the result before
    // comparing with it.
    static const std::map<std::string, ElementOrder<VynNavElementDestination>> orders{
        {"m_distance", orderBy(&VynNavElementDestination::m_distance)},
        {"m_distanceUnit", orderBy(&VynNavElementDestination::m_distanceUnit)},
        {"m_remainingTravelTime", orderBy(&VynNavElementDestination::m_remainingTravelTime)},
    };
    const auto found = orders.find(member);
    return found != orders.end() ? found->second : ElementOrder<VynNavElementDestination>{};
}

void VynNavResDestination::addElement(kelp::BraxElement*) {}

VynNavElementDestination* VynNavResDestination::create_l(const std::string& name)
{
    auto* destination = new VynNavElementDestination(this);
    destination->setName(name);
    // Filed in the map directly, because this class's addElement does nothing and the new element
    // would not be held.
    mElements[destination->getId()] = destination;
    markListChanged();
    return destination;
}

void VynNavResDestination::handleDestination(const stDestinationsAA& record)
{
    const NavWriteGuard writing(mLock);
    VynNavElementDestination* destination = first_l();
    VYN_LOG(kLogVerbose, "handle Destination AA m_element: %s", destination != nullptr ? "not nullptr" : "nullptr");
    if (destination != nullptr && destination->convertFromJornData(record)) {
        markElementChanged(*destination);
    }
}

std::string VynNavResDestination::createDestination(std::string name)
{
    const NavWriteGuard writing(mLock);
    VynNavElementDestination* destination = first_l();
    if (destination == nullptr) {
        destination = create_l(name);
    } else if (destination->getName() != name) {
        // Shown with the next change of a value, as the phone sends one with every distance.
        destination->setName(name);
    }
    const std::string uri = destination->getURI();
    VYN_LOG(kLogVerbose, "uri of Destination element: %s, destination name: %s", uri.c_str(), name.c_str());
    return uri;
}

std::string VynNavResDestination::handleDestination(const stDestinations& record)
{
    const NavWriteGuard writing(mLock);
    VynNavElementDestination* destination = first_l();
    if (destination == nullptr) {
        // The values of a new destination are set without markElementChanged, as create_l has
        // already marked the list as changed.
        destination = create_l(fieldText(record.destinationName));
        destination->m_distance = record.distance;
        destination->m_distanceUnit = VynNavElementDestination::convertDistanceUnit(record.distanceUnit);
        destination->m_remainingTravelTime = fieldText(record.remainingTravelTime);
    } else if (destination->convertFromJornData(record)) {
        markElementChanged(*destination);
    }
    // Read while the lock is still held, so that clearElement cannot remove the destination in
    // between.
    const std::string uri = destination->getURI();
    VYN_LOG(kLogVerbose, "uri of Destination element: %s", uri.c_str());
    return uri;
}

void VynNavResDestination::clearElement()
{
    const NavWriteGuard writing(mLock);
    removeAll_l();
}

} // namespace vyn
