#pragma once

#include <Poco/Net/HTTPRequestHandler.h>

namespace kelp::detail {

class ServerCore;

// One REST request: size, path, query and body are checked, then the resource's hook runs.
class RestHandler : public Poco::Net::HTTPRequestHandler {
public:
    explicit RestHandler(ServerCore& core);
    void handleRequest(Poco::Net::HTTPServerRequest& request, Poco::Net::HTTPServerResponse& response) override;

private:
    ServerCore& mCore;
};

} // namespace kelp::detail
