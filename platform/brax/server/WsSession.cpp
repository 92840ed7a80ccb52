#include "platform/brax/server/WsSession.h"

#include "platform/brax/core/Log.h"

namespace kelp::detail {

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

void WsSession::abort()
{
    try {
        mSocket.shutdownReceive();
    } catch (const Poco::Exception&) {
        // Already shut down.
    }
}

} // namespace kelp::detail
