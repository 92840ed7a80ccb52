#include "platform/brax/client/BraxClient.h"

#include "platform/brax/client/BraxClientRequest.h"
#include "platform/brax/core/Addressing.h"
#include "platform/brax/core/BoundedRead.h"
#include "platform/brax/core/BraxException.h"
#include "platform/brax/core/Log.h"

#include <Poco/Net/HTTPClientSession.h>
#include <Poco/Net/HTTPRequest.h>

#include <istream>
#include <ostream>

namespace kelp {

namespace {

// An answer that has not come within this time is a failure.
const Poco::Timespan kAnswerTimeout(10, 0);
// Idle connections kept per client.
constexpr std::size_t kMaxIdle = 4;

BraxClientConnectOption checked(const BraxClientConnectOption& option)
{
    if (option.isSecure()) {
        throw BraxClientException("secure connections are not offered");
    }
    return option;
}

} // namespace

const std::size_t BraxClient::MAX_ANSWER_SIZE = 16 * 1024 * 1024;

BraxClient::BraxClient(const std::string& host, unsigned short port, bool secure, bool debug, const std::string& user,
                       bool keepAlive)
    : BraxClient(BraxClientConnectOption(port, host, secure, debug, user, keepAlive))
{
}

BraxClient::BraxClient(const BraxClientConnectOption& option) : mOption(checked(option)) {}

BraxClient::~BraxClient() = default;

const std::string& BraxClient::getHost() const
{
    return mOption.getHost();
}

unsigned short BraxClient::getPort() const
{
    return mOption.getPort();
}

void BraxClient::send(BraxClientRequest& request, BraxServerResponse& response)
{
    bool reused = false;
    std::unique_ptr<Poco::Net::HTTPClientSession> session = takeSession(reused);
    auto failure = [&](const Poco::Exception& e) {
        return BraxClientException(request.getMethod() + " " + request.getURI() + " to [" + getHost() +
                                   "]:" + std::to_string(getPort()) + " failed: " + e.displayText());
    };
    try {
        exchange(*session, request, response);
    } catch (const Poco::Exception& first) {
        if (!reused) {
            throw failure(first);
        }
        // The server may have closed a kept connection meanwhile: one more try on a new one.
        session = openSession();
        try {
            exchange(*session, request, response);
        } catch (const Poco::Exception& second) {
            throw failure(second);
        }
    }
    if (mOption.isKeepAlive() && response.getKeepAlive()) {
        giveBack(std::move(session));
    }
}

void BraxClient::exchange(Poco::Net::HTTPClientSession& session, BraxClientRequest& request,
                          BraxServerResponse& response)
{
    Poco::Net::HTTPRequest http(request.getMethod(), request.getURI(), Poco::Net::HTTPMessage::HTTP_1_1);
    http.setKeepAlive(mOption.isKeepAlive());
    const std::string& body = request.getBody();
    if (!body.empty()) {
        http.setContentType("application/json");
    }
    http.setContentLength(static_cast<std::streamsize>(body.size()));
    if (mOption.isDebug()) {
        BRAX_LOG(plumex::kTraceVerbose, "%s %s %s", request.getMethod().c_str(), request.getURI().c_str(), body.c_str());
    }
    session.sendRequest(http) << body;
    std::istream& in = session.receiveResponse(response);
    std::string answer;
    if (!detail::readAtMost(in, MAX_ANSWER_SIZE, answer)) {
        throw BraxClientException("answer larger than " + std::to_string(MAX_ANSWER_SIZE) + " bytes");
    }
    response.setBody(answer);
    if (mOption.isDebug()) {
        BRAX_LOG(plumex::kTraceVerbose, "-> %d %s", static_cast<int>(response.getStatus()), answer.c_str());
    }
}

std::unique_ptr<Poco::Net::HTTPClientSession> BraxClient::takeSession(bool& reused)
{
    {
        std::lock_guard<std::mutex> guard(mMutex);
        if (!mIdle.empty()) {
            std::unique_ptr<Poco::Net::HTTPClientSession> session = std::move(mIdle.back());
            mIdle.pop_back();
            reused = true;
            return session;
        }
    }
    reused = false;
    return openSession();
}

std::unique_ptr<Poco::Net::HTTPClientSession> BraxClient::openSession() const
{
    auto session = std::make_unique<Poco::Net::HTTPClientSession>(detail::connectHost(getHost()),
                                                                  detail::mappedPort(getPort()));
    session->setKeepAlive(mOption.isKeepAlive());
    session->setTimeout(kAnswerTimeout);
    return session;
}

void BraxClient::giveBack(std::unique_ptr<Poco::Net::HTTPClientSession> session)
{
    std::lock_guard<std::mutex> guard(mMutex);
    if (mIdle.size() < kMaxIdle) {
        mIdle.push_back(std::move(session));
    }
}

} // namespace kelp
