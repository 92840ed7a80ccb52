#pragma once

// The navigation resource "destinations".

#include "vynd/navigation/NavResource.h"
#include "vynd/navigation/VynNavElementDestination.h"

#include <string>

namespace vyn {

// The resource "destinations": at most one element, the destination of the route.
class VynNavResDestination : public NavResource<VynNavResDestination, VynNavElementDestination> {
public:
    static VynNavResDestination& getInstance();
    static ElementOrder<VynNavElementDestination> attributeOrder(const std::string& member);

    // A destination is held by the handlers only; a library call files nothing.
    void addElement(kelp::BraxElement* element) override;

    // Android Auto: the distance and remaining time of the held destination; nothing without one.
    void handleDestination(const stDestinationsAA& record);
    // Android Auto: a destination of the name is held afterwards; its URI.
    std::string createDestination(std::string name);
    // CarPlay: the destination made or brought up to date; its URI.
    std::string handleDestination(const stDestinations& record);
    // Deletes the destination; the caller publishes the list.
    void clearElement();

private:
    VynNavResDestination();
    // Holds a new destination of the name. The caller holds the write lock.
    VynNavElementDestination* create_l(const std::string& name);
};

} // namespace vyn
