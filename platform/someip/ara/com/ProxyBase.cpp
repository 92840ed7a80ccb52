#include "platform/someip/ara/com/ProxyBase.h"

#include "platform/someip/SomeIpLog.h"
#include "platform/someip/wire/Header.h"
#include "platform/someip/wire/Payload.h"

#include <atomic>
#include <functional>
#include <sys/socket.h>
#include <system_error>

namespace ara::com::internal {
namespace {

std::atomic<std::uint16_t> gSubscriptionSession{0};

// One blocking read per datagram. The stop sets `stopping` and shuts the socket's reading side
// down, which wakes a read that waits and makes every later one return at once: a burst ends
// at the next datagram, and a stop that comes between the test and the read is not missed.
void bindingLoop(int socketFd, std::uint16_t serviceId, const ProxyBase::EventHandler& handler,
                 const std::atomic<bool>& stopping)
{
    std::string datagram(65535, '\0');
    someip::wire::Header header;
    while (!stopping.load(std::memory_order_relaxed)) {
        const ssize_t size = ::recv(socketFd, datagram.data(), datagram.size(), 0);
        if (size < 0) {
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
        if (!socket) {
            throw Exception("no event socket for service " + std::to_string(mHandle.serviceId));
        }
        mSocket = std::move(socket);
        try {
            mStopping = false;
            mBinding = std::thread(bindingLoop, mSocket->fd(), mHandle.serviceId, std::move(handler), std::cref(mStopping));
        } catch (const std::system_error& error) {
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
    ::shutdown(mSocket->fd(), SHUT_RD);
    mBinding.join();
    mSocket.reset();
}

} // namespace ara::com::internal
