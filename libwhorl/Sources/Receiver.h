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
        std::size_t partial = 0;       // bytes of the message not yet whole at the inbox's end
        std::uint64_t partialSince = 0;  // when that message began, in the order of all clients'
    };

    // The socket path holds nothing, or a stale socket that is removed; anything else is refused.
    bool clearSocketPath();
    bool applySocketAccess();
    void serveReadyClients(const ::epoll_event* events, int count);
    void acceptClients();
    // Routes the whole messages the inbox holds and reads what the socket holds, up to the
    // per-pass bound; false when the connection must close (errnum tells why, 0 for a close by
    // the peer or a refused message).
    bool readFrom(int fd, Connection& connection, int& errnum);
    // Routes whole messages from the inbox until the pass has handled its bound; false when a
    // header announces more than the limit.
    bool routeWhole(int fd, Connection& connection, int& handled);
    // Appends what a read took to the inbox; false (after its log line) when the bytes cannot
    // be allocated, or when the messages not yet whole of all clients pass their bound and this
    // client holds the most of them (over its fair share); another client holding the most is
    // disconnected instead. Whole messages never count against the bound.
    bool keep(int fd, Connection& connection, const uint8_t* data, std::size_t length);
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
    std::uint64_t mPartialsBegun = 0;
    // What one read takes, before the bytes go to their client's inbox.
    std::vector<uint8_t> mReadBuffer;
    // Clients that stopped at the per-pass bound with whole messages still in their inbox: the
    // socket may hold nothing more, so no readiness would bring them back.
    std::set<int> mBacklogged;
    uint32_t mCmdRepeatCount = 0;
    uint32_t _beforecmd = 0;
};

} // namespace whorl
