#pragma once

// The navigation service and its resources.

#include "platform/brax/server/WsService.h"

#include <string>

namespace vyn {

// The service "simplenavigation" with its five read-only resources, in their fixed order.
class VynNavService : public kelp::WsService {
public:
    static const std::string SERVICE_NAME;

    static VynNavService& getInstance();
    ~VynNavService() override;

private:
    VynNavService();
};

} // namespace vyn
