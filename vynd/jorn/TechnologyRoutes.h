#pragma once

// The receive tables of the technology bridges.

#include "vynd/jorn/TechnologyBridge.h"

#include <vector>

namespace vyn {

std::vector<ReceiveRoute> androidAutoRoutes();
std::vector<ReceiveRoute> carPlayRoutes();
std::vector<ReceiveRoute> carLifeRoutes();
std::vector<ReceiveRoute> hiCarRoutes();
std::vector<ReceiveRoute> mirrorLinkRoutes();

} // namespace vyn
