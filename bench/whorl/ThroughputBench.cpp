// Device-to-application throughput through the iAP2 IPC switch: one device endpoint writes a
// burst of numbered messages (4 KiB or 64 KiB bodies) in one go, as fast as its socket takes
// them, and one application reads them as fast as it can; every message is checked whole and in
// order once the burst has come. The bare counterpart is a poll loop that relays the same
// messages from one accepted Unix stream socket to another, one send each as the switch sends
// them (before, it relayed whatever one read took, sixteen 4 KiB messages in one send), queueing
// what the second does not take at once. The two take turns
// in one run; the figures are the medians per message, their ratio and the goal: the switch
// takes at most 1.3 times the time of the bare relay.
#include <benchmark/benchmark.h>

#include "bench/GoalRatio.h"
#include "bench/RealTimeOnOneProcessor.h"
#include "bench/whorl/RelayThread.h"
#include "bench/whorl/SwitchCost.h"
#include "libwhorl/Sources/Whorl.h"
#include "libwhorl/Sources/iAp2IpcHeader.h"
#include "libwhorl/tests/Delivery.h"
#include "libwhorl/tests/WhorlTestClient.h"
#include "testsupport/TempDir.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using whorl::test::WhorlTestClient;

constexpr uint32_t kDeviceData = 22041;
constexpr std::size_t kBurstBytes = 2 * 1024 * 1024;
constexpr double kGoalRatio = 1.3;

// The switch logs at the level of a head unit in the car (warnings and errors) unless
// PLUMEX_LOG_LEVEL says otherwise; set before the trace sink reads it, at the first line.
struct ThroughputBenchSettings {
    ThroughputBenchSettings() { setenv("PLUMEX_LOG_LEVEL", "warning", 0); }
};
__attribute__((init_priority(101))) ThroughputBenchSettings gSettings;

// The switch in this process, with the CarPlay application and the device on the first USB
// port registered.
class SwitchSide {
public:
    explicit SwitchSide(const std::string& socketPath) : mSwitch(settingsFor(socketPath))
    {
        mSwitch.start();
        mApplication = std::make_unique<WhorlTestClient>(socketPath);
        mDevice = std::make_unique<WhorlTestClient>(socketPath);
        int fences = 0;
        mReady = mDevice->send(whorl::kEvtRegisterDevice, whorl::AM_NONE, whorl::USB_PORT1) &&
                 whorl::test::registerApplication(*mApplication, *mDevice, fences);
    }
    ~SwitchSide()
    {
        mApplication.reset();
        mDevice.reset();
        mSwitch.stop();
    }

    bool ready() const { return mReady; }
    WhorlTestClient& device() { return *mDevice; }
    WhorlTestClient& application() { return *mApplication; }

private:
    static whorl::WhorlSettings settingsFor(const std::string& socketPath)
    {
        whorl::WhorlSettings settings;
        settings.socketPath = socketPath;
        return settings;
    }

    whorl::Whorl mSwitch;
    std::unique_ptr<WhorlTestClient> mApplication;
    std::unique_ptr<WhorlTestClient> mDevice;
    bool mReady = false;
};

// The bare counterpart: one poll loop on a thread of its own that reads what the device's
// accepted socket holds and writes each whole message to the application's with a send of its
// own, keeping what that socket does not take at once in a queue of its own.
class BareQueueingRelay {
public:
    explicit BareQueueingRelay(const std::string& socketPath)
    {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, socketPath.c_str(), sizeof(address.sun_path) - 1);
        mListener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (mListener < 0 || bind(mListener, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 ||
            listen(mListener, 2) != 0) {
            return;
        }
        // Each connection is accepted before the next one is made, so the sides never swap.
        mDevice = std::make_unique<WhorlTestClient>(socketPath);
        mDeviceSide = accept4(mListener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        mApplication = std::make_unique<WhorlTestClient>(socketPath);
        mApplicationSide = accept4(mListener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (mDeviceSide >= 0 && mApplicationSide >= 0) {
            mRelay.start([this] { relay(); });
        }
    }
    ~BareQueueingRelay()
    {
        mRelay.stop();
        mDevice.reset();
        mApplication.reset();
        for (int fd : {mDeviceSide, mApplicationSide, mListener}) {
            if (fd >= 0) {
                close(fd);
            }
        }
    }

    bool ready() const { return mRelay.running(); }
    WhorlTestClient& device() { return *mDevice; }
    WhorlTestClient& application() { return *mApplication; }

private:
    void relay()
    {
        std::vector<uint8_t> pending(kReadBytes + kLargestMessage);
        std::size_t filled = 0;
        std::deque<std::vector<uint8_t>> queue;
        std::size_t sentOfFirst = 0;
        while (true) {
            pollfd watched[3] = {{mDeviceSide, POLLIN, 0},
                                 {mApplicationSide, static_cast<short>(queue.empty() ? 0 : POLLOUT), 0},
                                 {mRelay.stopFd(), POLLIN, 0}};
            if (poll(watched, 3, -1) < 0) {
                if (errno == EINTR) {
                    continue;
                }
                return;
            }
            if (watched[2].revents != 0) {
                return;
            }
            if ((watched[1].revents & (POLLOUT | POLLERR | POLLHUP)) != 0 && !flush(queue, sentOfFirst)) {
                return;
            }
            if ((watched[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
                const ssize_t got = recv(mDeviceSide, pending.data() + filled, kReadBytes, 0);
                if (got == 0 || (got < 0 && errno != EAGAIN && errno != EINTR)) {
                    return;
                }
                filled += got > 0 ? static_cast<std::size_t>(got) : 0;
                if (!forwardWholeMessages(pending, filled, queue, sentOfFirst)) {
                    return;
                }
            }
        }
    }

    // Sends every whole message at the front of `pending` to the application, one send each,
    // queueing a message (or its rest) that its socket does not take at once and every one behind
    // it; keeps what is left of a message. False when a header is not one of the benchmark's or
    // the application is gone.
    bool forwardWholeMessages(std::vector<uint8_t>& pending, std::size_t& filled,
                              std::deque<std::vector<uint8_t>>& queue, std::size_t& sentOfFirst)
    {
        std::size_t taken = 0;
        while (filled - taken >= whorl::kHeaderSize) {
            uint32_t length = 0;
            std::memcpy(&length, pending.data() + taken + offsetof(whorl::iAp2IpcHeader, totalLength), sizeof length);
            if (length < whorl::kHeaderSize || length > kLargestMessage) {
                return false;
            }
            if (filled - taken < length) {
                break;
            }
            const uint8_t* message = pending.data() + taken;
            std::size_t sent = 0;
            if (queue.empty()) {
                const ssize_t n = send(mApplicationSide, message, length, MSG_NOSIGNAL);
                if (n < 0 && errno != EAGAIN && errno != EINTR) {
                    return false;
                }
                sent = n > 0 ? static_cast<std::size_t>(n) : 0;
            }
            if (sent < length) {
                if (queue.empty()) {
                    sentOfFirst = sent;
                }
                queue.emplace_back(message, message + length);
            }
            taken += length;
        }
        std::memmove(pending.data(), pending.data() + taken, filled - taken);
        filled -= taken;
        return true;
    }

    // Sends what the queue holds as far as the application's socket takes it.
    bool flush(std::deque<std::vector<uint8_t>>& queue, std::size_t& sentOfFirst)
    {
        while (!queue.empty()) {
            const std::vector<uint8_t>& first = queue.front();
            const ssize_t sent =
                send(mApplicationSide, first.data() + sentOfFirst, first.size() - sentOfFirst, MSG_NOSIGNAL);
            if (sent < 0) {
                return errno == EAGAIN || errno == EINTR;
            }
            sentOfFirst += static_cast<std::size_t>(sent);
            if (sentOfFirst < first.size()) {
                return true;
            }
            queue.pop_front();
            sentOfFirst = 0;
        }
        return true;
    }

    // What one read takes from the device, and the longest message of the benchmark's.
    static constexpr std::size_t kReadBytes = 64 * 1024;
    static constexpr std::size_t kLargestMessage = whorl::kHeaderSize + 64 * 1024;

    int mListener = -1;
    int mDeviceSide = -1;
    int mApplicationSide = -1;
    std::unique_ptr<WhorlTestClient> mDevice;
    std::unique_ptr<WhorlTestClient> mApplication;
    RelayThread mRelay;
};

// The device writes the burst from a thread of its own while the application reads the stream
// into `arrived` as it comes; false when a socket fails or the burst does not all come.
template <typename Side>
bool streamBurst(Side& side, const std::vector<uint8_t>& burst, std::vector<uint8_t>& arrived)
{
    bool written = false;
    std::thread writer([&] { written = side.device().sendBytes(burst); });
    const bool read = side.application().receiveBytes(arrived.data(), arrived.size());
    writer.join();
    return written && read;
}

// Every thread of the case (both sides' relaying threads, the application's reader and each
// burst's writer) runs on one processor for the whole run at the lowest real-time priority, each
// waiting by blocking, in a poll or a socket, so that a sample is its side's work of the stream
// in turns. With the reader and the writer on processors of their own, the stream went at the
// pace of its slowest step, and a cost added to the switch showed by a third more or less than
// itself, as the reader went from behind the switch to waiting for each of its messages.
void BM_DeviceToApplicationThroughput(benchmark::State& state)
{
    const std::size_t bodyBytes = static_cast<std::size_t>(state.range(0));
    const int messages = static_cast<int>(kBurstBytes / (whorl::kHeaderSize + bodyBytes));
    zorv::test::TempDir dir;
    zorv::bench::RealTimeOnOneProcessor held;
    SwitchSide whorlSwitch(dir.file("iAp2Socket"));
    BareQueueingRelay bareRelay(dir.file("bareRelay"));
    if (!whorlSwitch.ready() || !bareRelay.ready()) {
        state.SkipWithError("the switch or the bare relay could not be set up");
        return;
    }
    std::vector<uint8_t> burst;
    for (int i = 0; i < messages; ++i) {
        const std::vector<uint8_t> one = whorl::test::message(kDeviceData, whorl::AM_NONE, whorl::USB_PORT1,
                                                              whorl::test::bodyNumbered(bodyBytes, static_cast<uint32_t>(i)));
        burst.insert(burst.end(), one.begin(), one.end());
    }
    std::vector<double> switchUs;
    std::vector<double> bareUs;
    const zorv::bench::SwitchCostArmed cost(whorl::kHeaderSize + bodyBytes);
    std::vector<uint8_t> arrived(burst.size());
    // Every message is checked whole and in order once the burst has come: the stream that came is
    // the burst's bytes. Checked while it streamed, the application's check of each message was
    // the slowest step of the stream and set the pace of both sides, and the relays' work hid in
    // it.
    const auto timed = [&](auto& side, std::vector<double>& times) {
        std::fill(arrived.begin(), arrived.end(), 0);
        const auto start = std::chrono::steady_clock::now();
        const bool streamed = streamBurst(side, burst, arrived);
        times.push_back(zorv::bench::elapsedSince<std::micro>(start) / messages);
        return streamed && arrived == burst;
    };
    std::size_t sample = 0;
    for (auto _ : state) {
        bool switched = false;
        bool relayed = false;
        zorv::bench::sideByTurns(
            sample++, [&] { switched = timed(whorlSwitch, switchUs); }, [&] { relayed = timed(bareRelay, bareUs); });
        if (!switched || !relayed) {
            zorv::bench::caseFailed() = true;
            state.SkipWithError(switched ? "the bare relay lost or changed a message"
                                         : "the switch lost or changed a message");
            return;
        }
    }
    zorv::bench::reportPairsAgainstBare(state, "us per msg", switchUs, bareUs, kGoalRatio);
    state.counters["held"] = held.held() ? 1 : 0;
}
BENCHMARK(BM_DeviceToApplicationThroughput)
    ->Arg(4 * 1024)
    ->Arg(64 * 1024)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(zorv::bench::iterations(40));

} // namespace

int main(int argc, char** argv)
{
    return zorv::bench::runCases(argc, argv);
}
