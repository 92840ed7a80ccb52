#include <benchmark/benchmark.h>

#include "libmesquite/include/BtWifiPackets.h"
#include "libmesquite/src/QlmKFrame.h"
#include "libmesquite/src/QlmMessage.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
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

// A small Bluetooth result: two map lookups, one parser, one push.
void BM_BluetoothResultToMessage(benchmark::State& state)
{
    Endpoint endpoint;
    auto bytes = packet(qlm::BT_FACTORY_SETTING, qlm::BtResultPayload{1});
    const auto length = static_cast<unsigned int>(bytes.size() - 1);
    for (auto _ : state) {
        endpoint.kframe.event_handler(8, length, bytes.data());
        state.PauseTiming();
        endpoint.drain(qlm::QlmMessage::INDEX_TARQ);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BluetoothResultToMessage);

// The largest packet the hub reads: the paired-device list (1372 bytes) with every record
// reporting a link loss, 23 messages.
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
    const auto length = static_cast<unsigned int>(bytes.size() - 1);
    for (auto _ : state) {
        endpoint.kframe.event_handler(8, length, bytes.data());
        state.PauseTiming();
        endpoint.drain(qlm::QlmMessage::INDEX_TARQ);
        endpoint.drain(qlm::QlmMessage::INDEX_APP);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_TrustedDeviceListToMessages);

} // namespace

BENCHMARK_MAIN();
