#pragma once

#include <string>

// Finds where a service is reached by its name.
namespace kelp::detail {

struct ServiceAddress {
    std::string host;
    unsigned short port = 0;
};

// `nameOrUrl` is a service name ("notificationmanager" or "/audiomanagement"; slashes do not
// count) or a URL ("http://[::1]:49550/...", "ws://..."). A name is looked up first in the
// settings map BRAX_SERVICE_MAP ("name=host:port,name=[v6]:port"), then at the service
// registry (BRAX_REGISTRY_HOST, default "::1"; BRAX_REGISTRY_PORT, default 80) with
// GET "/?name=<name>". Throws kelp::BraxClientException when the service cannot be found.
ServiceAddress resolveService(const std::string& nameOrUrl);

} // namespace kelp::detail
