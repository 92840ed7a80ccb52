#pragma once

#include "platform/someip/proxies/ServiceProxy.h"

// The car maker's GNSS service (SOME/IP service id 0xD55B).
namespace zqg::services::gnss::proxy {

class GNSSProxy : public someip::ServiceProxy<0xD55B> {
public:
    using ServiceProxy::ServiceProxy;
};

} // namespace zqg::services::gnss::proxy
