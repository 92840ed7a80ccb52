#pragma once

#include "platform/brax/client/BraxClientConnectOption.h"

#include <Poco/SharedPtr.h>

#include <string>

namespace kelp {

class WsSubscribeClient;

// Makes WebSocket subscription clients. Every call gives a new client.
class WsSubscribeClientFactory {
public:
    static WsSubscribeClientFactory& instance();

    Poco::SharedPtr<WsSubscribeClient> get(const BraxClientConnectOption& option);
    Poco::SharedPtr<WsSubscribeClient> get(unsigned short port, const std::string& host, bool secure,
                                           const std::string& user);
    // A client for a service found by name or URL (WireFormat.md, "Service names"). Throws
    // kelp::BraxClientException when the service is not found.
    Poco::SharedPtr<WsSubscribeClient> get(const std::string& nameOrUrl, bool secure, const std::string& user);

private:
    WsSubscribeClientFactory() = default;
};

} // namespace kelp
