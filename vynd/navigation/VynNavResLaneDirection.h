#pragma once

// The navigation resource "laneDirections".

#include "vynd/navigation/NavResource.h"
#include "vynd/navigation/VynNavElementLaneDirection.h"

#include <string>

namespace vyn {

class VynNavElementLane;

// The resource "laneDirections": the directions of the lanes of the phone's lane guidance.
// Its lock comes last in the order maneuvers, lanes, lane directions.
class VynNavResLaneDirection : public NavResource<VynNavResLaneDirection, VynNavElementLaneDirection> {
public:
    static VynNavResLaneDirection& getInstance();
    static ElementOrder<VynNavElementLaneDirection> attributeOrder(const std::string& member);

    // Makes the direction named "laneDirection-<a>-<b>-<c>"; it stays owned by the resource.
    VynNavElementLaneDirection* createLaneDirectionElement(std::string type, std::string recommendation, short a,
                                                           short b, short c);
    // Removes the directions that the lane references.
    void clearElements(const VynNavElementLane* lane);
    // Removes every direction.
    void clearElements();

private:
    VynNavResLaneDirection();
};

} // namespace vyn
