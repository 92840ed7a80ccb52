#include "qorvant/vorsk/src/UUeventSource.h"

#include "qorvant/vorsk/src/ULog.h"

#include <cerrno>
#include <cstring>
#include <linux/netlink.h>
#include <mutex>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace qlm::usb {

namespace {

std::mutex gMakerMutex;
UUeventSource::Maker gMaker;

} // namespace

std::unique_ptr<UUeventSource> UUeventSource::MakeDefault()
{
    std::unique_lock<std::mutex> lock(gMakerMutex);
    if (!gMaker) {
        return std::make_unique<UNetLinkSocket>();
    }
    const Maker maker = gMaker;
    lock.unlock();
    return maker();
}

void UUeventSource::SetDefaultMaker(Maker maker)
{
    std::lock_guard<std::mutex> lock(gMakerMutex);
    gMaker = std::move(maker);
}

UNetLinkSocket::~UNetLinkSocket()
{
    if (m_socket >= 0) {
        ::close(m_socket);
    }
}

int UNetLinkSocket::Open()
{
    if (m_socket >= 0) {
        return 0;
    }
    const int fd = ::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_KOBJECT_UEVENT);
    if (fd < 0) {
        ULOG(kLogFailure, "not create uevent socket");
        return -1;
    }
    const int size = kNetlinkSockBufferSize;
    if (::setsockopt(fd, SOL_SOCKET, SO_RCVBUFFORCE, &size, sizeof size) != 0) {
        ULOG(kLogFailure, "not set socket opt");
        ::close(fd);
        return -1;
    }
    sockaddr_nl address{};
    address.nl_family = AF_NETLINK;
    address.nl_pid = 0;  // the kernel assigns a free port id
    address.nl_groups = 1;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ULOG(kLogFailure, "failed to bind socket");
        ::close(fd);
        return -1;
    }
    m_socket = fd;
    ULOG(kLogDetail, "fd(%d) max_fd(%d)", fd, fd + 1);
    return 0;
}

UUeventSource::Result UNetLinkSocket::Receive(char* buffer, std::size_t size, int timeoutMs, std::size_t& length)
{
    length = 0;
    pollfd readable{m_socket, POLLIN, 0};
    const int ready = ::poll(&readable, 1, timeoutMs);
    if (ready < 0) {
        ULOG(kLogFailure, "error in select %s", std::strerror(errno));
        return Result::Error;
    }
    if (ready == 0) {
        ULOG(kLogDetail, "select timeout");
        return Result::Timeout;
    }
    if ((readable.revents & POLLIN) == 0) {
        ULOG(kLogFailure, "set another fd");
        return Result::Error;
    }
    sockaddr_nl sender{};
    iovec part{buffer, size};
    msghdr message{};
    message.msg_name = &sender;
    message.msg_namelen = sizeof sender;
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    const ssize_t got = ::recvmsg(m_socket, &message, 0);
    if (got < 0) {
        ULOG(kLogFailure, "fail to read sock msg");
        return Result::Error;
    }
    if ((message.msg_flags & MSG_TRUNC) != 0) {
        ULOG(kLogFailure, "uevent datagram cut to %zu bytes, dropped", size);
        return Result::Dropped;
    }
    if (sender.nl_pid != 0) {
        ULOG(kLogUnexpected, "uevent datagram from port %u, not from the kernel, dropped", sender.nl_pid);
        return Result::Dropped;
    }
    length = static_cast<std::size_t>(got);
    return Result::Datagram;
}

} // namespace qlm::usb
