#include "platform/brax/server/RequestGate.h"

#include "platform/brax/core/Log.h"

#include <Poco/Net/NetException.h>
#include <Poco/String.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kelp::detail {

namespace {

// The value of a header of the head (the lines before the empty one), or "".
std::string headerValue(const std::string& head, const std::string& name)
{
    std::size_t start = head.find("\r\n");
    while (start != std::string::npos && start + 2 < head.size()) {
        const std::size_t lineStart = start + 2;
        const std::size_t lineEnd = head.find("\r\n", lineStart);
        const std::string line = head.substr(lineStart, lineEnd == std::string::npos ? std::string::npos
                                                                                      : lineEnd - lineStart);
        const std::size_t colon = line.find(':');
        if (colon != std::string::npos && Poco::icompare(Poco::trim(line.substr(0, colon)), name) == 0) {
            return Poco::trim(line.substr(colon + 1));
        }
        start = lineEnd;
    }
    return "";
}

} // namespace

bool requestArrived(const std::string& bytes, std::size_t window)
{
    if (bytes.size() >= window) {
        return true;
    }
    const std::size_t headEnd = bytes.find("\r\n\r\n");
    if (headEnd == std::string::npos) {
        return false;
    }
    const std::string head = bytes.substr(0, headEnd + 2);
    const std::size_t bodyStart = headEnd + 4;
    if (Poco::icompare(headerValue(head, "Expect"), "100-continue") == 0) {
        // The client sends its body once the request thread has told it to go on.
        return true;
    }
    if (Poco::icompare(headerValue(head, "Transfer-Encoding"), "chunked") == 0) {
        // The last chunk, of size 0, then the empty line after the (absent) trailers.
        const std::size_t last = bytes.find("\r\n0\r\n\r\n", bodyStart - 2);
        return last != std::string::npos || bytes.compare(bodyStart, 5, "0\r\n\r\n") == 0;
    }
    const std::string length = headerValue(head, "Content-Length");
    if (length.empty()) {
        return true;
    }
    char* end = nullptr;
    const unsigned long long declared = std::strtoull(length.c_str(), &end, 10);
    if (end == length.c_str() || *end != '\0') {
        // The request thread refuses it.
        return true;
    }
    return bytes.size() - bodyStart >= declared;
}

RequestGate::RequestGate(const Poco::Net::ServerSocket& socket, std::chrono::milliseconds bound,
                         std::size_t maxPending, Ready ready)
    : mSocket(socket), mBound(bound), mMaxPending(maxPending), mReady(std::move(ready))
{
    if (::pipe2(mWake, O_CLOEXEC | O_NONBLOCK) != 0) {
        throw Poco::Net::NetException("no wake pipe for the request gate");
    }
    mSocket.setBlocking(false);
}

RequestGate::~RequestGate()
{
    stop();
    ::close(mWake[0]);
    ::close(mWake[1]);
}

void RequestGate::start()
{
    mThread = std::thread([this] { run(); });
}

void RequestGate::stop()
{
    {
        std::lock_guard<std::mutex> guard(mMutex);
        if (mStopped) {
            return;
        }
        mStopped = true;
    }
    const char wake = 1;
    if (::write(mWake[1], &wake, 1) < 0 && errno != EAGAIN) {
        BRAX_LOG(plumex::kTraceWarning, "request gate not woken: %d", errno);
    }
    if (mThread.joinable()) {
        mThread.join();
    }
    mPending.clear();
    mSocket.close();
}

void RequestGate::run()
{
    std::vector<pollfd> fds;
    for (;;) {
        {
            std::lock_guard<std::mutex> guard(mMutex);
            if (mStopped) {
                return;
            }
        }
        const auto now = std::chrono::steady_clock::now();
        auto next = now + std::chrono::hours(1);
        fds.clear();
        fds.push_back({mWake[0], POLLIN, 0});
        fds.push_back({mSocket.impl()->sockfd(), POLLIN, 0});
        for (const Pending& pending : mPending) {
            fds.push_back({pending.socket.impl()->sockfd(), POLLIN | POLLRDHUP, 0});
            next = std::min(next, pending.deadline);
        }
        const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(next - now).count() + 1;
        if (::poll(fds.data(), fds.size(), static_cast<int>(std::max<long long>(wait, 0))) < 0 && errno != EINTR) {
            BRAX_LOG(plumex::kTraceError, "request gate poll failed: %d", errno);
            return;
        }
        if ((fds[0].revents & POLLIN) != 0) {
            return;
        }
        // Settle the connections that were polled; new ones are looked at in the next round.
        const auto settled = std::chrono::steady_clock::now();
        std::vector<Pending> kept;
        kept.reserve(mPending.size());
        for (std::size_t i = 0; i < mPending.size(); ++i) {
            const short events = fds[i + 2].revents;
            if ((events != 0 || mPending[i].deadline <= settled) &&
                settle(mPending[i], settled, (events & (POLLRDHUP | POLLHUP | POLLERR)) != 0)) {
                continue;
            }
            kept.push_back(std::move(mPending[i]));
        }
        mPending.swap(kept);
        if ((fds[1].revents & POLLIN) != 0) {
            acceptAll();
        }
    }
}

void RequestGate::acceptAll()
{
    for (;;) {
        Poco::Net::StreamSocket socket;
        Poco::Net::SocketAddress peer;
        try {
            socket = mSocket.acceptConnection(peer);
        } catch (const Poco::Exception&) {
            // Nothing more waiting (EAGAIN), or a connection that went away meanwhile.
            return;
        }
        if (mPending.size() >= mMaxPending) {
            BRAX_LOG(plumex::kTraceWarning, "%zu connections still sending, %s closed", mPending.size(),
                     peer.toString().c_str());
            socket.close();
            continue;
        }
        socket.setBlocking(true);
        mPending.push_back({socket, std::chrono::steady_clock::now() + mBound, peer.toString()});
    }
}

bool RequestGate::settle(Pending& pending, std::chrono::steady_clock::time_point now, bool hungUp)
{
    const int fd = pending.socket.impl()->sockfd();
    std::string bytes(kWindow, '\0');
    const ssize_t peeked = ::recv(fd, bytes.data(), bytes.size(), MSG_PEEK | MSG_DONTWAIT);
    if (peeked == 0 || (peeked < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
        // Closed by the client before its request was whole.
        pending.socket.close();
        return true;
    }
    bytes.resize(peeked > 0 ? static_cast<std::size_t>(peeked) : 0);
    if (requestArrived(bytes, kWindow)) {
        const int one = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_RCVLOWAT, &one, sizeof(one));
        mReady(pending.socket);
        return true;
    }
    if (hungUp) {
        pending.socket.close();
        return true;
    }
    if (pending.deadline <= now) {
        BRAX_LOG(plumex::kTraceWarning, "request of %s not whole within %lld ms, connection closed",
                 pending.peer.c_str(), static_cast<long long>(mBound.count()));
        pending.socket.close();
        return true;
    }
    // The bytes stay in the socket for the request thread: the connection is polled again only
    // once more of them have come.
    const int more = static_cast<int>(bytes.size() + 1);
    ::setsockopt(fd, SOL_SOCKET, SO_RCVLOWAT, &more, sizeof(more));
    return false;
}

} // namespace kelp::detail
