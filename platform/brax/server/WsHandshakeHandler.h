#pragma once

#include <Poco/Net/HTTPRequestHandler.h>

namespace kelp::detail {

class ServerCore;

// Answers a WebSocket upgrade request and hands the connection to the server's event loop; the
// request thread is free again as soon as the handshake is done.
class WsHandshakeHandler : public Poco::Net::HTTPRequestHandler {
public:
    explicit WsHandshakeHandler(ServerCore& core);
    void handleRequest(Poco::Net::HTTPServerRequest& request, Poco::Net::HTTPServerResponse& response) override;

private:
    ServerCore& mCore;
};

} // namespace kelp::detail
