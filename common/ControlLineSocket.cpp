// The control socket of a platform stand-in and the one-line request a test sends it.
#include "common/ControlLineSocket.h"

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <vector>

namespace zorv {
namespace {

// The address of an abstract socket: a zero byte, then the name; false when it does not fit.
bool abstractAddress(const std::string& name, sockaddr_un* address, socklen_t* length)
{
    *address = sockaddr_un{};
    address->sun_family = AF_UNIX;
    if (name.empty() || name.size() >= sizeof(address->sun_path) - 1) {
        return false;
    }
    std::memcpy(address->sun_path + 1, name.data(), name.size());
    *length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    return true;
}

void sendAll(int fd, const std::string& text)
{
    std::size_t sent = 0;
    while (sent < text.size()) {
        const ssize_t done = ::send(fd, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
        if (done < 0 && errno == EINTR) {
            continue;
        }
        if (done <= 0) {
            return;
        }
        sent += static_cast<std::size_t>(done);
    }
}

// Everything the peer sends until it closes, or until `stopAt` is seen (when given), or until
// more than `limit` bytes came, or until `deadline` (when given) has passed.
std::string receive(int fd, char stopAt, std::size_t limit,
                    std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max())
{
    std::string text;
    std::vector<char> buffer(64 * 1024);
    while (text.size() <= limit) {
        if (deadline != std::chrono::steady_clock::time_point::max()) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            pollfd ready{fd, POLLIN, 0};
            const int polled = left.count() > 0 ? ::poll(&ready, 1, static_cast<int>(left.count()) + 1) : 0;
            if (polled < 0 && errno == EINTR) {
                continue;
            }
            if (polled <= 0) {
                break;
            }
        }
        const ssize_t got = ::recv(fd, buffer.data(), buffer.size(), 0);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            break;
        }
        const std::size_t searched = text.size();
        text.append(buffer.data(), static_cast<std::size_t>(got));
        if (stopAt != '\0' && text.find(stopAt, searched) != std::string::npos) {
            break;
        }
    }
    return text;
}

} // namespace

ControlLineSocket::~ControlLineSocket()
{
    stop();
}

bool ControlLineSocket::start(const std::string& name, Handler handler, std::chrono::milliseconds lineBound)
{
    std::lock_guard<std::mutex> hold(mMutex);
    sockaddr_un address{};
    socklen_t length = 0;
    if (mFd >= 0 || !abstractAddress(name, &address, &length)) {
        return false;
    }
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return false;
    }
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(fd, 16) != 0) {
        ::close(fd);
        return false;
    }
    mFd = fd;
    mHandler = std::move(handler);
    mLineBound = lineBound;
    mAcceptor = std::thread(&ControlLineSocket::acceptLines, this);
    return true;
}

void ControlLineSocket::stop()
{
    std::lock_guard<std::mutex> hold(mMutex);
    if (mFd < 0) {
        return;
    }
    ::shutdown(mFd, SHUT_RDWR);
    mAcceptor.join();
    {
        // Clients still sending are cut; those running their line finish it.
        std::unique_lock<std::mutex> clients(mClientsMutex);
        for (Client& client : mClients) {
            ::shutdown(client.fd, SHUT_RD);
        }
        mClientsGone.wait(clients, [this] { return mClients.empty(); });
    }
    ::close(mFd);
    mFd = -1;
}

void ControlLineSocket::acceptLines()
{
    for (;;) {
        const int fd = ::accept4(mFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED) {
                continue;
            }
            return;  // shut down
        }
        std::unique_lock<std::mutex> clients(mClientsMutex);
        if (mClients.size() >= kMostControlConnections) {
            clients.unlock();
            sendAll(fd, "error busy: " + std::to_string(kMostControlConnections) + " control connections at once\n");
            ::close(fd);
            continue;
        }
        const auto client = mClients.insert(mClients.end(), Client{fd});
        std::thread(&ControlLineSocket::serve, this, client).detach();
    }
}

void ControlLineSocket::serve(std::list<Client>::iterator client)
{
    const int fd = client->fd;
    const auto deadline = std::chrono::steady_clock::now() + mLineBound;
    const std::string line = receive(fd, '\n', kMaxControlLine, deadline);
    const std::size_t end = line.find('\n');
    if ((end == std::string::npos ? line.size() : end) > kMaxControlLine) {
        // Cut, it would be another command than the one sent. The rest of it is read and
        // dropped, so that the sender, which sends its whole line first, gets the answer.
        for (std::string rest = line; rest.find('\n') == std::string::npos;) {
            rest = receive(fd, '\n', 64 * 1024, deadline);
            if (rest.empty()) {
                break;
            }
        }
        sendAll(fd, "error line longer than " + std::to_string(kMaxControlLine) + " bytes\n");
    } else if (end == std::string::npos) {
        // Closed, or not ended within the bound: nothing of it runs.
        sendAll(fd, "error no whole line within " + std::to_string(mLineBound.count()) + " ms\n");
    } else {
        std::string answer;
        {
            std::lock_guard<std::mutex> one(mHandlerMutex);
            answer = mHandler(line.substr(0, end));
        }
        sendAll(fd, answer + "\n");
    }
    // Closed under the lock, so that stop() never shuts a descriptor that went to another. The
    // socket may be gone once the lock is let go: nothing of it is touched after.
    std::lock_guard<std::mutex> clients(mClientsMutex);
    ::close(fd);
    mClients.erase(client);
    mClientsGone.notify_all();
}

std::optional<std::string> sendControlLine(const std::string& name, const std::string& line)
{
    sockaddr_un address{};
    socklen_t length = 0;
    if (!abstractAddress(name, &address, &length)) {
        return std::nullopt;
    }
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return std::nullopt;
    }
    const std::string request = line + "\n";
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::send(fd, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size())) {
        ::close(fd);
        return std::nullopt;
    }
    // The stand-in closes the connection after its answer.
    std::string answer = receive(fd, '\0', SIZE_MAX);
    ::close(fd);
    return answer;
}

} // namespace zorv
