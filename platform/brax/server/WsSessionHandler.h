#pragma once

#include <Poco/JSON/Object.h>
#include <Poco/Net/HTTPRequestHandler.h>

#include <memory>
#include <string>

namespace kelp::detail {

class ServerCore;
class WsSession;

// One WebSocket connection: reads subscribe and unsubscribe messages until the peer closes,
// sends too large a message, or the server stops.
class WsSessionHandler : public Poco::Net::HTTPRequestHandler {
public:
    explicit WsSessionHandler(ServerCore& core);
    void handleRequest(Poco::Net::HTTPServerRequest& request, Poco::Net::HTTPServerResponse& response) override;

private:
    void serve(const std::shared_ptr<WsSession>& session);
    void handleMessage(const std::shared_ptr<WsSession>& session, const std::string& text);
    void subscribe(const std::shared_ptr<WsSession>& session, const Poco::JSON::Object& message,
                   const std::string& uri);
    void unsubscribe(const std::shared_ptr<WsSession>& session, const std::string& uri);
    // An answer, or with type "error" an error message; error code 0 is success.
    static void answer(WsSession& session, const std::string& type, const std::string& uri, int errorCode,
                       const std::string& errorText);
    static Poco::JSON::Object answerMessage(const std::string& type, const std::string& uri, int errorCode,
                                            const std::string& errorText);

    ServerCore& mCore;
};

} // namespace kelp::detail
