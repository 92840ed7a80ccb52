#pragma once
// Sends messages to the switch's clients without blocking the server thread.

#include "libwhorl/Sources/ClientManager.h"
#include "libwhorl/Sources/WhorlClock.h"
#include "libwhorl/Sources/WhorlSettings.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

namespace whorl {

// Sends messages to clients without ever blocking the server thread. What a client's socket
// does not take at once (all of a message, or its rest) waits in that client's outbox until the
// socket becomes writable, and later messages to that client queue behind it: a message taken
// for a client reaches it whole and in order, or the client is disconnected with a line that
// says why. A message queued for several clients (a broadcast) is held once, whatever number of
// outboxes wait for it. A client is marked for disconnection when its outbox holds more than
// `outboxLimit` and its socket has taken nothing for `stallLimit` (a reader that reads keeps
// everything of a burst, however long; one that stops reading goes), or when it is the slowest
// reader (the outbox holding the most, the one furthest behind on a tie) while the messages all
// outboxes hold together pass `totalLimit`; a marked client's outbox is let go at once and it is
// sent nothing more.
class Forwarder {
public:
    Forwarder(ClientManager* clientManager, std::size_t outboxLimit, std::size_t totalLimit,
              Millis stallLimit = WhorlSettings().outboxStallLimit, WhorlClock clock = steadyMillis);

    void sendMsg(int inFd, const uint8_t* data, uint32_t length, int* error);
    void broadcastMsg(int32_t clientType, const uint8_t* data, uint32_t length, int* error);
    void sendiAP2dReady(int fd, bool flag);
    void sendiAP2dReadyToApp(bool flag);

    // Called by the server thread: writes what the outbox of fd holds; false when the
    // connection failed.
    bool flushOutbox(int fd);
    bool hasPendingOutput(int fd) const;
    // Marks the clients whose outbox holds more than its limit and whose socket has taken
    // nothing for the stall limit.
    void failStalledReaders();
    // Forgets everything pending for a closed connection.
    void forget(int fd);
    // Clients whose outbox overflowed or whose send failed for good, since the last call.
    std::set<int> takeFailedClients();

private:
    // A message held for the outboxes that wait for it; its bytes count towards the total
    // while it lives.
    struct Held {
        Held(const uint8_t* data, uint32_t length, std::uint64_t number, std::size_t& total);
        ~Held();
        Held(const Held&) = delete;
        Held& operator=(const Held&) = delete;
        std::vector<uint8_t> bytes;
        std::uint64_t number;  // in the order messages were first held
        std::size_t& total;
    };
    using Message = std::shared_ptr<const Held>;
    struct Outbox {
        std::deque<Message> messages;
        std::size_t sentOfFirst = 0;
        std::size_t bytes = 0;
        bool overLimit = false;
        Millis movedAt{0};  // while over the limit: when it went over, or its socket last took bytes
    };
    // Sends to fd what its socket takes and queues the rest; `shared` is the message as held
    // for the outboxes, made by the first send that queues it, so a broadcast is held once.
    void send(int fd, const uint8_t* data, uint32_t length, Message& shared, int& result);
    // Puts a message behind what the outbox of fd holds (sent: the bytes of it already sent);
    // an outbox that cannot take the message marks the client failed.
    void queue(int fd, const uint8_t* data, uint32_t length, std::size_t sent, Message& shared);
    // Marks the client for disconnection and lets its outbox go.
    void fail(int fd);
    // Builds the 76-byte ready notice.
    std::vector<uint8_t> readyNotice(bool flag);

    ClientManager* mClientManager;
    std::size_t mOutboxLimit;
    std::size_t mTotalLimit;
    Millis mStallLimit;
    WhorlClock mClock;
    std::size_t mTotalBytes = 0;  // of the messages held, each once
    std::uint64_t mHeldCount = 0;
    std::map<int, Outbox> mOutboxes;
    std::set<int> mFailedClients;
};

} // namespace whorl
