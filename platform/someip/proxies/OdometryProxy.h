#pragma once

#include "platform/someip/proxies/ServiceProxy.h"

// The car maker's odometry service (SOME/IP service id 0x91D5).
namespace zqg::services::odometry::proxy {

class OdometryProxy : public someip::ServiceProxy<0x91D5> {
public:
    using ServiceProxy::ServiceProxy;
};

} // namespace zqg::services::odometry::proxy
