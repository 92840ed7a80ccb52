#include "platform/brax/server/BraxServer.h"

#include "common/Settings.h"
#include "platform/brax/core/Addressing.h"
#include "platform/brax/core/BraxException.h"
#include "platform/brax/core/Log.h"
#include "platform/brax/server/HttpAnswer.h"
#include "platform/brax/server/Publisher.h"
#include "platform/brax/server/RestHandler.h"
#include "platform/brax/server/ServerCore.h"
#include "platform/brax/server/ServerLoop.h"
#include "platform/brax/server/WsService.h"

#include <Poco/Net/NetException.h>
#include <Poco/Net/ServerSocket.h>
#include <Poco/Util/MapConfiguration.h>

#include <cerrno>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <sys/resource.h>

namespace kelp {

namespace {

// Binds the loopback address, the IPv6 one where the machine has it.
Poco::Net::ServerSocket listenOn(unsigned short port, bool wildcard, int backlog)
{
    using Poco::Net::IPAddress;
    using Poco::Net::SocketAddress;
    const IPAddress first = wildcard ? IPAddress::wildcard(IPAddress::IPv6) : IPAddress("::1");
    const IPAddress second = wildcard ? IPAddress::wildcard(IPAddress::IPv4) : IPAddress("127.0.0.1");
    Poco::Net::ServerSocket socket;
    // The address may be taken again at once after a restart (SO_REUSEADDR), but the port is this
    // server's alone: without SO_REUSEPORT a second server on it fails instead of sharing its
    // connections.
    try {
        // With the wildcard, the IPv6 socket takes IPv4 connections as well.
        socket.bind6(SocketAddress(first, port), true, false, false);
    } catch (const Poco::Net::NetException& e) {
        // A machine without IPv6 serves on IPv4; a port taken on IPv6 is not served on IPv4
        // beside its holder.
        if (e.code() == EADDRINUSE) {
            throw;
        }
        socket = Poco::Net::ServerSocket();
        socket.bind(SocketAddress(second, port), true, false);
    }
    socket.listen(backlog);
    return socket;
}

} // namespace

namespace detail {

// The server's loop and what it runs: its requests on the request threads, its WebSocket
// messages and ends at the publisher.
struct HttpFront {
    HttpFront(const Poco::Net::ServerSocket& socket, const ServerLoop::Limits& limits, ServerCore& core)
        : rest(core),
          loop(
              socket, limits, [this](const HttpRequest& request, HttpAnswer& answer) { rest.handle(request, answer); },
              [&core](const std::shared_ptr<WsSession>& session, std::string text, std::shared_ptr<void> handling) {
                  core.messageArrived(session, std::move(text), std::move(handling));
              },
              [&core](const WsSession* session) { core.sessionClosed(session); })
    {
    }

    RestHandler rest;
    ServerLoop loop;
};

// A server's connections hold at most a quarter of the process's descriptors, whatever it is
// told: the rest stay for the process's files and its other servers.
std::size_t fitToDescriptors(std::size_t maxConnections)
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
        return maxConnections;
    }
    const std::size_t fits = std::max<std::size_t>(1, static_cast<std::size_t>(limit.rlim_cur / 4));
    if (maxConnections > fits) {
        BRAX_LOG(plumex::kTraceWarning, "%zu connections do not fit %llu descriptors: %zu at most",
                 maxConnections, static_cast<unsigned long long>(limit.rlim_cur), fits);
        return fits;
    }
    return maxConnections;
}

} // namespace detail

const std::string BraxServer::KEY_SERVER_WILDCARD = "server.wildcard";
const std::string BraxServer::KEY_MAX_BODY_SIZE = "server.maxBodySize";
const std::string BraxServer::KEY_MAX_MESSAGE_SIZE = "server.maxMessageSize";
const std::string BraxServer::KEY_MAX_SEND_QUEUE = "server.maxSendQueue";
const std::string BraxServer::KEY_MAX_THREADS = "server.maxThreads";
const std::string BraxServer::KEY_DUMP = "server.dump";
const std::string BraxServer::KEY_REQUEST_TIMEOUT = "server.requestTimeout";
const std::string BraxServer::KEY_KEEP_ALIVE_TIMEOUT = "server.keepAliveTimeout";
const std::string BraxServer::KEY_MAX_CONNECTIONS = "server.maxConnections";
const std::string BraxServer::KEY_MAX_SUBSCRIPTIONS = "server.maxSubscriptions";
const std::string BraxServer::KEY_MAX_BUFFERED = "server.maxBuffered";

BraxServer::BraxServer(const std::string& name, unsigned short port)
    : mConfiguration(new Poco::Util::MapConfiguration()),
      mCore(std::make_unique<detail::ServerCore>(name)),
      mPort(port)
{
}

BraxServer::~BraxServer()
{
    stop(true);
    mCore->publisher()->stop();
}

void BraxServer::init(int argc, const char* const* argv)
{
    for (const auto& [key, value] : detail::braxOptions(argc, argv)) {
        mConfiguration->setString(key, value);
    }
}

Poco::Util::AbstractConfiguration& BraxServer::getConfiguration()
{
    return *mConfiguration;
}

void BraxServer::addService(WsService* service)
{
    if (service == nullptr) {
        return;
    }
    service->attach(mCore->publisher());
    mCore->addService(service);
}

void BraxServer::addService(WsService& service)
{
    addService(&service);
}

void BraxServer::start()
{
    if (mServer != nullptr) {
        return;
    }
    if (mStopped) {
        throw BraxException(getName() + " was stopped and is not started again");
    }
    mCore->maxBodySize = static_cast<std::size_t>(mConfiguration->getUInt64(KEY_MAX_BODY_SIZE, 1048576));
    mCore->maxFrameSize = static_cast<std::size_t>(mConfiguration->getUInt64(KEY_MAX_MESSAGE_SIZE, 1048576));
    mCore->maxSendQueue = static_cast<std::size_t>(mConfiguration->getUInt64(KEY_MAX_SEND_QUEUE, 4194304));
    mCore->dump = mConfiguration->getBool(KEY_DUMP, false);
    const int maxThreads = mConfiguration->getInt(KEY_MAX_THREADS, 32);

    detail::ServerLoop::Limits limits;
    limits.maxBody = mCore->maxBodySize;
    limits.maxMessageSize = mCore->maxFrameSize;
    limits.maxSendQueue = mCore->maxSendQueue;
    limits.maxThreads = static_cast<std::size_t>(std::max(1, maxThreads));
    limits.bound = std::chrono::milliseconds(
        std::max(1, mConfiguration->getInt(KEY_REQUEST_TIMEOUT, zorv::positiveSetting("BRAX_REQUEST_TIMEOUT_MS", 5000))));
    limits.keepAlive = std::chrono::milliseconds(std::max(
        1, mConfiguration->getInt(KEY_KEEP_ALIVE_TIMEOUT, zorv::positiveSetting("BRAX_KEEP_ALIVE_TIMEOUT_MS", 15000))));
    limits.maxConnections = detail::fitToDescriptors(static_cast<std::size_t>(std::max(
        1, mConfiguration->getInt(KEY_MAX_CONNECTIONS, zorv::positiveSetting("BRAX_MAX_CONNECTIONS", 512)))));
    limits.maxBuffered = static_cast<std::size_t>(mConfiguration->getUInt64(
        KEY_MAX_BUFFERED, static_cast<Poco::UInt64>(zorv::positiveSetting("BRAX_MAX_BUFFERED_BYTES", 16777216))));
    mCore->maxSubscriptions = static_cast<std::size_t>(std::max(
        1, mConfiguration->getInt(KEY_MAX_SUBSCRIPTIONS, zorv::positiveSetting("BRAX_MAX_SUBSCRIPTIONS", 1024))));

    // A port moved by BRAX_PORT_MAP is the port served; getPort() tells it.
    mPort = detail::mappedPort(mPort);
    Poco::Net::ServerSocket socket;
    try {
        // The backlog holds a bound's worth of newcomers while the loop makes room for them.
        socket = listenOn(mPort, mConfiguration->getBool(KEY_SERVER_WILDCARD, false),
                          static_cast<int>(std::min<std::size_t>(limits.maxConnections, 1024)));
    } catch (const Poco::Exception& e) {
        throw BraxException(getName() + " cannot listen on port " + std::to_string(mPort) + ": " + e.displayText());
    }
    mPort = socket.address().port();
    mHost = socket.address().host().toString();
    mServer = std::make_unique<detail::HttpFront>(socket, limits, *mCore);
    mServer->loop.start();
    mCore->publisher()->start();
    BRAX_LOG(plumex::kTraceInfo, "%s serves on [%s]:%u", getName().c_str(), mHost.c_str(), mPort);
}

void BraxServer::stop(bool abortCurrent)
{
    if (mServer == nullptr) {
        return;
    }
    mStopped = true;
    mServer->loop.stop(abortCurrent);
    // The publisher's jobs hold what the loop counts (the messages being handled): they go
    // before the loop does.
    mCore->publisher()->stop();
    mServer.reset();
    BRAX_LOG(plumex::kTraceInfo, "%s stopped", getName().c_str());
}

void BraxServer::stopAll()
{
    detail::ServerLoop::stopAll();
    BRAX_LOG(plumex::kTraceInfo, "every server stopped: the process ends");
}

bool BraxServer::isRunning() const
{
    return mServer != nullptr;
}

const std::string& BraxServer::getName() const
{
    return mCore->name();
}

unsigned short BraxServer::getPort() const
{
    return mPort;
}

std::string BraxServer::getHost() const
{
    return mHost;
}

void BraxServer::waitForTerminationRequest()
{
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGQUIT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    int received = 0;
    sigwait(&signals, &received);
}

} // namespace kelp
