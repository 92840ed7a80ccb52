#pragma once

// The control socket through which a test or a shell plays a platform stand-in's peer.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace zorv {

// Longest command line taken, its end of line left out: a 1 MiB unit written in hex fits with
// room for its command's words. A longer line is answered an error and runs nothing.
constexpr std::size_t kMaxControlLine = 4 * 1024 * 1024;

// How long a control connection may take to send its line, from its accept to its end of line;
// then it is answered an error and closed.
constexpr std::chrono::milliseconds kControlLineBound{5000};
// Control connections read at once; a further one is answered "error busy".
constexpr std::size_t kMostControlConnections = 16;

// The control socket of a platform stand-in, through which a test or a shell plays the peer: an
// abstract Unix stream socket on which each connection carries one command line and receives the
// handler's answer, after which the stand-in closes it. Each connection's line is read on a thread
// of its own, within `lineBound`, so a client that sends nothing or half a line holds up no other;
// the handler runs one line at a time, so a command has run to its end before the next starts.
class ControlLineSocket {
public:
    using Handler = std::function<std::string(const std::string& line)>;

    ControlLineSocket() = default;
    ~ControlLineSocket();
    ControlLineSocket(const ControlLineSocket&) = delete;
    ControlLineSocket& operator=(const ControlLineSocket&) = delete;

    // False when the socket runs already or the name is empty, too long or taken.
    bool start(const std::string& name, Handler handler, std::chrono::milliseconds lineBound = kControlLineBound);
    void stop();

private:
    // A connection being served, on a detached thread of its own: a served thread leaves at once,
    // and stop() waits until none is left.
    struct Client {
        int fd = -1;
    };

    void acceptLines();
    void serve(std::list<Client>::iterator client);

    // Guards the socket, the handler and the acceptor thread between start() and stop() on the
    // owner's threads; the acceptor thread never takes it (stop() joins it while holding it).
    std::mutex mMutex;
    int mFd = -1;
    Handler mHandler;
    std::chrono::milliseconds mLineBound{kControlLineBound};
    std::thread mAcceptor;
    std::mutex mHandlerMutex;  // one line runs at a time
    // Guards the connections being served: the acceptor adds one, its thread removes it when it
    // is done and tells mClientsGone, on which stop() waits.
    std::mutex mClientsMutex;
    std::condition_variable mClientsGone;
    std::list<Client> mClients;
};

// Sends one command line to the control socket of that name and answers what came back, the
// answer's end of line included; nothing when no process listens on the name.
std::optional<std::string> sendControlLine(const std::string& name, const std::string& line);

} // namespace zorv
