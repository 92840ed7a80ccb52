// The service "simplenavigation" with its five resources.

#include "vynd/navigation/VynNavService.h"

#include "vynd/navigation/VynNavResDestination.h"
#include "vynd/navigation/VynNavResDrivingContext.h"
#include "vynd/navigation/VynNavResLane.h"
#include "vynd/navigation/VynNavResLaneDirection.h"
#include "vynd/navigation/VynNavResManeuver.h"

namespace vyn {

// The constructor reads this string, so getInstance() must not be called before the static
// initialisation of this unit has run.
const std::string VynNavService::SERVICE_NAME = "simplenavigation";

VynNavService& VynNavService::getInstance()
{
    // Built on the first call, which also registers the resources; later calls get the same
    // object, and C++ runs this initialisation once even when threads arrive together.
    static VynNavService service;
    return service;
}

VynNavService::VynNavService() : kelp::WsService(SERVICE_NAME)
{
    addResource(&VynNavResDestination::getInstance());
    addResource(&VynNavResDrivingContext::getInstance());
    addResource(&VynNavResManeuver::getInstance());
    addResource(&VynNavResLaneDirection::getInstance());
    addResource(&VynNavResLane::getInstance());
}

VynNavService::~VynNavService() = default;

} // namespace vyn
