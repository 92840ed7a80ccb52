#pragma once
// The switch's server thread: accepts clients, reassembles their messages and routes each one.

#include "libwhorl/Sources/ClientManager.h"
#include "libwhorl/Sources/Forwarder.h"
#include "libwhorl/Sources/WhorlSettings.h"
#include "libwhorl/Sources/iAp2IpcHeader.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

struct epoll_event;

namespace whorl {

// The server thread "Whorl": listens on the socket, accepts clients, reassembles each client's
// messages from non-blocking reads, routes every whole message and completes partial sends when
// sockets become writable. One slow or stalled client never holds up the others.
class Receiver {
public:
    Receiver(ClientManager* clientManager, Forwarder* forwarder, WhorlSettings settings);
    ~Receiver();
    Receiver(const Receiver&) = delete;
    Receiver& operator=(const Receiver&) = delete;

    // Returns once the server thread runs (not when the socket is ready).
    void startReceiveMsg();
    void stopReceiveMsg();
    // 0, or -6755 when the listening socket cannot be set up.
    int listenClient();
    void receiveMsg();
    // Routes one whole message; 0 or a status code.
    int handleClientCommand(int fd, uint32_t cmd, iAp2AppPrivate appPrivate, int32_t devicePath,
                            const uint8_t* data, uint32_t length);
    // Records that the connection fd registered as a client of that type.
    void identify(int fd, int32_t clientType);
    void setReuseAddressOption(int fd);
    void setLingerOption(int fd);

private:
    // What a client sent and the switch has not routed yet: whole messages held back by the
    // per-pass bound and the start of the next one. It grows only as bytes arrive, never to the
    // length a header announces.
    struct Connection {
        std::vector<uint8_t> inbox;
        std::size_t start = 0;  // first byte not yet routed
        bool watchingWritable = false;
        int32_t clientType = 0;  // APPLICATION_TYPE or DEVICE_TYPE once it registered
        Millis connectedAt{0};
        std::uint64_t heard = 0;  // the arrival of its last bytes (or its accept), in the order of all clients'
        std::size_t partial = 0;  // bytes of the message not yet whole at the inbox's end
        Millis partialMovedAt{0};  // when the last of those bytes arrived
        std::uint64_t partialMoved = 0;  // that arrival, in the order of all clients'
    };

    // The socket path holds nothing, or a stale socket that is removed; anything else is refused.
    bool clearSocketPath();
    bool applySocketAccess();
    void serveReadyClients(const ::epoll_event* events, int count);
    void acceptClients();
    // Routes the whole messages the inbox holds, then takes one read of what the socket holds,
    // up to the per-pass bound: a client sending fast is read in steps, between which the
    // switch writes to the readers of what it sent. False when the connection must close
    // (errnum tells why, 0 for a close by the peer or a refused message).
    bool readFrom(int fd, Connection& connection, int& errnum);
    // Routes whole messages from the inbox until the pass has handled its bound; false when a
    // header announces more than the limit.
    bool routeWhole(int fd, Connection& connection, int& handled);
    // Appends what a read took to the inbox; false (after its log line) when the bytes cannot
    // be allocated. While the messages not yet whole of all clients pass their bound, the client
    // whose unfinished message has gone longest without a byte is disconnected, a registered
    // device's last, never this one while another holds any. Whole messages never count
    // against the bound.
    bool keep(int fd, Connection& connection, const uint8_t* data, std::size_t length);
    // Whether the unfinished message of a goes before b's when room must be made.
    static bool dropsBefore(const Connection& a, const Connection& b);
    // Closes the clients past a time bound: not identified in time, or an unfinished message
    // that stopped moving; and has the forwarder mark the readers that stay behind.
    void enforceTimeBounds();
    // At the client limit: closes the client that has not identified itself and has been
    // silent longest; false when every client has identified itself.
    bool makeRoomFor(int newcomer);
    // The bytes at the inbox's end that make no whole message yet.
    static std::size_t partialOf(const Connection& connection);
    // Answers the byte count, 0 at the peer's close, -1 with errno on a failure other than EINTR.
    ssize_t receiveSome(int fd, uint8_t* into, std::size_t length);
    void dispatch(int fd, const uint8_t* message, std::size_t size);
    void closeClient(int fd, int errnum);
    // Serves one ready client; whatever it throws (a failed allocation) drops that client alone.
    void serveClient(int fd, uint32_t flags);
    void updateWritableInterest();
    void closeAll();

    // Routing helpers; each updates the call's status.
    using AfterLookup = void (*)(int32_t path, int device);
    bool sendTo(int target, const uint8_t* data, uint32_t length, int& status);
    void sendToDeviceAtPath(int32_t path, const uint8_t* data, uint32_t length, int& status, const char* notSentLine,
                            AfterLookup afterLookup);
    bool sendToPairedPeer(int fd, const uint8_t* data, uint32_t length, int& status);
    void sendToAllApplications(const uint8_t* data, uint32_t length, int& status);
    void logRoutingFailure(int line);

    // The routing table (ReceiverRouting.cpp): every id has one row; the routes that serve
    // several rows.
    struct Call;
    struct Route;
    static const Route* findRoute(uint32_t cmd);
    static void notDefined(const Call& call);
    static void unknown(Call& call);
    void toPairedPeer(Call& call);
    void toAllApplications(Call& call);
    void toPairedAppOrAll(Call& call);
    void startCarplay(Call& call);
    void toAppByMode(Call& call);
    void toCarPlayApp(Call& call);
    void wifiConfigurationInformation(Call& call);
    void toAllAppsAsDeviceData(Call& call);

    ClientManager* mClientManager;
    Forwarder* mForwarder;
    WhorlSettings mSettings;

    std::thread mThread;
    std::atomic<bool> mStopRequested{false};
    int mServerSockFd = -1;
    int mEpollFd = -1;
    int mWakeFd = -1;
    bool bisReadyiAP2d = false;
    // Guards mThreadStarted: the starting thread (startReceiveMsg) waits under it on
    // mStartCondition until the server thread "Whorl" sets the flag as it begins.
    std::mutex mStartMutex;
    std::condition_variable mStartCondition;
    bool mThreadStarted = false;
    std::map<int, Connection> mConnections;
    // Bytes of the messages not yet whole of all inboxes together, bounded by
    // mSettings.maxPendingBytes.
    std::size_t mPendingBytes = 0;
    // Reads that brought bytes and accepts, in order: which client was heard last.
    std::uint64_t mArrivals = 0;
    // What one read takes, before the bytes go to their client's inbox.
    std::vector<uint8_t> mReadBuffer;
    // Clients that stopped at the per-pass bound with whole messages still in their inbox: the
    // socket may hold nothing more, so no readiness would bring them back.
    std::set<int> mBacklogged;
    uint32_t mCmdRepeatCount = 0;
    uint32_t _beforecmd = 0;
};

} // namespace whorl
