#include "platform/brax/server/WsSession.h"

#include "platform/brax/core/Log.h"

#include <poll.h>
#include <sys/socket.h>

#include <chrono>

namespace kelp::detail {

namespace {

// How long a refused peer gets to take the close frame and close its side.
constexpr std::chrono::milliseconds kDrainLimit(1000);
constexpr int kDrainPollMillis = 100;

} // namespace

WsSession::WsSession(const Poco::Net::WebSocket& socket) : mSocket(socket) {}

Poco::Net::WebSocket& WsSession::socket()
{
    return mSocket;
}

bool WsSession::isOpen() const
{
    return mOpen.load();
}

bool WsSession::sendText(const std::string& text)
{
    return sendFrame(text, Poco::Net::WebSocket::FRAME_TEXT);
}

bool WsSession::sendFrame(const std::string& payload, int flags)
{
    std::lock_guard<std::mutex> guard(mSendMutex);
    if (!mOpen.load()) {
        return false;
    }
    try {
        const int sent = mSocket.sendFrame(payload.data(), static_cast<int>(payload.size()), flags);
        if (sent == static_cast<int>(payload.size())) {
            return true;
        }
    } catch (const Poco::Exception& e) {
        BRAX_LOG(plumex::kTraceWarning, "send failed: %s", e.displayText().c_str());
    }
    mOpen = false;
    abort();
    return false;
}

void WsSession::close(Poco::UInt16 status, const std::string& reason)
{
    std::lock_guard<std::mutex> guard(mSendMutex);
    if (!mOpen.exchange(false)) {
        return;
    }
    try {
        mSocket.shutdown(status, reason);
    } catch (const Poco::Exception&) {
        // The peer is gone already; nothing is left to tell it.
    }
}

void WsSession::closeUnread(Poco::UInt16 status, const std::string& reason)
{
    close(status, reason);
    const int fd = mSocket.impl()->sockfd();
    const auto deadline = std::chrono::steady_clock::now() + kDrainLimit;
    char sink[4096];
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd readable{fd, POLLIN, 0};
        if (::poll(&readable, 1, kDrainPollMillis) < 0) {
            return;
        }
        if ((readable.revents & (POLLIN | POLLHUP | POLLERR)) != 0 && ::recv(fd, sink, sizeof sink, MSG_DONTWAIT) <= 0) {
            return;  // the peer closed its side
        }
    }
}

void WsSession::abort()
{
    try {
        mSocket.shutdownReceive();
    } catch (const Poco::Exception&) {
        // Already shut down.
    }
}

} // namespace kelp::detail
