#include <benchmark/benchmark.h>

#include "bench/GoalRatio.h"

#include "libmesquite/include/BtWifiPackets.h"
#include "libmesquite/src/QlmKFrame.h"
#include "libmesquite/src/QlmMessage.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

// The endpoint frame in an IPC id space of its own, logging at the level of a head unit in the
// car (warnings and errors). Set before any static object logs its first line.
struct HubBenchSettings {
    HubBenchSettings()
    {
        setenv("PLUMEX_LOG_LEVEL", "warning", 0);
        setenv("JORN_NS", ("bench-hub-" + std::to_string(getpid())).c_str(), 1);
    }
};
__attribute__((init_priority(101))) HubBenchSettings gSettings;

struct Endpoint {
    Endpoint()
        : kframe({frame::QueueInfo("USB", queues.get(qlm::QlmMessage::INDEX_USB)),
                  frame::QueueInfo("TARQ", queues.get(qlm::QlmMessage::INDEX_TARQ)),
                  frame::QueueInfo("APP", queues.get(qlm::QlmMessage::INDEX_APP))})
    {
    }
    void drain(qlm::QlmMessage::Index index)
    {
        const std::atomic<bool> stop{false};
        frame::Message::Item item;
        while (queues.get(index)->take(item, stop, std::chrono::steady_clock::now())) {
        }
    }
    qlm::QlmMessage queues;
    qlm::QlmKFrame kframe;
};

template <typename T>
std::vector<char> packet(int32_t id, const T& payload)
{
    std::vector<char> bytes(sizeof(id) + sizeof(T) + 1, '\0');
    std::memcpy(bytes.data(), &id, sizeof(id));
    std::memcpy(bytes.data() + sizeof(id), &payload, sizeof(T));
    return bytes;
}

// One packet's hand-off: the packet goes through a datagram socket pair (as the IPC endpoints'
// sockets carry it) and is then read into the hub's messages, against the same datagram carried
// and cut into as many messages (`messages` equal slices) in a bare queue. Samples taken in
// turns; after each, the messages are drained outside the measured time.
template <typename Drain>
void measureHandOff(benchmark::State& state, Endpoint& endpoint, std::vector<char>& bytes, std::size_t messages,
                    Drain drain)
{
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_DGRAM, 0, pair) != 0) {
        state.SkipWithError("no socket pair");
        return;
    }
    const auto length = static_cast<unsigned int>(bytes.size() - 1);
    std::vector<char> received(bytes.size());
    std::deque<std::vector<char>> bareQueue;
    std::vector<double> oursNs;
    std::vector<double> bareNs;
    const auto carry = [&] {
        return send(pair[0], bytes.data(), length, 0) == static_cast<ssize_t>(length) &&
               recv(pair[1], received.data(), received.size(), 0) == static_cast<ssize_t>(length);
    };
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const bool oursCarried = carry();
        endpoint.kframe.event_handler(8, length, received.data());
        const auto middle = std::chrono::steady_clock::now();
        const bool bareCarried = carry();
        const std::size_t slice = length / messages;
        for (std::size_t message = 0; message < messages; ++message) {
            const auto from = received.begin() + static_cast<std::ptrdiff_t>(message * slice);
            bareQueue.emplace_back(from, from + static_cast<std::ptrdiff_t>(slice));
        }
        const auto end = std::chrono::steady_clock::now();
        if (!oursCarried || !bareCarried) {
            state.SkipWithError("the socket pair did not carry the packet");
            break;
        }
        oursNs.push_back(std::chrono::duration<double, std::nano>(middle - start).count());
        bareNs.push_back(std::chrono::duration<double, std::nano>(end - middle).count());
        state.PauseTiming();
        drain();
        bareQueue.clear();
        state.ResumeTiming();
    }
    close(pair[0]);
    close(pair[1]);
    zorv::bench::reportAgainstBare(state, "ns per packet", oursNs, bareNs, 1.5);
}

// A small Bluetooth result: two map lookups, one parser, one push.
void BM_BluetoothResultToMessage(benchmark::State& state)
{
    Endpoint endpoint;
    auto bytes = packet(qlm::BT_FACTORY_SETTING, qlm::BtResultPayload{1});
    measureHandOff(state, endpoint, bytes, 1, [&] { endpoint.drain(qlm::QlmMessage::INDEX_TARQ); });
}
BENCHMARK(BM_BluetoothResultToMessage)->UseRealTime();

// The largest packet the hub reads: the paired-device list (1372 bytes) with every record
// reporting a link loss, 23 messages.
constexpr std::size_t kTrustedListMessages = 23;
void BM_TrustedDeviceListToMessages(benchmark::State& state)
{
    Endpoint endpoint;
    qlm::Indicate_Update_BT_Trust_Device list;
    std::memset(&list, 0, sizeof(list));
    list.count = qlm::kMaxListRecords;
    for (auto& record : list.devices) {
        record.disconnectionState = 2;
    }
    auto bytes = packet(qlm::BT_TRUST_DEVICE, list);
    measureHandOff(state, endpoint, bytes, kTrustedListMessages, [&] {
        endpoint.drain(qlm::QlmMessage::INDEX_TARQ);
        endpoint.drain(qlm::QlmMessage::INDEX_APP);
    });
}
BENCHMARK(BM_TrustedDeviceListToMessages)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
