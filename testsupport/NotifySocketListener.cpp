/*
 * Collects notifications through a datagram socket bound in a temporary folder. No thread reads
 * it: messages wait in the socket until messages(), count() or waitFor() moves them into
 * mMessages, which only grows. So waitFor answers at once for a text that came long before the
 * call.
 */
#include "testsupport/NotifySocketListener.h"

#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace zorv::test {

NotifySocketListener::NotifySocketListener()
{
    mPath = mDir.file("notify");
    mFd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (mFd < 0) {
        throw std::runtime_error("socket failed");
    }
    struct sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    // A path that fills sun_path would leave no room for the ending zero byte, which comes from
    // the cleared address.
    if (mPath.size() >= sizeof address.sun_path) {
        throw std::runtime_error("notify socket path too long: " + mPath);
    }
    std::strncpy(address.sun_path, mPath.c_str(), sizeof address.sun_path - 1);
    if (::bind(mFd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        throw std::runtime_error("bind failed for " + mPath);
    }
    // Set last, so that a process reading NOTIFY_SOCKET finds a socket already bound.
    mSettings.set("NOTIFY_SOCKET", mPath);
}

NotifySocketListener::~NotifySocketListener()
{
    if (mFd >= 0) {
        ::close(mFd);
    }
}

void NotifySocketListener::receivePending(int timeoutMs)
{
    struct pollfd waitFd = {mFd, POLLIN, 0};
    while (::poll(&waitFd, 1, timeoutMs) > 0) {
        char buffer[4096];
        ssize_t got = ::recv(mFd, buffer, sizeof buffer, 0);
        if (got < 0) {
            return;
        }
        mMessages.emplace_back(buffer, static_cast<size_t>(got));
        // Only the first message is waited for; the loop then takes what else is already there and
        // ends.
        timeoutMs = 0;
    }
}

bool NotifySocketListener::waitFor(const std::string& text, std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        // Counting comes before the deadline check, so a message that arrives during the last wait
        // is still found, as is a pending one when the limit is 0.
        if (count(text) > 0) {
            return true;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            return false;
        }
        receivePending(static_cast<int>(left.count()));
    }
}

std::vector<std::string> NotifySocketListener::messages()
{
    receivePending(0);
    return mMessages;
}

std::size_t NotifySocketListener::count(const std::string& text)
{
    receivePending(0);
    std::size_t found = 0;
    for (const std::string& message : mMessages) {
        if (message.find(text) != std::string::npos) {
            ++found;
        }
    }
    return found;
}

} // namespace zorv::test
