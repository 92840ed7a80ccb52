// The lane-directions resource: makes the directions of a lane and clears them with it.

#include "vynd/navigation/VynNavResLaneDirection.h"

#include "vynd/common/VynLog.h"
#include "vynd/navigation/VynNavElementLane.h"

namespace vyn {

// Makes the directions that lanes refer to and removes them, either those of one lane or all at
// once. Both kinds of change run under this resource's write lock, and the lock is taken and
// released within each call, so a caller that creates several directions takes it once for each.
// The returned pointer stays the property of the resource and is valid until the direction is
// cleared.
VynNavResLaneDirection& VynNavResLaneDirection::getInstance()
{
    static VynNavResLaneDirection resource;
    return resource;
}

VynNavResLaneDirection::VynNavResLaneDirection() : NavResource("laneDirections", "VynNavResLaneDirection::") {}

ElementOrder<VynNavElementLaneDirection> VynNavResLaneDirection::attributeOrder(const std::string&)
{
    return {};
}

VynNavElementLaneDirection* VynNavResLaneDirection::createLaneDirectionElement(std::string type,
                                                                               std::string recommendation, short a,
                                                                               short b, short c)
{
    const NavWriteGuard writing(mLock);
    auto* direction = new VynNavElementLaneDirection(this);
    VYN_LOG(kLogVerbose, "[VYN][Server] type = %s, recommendation = %s", type.c_str(), recommendation.c_str());
    // For example, a = 2, b = 1 and c = 0 give "laneDirection-2-1-0".
    direction->setName("laneDirection-" + std::to_string(a) + "-" + std::to_string(b) + "-" + std::to_string(c));
    direction->m_type = std::move(type);
    direction->m_recommendation = std::move(recommendation);
    addElement(direction);
    markListChanged();
    return direction;
}

void VynNavResLaneDirection::clearElements(const VynNavElementLane* lane)
{
    if (lane == nullptr) {
        return;
    }
    const NavWriteGuard writing(mLock);
    // The ids are collected from the lane's references before anything is removed. The lane itself
    // is not altered and still names the removed directions, so the caller has to drop the lane or
    // replace its references.
    for (const std::string& id : referencedIds_l(lane->m_laneDirections)) {
        VYN_LOG(kLogVerbose, "[VYN][Server] Clear Lane Direction Elements");
        removeElement_l(id);
    }
}

void VynNavResLaneDirection::clearElements()
{
    const NavWriteGuard writing(mLock);
    removeAll_l();
}

} // namespace vyn
