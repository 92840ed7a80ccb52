#pragma once

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace zorv::test {

// A head-unit service that takes every connection and never answers: it reads what each
// connection brings and keeps it open until the client gives up and closes it. On 127.0.0.1,
// on a port of its own. A test that plays a slow service rather than a dead one tells it to
// answer (answerAll) once it has checked what must go on meanwhile: the answer then goes to
// every open connection, and to each one that comes later, as soon as it has brought bytes.
class SilentService {
public:
    // On 127.0.0.1, or on ::1 for the clients that reach every service there.
    enum class Loopback { V4, V6 };
    explicit SilentService(Loopback loopback = Loopback::V4)
    {
        sockaddr_storage address{};
        socklen_t length = 0;
        if (loopback == Loopback::V4) {
            auto& v4 = reinterpret_cast<sockaddr_in&>(address);
            v4.sin_family = AF_INET;
            v4.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            length = sizeof v4;
        } else {
            auto& v6 = reinterpret_cast<sockaddr_in6&>(address);
            v6.sin6_family = AF_INET6;
            v6.sin6_addr = in6addr_loopback;
            length = sizeof v6;
        }
        mListener = ::socket(address.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (mListener < 0 || ::bind(mListener, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            ::listen(mListener, 16) != 0 ||
            ::getsockname(mListener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            return;
        }
        mPort = ntohs(loopback == Loopback::V4 ? reinterpret_cast<sockaddr_in&>(address).sin_port
                                               : reinterpret_cast<sockaddr_in6&>(address).sin6_port);
        mThread = std::thread([this] { serve(); });
    }
    ~SilentService()
    {
        mStop = true;
        if (mThread.joinable()) {
            mThread.join();
        }
        for (const Connection& connection : mConnections) {
            ::close(connection.fd);
        }
        if (mListener >= 0) {
            ::close(mListener);
        }
    }
    SilentService(const SilentService&) = delete;
    SilentService& operator=(const SilentService&) = delete;

    std::string port() const { return std::to_string(mPort); }
    // "<name>=127.0.0.1:<port>" for BRAX_SERVICE_MAP.
    std::string serviceMapEntry(const std::string& name) const
    {
        return name + "=127.0.0.1:" + std::to_string(mPort);
    }

    // The connections whose bytes so far begin with `start`: how many came, and how many of
    // those the client has closed.
    struct Seen {
        std::size_t came = 0;
        std::size_t closed = 0;
    };
    Seen connectionsBeginning(const std::string& start) const
    {
        std::lock_guard<std::mutex> lock(mMutex);
        Seen seen;
        for (const Connection& connection : mConnections) {
            if (connection.bytes.rfind(start, 0) == 0) {
                ++seen.came;
                seen.closed += connection.closed ? 1 : 0;
            }
        }
        return seen;
    }

    // The first line of every connection so far, one a line, for failure messages.
    std::string firstLines() const
    {
        std::lock_guard<std::mutex> lock(mMutex);
        std::string lines;
        for (const Connection& connection : mConnections) {
            lines += connection.bytes.substr(0, connection.bytes.find('\n')) + "\n";
        }
        return lines;
    }

    // From now on every connection gets `answer` once (the open ones at once).
    void answerAll(const std::string& answer)
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mAnswer = answer;
        for (Connection& connection : mConnections) {
            answer_l(connection);
        }
    }

private:
    struct Connection {
        int fd;
        std::string bytes;
        bool closed = false;
        bool answered = false;
    };

    void answer_l(Connection& connection)
    {
        if (mAnswer.empty() || connection.answered || connection.closed || connection.bytes.empty()) {
            return;
        }
        connection.answered = true;
        (void)::send(connection.fd, mAnswer.data(), mAnswer.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    }

    void serve()
    {
        while (!mStop) {
            std::vector<pollfd> watched{{mListener, POLLIN, 0}};
            {
                std::lock_guard<std::mutex> lock(mMutex);
                for (const Connection& connection : mConnections) {
                    watched.push_back({connection.closed ? -1 : connection.fd, POLLIN, 0});
                }
            }
            if (::poll(watched.data(), watched.size(), 20) <= 0) {
                continue;
            }
            if ((watched[0].revents & POLLIN) != 0) {
                const int fd = ::accept4(mListener, nullptr, nullptr, SOCK_CLOEXEC);
                if (fd >= 0) {
                    std::lock_guard<std::mutex> lock(mMutex);
                    mConnections.push_back({fd, "", false});
                }
            }
            std::lock_guard<std::mutex> lock(mMutex);
            for (std::size_t i = 1; i < watched.size(); ++i) {
                if (watched[i].fd < 0 || watched[i].revents == 0) {
                    continue;
                }
                Connection& connection = mConnections[i - 1];
                char buffer[4096];
                const ssize_t got = ::recv(connection.fd, buffer, sizeof buffer, MSG_DONTWAIT);
                if (got > 0) {
                    connection.bytes.append(buffer, static_cast<std::size_t>(got));
                    answer_l(connection);
                } else if (got == 0 || (errno != EAGAIN && errno != EINTR)) {
                    connection.closed = true;
                }
            }
        }
    }

    int mListener = -1;
    unsigned short mPort = 0;
    std::atomic<bool> mStop{false};
    mutable std::mutex mMutex;
    std::vector<Connection> mConnections;
    std::string mAnswer;
    std::thread mThread;
};

} // namespace zorv::test
