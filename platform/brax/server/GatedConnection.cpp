#include "platform/brax/server/GatedConnection.h"

#include "platform/brax/core/Log.h"
#include "platform/brax/server/RequestGate.h"

#include <Poco/Net/HTTPRequestHandler.h>
#include <Poco/Net/HTTPServerRequestImpl.h>
#include <Poco/Net/HTTPServerResponseImpl.h>
#include <Poco/Net/HTTPServerSession.h>
#include <Poco/Net/NetException.h>
#include <Poco/Net/TCPServerConnection.h>
#include <Poco/Timestamp.h>

#include <exception>
#include <memory>

namespace kelp::detail {

namespace {

class GatedSession : public Poco::Net::HTTPServerSession {
public:
    GatedSession(const Poco::Net::StreamSocket& socket, const Poco::Net::HTTPServerParams::Ptr& params,
                 RequestGate& gate)
        : HTTPServerSession(socket, params), mGate(gate)
    {
    }

    // Bytes of a next request that the session has already taken from the socket.
    bool readAhead() const { return buffered() > 0; }
    RequestGate& gate() { return mGate; }

private:
    RequestGate& mGate;
};

class GatedConnection : public Poco::Net::TCPServerConnection {
public:
    GatedConnection(const Poco::Net::StreamSocket& socket, const Poco::Net::HTTPServerParams::Ptr& params,
                    const Poco::Net::HTTPRequestHandlerFactory::Ptr& handlers, RequestGate& gate)
        : TCPServerConnection(socket), mParams(params), mHandlers(handlers), mGate(gate)
    {
    }

    void run() override
    {
        const Poco::Net::StreamSocket served = socket();
        // Taken now: once a WebSocket took the socket over, its loop may let it go any time.
        const int fd = served.impl()->sockfd();
        GatedSession session(served, mParams, mGate);
        mGate.rearm(fd);
        bool keep = serve(session, served);
        // A request sent right behind the answered one was read ahead with it: it is served
        // here, within its own bound, since its bytes are no longer in the socket for the gate.
        while (keep && session.readAhead() && !mGate.stopping()) {
            mGate.rearm(fd);
            keep = serve(session, served);
        }
        if (keep) {
            mGate.hold(fd, session.detachSocket());
        } else {
            mGate.release(fd);
        }
    }

private:
    // Serves one request; true when the connection is kept for the next one.
    bool serve(GatedSession& session, const Poco::Net::StreamSocket& served)
    {
        using Poco::Net::HTTPResponse;
        std::unique_ptr<Poco::Net::HTTPServerResponseImpl> response;
        try {
            response = std::make_unique<Poco::Net::HTTPServerResponseImpl>(session);
            Poco::Net::HTTPServerRequestImpl request(*response, session, mParams.get());
            response->setDate(Poco::Timestamp());
            response->setVersion(request.getVersion());
            response->setKeepAlive(mParams->getKeepAlive() && request.getKeepAlive() && !mGate.stopping());
            std::unique_ptr<Poco::Net::HTTPRequestHandler> handler(mHandlers->createRequestHandler(request));
            if (request.getExpectContinue() && response->getStatus() == HTTPResponse::HTTP_OK) {
                response->sendContinue();
            }
            handler->handleRequest(request, *response);
            // A WebSocket took the socket over.
            const bool ownSocket = session.socket().impl() == served.impl();
            return ownSocket && response->sent() && response->getKeepAlive();
        } catch (const Poco::Net::NoMessageException&) {
            // Closed, or cut at its bound, before a head came.
        } catch (const Poco::Net::MessageException& e) {
            BRAX_LOG(plumex::kTraceWarning, "malformed request: %s", e.displayText().c_str());
            sendError(session, HTTPResponse::HTTP_BAD_REQUEST);
        } catch (const Poco::Exception& e) {
            BRAX_LOG(plumex::kTraceDebug, "connection ended: %s", e.displayText().c_str());
            if (response != nullptr && !response->sent()) {
                sendError(session, HTTPResponse::HTTP_INTERNAL_SERVER_ERROR);
            }
        } catch (const std::exception& e) {
            BRAX_LOG(plumex::kTraceWarning, "request failed: %s", e.what());
        }
        return false;
    }

    static void sendError(GatedSession& session, Poco::Net::HTTPResponse::HTTPStatus status)
    {
        try {
            Poco::Net::HTTPServerResponseImpl response(session);
            response.setStatusAndReason(status);
            response.setKeepAlive(false);
            response.setContentLength(0);
            response.send();
        } catch (const Poco::Exception&) {
            // The client is gone.
        }
    }

    Poco::Net::HTTPServerParams::Ptr mParams;
    Poco::Net::HTTPRequestHandlerFactory::Ptr mHandlers;
    RequestGate& mGate;
};

} // namespace

GatedConnectionFactory::GatedConnectionFactory(const Poco::Net::HTTPServerParams::Ptr& params,
                                               const Poco::Net::HTTPRequestHandlerFactory::Ptr& handlers,
                                               RequestGate& gate)
    : mParams(params), mHandlers(handlers), mGate(gate)
{
}

Poco::Net::TCPServerConnection* GatedConnectionFactory::createConnection(const Poco::Net::StreamSocket& socket)
{
    return new GatedConnection(socket, mParams, mHandlers, mGate);
}

bool requestCameInTime(Poco::Net::HTTPServerRequest& request)
{
    auto* impl = dynamic_cast<Poco::Net::HTTPServerRequestImpl*>(&request);
    auto* session = impl == nullptr ? nullptr : dynamic_cast<GatedSession*>(&impl->session());
    return session == nullptr || session->gate().arrived(session->socket());
}

} // namespace kelp::detail
