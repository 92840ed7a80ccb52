// Feeds arbitrary byte streams to the running iAP2 switch as one client's connection: the
// framing (headers, announced lengths, partial and back-to-back messages) and the routing of
// whatever whole messages come out of it. A registered device and application stay connected
// across inputs; a message between them after each input shows that the switch still serves
// and has handled everything the input sent before it.
#include "libwhorl/Sources/Whorl.h"
#include "libwhorl/Sources/iAp2IpcHeader.h"

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace {

using whorl::iAp2IpcHeader;
using whorl::kHeaderSize;

int connectTo(const std::string& path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
    for (int attempt = 0; attempt < 2000; ++attempt) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0) {
            return fd;
        }
        ::close(fd);
        ::usleep(1000);  // the server thread is still setting up its socket
    }
    std::fprintf(stderr, "whorl fuzzer: cannot connect to %s\n", path.c_str());
    std::abort();
}

bool sendAll(int fd, const uint8_t* data, std::size_t length)
{
    while (length > 0) {
        const ssize_t sent = ::send(fd, data, length, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR) {
            continue;
        }
        if (sent <= 0) {
            return false;
        }
        data += sent;
        length -= static_cast<std::size_t>(sent);
    }
    return true;
}

std::vector<uint8_t> messageOf(uint32_t cmd, int32_t appMode, int32_t path, const std::string& body)
{
    iAp2IpcHeader header{};
    header.cmd = cmd;
    header.appPrivate.appMode = appMode;
    header.totalLength = static_cast<uint32_t>(kHeaderSize + body.size());
    header.devicePath = path;
    std::vector<uint8_t> bytes(kHeaderSize + body.size());
    std::memcpy(bytes.data(), &header, kHeaderSize);
    std::memcpy(bytes.data() + kHeaderSize, body.data(), body.size());
    return bytes;
}

// Waits until the socket has something to read, or the deadline has passed. libFuzzer's own
// timer (-timeout) interrupts the process every few seconds with SIGALRM: an interrupted wait is
// taken up again for the time that is left, never read as a switch that stopped serving.
bool waitReadable(int fd, std::chrono::steady_clock::time_point deadline)
{
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd readable{fd, POLLIN, 0};
        const int ready = ::poll(&readable, 1, left.count() > 0 ? static_cast<int>(left.count()) : 0);
        if (ready > 0) {
            return true;
        }
        if (ready == 0 || errno != EINTR) {
            return false;
        }
    }
}

// Reads whole messages until one carries the body; false when the connection ends first or
// nothing comes within the time (in milliseconds). What a read takes past that message stays in
// `pending` for the next call: the stream goes on from there.
bool receiveBody(int fd, const std::string& body, int limit, std::vector<uint8_t>& pending)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limit);
    uint8_t buffer[65536];
    for (;;) {
        std::size_t at = 0;
        bool found = false;
        while (!found && pending.size() - at >= kHeaderSize) {
            uint32_t total = 0;
            std::memcpy(&total, pending.data() + at + offsetof(iAp2IpcHeader, totalLength), sizeof(total));
            const std::size_t size = total < kHeaderSize ? kHeaderSize : total;
            if (pending.size() - at < size) {
                break;
            }
            found = std::string(pending.begin() + static_cast<long>(at + kHeaderSize),
                                pending.begin() + static_cast<long>(at + size)) == body;
            at += size;
        }
        pending.erase(pending.begin(), pending.begin() + static_cast<long>(at));
        if (found) {
            return true;
        }
        if (!waitReadable(fd, deadline)) {
            return false;
        }
        const ssize_t got = ::recv(fd, buffer, sizeof(buffer), 0);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            return false;
        }
        pending.insert(pending.end(), buffer, buffer + got);
    }
}

struct Harness {
    Harness()
    {
        char folder[] = "/tmp/whorl-fuzz-XXXXXX";
        if (::mkdtemp(folder) == nullptr) {
            std::abort();
        }
        whorl::WhorlSettings settings;
        settings.socketPath = std::string(folder) + "/iAp2Socket";
        // Small bounds, so that an input reaches them.
        settings.maxMessageBytes = 16 * 1024;
        settings.maxPendingBytes = 64 * 1024;
        settings.maxClients = 16;
        path = settings.socketPath;
        server = std::make_unique<whorl::Whorl>(settings);
        server->start();
        app = connectTo(path);
        device = connectTo(path);
        const std::vector<uint8_t> registerApp = messageOf(whorl::kCmdRegisterApp, whorl::AM_CARPLAY, whorl::CP_NONE, "");
        const std::vector<uint8_t> registerDevice = messageOf(whorl::kEvtRegisterDevice, whorl::AM_NONE, whorl::iAP2_WIRED_IPOD1, "");
        if (!sendAll(app, registerApp.data(), registerApp.size()) ||
            !sendAll(device, registerDevice.data(), registerDevice.size())) {
            std::abort();
        }
        // The two registrations come on two connections: the first probes may be routed before
        // the application is registered.
        int tries = 0;
        while (!probe(100)) {
            if (++tries == 100) {
                std::abort();
            }
        }
    }

    // A message from the probe device to every application, read by the probe application.
    // A stalled switch is told by ten seconds without the probe.
    bool probe(int limit = 10000)
    {
        // What the inputs had routed to the probe device is read away, so that its outbox never
        // fills.
        uint8_t buffer[65536];
        while (::recv(device, buffer, sizeof(buffer), MSG_DONTWAIT) > 0) {
        }
        const std::string body = "probe " + std::to_string(++probes);
        const std::vector<uint8_t> message = messageOf(22041, whorl::AM_NONE, whorl::iAP2_WIRED_IPOD1, body);
        return sendAll(device, message.data(), message.size()) && receiveBody(app, body, limit, appPending);
    }

    std::string path;
    std::unique_ptr<whorl::Whorl> server;
    int app = -1;
    int device = -1;
    // What the application has read past the last probe.
    std::vector<uint8_t> appPending;
    uint64_t probes = 0;
};

} // namespace

// The log lines of refused input would cost most of the time of a run.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    ::setenv("PLUMEX_LOG_LEVEL", "fatal", 0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Harness harness;
    const int client = connectTo(harness.path);
    sendAll(client, data, size);
    if (!harness.probe()) {
        std::fprintf(stderr, "whorl fuzzer: the switch stopped serving\n");
        std::abort();
    }
    ::close(client);
    return 0;
}
