// The sources of kernel uevent datagrams: the netlink socket, a test's socket or feed.
#include "qorvant/vorsk/src/netlink/UUeventSource.h"

#include "common/Settings.h"
#include "qorvant/vorsk/src/base/ULog.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <linux/netlink.h>
#include <mutex>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace qlm::usb {

namespace {

// Guards gMaker: the event thread "qlm_uevent" reads it as it opens its source; a test sets it
// from its own thread. Not held while the maker runs.
std::mutex gMakerMutex;
UUeventSource::Maker gMaker;

} // namespace

std::unique_ptr<UUeventSource> UUeventSource::MakeDefault()
{
    std::unique_lock<std::mutex> lock(gMakerMutex);
    if (gMaker) {
        const Maker maker = gMaker;
        lock.unlock();
        return maker();
    }
    const std::string path = zorv::setting("VORSK_UEVENT_SOCKET", "");
    if (!path.empty()) {
        return std::make_unique<UUnixUeventSocket>(path);
    }
    return std::make_unique<UNetLinkSocket>();
}

void UUeventSource::SetDefaultMaker(Maker maker)
{
    std::lock_guard<std::mutex> lock(gMakerMutex);
    gMaker = std::move(maker);
}

USocketSource::USocketSource() : mWake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
    if (mWake < 0) {
        ULOG(kLogFailure, "no eventfd %s", std::strerror(errno));
    }
}

USocketSource::~USocketSource()
{
    if (mWake >= 0) {
        ::close(mWake);
    }
}

void USocketSource::Interrupt()
{
    // Set before the wake, so that a look without a wait that comes after the wake sees it.
    mInterrupted.store(true);
    const std::uint64_t one = 1;
    if (mWake >= 0 && ::write(mWake, &one, sizeof one) < 0) {
        ULOG(kLogFailure, "failed to interrupt %s", std::strerror(errno));
    }
}

UUeventSource::Result USocketSource::ReceiveFrom(int socket, char* buffer, std::size_t size, int timeoutMs,
                                                 std::size_t& length, void* sender, std::size_t senderSize)
{
    length = 0;
    // A look without a wait (for the rest of a burst) reads at once: the read itself says
    // whether a datagram is there, and the interruption is the flag set before its wake.
    const bool look = timeoutMs == 0;
    if (look && mInterrupted.load()) {
        return Result::Timeout;
    }
    if (!look) {
        // Never read, so that it stays readable: every later wait ends at once too.
        pollfd ready[2] = {{socket, POLLIN, 0}, {mWake, POLLIN, 0}};
        const int polled = ::poll(ready, mWake >= 0 ? 2 : 1, timeoutMs);
        if (polled < 0 && errno == EINTR) {
            return Result::Timeout;
        }
        if (polled < 0) {
            ULOG(kLogFailure, "error in select %s", std::strerror(errno));
            return Result::Error;
        }
        if (polled == 0 || (ready[1].revents & POLLIN) != 0) {
            ULOG(kLogDetail, "select timeout");
            return Result::Timeout;
        }
        if ((ready[0].revents & POLLIN) == 0) {
            ULOG(kLogFailure, "set another fd");
            return Result::Error;
        }
    }
    iovec part{buffer, size};
    msghdr message{};
    message.msg_name = sender;
    message.msg_namelen = static_cast<socklen_t>(senderSize);
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    const ssize_t got = ::recvmsg(socket, &message, look ? MSG_DONTWAIT : 0);
    if (got < 0 && look && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
        ULOG(kLogDetail, "select timeout");
        return Result::Timeout;
    }
    if (got < 0) {
        ULOG(kLogFailure, "fail to read sock msg");
        return Result::Error;
    }
    if ((message.msg_flags & MSG_TRUNC) != 0) {
        ULOG(kLogFailure, "uevent datagram cut to %zu bytes, dropped", size);
        return Result::Dropped;
    }
    length = static_cast<std::size_t>(got);
    return Result::Datagram;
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
    sockaddr_nl sender{};
    const Result result = ReceiveFrom(m_socket, buffer, size, timeoutMs, length, &sender, sizeof sender);
    if (result == Result::Datagram && sender.nl_pid != 0) {
        ULOG(kLogUnexpected, "uevent datagram from port %u, not from the kernel, dropped", sender.nl_pid);
        length = 0;
        return Result::Dropped;
    }
    return result;
}

UUnixUeventSocket::UUnixUeventSocket(std::string path) : mPath(std::move(path)) {}

UUnixUeventSocket::~UUnixUeventSocket()
{
    if (m_socket >= 0) {
        ::close(m_socket);
        ::unlink(mPath.c_str());
    }
}

int UUnixUeventSocket::Open()
{
    if (m_socket >= 0) {
        return 0;
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (mPath.empty() || mPath.size() >= sizeof address.sun_path) {
        ULOG(kLogFailure, "uevent socket path %s is not usable", mPath.c_str());
        return -1;
    }
    std::memcpy(address.sun_path, mPath.c_str(), mPath.size());
    const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        ULOG(kLogFailure, "not create uevent socket");
        return -1;
    }
    ::unlink(mPath.c_str());
    // Only the owner (and root) may send: whoever sends plays the kernel.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::chmod(mPath.c_str(), 0600) != 0) {
        ULOG(kLogFailure, "failed to bind socket %s: %s", mPath.c_str(), std::strerror(errno));
        ::close(fd);
        return -1;
    }
    m_socket = fd;
    ULOG(kLogNormal, "uevents from %s", mPath.c_str());
    return 0;
}

UUeventSource::Result UUnixUeventSocket::Receive(char* buffer, std::size_t size, int timeoutMs, std::size_t& length)
{
    return ReceiveFrom(m_socket, buffer, size, timeoutMs, length, nullptr, 0);
}

} // namespace qlm::usb
