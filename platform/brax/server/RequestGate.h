#pragma once

#include <Poco/Net/ServerSocket.h>
#include <Poco/Net/StreamSocket.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace kelp::detail {

// Whether the bytes a connection has sent so far hold a request whole: the head up to its empty
// line and the body its Content-Length (or its chunked end) gives; a head that asks to be told
// to go on (Expect: 100-continue) is whole without its body. A head or body of more than
// `window` bytes counts as whole once `window` bytes are there: the request thread reads the
// rest, still within the request's bound.
bool requestArrived(std::string_view bytes, std::size_t window);

// Takes the connections of a listening socket and keeps each until a request has arrived whole,
// then hands it to `ready`; a request thread gives a kept connection back after its answer
// (hold). So a client that sends slowly, or keeps its connection idle, holds no request thread.
// The gate runs on one thread at a time, taken in turns by the request threads (lead): the
// thread that finds a request whole serves it itself once `promote` had another thread take the
// gate over, so the request is answered by the thread its bytes woke, without a second thread
// woken first; a request found whole beside it, or when no thread can take the gate over, goes to
// `ready`. Every request, the first or a later one, arrives whole within `bound` from its first
// byte (a fresh connection: from its accept), head and body, or its connection is closed; the
// request thread's reads of a request stay within the same bound (arrived). A kept connection
// that sends nothing for `keepAlive` is closed. At most `maxConnections` wait at once: beyond,
// the one silent for the longest goes first.
class RequestGate {
public:
    struct Limits {
        std::chrono::milliseconds bound{5000};
        std::chrono::milliseconds keepAlive{15000};
        std::size_t maxConnections = 512;
    };
    // Queues a connection for the request threads; false when their queue is full.
    using Ready = std::function<bool(const Poco::Net::StreamSocket&)>;
    // Has another thread call lead(); false when none can.
    using Promote = std::function<bool()>;

    RequestGate(const Poco::Net::ServerSocket& socket, const Limits& limits, Ready ready, Promote promote);
    ~RequestGate();
    RequestGate(const RequestGate&) = delete;
    RequestGate& operator=(const RequestGate&) = delete;

    // Has a thread take the gate (promote).
    void start();
    // Runs the gate on the calling thread, once the thread before has left it. Returns the
    // connection of a request found whole, for this thread to serve, once another thread was
    // promoted to run the gate; nothing once the gate stopped.
    std::optional<Poco::Net::StreamSocket> lead();
    // Stops taking connections and closes those waiting; with `abortCurrent` also those being
    // served. The listening socket is closed. Returns once no thread runs the gate.
    void stop(bool abortCurrent);
    bool stopping() const;

    // A request thread is done reading the request of `socket`: true when the whole of it came
    // within its bound, false when the gate cut the connection meanwhile (nothing of it may run).
    bool arrived(const Poco::Net::StreamSocket& socket);
    // A request thread begins to read a request of the connection of descriptor `fd`: its
    // bound starts (a request waits in the request threads' queue without one, since its
    // client waits then too).
    void rearm(int fd);
    // A request thread is done with the connection of `fd` (closed or handed over elsewhere).
    // By descriptor: a connection a WebSocket took over may be gone by then.
    void release(int fd);
    // A request thread gives back the kept connection of `fd` after its answer; it waits for
    // its next request here, or is closed when the gate stopped. The gate takes it once the
    // thread has let go of its own copies (heldDone).
    void hold(int fd, const Poco::Net::StreamSocket& socket);
    // The calling request thread holds no copy of the connections it gave back any more. The
    // socket library counts a socket's copies where no thread checker sees it, so the thread
    // running the gate may drop its copy, maybe the last, only after the request thread's drops: the
    // lock between them orders the freeing after every use. The connection is watched for its
    // next request from here on, without waking the gate.
    void heldDone();

    // How many bytes of a request the gate looks at.
    static constexpr std::size_t kWindow = 64 * 1024;
    // The pause before the listening socket is looked at again when no descriptor is left.
    static constexpr std::chrono::milliseconds kAcceptBackOff{100};

private:
    using Clock = std::chrono::steady_clock;

    struct Waiting {
        Poco::Net::StreamSocket socket;
        Clock::time_point deadline;
        Clock::time_point silentSince;  // accepted or given back
        std::string peer;
        bool kept = false;              // idle after an answer, no byte of a next request yet
        std::size_t seen = 0;           // bytes of its request there at the last look
        int lowWater = 1;               // the socket's SO_RCVLOWAT: 1 unless part of a request waits
    };
    // A connection queued for or on a request thread; its deadline is set while its request is
    // read.
    struct Served {
        Poco::Net::StreamSocket socket;
        Clock::time_point deadline = Clock::time_point::max();
        std::string peer;
    };

    // A request found whole, handed over once every connection that has sent was looked at.
    struct Whole {
        Poco::Net::StreamSocket socket;
        std::string peer;
        int fd = -1;
    };

    // Runs the gate until a request is found whole for the calling thread (it still runs the
    // gate then), or until the gate stops.
    std::optional<Whole> run();
    // Has the calling thread run the gate; `wait` for the thread before to leave it. False when
    // stopped or when another thread runs it.
    bool takeGate(bool wait);
    void leaveGate();
    void handOver(Whole& whole);
    void acceptAll(Clock::time_point now);
    void takeHeld(Clock::time_point now);
    void admit(Waiting waiting);
    // Closes the connection silent for the longest; false when every one has sent something.
    bool dropOldestSilent(const char* why);
    // True when the connection is done with at the gate (handed over or closed).
    bool settle(Waiting& waiting, Clock::time_point now, bool hungUp);
    void wake();
    // Has the gate wait on `fd` for its next bytes, once (`add` for a descriptor new to the set);
    // false (with a log line) when it cannot. A connection that has sent is watched no more until
    // this is called again, so a request being read at the request threads wakes no one.
    bool watch(int fd, const std::string& peer, bool add);

    Poco::Net::ServerSocket mSocket;
    const Limits mLimits;
    Ready mReady;
    Promote mPromote;
    int mWake[2] = {-1, -1};
    // What the gate waits on: the wake pipe, the listening socket and the waiting connections.
    // A request thread watches a kept connection again itself, so giving it back costs the gate
    // no wake.
    int mEpoll = -1;
    // The running gate's alone, handed from one thread to the next under mMutex (mLeading):
    bool mListening = false;        // the listening socket is watched
    std::vector<Waiting> mWaiting;
    std::vector<char> mPeeked;      // a waiting request's bytes
    std::vector<Whole> mWhole;
    Clock::time_point mAcceptPaused{};
    mutable std::mutex mMutex;
    bool mStopped = false;
    bool mLeading = false;               // a thread runs the gate
    std::condition_variable mRoleFree;   // mLeading turned false, or the gate stopped
    struct Held {
        Poco::Net::StreamSocket socket;
        std::string peer;
        // When its answer ended: its idle time counts from here, not from the gate's next look.
        Clock::time_point givenBack;
    };
    // Given back by request threads that may still hold copies of them, by thread.
    std::map<std::thread::id, std::vector<Held>> mGivenBack;
    std::vector<Held> mHeld;  // given back and let go of, not yet taken by the running gate
    std::map<int, Served> mServed;               // by descriptor: open while its entry is here
    // When the running gate's wait ends at the latest; the earliest time while it is awake.
    Clock::time_point mGateWakes = Clock::time_point::min();
};

} // namespace kelp::detail
