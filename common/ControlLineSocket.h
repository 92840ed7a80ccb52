#pragma once

// The control socket through which a test or a shell plays a platform stand-in's peer.

#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace zorv {

// Longest command line taken, its end of line left out: a 1 MiB unit written in hex fits with
// room for its command's words. A longer line is answered an error and runs nothing.
constexpr std::size_t kMaxControlLine = 4 * 1024 * 1024;

// The control socket of a platform stand-in, through which a test or a shell plays the peer: an
// abstract Unix stream socket on which each connection carries one command line and receives the
// handler's answer, after which the stand-in closes it. Connections are served one after the
// other on the socket's own thread, so a command has run to its end before the next is read.
class ControlLineSocket {
public:
    using Handler = std::function<std::string(const std::string& line)>;

    ControlLineSocket() = default;
    ~ControlLineSocket();
    ControlLineSocket(const ControlLineSocket&) = delete;
    ControlLineSocket& operator=(const ControlLineSocket&) = delete;

    // False when the socket runs already or the name is empty, too long or taken.
    bool start(const std::string& name, Handler handler);
    void stop();

private:
    void acceptLines();

    // Guards the socket, the handler and the acceptor thread between start() and stop() on the
    // owner's threads; the acceptor thread never takes it (stop() joins it while holding it).
    std::mutex mMutex;
    int mFd = -1;
    Handler mHandler;
    std::thread mAcceptor;
};

// Sends one command line to the control socket of that name and answers what came back, the
// answer's end of line included; nothing when no process listens on the name.
std::optional<std::string> sendControlLine(const std::string& name, const std::string& line);

} // namespace zorv
