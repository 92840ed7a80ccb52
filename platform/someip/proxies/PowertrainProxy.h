#pragma once

#include "platform/someip/proxies/ServiceProxy.h"

// The car maker's powertrain service (SOME/IP service id 0xA6C4).
namespace zqg::services::powertrain::proxy {

class PowertrainProxy : public someip::ServiceProxy<0xA6C4> {
public:
    using ServiceProxy::ServiceProxy;
};

} // namespace zqg::services::powertrain::proxy
