#pragma once

#include "platform/brax/client/BraxClientConnectOption.h"

#include <Poco/SharedPtr.h>

#include <string>

namespace kelp {

class BraxClient;

// Makes REST clients. Every call gives a new client.
class BraxClientFactory {
public:
    static BraxClientFactory& instance();

    // A client for the option's host and port. Throws kelp::BraxClientException for an
    // option the library does not serve (secure).
    Poco::SharedPtr<BraxClient> get(const BraxClientConnectOption& option);
    // A client for a service found by name or URL (see WireFormat.md, "Service names"); with a
    // port other than 0, host and port are taken as they are instead. The client carries the
    // resolved host and port. Throws kelp::BraxClientException when the service is not found.
    Poco::SharedPtr<BraxClient> get(const std::string& nameOrUrl, unsigned short port, const std::string& host,
                                    bool secure, const std::string& user);

private:
    BraxClientFactory() = default;
};

} // namespace kelp
