#include "platform/someip/ara/com/ProxyBase.h"

#include "platform/someip/SomeIpLog.h"
#include "platform/someip/wire/Header.h"
#include "platform/someip/wire/Payload.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <poll.h>
#include <sys/socket.h>
#include <system_error>
#include <unistd.h>

namespace ara::com::internal {
namespace {

std::atomic<std::uint16_t> gSubscriptionSession{0};

// Reads without waiting while datagrams are there, and waits in poll only once the socket is
// empty: a burst costs one system call per datagram, not two. `stopping` ends a burst that
// would otherwise keep the loop from ever seeing the wake.
void bindingLoop(int socketFd, int wakeFd, std::uint16_t serviceId, const ProxyBase::EventHandler& handler,
                 const std::atomic<bool>& stopping)
{
    std::string datagram(65535, '\0');
    someip::wire::Header header;
    while (!stopping.load(std::memory_order_relaxed)) {
        const ssize_t size = ::recv(socketFd, datagram.data(), datagram.size(), MSG_DONTWAIT);
        if (size < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                pollfd entries[2] = {{socketFd, POLLIN, 0}, {wakeFd, POLLIN, 0}};
                if (::poll(entries, 2, -1) < 0 && errno != EINTR) {
                    return;
                }
                if (entries[1].revents != 0) {
                    return;
                }
            }
            continue;  // a refusal while the vehicle side is away; its next notification comes as usual
        }
        // The payload is handed on where it lies in the receive buffer, not copied per event.
        if (!someip::wire::decodeHeader(datagram.data(), static_cast<std::size_t>(size), header) ||
            header.serviceId != serviceId) {
            continue;
        }
        if (header.type == someip::wire::MessageType::Notification) {
            handler(header.methodId, std::string_view(datagram.data() + someip::wire::kHeaderSize,
                                                      static_cast<std::size_t>(size) - someip::wire::kHeaderSize));
        } else if (header.type == someip::wire::MessageType::Error) {
            SOMEIP_LOG(plumex::kTraceWarning, "subscription of service 0x%04x refused (code 0x%02x)\n", serviceId,
                       static_cast<unsigned>(header.returnCode));
        }
    }
}

} // namespace

ProxyBase::~ProxyBase()
{
    UnsubscribeEvents();
}

bool ProxyBase::sendSubscription(std::uint16_t method)
{
    someip::wire::Header header;
    header.serviceId = mHandle.serviceId;
    header.methodId = method;
    header.sessionId = ++gSubscriptionSession;
    header.type = method == someip::wire::kMethodSubscribe ? someip::wire::MessageType::Request
                                                           : someip::wire::MessageType::RequestNoReturn;
    someip::wire::PayloadWriter instance;
    instance.u16(mHandle.instanceId);
    return mSocket->send(someip::wire::encode(header, instance.bytes()));
}

void ProxyBase::SubscribeEvents(EventHandler handler)
{
    std::lock_guard<std::mutex> lock(mMutex);
    if (!mBinding.joinable()) {
        auto socket = someip::wire::UdpSocket::connectedTo(mHandle.endpoint);
        if (!socket || ::pipe2(mWake, O_CLOEXEC) != 0) {
            throw Exception("no event socket for service " + std::to_string(mHandle.serviceId));
        }
        mSocket = std::move(socket);
        try {
            mStopping = false;
            mBinding = std::thread(bindingLoop, mSocket->fd(), mWake[0], mHandle.serviceId, std::move(handler),
                                   std::cref(mStopping));
        } catch (const std::system_error& error) {
            ::close(mWake[0]);
            ::close(mWake[1]);
            mWake[0] = mWake[1] = -1;
            mSocket.reset();
            throw Exception(std::string("no binding thread: ") + error.what());
        }
    }
    if (!sendSubscription(someip::wire::kMethodSubscribe)) {
        SOMEIP_LOG(plumex::kTraceWarning, "subscription of service 0x%04x not sent\n", mHandle.serviceId);
    }
}

void ProxyBase::UnsubscribeEvents()
{
    // The binding thread never takes the lock, so it is held across the join: a subscription
    // made meanwhile cannot see a half-closed binding.
    std::lock_guard<std::mutex> lock(mMutex);
    if (!mBinding.joinable()) {
        return;
    }
    sendSubscription(someip::wire::kMethodUnsubscribe);
    mStopping = true;
    const char wake = 1;
    while (::write(mWake[1], &wake, 1) < 0 && errno == EINTR) {
    }
    mBinding.join();
    ::close(mWake[0]);
    ::close(mWake[1]);
    mWake[0] = mWake[1] = -1;
    mSocket.reset();
}

} // namespace ara::com::internal
