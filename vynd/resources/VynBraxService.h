#pragma once

// The smartphone-integration service and its resources.

#include "platform/brax/server/WsService.h"

namespace vyn {

// The service "smartphoneintegration" with its resources, in their fixed order.
class VynBraxService : public kelp::WsService {
public:
    static VynBraxService& getInstance();

private:
    VynBraxService();
};

} // namespace vyn
