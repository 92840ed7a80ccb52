// The lanes resource: makes the lanes of a maneuver and clears them with it.

#include "vynd/navigation/VynNavResLane.h"

#include "vynd/common/VynLog.h"
#include "vynd/navigation/VynNavElementManeuver.h"
#include "vynd/navigation/VynNavResLaneDirection.h"

namespace vyn {

// Makes the lanes that maneuvers refer to and removes them again together with their directions. A
// lane is created after its directions, since it takes them as references, and removed after them,
// since its references are what finds them. Locks are taken from lanes to lane directions, so
// nothing holding the lane directions lock may call in here.
VynNavResLane& VynNavResLane::getInstance()
{
    static VynNavResLane resource;
    return resource;
}

VynNavResLane::VynNavResLane() : NavResource("lanes", "VynNavResLane::") {}

ElementOrder<VynNavElementLane> VynNavResLane::attributeOrder(const std::string&)
{
    return {};
}

VynNavElementLane* VynNavResLane::createLaneElement(
    bool moreLanesLeft, bool moreLanesRight, short a, short b,
    std::vector<std::pair<std::string, VynNavElementLaneDirection*>> directions)
{
    const NavWriteGuard writing(mLock);
    auto* lane = new VynNavElementLane(this);
    VYN_LOG(kLogVerbose, "[VYN][Server] - moreLanesExistentToTheLeft = %d moreLanesExistentToTheRight = %d",
            static_cast<int>(moreLanesLeft), static_cast<int>(moreLanesRight));
    lane->setName("lanes-" + std::to_string(a) + "-" + std::to_string(b));
    lane->m_moreLanesExistentToTheLeft = moreLanesLeft;
    lane->m_moreLanesExistentToTheRight = moreLanesRight;
    addElement(lane);
    lane->updateLaneDirections(std::move(directions));
    markListChanged();
    return lane;
}

void VynNavResLane::clearElements(const VynNavElementManeuver* maneuver)
{
    if (maneuver == nullptr) {
        return;
    }
    const NavWriteGuard writing(mLock);
    for (const std::string& id : referencedIds_l(maneuver->m_lanes)) {
        VYN_LOG(kLogVerbose, "[VYN][Server] Clear Lane Elements");
        // The directions go first, while the lane still exists to name them. The at call throws
        // std::out_of_range for an id that is not held, so the loop relies on referencedIds_l
        // giving held ids, each one once.
        VynNavResLaneDirection::getInstance().clearElements(mElements.at(id));
        removeElement_l(id);
    }
}

void VynNavResLane::clearElements()
{
    const NavWriteGuard writing(mLock);
    removeAll_l();
}

} // namespace vyn
