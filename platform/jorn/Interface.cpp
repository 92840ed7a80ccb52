#include "platform/jorn/Interface.h"

#include "platform/jorn/EndpointAddress.h"
#include "platform/jorn/JornLog.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace jorn {

namespace {

// The send thread gives a full receiver this long per try, then looks whether it is to stop.
constexpr long kSendTryMicroseconds = 50 * 1000;

int openSocket(unsigned short id, const std::string& nameSpace)
{
    const auto address = endpointAddress(nameSpace, id);
    if (!address) {
        JORN_ERROR("namespace \"%s\" is too long for IPC id %u", nameSpace.c_str(), id);
        return -1;
    }
    const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        JORN_ERROR("no socket for IPC id %u: %s", id, std::strerror(errno));
        return -1;
    }
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address->address), address->length) != 0) {
        const int error = errno;
        if (error == EADDRINUSE) {
            JORN_ERROR("IPC id %u is already open", id);
        } else {
            JORN_ERROR("IPC id %u cannot be opened: %s", id, std::strerror(error));
        }
        ::close(fd);
        return -1;
    }
    timeval tryTime{};
    tryTime.tv_usec = kSendTryMicroseconds;
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tryTime, sizeof tryTime);
    return fd;
}

void nameThread(std::thread& thread, const char* name)
{
    ::pthread_setname_np(thread.native_handle(), name);
}

} // namespace

std::shared_ptr<Interface> Interface::open(unsigned short id)
{
    const std::string nameSpace = endpointNamespace();
    const int socketFd = openSocket(id, nameSpace);
    if (socketFd < 0) {
        return nullptr;
    }
    const int wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wakeFd < 0) {
        JORN_ERROR("IPC id %u: no eventfd: %s", id, std::strerror(errno));
        ::close(socketFd);
        return nullptr;
    }
    std::shared_ptr<Interface> interface(new Interface(id, nameSpace, socketFd, wakeFd));
    if (!interface->startThreads()) {
        return nullptr;
    }
    JORN_LOG(plumex::kTraceDebug, "IPC id %u open in namespace \"%s\"", id, nameSpace.c_str());
    return interface;
}

Interface::Interface(unsigned short id, std::string nameSpace, int socketFd, int wakeFd)
    : mId(id),
      mNameSpace(std::move(nameSpace)),
      mSocket(socketFd),
      mWake(wakeFd),
      mReceiveBuffer(new char[kMaxPacketSize])
{
}

Interface::~Interface()
{
    if (!flush()) {
        std::lock_guard<std::mutex> lock(mSendMutex);
        JORN_ERROR("IPC id %u closes with %zu packets that no receiver took", mId, mOutbox.size());
    }
    stopThreads();
    ::close(mWake);
    ::close(mSocket);
    JORN_LOG(plumex::kTraceDebug, "IPC id %u closed", mId);
}

bool Interface::startThreads()
{
    try {
        mReceiver = std::thread(&Interface::receiveLoop, this);
        nameThread(mReceiver, "jorn_rx");
        mSender = std::thread(&Interface::sendLoop, this);
        nameThread(mSender, "jorn_tx");
    } catch (const std::system_error& error) {
        JORN_ERROR("IPC id %u: no thread: %s", mId, error.what());
        return false;
    }
    return true;
}

void Interface::stopThreads()
{
    {
        std::lock_guard<std::mutex> lock(mSendMutex);
        mStopSending = true;
    }
    mOutboxChanged.notify_all();
    if (mSender.joinable()) {
        mSender.join();
    }
    const std::uint64_t one = 1;
    if (::write(mWake, &one, sizeof one) < 0) {
        JORN_ERROR("IPC id %u: cannot wake the receive thread: %s", mId, std::strerror(errno));
    }
    if (mReceiver.joinable()) {
        mReceiver.join();
    }
}

bool Interface::send_pkt(unsigned short id, unsigned int length, const char* data)
{
    if (length > kMaxPacketSize) {
        JORN_ERROR("packet of %u bytes to IPC id %u is larger than %u bytes", length, id, kMaxPacketSize);
        return false;
    }
    if (data == nullptr && length > 0) {
        JORN_ERROR("packet of %u bytes to IPC id %u has no data", length, id);
        return false;
    }
    return sendOne(id, length, data);
}

bool Interface::send_pkt(const unsigned short* ids, unsigned int count, unsigned int length, const char* data)
{
    if (ids == nullptr && count > 0) {
        JORN_ERROR("list of %u IPC ids without ids", count);
        return false;
    }
    bool all = true;
    for (unsigned int i = 0; i < count; ++i) {
        all = send_pkt(ids[i], length, data) && all;
    }
    return all;
}

bool Interface::sendOne(unsigned short to, unsigned int length, const char* data)
{
    std::lock_guard<std::mutex> lock(mSendMutex);
    // Behind packets that wait, a packet waits too, so each receiver sees the sending order.
    if (mOutbox.empty()) {
        switch (attempt(to, data, length, false)) {
        case Attempt::Sent:
            return true;
        case Attempt::NotOpen:
            JORN_LOG(plumex::kTraceDebug, "IPC id %u is not open; packet of %u bytes from %u dropped", to,
                     length, mId);
            return false;
        case Attempt::Failed:
            return false;
        case Attempt::Busy:
            mLastProgress = std::chrono::steady_clock::now();
            break;
        }
    }
    mOutbox.push_back(Pending{to, std::vector<char>(data, data + length)});
    mOutboxChanged.notify_all();
    return true;
}

Interface::Attempt Interface::attempt(unsigned short to, const char* data, std::size_t length, bool wait)
{
    const auto address = endpointAddress(mNameSpace, to);
    if (!address) {
        JORN_ERROR("IPC id %u has no address in namespace \"%s\"", to, mNameSpace.c_str());
        return Attempt::Failed;
    }
    static const char kNothing = 0;
    const int flags = MSG_NOSIGNAL | (wait ? 0 : MSG_DONTWAIT);
    ssize_t sent;
    do {
        sent = ::sendto(mSocket, data != nullptr ? data : &kNothing, length, flags,
                        reinterpret_cast<const sockaddr*>(&address->address), address->length);
    } while (sent < 0 && errno == EINTR);
    if (sent >= 0) {
        return Attempt::Sent;
    }
    switch (errno) {
    case EAGAIN:
    case ENOBUFS:
        return Attempt::Busy;
    case ECONNREFUSED:
    case ENOENT:
        return Attempt::NotOpen;
    default:
        JORN_ERROR("packet of %zu bytes from IPC id %u to %u failed: %s", length, mId, to, std::strerror(errno));
        return Attempt::Failed;
    }
}

bool Interface::flush(std::chrono::milliseconds linger)
{
    std::unique_lock<std::mutex> lock(mSendMutex);
    while (!mOutbox.empty()) {
        const auto giveUp = mLastProgress + linger;
        if (std::chrono::steady_clock::now() >= giveUp) {
            return false;
        }
        mOutboxChanged.wait_until(lock, giveUp);
    }
    return true;
}

void Interface::sendLoop()
{
    std::unique_lock<std::mutex> lock(mSendMutex);
    while (true) {
        mOutboxChanged.wait(lock, [this] { return mStopSending || !mOutbox.empty(); });
        if (mStopSending) {
            return;
        }
        // Only this thread removes packets, so the front stays while the lock is given up.
        const Pending& front = mOutbox.front();
        lock.unlock();
        const Attempt result = attempt(front.to, front.bytes.data(), front.bytes.size(), true);
        lock.lock();
        if (result == Attempt::Busy) {
            continue;
        }
        if (result == Attempt::NotOpen) {
            JORN_LOG(plumex::kTraceDebug, "IPC id %u closed; packet of %zu bytes from %u dropped", front.to,
                     front.bytes.size(), mId);
        }
        mOutbox.pop_front();
        mLastProgress = std::chrono::steady_clock::now();
        mOutboxChanged.notify_all();
    }
}

void Interface::receiveLoop()
{
    pollfd fds[2] = {{mSocket, POLLIN, 0}, {mWake, POLLIN, 0}};
    while (true) {
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            JORN_ERROR("IPC id %u: receiving stopped: %s", mId, std::strerror(errno));
            return;
        }
        if (fds[1].revents != 0) {
            return;
        }
        receiveWaiting();
    }
}

void Interface::receiveWaiting()
{
    char* const buffer = mReceiveBuffer.get();
    while (true) {
        sockaddr_un from{};
        socklen_t fromLength = sizeof from;
        const ssize_t size = ::recvfrom(mSocket, buffer, kMaxPacketSize, MSG_DONTWAIT | MSG_TRUNC,
                                        reinterpret_cast<sockaddr*>(&from), &fromLength);
        if (size < 0) {
            if (errno == EINTR) {
                continue;
            }
            if (errno != EAGAIN) {
                JORN_ERROR("IPC id %u: receive failed: %s", mId, std::strerror(errno));
            }
            return;
        }
        const auto sender = endpointId(mNameSpace, from, fromLength);
        if (!sender) {
            JORN_WARN("IPC id %u: packet of %zd bytes from a socket without an IPC id dropped", mId, size);
            continue;
        }
        if (static_cast<std::size_t>(size) > kMaxPacketSize) {
            JORN_WARN("IPC id %u: packet of %zd bytes from %u is larger than %u bytes; dropped", mId, size,
                      *sender, kMaxPacketSize);
            continue;
        }
        mReceived.push(*sender, static_cast<unsigned int>(size), buffer);
    }
}

} // namespace jorn
