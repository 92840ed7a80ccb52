#pragma once

// The navigation resource "drivingContexts".

#include "vynd/navigation/NavResource.h"
#include "vynd/navigation/VynNavElementDrivingContext.h"

#include <string>

namespace vyn {

// The resource "drivingContexts": at most one element, named "drivingContext".
class VynNavResDrivingContext : public NavResource<VynNavResDrivingContext, VynNavElementDrivingContext> {
public:
    static VynNavResDrivingContext& getInstance();
    static ElementOrder<VynNavElementDrivingContext> attributeOrder(const std::string& member);

    // A driving context is held by the handlers only; a library call files nothing.
    void addElement(kelp::BraxElement* element) override;

    // Android Auto reports active guidance: a context is made when there is none.
    void handleAaCreateDrivingContext();
    // CarLife reports active guidance: a fresh context replaces any held one.
    void handleClCreateDrivingContext();
    // Every CarPlay route-guidance record while guidance runs.
    void handleCpDrivingContext(const stDrivingContexts& record, std::string destinationUri,
                                const std::string& nextManeuverUri);
    // Every Android Auto maneuver update.
    void handleAaUpdateDrivingContext(const std::string& nextManeuverUri, const std::string& destinationUri);
    // Every CarLife maneuver update.
    void handleClUpdateDrivingContext(const std::string& nextManeuverUri, const std::string& roadName);
    // Deletes the context; the caller publishes the list.
    void clearElement();

private:
    VynNavResDrivingContext();
    // The CarPlay context, made with its destination, which it keeps. The caller holds the
    // write lock and has found no context.
    void handleCreateDrivingContext(const char* roadName, std::string destinationUri,
                                    const std::string& nextManeuverUri);
    // Holds a new active context of the technology. The caller holds the write lock.
    VynNavElementDrivingContext* create_l(eTechnology technology);
};

} // namespace vyn
