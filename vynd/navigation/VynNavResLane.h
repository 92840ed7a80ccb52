#pragma once

// The navigation resource "lanes".

#include "vynd/navigation/NavResource.h"
#include "vynd/navigation/VynNavElementLane.h"

#include <string>
#include <utility>
#include <vector>

namespace vyn {

class VynNavElementLaneDirection;
class VynNavElementManeuver;

// The resource "lanes": the lanes of the maneuvers' lane guidance. A lane goes with the
// maneuver that references it, its directions with it.
class VynNavResLane : public NavResource<VynNavResLane, VynNavElementLane> {
public:
    static VynNavResLane& getInstance();
    static ElementOrder<VynNavElementLane> attributeOrder(const std::string& member);

    // Makes the lane named "lanes-<a>-<b>" referencing the directions; it stays owned by the
    // resource.
    VynNavElementLane* createLaneElement(bool moreLanesLeft, bool moreLanesRight, short a, short b,
                                         std::vector<std::pair<std::string, VynNavElementLaneDirection*>> directions);
    // Removes the lanes that the maneuver references, each with its directions.
    void clearElements(const VynNavElementManeuver* maneuver);
    // Removes every lane; their directions are cleared by the caller.
    void clearElements();

private:
    VynNavResLane();
};

} // namespace vyn
