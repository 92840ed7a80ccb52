#pragma once

#include "platform/brax/client/BraxClientConnectOption.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace Poco::Net {
class HTTPClientSession;
}

namespace kelp {

class BraxClientRequest;
class BraxServerResponse;

// A REST client of one service address. send() may be called from several threads at once;
// each request has an HTTP connection of its own for its duration.
class BraxClient {
public:
    // Bodies of answers larger than this are refused.
    static const std::size_t MAX_ANSWER_SIZE;

    BraxClient(const std::string& host, unsigned short port, bool secure, bool debug, const std::string& user,
               bool keepAlive);
    explicit BraxClient(const BraxClientConnectOption& option);
    ~BraxClient();
    BraxClient(const BraxClient&) = delete;
    BraxClient& operator=(const BraxClient&) = delete;

    const std::string& getHost() const;
    unsigned short getPort() const;

    // Sends the request and waits for the whole answer, which fills `response` whatever its
    // status. Throws kelp::BraxClientException when no answer could be had.
    void send(BraxClientRequest& request, BraxServerResponse& response);

private:
    std::unique_ptr<Poco::Net::HTTPClientSession> takeSession(bool& reused);
    std::unique_ptr<Poco::Net::HTTPClientSession> openSession() const;
    void giveBack(std::unique_ptr<Poco::Net::HTTPClientSession> session);
    void exchange(Poco::Net::HTTPClientSession& session, BraxClientRequest& request, BraxServerResponse& response);

    BraxClientConnectOption mOption;
    std::mutex mMutex;
    std::vector<std::unique_ptr<Poco::Net::HTTPClientSession>> mIdle;
};

} // namespace kelp
