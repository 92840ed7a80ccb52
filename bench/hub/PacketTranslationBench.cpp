#include <benchmark/benchmark.h>

#include "bench/GoalRatio.h"
#include "bench/InjectedCost.h"

#include "libmesquite/include/BtWifiPackets.h"
#include "libmesquite/src/QlmKFrame.h"
#include "libmesquite/src/QlmMessage.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <condition_variable>
#include <deque>
#include <mutex>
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
// and cut into as many messages (`messages` equal slices), each copied and pushed under the lock
// of a bare queue that wakes its reader. Samples taken in turns, each side first every other
// time; after each pair, the messages are drained outside the measured time. A cost added to our
// side for a measurement (bench/InjectedCost.h) is spent as the hub's frame takes the packet.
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
    // The bare queue hands its messages to another thread as the hub's queues do: each push
    // takes the queue's lock and wakes a reader.
    std::deque<std::vector<char>> bareQueue;
    std::mutex bareMutex;
    std::condition_variable bareChanged;
    std::vector<double> oursNs;
    std::vector<double> bareNs;
    const auto carry = [&] {
        return send(pair[0], bytes.data(), length, 0) == static_cast<ssize_t>(length) &&
               recv(pair[1], received.data(), received.size(), 0) == static_cast<ssize_t>(length);
    };
    const auto oursTurn = [&](bool& carried) {
        const auto start = std::chrono::steady_clock::now();
        carried = carry();
        zorv::bench::burnOursCost();
        endpoint.kframe.event_handler(8, length, received.data());
        return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
    };
    const auto bareTurn = [&](bool& carried) {
        const auto start = std::chrono::steady_clock::now();
        carried = carry();
        const std::size_t slice = length / messages;
        for (std::size_t message = 0; message < messages; ++message) {
            const auto from = received.begin() + static_cast<std::ptrdiff_t>(message * slice);
            std::vector<char> bytes(from, from + static_cast<std::ptrdiff_t>(slice));
            {
                std::lock_guard<std::mutex> lock(bareMutex);
                bareQueue.push_back(std::move(bytes));
            }
            bareChanged.notify_all();
        }
        return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
    };
    // The side that goes second finds the socket pair's kernel paths warm from the first: the
    // two take the first place in turns.
    bool oursFirst = true;
    for (auto _ : state) {
        bool oursCarried = false;
        bool bareCarried = false;
        if (oursFirst) {
            oursNs.push_back(oursTurn(oursCarried));
            bareNs.push_back(bareTurn(bareCarried));
        } else {
            bareNs.push_back(bareTurn(bareCarried));
            oursNs.push_back(oursTurn(oursCarried));
        }
        oursFirst = !oursFirst;
        if (!oursCarried || !bareCarried) {
            state.SkipWithError("the socket pair did not carry the packet");
            break;
        }
        state.PauseTiming();
        drain();
        bareQueue.clear();
        state.ResumeTiming();
    }
    close(pair[0]);
    close(pair[1]);
    zorv::bench::reportUnitsAgainstBare(state, "ns per packet", oursNs, bareNs, 1.5, 1e-3);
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
