#pragma once

// A client of the test server on a plain socket, which sends what the test says when it says it.

#include "platform/brax/tests/TestServer.h"

#include <Poco/Net/StreamSocket.h>

#include <string>
#include <sys/socket.h>

namespace brax_test {

inline const Poco::Timespan kBoundsPatience(20, 0);

class RawConnection {
public:
    // `receiveBuffer` > 0 fixes the socket's receive buffer (the kernel then does not grow it).
    explicit RawConnection(const TestServer& test, int receiveBuffer = 0)
        : mSocket(Poco::Net::SocketAddress(test.server.getHost(), test.server.getPort()).family())
    {
        if (receiveBuffer > 0) {
            mSocket.setReceiveBufferSize(receiveBuffer);
        }
        mSocket.connect(Poco::Net::SocketAddress(test.server.getHost(), test.server.getPort()), kBoundsPatience);
        mSocket.setReceiveTimeout(kBoundsPatience);
    }

    void send(const std::string& bytes) { mSocket.sendBytes(bytes.data(), static_cast<int>(bytes.size())); }

    // Sends all of `bytes`, however long the server takes to read them; false once the server
    // has closed the connection (without a SIGPIPE).
    bool sendAll(const std::string& bytes)
    {
        for (std::size_t sent = 0; sent < bytes.size();) {
            const ssize_t now = ::send(mSocket.impl()->sockfd(), bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (now <= 0) {
                return false;
            }
            sent += static_cast<std::size_t>(now);
        }
        return true;
    }

    // Sends `bytes` one segment a byte, each as soon as it is given.
    void sendByteByByte(const std::string& bytes)
    {
        mSocket.setNoDelay(true);
        for (const char byte : bytes) {
            send(std::string(1, byte));
        }
    }

    // Sends a whole GET and reads its answer; its status.
    int get(const std::string& uri)
    {
        send("GET " + uri + " HTTP/1.1\r\nHost: test\r\n\r\n");
        return readAnswer();
    }

    int readAnswer()
    {
        std::string bytes;
        char buffer[4096];
        std::size_t headEnd = std::string::npos;
        while ((headEnd = bytes.find("\r\n\r\n")) == std::string::npos) {
            const int got = mSocket.receiveBytes(buffer, sizeof(buffer));
            if (got <= 0) {
                return 0;
            }
            bytes.append(buffer, static_cast<std::size_t>(got));
        }
        const std::size_t length = bytes.find("Content-Length: ");
        const std::size_t body = length == std::string::npos ? 0 : std::stoul(bytes.substr(length + 16));
        while (bytes.size() < headEnd + 4 + body) {
            const int got = mSocket.receiveBytes(buffer, sizeof(buffer));
            if (got <= 0) {
                return 0;
            }
            bytes.append(buffer, static_cast<std::size_t>(got));
        }
        return std::stoi(bytes.substr(9, 3));
    }

    // Reads until `count` answers' status lines have come, or the server closes the connection
    // (`count` 0), or the patience ends; every byte read.
    std::string receiveUntil(std::size_t count)
    {
        std::string bytes;
        char buffer[4096];
        // The `count`th status line is in with its head.
        const auto done = [&bytes, count] {
            std::size_t found = 0;
            std::size_t last = std::string::npos;
            for (std::size_t at = bytes.find("HTTP/1.1 "); at != std::string::npos; at = bytes.find("HTTP/1.1 ", at + 1)) {
                ++found;
                last = at;
            }
            return count > 0 && found >= count && bytes.find("\r\n\r\n", last) != std::string::npos;
        };
        try {
            while (!done()) {
                const int got = mSocket.receiveBytes(buffer, sizeof(buffer));
                if (got <= 0) {
                    break;
                }
                bytes.append(buffer, static_cast<std::size_t>(got));
            }
        } catch (const Poco::Exception&) {
            // Timed out, or reset: what came is the answer.
        }
        return bytes;
    }

    // Whether the server has closed the connection, without waiting; a sent answer (100 Continue)
    // is read past.
    bool closed()
    {
        while (mSocket.poll(0, Poco::Net::Socket::SELECT_READ)) {
            char buffer[4096];
            try {
                if (mSocket.receiveBytes(buffer, sizeof(buffer)) <= 0) {
                    return true;
                }
            } catch (const Poco::Exception&) {
                return true;
            }
        }
        return false;
    }

    // Reads until the server closes the connection; false when it is still open after the
    // patience.
    bool readsToItsEnd()
    {
        char buffer[4096];
        try {
            while (mSocket.receiveBytes(buffer, sizeof(buffer)) > 0) {
            }
            return true;
        } catch (const Poco::TimeoutException&) {
            return false;
        } catch (const Poco::Exception&) {
            return true;  // reset
        }
    }

    // Sends one more byte of `rest`; false once the server has closed the connection.
    bool dribble(const std::string& rest)
    {
        if (closed()) {
            return false;
        }
        try {
            send(rest.substr(mSent++ % rest.size(), 1));
        } catch (const Poco::Exception&) {
            return false;
        }
        return true;
    }

private:
    Poco::Net::StreamSocket mSocket;
    std::size_t mSent = 0;
};

} // namespace brax_test
