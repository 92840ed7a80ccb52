#pragma once

#include <Poco/AutoPtr.h>
#include <Poco/Util/AbstractConfiguration.h>

#include <memory>
#include <string>

namespace kelp {

class WsService;
namespace detail {
class ServerCore;
struct HttpFront;
} // namespace detail

// A REST and WebSocket server for services on one TCP port. It listens on the loopback
// address ("::1", or 127.0.0.1 where the machine has no IPv6 loopback) unless the
// configuration's KEY_SERVER_WILDCARD is true. One loop reads and writes every connection, HTTP
// or WebSocket; the handlers of whole requests run on a pool of the server's threads, and
// subscriptions and publications on the publishing thread. The hooks of the resources run on
// those threads.
class BraxServer {
public:
    // Configuration keys; init() sets them from "-brax-<key>=<value>" arguments.
    static const std::string KEY_SERVER_WILDCARD;   // "server.wildcard", false: listen on all addresses
    static const std::string KEY_MAX_BODY_SIZE;     // "server.maxBodySize", 1048576: larger bodies get 413
    static const std::string KEY_MAX_MESSAGE_SIZE;  // "server.maxMessageSize", 1048576: larger messages close
    static const std::string KEY_MAX_SEND_QUEUE;    // "server.maxSendQueue", 4194304: bytes waiting for a
                                                    // subscriber beyond which it is closed (1008)
    static const std::string KEY_MAX_THREADS;       // "server.maxThreads", 32: requests at once
    static const std::string KEY_DUMP;              // "server.dump", false: log every request and its status
    static const std::string KEY_REQUEST_TIMEOUT;   // "server.requestTimeout", BRAX_REQUEST_TIMEOUT_MS or
                                                    // 5000: milliseconds within which every request
                                                    // arrives whole, head and body, or its connection
                                                    // is closed; a client holds no request thread
                                                    // while it sends
    static const std::string KEY_KEEP_ALIVE_TIMEOUT;  // "server.keepAliveTimeout", BRAX_KEEP_ALIVE_TIMEOUT_MS
                                                      // or 15000: milliseconds a kept connection may
                                                      // stay idle; it holds no request thread meanwhile
    static const std::string KEY_MAX_CONNECTIONS;   // "server.maxConnections", BRAX_MAX_CONNECTIONS or 512:
                                                    // connections at once, HTTP and WebSocket (at most
                                                    // a quarter of the descriptor limit); beyond, the
                                                    // one longest without a completed request goes
    static const std::string KEY_MAX_SUBSCRIPTIONS;  // "server.maxSubscriptions", BRAX_MAX_SUBSCRIPTIONS or
                                                     // 1024: subscriptions one WebSocket connection holds;
                                                     // further ones are refused
    static const std::string KEY_MAX_BUFFERED;      // "server.maxBuffered", BRAX_MAX_BUFFERED_BYTES or
                                                    // 16777216: bytes all connections hold together
                                                    // (requests read, answers and messages to send,
                                                    // subscriptions); beyond, the one holding the most
                                                    // is closed

    // Port 0 takes a free port, see getPort().
    BraxServer(const std::string& name, unsigned short port);
    ~BraxServer();
    BraxServer(const BraxServer&) = delete;
    BraxServer& operator=(const BraxServer&) = delete;

    void init(int argc, const char* const* argv);
    Poco::Util::AbstractConfiguration& getConfiguration();

    void addService(WsService* service);
    void addService(WsService& service);

    // Listens and serves until stop(); throws kelp::BraxException when the port cannot be
    // taken, or when the server was stopped before (a stopped server is not started again).
    void start();
    // Ends serving. WebSocket connections are closed (their subscribers learn that the
    // connection was lost); with `abortCurrent` REST connections are cut at once, otherwise
    // running requests are finished first.
    void stop(bool abortCurrent);
    bool isRunning() const;

    const std::string& getName() const;
    // The port and address listened on, once started.
    unsigned short getPort() const;
    std::string getHost() const;

    // The process ends: every server of it stops at once as stop(true) does, whichever thread
    // owns it, its WebSocket connections closed with 1001 ("going away"); a server started
    // after throws kelp::BraxException. Safe beside the owners' own starts and stops.
    static void stopAll();

    // Blocks the calling thread until the process receives SIGINT, SIGQUIT or SIGTERM. The
    // signals are blocked in the calling thread and taken with sigwait; threads started
    // afterwards inherit the block.
    static void waitForTerminationRequest();

private:
    Poco::AutoPtr<Poco::Util::AbstractConfiguration> mConfiguration;
    std::unique_ptr<detail::ServerCore> mCore;
    std::unique_ptr<detail::HttpFront> mServer;
    unsigned short mPort;
    std::string mHost;
    bool mStopped = false;
};

} // namespace kelp
