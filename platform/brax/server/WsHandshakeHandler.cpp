#include "platform/brax/server/WsHandshakeHandler.h"

#include "platform/brax/core/Log.h"
#include "platform/brax/server/GatedConnection.h"
#include "platform/brax/server/ServerCore.h"

#include <Poco/Net/HTTPServerRequest.h>
#include <Poco/Net/HTTPServerResponse.h>
#include <Poco/Net/NetException.h>
#include <Poco/Net/WebSocket.h>

namespace kelp::detail {

WsHandshakeHandler::WsHandshakeHandler(ServerCore& core) : mCore(core) {}

void WsHandshakeHandler::handleRequest(Poco::Net::HTTPServerRequest& request, Poco::Net::HTTPServerResponse& response)
{
    if (!requestCameInTime(request)) {
        return;
    }
    try {
        // A client sends nothing more before it has the answer to its handshake (RFC 6455,
        // 4.1), so the socket holds no bytes that the HTTP server read ahead.
        mCore.adopt(Poco::Net::WebSocket(request, response));
    } catch (const Poco::Net::WebSocketException& e) {
        BRAX_LOG(plumex::kTraceWarning, "WebSocket handshake refused: %s", e.displayText().c_str());
        response.setStatusAndReason(Poco::Net::HTTPResponse::HTTP_BAD_REQUEST);
        response.setContentLength(0);
        response.send();
    }
}

} // namespace kelp::detail
