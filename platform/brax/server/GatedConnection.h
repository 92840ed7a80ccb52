#pragma once

#include <Poco/Net/HTTPRequestHandlerFactory.h>
#include <Poco/Net/HTTPServerParams.h>
#include <Poco/Net/TCPServerConnectionFactory.h>

namespace Poco::Net {
class HTTPServerRequest;
} // namespace Poco::Net

namespace kelp::detail {

class RequestGate;

// Makes the request threads' side of the connections that a gate hands over: a connection
// serves the request that arrived, and any the client sent right behind it, then gives a kept
// connection back to the gate, so that it holds no request thread while it is idle.
class GatedConnectionFactory : public Poco::Net::TCPServerConnectionFactory {
public:
    GatedConnectionFactory(const Poco::Net::HTTPServerParams::Ptr& params,
                           const Poco::Net::HTTPRequestHandlerFactory::Ptr& handlers, RequestGate& gate);

    Poco::Net::TCPServerConnection* createConnection(const Poco::Net::StreamSocket& socket) override;

private:
    Poco::Net::HTTPServerParams::Ptr mParams;
    Poco::Net::HTTPRequestHandlerFactory::Ptr mHandlers;
    RequestGate& mGate;
};

// For a request handler that has read its request (head and body): true when the request came
// whole within its bound; false when its connection was cut meanwhile, and nothing of the
// request may run. A request not served behind a gate is always whole.
bool requestCameInTime(Poco::Net::HTTPServerRequest& request);

} // namespace kelp::detail
