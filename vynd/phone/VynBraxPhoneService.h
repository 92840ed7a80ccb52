#pragma once

// The phone-connection service and its resources.

#include "platform/brax/server/WsService.h"

namespace vyn {

// The service "phoneconnectionmanager" with its resources, in their fixed order.
class VynBraxPhoneService : public kelp::WsService {
public:
    static VynBraxPhoneService& getInstance();

private:
    VynBraxPhoneService();
};

} // namespace vyn
