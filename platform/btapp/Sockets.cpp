#include "platform/btapp/BtAppServices.h"
#include "platform/btapp/StandIn.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

sockaddr_un localAddress(const char* path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof(address.sun_path), "%s", path);
    return address;
}

} // namespace

SockSv::SockSv() : listenFd(-1), connectionFd(-1), retiredListenFd(-1), retiredConnectionFd(-1), name{} {}

namespace {

// A listening socket at the path (an old socket file there is replaced); -1 on failure.
int listenAt(const char* path)
{
    const sockaddr_un address = localAddress(path);
    const int server = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (server < 0) {
        return -1;
    }
    unlink(path);
    if (bind(server, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 || listen(server, 1) != 0) {
        ::close(server);
        return -1;
    }
    return server;
}

// The descriptors are read and replaced by the application's threads and the plug-in's at once
// (a Close while a receive waits), so every access is one whole, ordered read or write.
int loadFd(const int& fd)
{
    return __atomic_load_n(&fd, __ATOMIC_ACQUIRE);
}

void storeFd(int& fd, int value)
{
    __atomic_store_n(&fd, value, __ATOMIC_RELEASE);
}

} // namespace

// The server listens from its construction, so a client may connect before Accept is called.
SockSv::SockSv(const char* socketName) : SockSv()
{
    std::snprintf(name, sizeof(name), "%s", socketName == nullptr ? "" : socketName);
    storeFd(listenFd, listenAt(name));
}

namespace {

void closeRetired(int& fd)
{
    const int retired = __atomic_exchange_n(&fd, -1, __ATOMIC_ACQ_REL);
    if (retired >= 0) {
        ::close(retired);
    }
}

} // namespace

int SockSv::Accept()
{
    btapp::StandIn::instance().record("SockSv::Accept", name);
    closeRetired(retiredListenFd);
    closeRetired(retiredConnectionFd);
    if (loadFd(listenFd) < 0) {
        storeFd(listenFd, listenAt(name));
    }
    const int server = loadFd(listenFd);
    if (server < 0) {
        return -1;
    }
    const int connection = accept4(server, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection >= 0) {
        storeFd(connectionFd, connection);
    }
    return connection;
}

int SockSv::Recv(void* buffer, int length, int flags)
{
    const ssize_t got = recv(loadFd(connectionFd), buffer, static_cast<size_t>(length), flags);
    return static_cast<int>(got);
}

int SockSv::Send(const void* data, int length, int flags)
{
    int limit = 0;
    if (btapp::StandIn::instance().nextSendLimit(&limit)) {
        if (limit <= 0) {
            errno = EAGAIN;
            return -1;
        }
        length = std::min(length, limit);
    }
    const ssize_t sent = send(loadFd(connectionFd), data, static_cast<size_t>(length), flags | MSG_NOSIGNAL);
    return static_cast<int>(sent);
}

void SockSv::Close()
{
    btapp::StandIn::instance().record("SockSv::Close", name);
    closeRetired(retiredListenFd);
    closeRetired(retiredConnectionFd);
    // Shutting the listening socket down wakes an accept that waits on it.
    const int server = __atomic_exchange_n(&listenFd, -1, __ATOMIC_ACQ_REL);
    if (server >= 0) {
        shutdown(server, SHUT_RDWR);
        unlink(name);
        storeFd(retiredListenFd, server);
    }
    const int connection = __atomic_exchange_n(&connectionFd, -1, __ATOMIC_ACQ_REL);
    if (connection >= 0) {
        shutdown(connection, SHUT_RDWR);
        storeFd(retiredConnectionFd, connection);
    }
}

SockCli::SockCli(const char* path)
{
    std::snprintf(mPath, sizeof(mPath), "%s", path == nullptr ? "" : path);
}

SockCli::~SockCli()
{
    if (mFd >= 0) {
        ::close(mFd);
    }
}

int SockCli::Connect()
{
    const sockaddr_un address = localAddress(mPath);
    mFd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (mFd < 0) {
        return -1;
    }
    if (connect(mFd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
        ::close(mFd);
        mFd = -1;
        return -1;
    }
    return mFd;
}

int SockCli::Send(const void* data, int length, int flags)
{
    if (mFd < 0) {
        return -1;
    }
    return static_cast<int>(send(mFd, data, static_cast<size_t>(length), flags | MSG_NOSIGNAL));
}

SockCliThread::SockCliThread(const char* path, ReadCallback onRead, void* context, bool)
    : SockCli(path), mOnRead(onRead), mContext(context)
{
}

SockCliThread::~SockCliThread()
{
    if (mStarted) {
        const char stop = 1;
        (void)!write(mWakeFd[1], &stop, 1);
        pthread_join(mThread, nullptr);
    }
    for (int fd : mWakeFd) {
        if (fd >= 0) {
            ::close(fd);
        }
    }
}

int SockCliThread::Create(const char* name)
{
    if (mFd < 0 || pipe2(mWakeFd, O_CLOEXEC) != 0) {
        return -1;
    }
    if (pthread_create(&mThread, nullptr, &SockCliThread::readLoop, this) != 0) {
        return -1;
    }
    char shortName[16] = {};
    std::snprintf(shortName, sizeof(shortName), "%s", name == nullptr ? "" : name);
    pthread_setname_np(mThread, shortName);
    mStarted = true;
    return 0;
}

void* SockCliThread::readLoop(void* self)
{
    auto* client = static_cast<SockCliThread*>(self);
    unsigned char block[4096];
    for (;;) {
        pollfd watched[2] = {{client->mFd, POLLIN, 0}, {client->mWakeFd[0], POLLIN, 0}};
        if (poll(watched, 2, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            break;
        }
        if (watched[1].revents != 0) {
            break;
        }
        const ssize_t got = recv(client->mFd, block, sizeof(block), 0);
        if (got <= 0) {
            break;
        }
        if (client->mOnRead != nullptr) {
            client->mOnRead(client->mContext, block, static_cast<int>(got));
        }
    }
    return nullptr;
}
