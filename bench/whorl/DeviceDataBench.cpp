// Device data (message 22041 with 4 KiB bodies) from one device endpoint to one application
// through the iAP2 IPC switch, against a bare poll relay that forwards the same framed messages
// from one accepted Unix stream socket to another, the two taking turns in one run. Each sample
// streams a burst of messages and is checked byte for byte once it has arrived. The figures are
// the medians per message, their ratio and the goal: the switch takes at most 1.2 times the time of
// the bare relay.
#include <benchmark/benchmark.h>

#include "bench/GoalRatio.h"
#include "bench/RealTimeOnOneProcessor.h"
#include "bench/whorl/RelayThread.h"
#include "bench/whorl/SwitchCost.h"
#include "libwhorl/Sources/Whorl.h"
#include "libwhorl/Sources/iAp2IpcHeader.h"
#include "testsupport/TempDir.h"
#include "testsupport/WaitFor.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr uint32_t kDeviceData = 22041;
constexpr std::size_t kBodyBytes = 4096;
constexpr std::size_t kMessageBytes = whorl::kHeaderSize + kBodyBytes;
// Messages per sample (about 260 KiB), at most eight of them on their way at any time: about
// 33 KiB, far below what a socket holds.
constexpr int kMessagesPerSample = 64;
constexpr std::size_t kWindowBytes = 8 * kMessageBytes;
constexpr double kGoalRatio = 1.2;
// The switch logs at the level of a head unit in the car (warnings and errors) unless
// PLUMEX_LOG_LEVEL says otherwise; set before the trace sink reads it, at the first line.
struct WhorlBenchSettings {
    WhorlBenchSettings() { setenv("PLUMEX_LOG_LEVEL", "warning", 0); }
};
__attribute__((init_priority(101))) WhorlBenchSettings gSettings;

// A relay that stops forwarding fails the sample instead of hanging the run.
constexpr int kStallLimitMillis = static_cast<int>(std::chrono::milliseconds(zorv::test::kEventLimit).count());

std::vector<uint8_t> message(uint32_t cmd, int32_t appMode, int32_t devicePath, std::size_t bodyBytes)
{
    whorl::iAp2IpcHeader header{};
    header.cmd = cmd;
    header.appPrivate.appMode = appMode;
    header.totalLength = static_cast<uint32_t>(whorl::kHeaderSize + bodyBytes);
    header.devicePath = devicePath;
    std::vector<uint8_t> bytes(whorl::kHeaderSize + bodyBytes);
    std::memcpy(bytes.data(), &header, whorl::kHeaderSize);
    for (std::size_t i = 0; i < bodyBytes; ++i) {
        bytes[whorl::kHeaderSize + i] = static_cast<uint8_t>(i * 31 + 7);
    }
    return bytes;
}

// One sample's worth of device data from the device on the first USB port, back to back.
std::vector<uint8_t> deviceDataBurst()
{
    const std::vector<uint8_t> one = message(kDeviceData, whorl::AM_NONE, whorl::USB_PORT1, kBodyBytes);
    std::vector<uint8_t> burst;
    burst.reserve(one.size() * kMessagesPerSample);
    for (int i = 0; i < kMessagesPerSample; ++i) {
        burst.insert(burst.end(), one.begin(), one.end());
    }
    return burst;
}

uint32_t totalLengthOf(const uint8_t* header)
{
    uint32_t length = 0;
    std::memcpy(&length, header + offsetof(whorl::iAp2IpcHeader, totalLength), sizeof(length));
    return length;
}

sockaddr_un addressOf(const std::string& path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
    return address;
}

// A client connected to the socket at path, waiting until something listens there; -1 when
// nothing does within the event limit.
int connectTo(const std::string& path)
{
    const sockaddr_un address = addressOf(path);
    int fd = -1;
    zorv::test::waitFor([&] {
        fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd >= 0 && connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0) {
            return true;
        }
        if (fd >= 0) {
            close(fd);
        }
        fd = -1;
        return false;
    });
    return fd;
}

bool sendAll(int fd, const uint8_t* data, std::size_t length)
{
    while (length > 0) {
        const ssize_t sent = send(fd, data, length, MSG_NOSIGNAL);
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

bool receiveExactly(int fd, uint8_t* into, std::size_t length)
{
    while (length > 0) {
        pollfd readable{fd, POLLIN, 0};
        const int polled = poll(&readable, 1, kStallLimitMillis);
        if (polled < 0 && errno == EINTR) {
            continue;
        }
        if (polled <= 0) {
            return false;
        }
        const ssize_t got = recv(fd, into, length, 0);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            return false;
        }
        into += got;
        length -= static_cast<std::size_t>(got);
    }
    return true;
}

// Streams the burst into the sender's socket and reads it back from the receiver's, from one
// thread with non-blocking calls so that neither side ever waits for the other; false when a
// socket fails or nothing moves within the stall limit. The sender keeps a window of messages in
// flight, as a link feeding an application that keeps up, so that the figure is the way of a
// message through the switch rather than the depth of the queues it fills.
bool stream(int sender, int receiver, const std::vector<uint8_t>& burst, std::vector<uint8_t>& arrived)
{
    std::size_t sent = 0;
    std::size_t received = 0;
    while (received < burst.size()) {
        const std::size_t sendable = std::min(burst.size(), received + kWindowBytes) - sent;
        pollfd sockets[2] = {{receiver, POLLIN, 0}, {sender, static_cast<short>(sendable > 0 ? POLLOUT : 0), 0}};
        const int polled = poll(sockets, 2, kStallLimitMillis);
        if (polled < 0 && errno == EINTR) {
            continue;
        }
        if (polled <= 0 || (sockets[1].revents & (POLLERR | POLLHUP)) != 0) {
            return false;
        }
        if ((sockets[1].revents & POLLOUT) != 0) {
            const ssize_t n = send(sender, burst.data() + sent, sendable, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
                return false;
            }
            sent += n > 0 ? static_cast<std::size_t>(n) : 0;
        }
        if ((sockets[0].revents & (POLLIN | POLLERR | POLLHUP)) != 0) {
            const ssize_t n = recv(receiver, arrived.data() + received, burst.size() - received, MSG_DONTWAIT);
            if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
                return false;
            }
            received += n > 0 ? static_cast<std::size_t>(n) : 0;
        }
    }
    return true;
}

// The switch in this process on a socket of the benchmark's own, with the CarPlay application
// and the device endpoint on the first USB port registered as the head unit registers them.
class SwitchRig {
public:
    explicit SwitchRig(const std::string& socketPath) : mSwitch(settingsFor(socketPath))
    {
        mSwitch.start();
        mReady = registerApplication(socketPath) && registerDevice(socketPath);
    }

    ~SwitchRig()
    {
        for (int fd : {mApplication, mDevice}) {
            if (fd >= 0) {
                close(fd);
            }
        }
        mSwitch.stop();
    }

    SwitchRig(const SwitchRig&) = delete;
    SwitchRig& operator=(const SwitchRig&) = delete;

    bool ready() const { return mReady; }
    int device() const { return mDevice; }
    int application() const { return mApplication; }

private:
    static whorl::WhorlSettings settingsFor(const std::string& socketPath)
    {
        whorl::WhorlSettings settings;
        settings.socketPath = socketPath;
        return settings;
    }

    bool registerApplication(const std::string& socketPath)
    {
        mApplication = connectTo(socketPath);
        return mApplication >= 0 &&
               registerAndFence(mApplication, message(whorl::kCmdRegisterApp, whorl::AM_CARPLAY, whorl::CP_NONE, 0));
    }

    bool registerDevice(const std::string& socketPath)
    {
        mDevice = connectTo(socketPath);
        return mDevice >= 0 &&
               registerAndFence(mDevice, message(whorl::kEvtRegisterDevice, whorl::AM_NONE, whorl::USB_PORT1, 0));
    }

    // The switch answers neither registration (the ready notice waits for every kind of device
    // endpoint). So the client sends an empty device-data message behind it, which the switch
    // passes to every application once it has taken the registration before it.
    bool registerAndFence(int client, const std::vector<uint8_t>& registration)
    {
        std::vector<uint8_t> fence = registration;
        std::memcpy(fence.data(), &kDeviceData, sizeof(kDeviceData));
        return sendAll(client, registration.data(), registration.size()) &&
               sendAll(client, fence.data(), fence.size()) &&
               awaitAtApplication([&](const std::vector<uint8_t>& received) { return received == fence; });
    }

    // Reads whole messages at the application until one is the awaited one.
    template <typename Awaited>
    bool awaitAtApplication(Awaited awaited)
    {
        std::vector<uint8_t> received(whorl::kHeaderSize);
        while (receiveExactly(mApplication, received.data(), whorl::kHeaderSize)) {
            const uint32_t length = totalLengthOf(received.data());
            if (length > whorl::kHeaderSize) {
                received.resize(length);
                if (!receiveExactly(mApplication, received.data() + whorl::kHeaderSize, length - whorl::kHeaderSize)) {
                    return false;
                }
            }
            if (awaited(received)) {
                return true;
            }
            received.resize(whorl::kHeaderSize);
        }
        return false;
    }

    whorl::Whorl mSwitch;
    int mApplication = -1;
    int mDevice = -1;
    bool mReady = false;
};

// The bare counterpart: one poll loop on a thread of its own that takes whole framed messages
// from the device's accepted socket and writes each to the application's, nothing in between.
class BareRelay {
public:
    explicit BareRelay(const std::string& socketPath)
    {
        const sockaddr_un address = addressOf(socketPath);
        mListener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (mListener < 0 || bind(mListener, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 ||
            listen(mListener, 2) != 0) {
            return;
        }
        // Each connection is accepted before the next one is made, so the sides never swap.
        mDevice = connectTo(socketPath);
        mDeviceSide = accept4(mListener, nullptr, nullptr, SOCK_CLOEXEC);
        mApplication = connectTo(socketPath);
        mApplicationSide = accept4(mListener, nullptr, nullptr, SOCK_CLOEXEC);
        if (mDevice < 0 || mDeviceSide < 0 || mApplication < 0 || mApplicationSide < 0) {
            return;
        }
        mRelay.start([this] { relay(); });
    }

    ~BareRelay()
    {
        mRelay.stop();
        for (int fd : {mDevice, mDeviceSide, mApplication, mApplicationSide, mListener}) {
            if (fd >= 0) {
                close(fd);
            }
        }
    }

    BareRelay(const BareRelay&) = delete;
    BareRelay& operator=(const BareRelay&) = delete;

    bool ready() const { return mRelay.running(); }
    int device() const { return mDevice; }
    int application() const { return mApplication; }

private:
    void relay()
    {
        std::vector<uint8_t> pending(64 * 1024);
        std::size_t filled = 0;
        while (true) {
            pollfd watched[2] = {{mDeviceSide, POLLIN, 0}, {mRelay.stopFd(), POLLIN, 0}};
            if (poll(watched, 2, -1) < 0) {
                if (errno == EINTR) {
                    continue;
                }
                break;
            }
            if (watched[1].revents != 0) {
                break;
            }
            const ssize_t got = recv(mDeviceSide, pending.data() + filled, pending.size() - filled, 0);
            if (got < 0 && errno == EINTR) {
                continue;
            }
            if (got <= 0) {
                break;
            }
            filled += static_cast<std::size_t>(got);
            if (!forwardWholeMessages(pending, filled)) {
                break;
            }
        }
        // Whatever ended the loop, the application side learns at once instead of at the stall limit.
        shutdown(mApplicationSide, SHUT_RDWR);
    }

    // Writes every whole message at the front of pending to the application and keeps the rest;
    // false when a header is not one of the benchmark's messages or the application is gone.
    bool forwardWholeMessages(std::vector<uint8_t>& pending, std::size_t& filled)
    {
        std::size_t taken = 0;
        while (filled - taken >= whorl::kHeaderSize) {
            const std::size_t length = totalLengthOf(pending.data() + taken);
            if (length < whorl::kHeaderSize || length > pending.size()) {
                return false;
            }
            if (filled - taken < length) {
                break;
            }
            if (!sendAll(mApplicationSide, pending.data() + taken, length)) {
                return false;
            }
            taken += length;
        }
        std::memmove(pending.data(), pending.data() + taken, filled - taken);
        filled -= taken;
        return true;
    }

    int mListener = -1;
    int mDevice = -1;
    int mDeviceSide = -1;
    int mApplication = -1;
    int mApplicationSide = -1;
    RelayThread mRelay;
};

// Every thread of the case (the switch's receiver, the bare poll loop, and the benchmark's, which
// plays the device and the application in one poll loop) runs on one processor for the whole
// run at the lowest real-time priority, each waiting in a poll, so that a sample is the work of
// its side's stream in turns, and whatever else the machine runs meets neither. At the normal
// priority a loaded machine took the relays' or the benchmark's processor for slices in some
// bursts and not in others (1.77 once in a run beside 8 busy loops, 1.01 to 1.07 in the
// others); with the ends on a processor of their own, the switch's work overlapped with theirs
// and hid in their slack in some runs and not in others, so that a cost added to it showed by
// a third to six fifths of itself.
void BM_DeviceDataToApplication(benchmark::State& state)
{
    zorv::test::TempDir dir;
    zorv::bench::RealTimeOnOneProcessor held;
    SwitchRig whorlSwitch(dir.file("iAp2Socket"));
    BareRelay bareRelay(dir.file("bareRelay"));
    if (!whorlSwitch.ready() || !bareRelay.ready()) {
        state.SkipWithError("the switch or the bare relay could not be set up");
        return;
    }
    const std::vector<uint8_t> burst = deviceDataBurst();
    std::vector<uint8_t> arrived(burst.size());
    const zorv::bench::SwitchCostArmed cost(kMessageBytes);
    std::vector<double> switchUs;
    std::vector<double> bareUs;
    // One burst through a side, timed; true when it arrived unchanged.
    const auto timedStream = [&](auto& side, std::vector<double>& times) {
        std::fill(arrived.begin(), arrived.end(), 0);
        const auto start = Clock::now();
        const bool streamed = stream(side.device(), side.application(), burst, arrived);
        times.push_back(zorv::bench::elapsedSince<std::micro>(start) / kMessagesPerSample);
        return streamed && arrived == burst;
    };
    size_t sample = 0;
    for (auto _ : state) {
        bool switched = false;
        bool relayed = false;
        zorv::bench::sideByTurns(
            sample++, [&] { switched = timedStream(whorlSwitch, switchUs); },
            [&] { relayed = timedStream(bareRelay, bareUs); });
        if (!switched) {
            state.SkipWithError("the switch did not deliver the device data unchanged");
            return;
        }
        if (!relayed) {
            state.SkipWithError("the bare relay did not deliver the device data unchanged");
            return;
        }
    }
    zorv::bench::reportAgainstBare(state, "us per msg", switchUs, bareUs, kGoalRatio);
    state.counters["held"] = held.held() ? 1 : 0;
}
BENCHMARK(BM_DeviceDataToApplication)->UseRealTime()->Unit(benchmark::kMicrosecond)->Iterations(zorv::bench::iterations(60));

} // namespace

BENCHMARK_MAIN();
