#pragma once

#include <Poco/Net/HTTPServerParams.h>
#include <Poco/Net/ServerSocket.h>
#include <Poco/Net/StreamSocket.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kelp::detail {

// Whether the bytes a connection has sent so far hold its first request whole: the head up to
// its empty line and the body its Content-Length (or its chunked end) gives; a head that asks to
// be told to go on (Expect: 100-continue) is whole without its body. A head or body of
// more than `window` bytes counts as whole once `window` bytes are there: a sender that fast is
// not slow, and the request thread reads the rest.
bool requestArrived(const std::string& bytes, std::size_t window);

// Takes the connections of a listening socket on one thread of its own and keeps each until its
// first request has arrived whole, then hands it to `ready`: a client that sends slowly holds
// no request thread while it sends. A connection whose request is not whole within `bound` is
// closed, and so are connections beyond `maxPending` waiting at once.
class RequestGate {
public:
    using Ready = std::function<void(const Poco::Net::StreamSocket&)>;

    RequestGate(const Poco::Net::ServerSocket& socket, std::chrono::milliseconds bound, std::size_t maxPending,
                Ready ready);
    ~RequestGate();
    RequestGate(const RequestGate&) = delete;
    RequestGate& operator=(const RequestGate&) = delete;

    void start();
    // Stops taking connections and closes those still sending; the listening socket is closed.
    void stop();

    // How many bytes of a request the gate looks at.
    static constexpr std::size_t kWindow = 64 * 1024;

private:
    struct Pending {
        Poco::Net::StreamSocket socket;
        std::chrono::steady_clock::time_point deadline;
        std::string peer;
    };

    void run();
    void acceptAll();
    // True when the connection is done with at the gate (handed over or closed).
    bool settle(Pending& pending, std::chrono::steady_clock::time_point now, bool hungUp);

    Poco::Net::ServerSocket mSocket;
    std::chrono::milliseconds mBound;
    std::size_t mMaxPending;
    Ready mReady;
    int mWake[2] = {-1, -1};
    std::vector<Pending> mPending;  // the gate thread's alone
    std::thread mThread;
    std::mutex mMutex;
    bool mStopped = false;
};

} // namespace kelp::detail
