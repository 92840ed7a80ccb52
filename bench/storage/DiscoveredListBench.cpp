// The discovered list of 100 devices (1,256,800 bytes) as one sequenced write or read, each
// case against a bare memcpy of the same bytes within the same sequence counter, taking turns:
//  - a client's read of the list (shmReadDiscoverd),
//  - the daemon's publish of the list (shmWriteDiscoverd),
//  - a publish and a read in another process, with the pipe round trip between them.
// The figures are medians; the programs write errors only. A cost added to our side for a
// measurement (bench/InjectedCost.h) is spent before each read or publish of the library, in the
// process that makes it.
#include <benchmark/benchmark.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <list>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "bench/GoalRatio.h"
#include "bench/InjectedCost.h"
#include "bench/RealTimeOnOneProcessor.h"
#include "tarq/runtime/config/QlmConfig.h"
#include "tarq/storage/DevShmMetaInfo.h"
#include "tarq/storage/ListSequence.h"
#include "tarq/storage/QlmSharedMemory.h"
#include "testsupport/TestIsolation.h"

namespace {

constexpr unsigned kDevices = 100;
constexpr std::size_t kBytes = kDevices * sizeof(DEVICE);

bool readExactly(int fd, void* data, std::size_t length)
{
    auto* bytes = static_cast<char*>(data);
    while (length > 0) {
        const ssize_t got = read(fd, bytes, length);
        if (got <= 0) {
            return false;
        }
        bytes += got;
        length -= static_cast<std::size_t>(got);
    }
    return true;
}

// The counter of the discovered list in a mapping of the meta block.
uint32_t* sequenceOf(const DevShmInfo& meta)
{
    return &static_cast<DevShmMetaInfo*>(meta.address)->discoveredSequence;
}

// A bare copy out of the list, as one sequenced read of a single attempt.
bool bareRead(const DevShmInfo& meta, void* to, const void* from)
{
    const uint32_t noted = tarq::storage::noteSequence(sequenceOf(meta));
    std::memcpy(to, from, kBytes);
    return tarq::storage::sameSequence(sequenceOf(meta), noted);
}

// A bare copy into the list, as one sequenced write.
bool bareWrite(const DevShmInfo& meta, void* to, const void* from)
{
    const tarq::storage::ListWrite write(sequenceOf(meta));
    std::memcpy(to, from, kBytes);
    return true;
}

// The client process: answers each order after one read, made as the client library makes it.
[[noreturn]] void serveReads(int orders, int answers)
{
    QlmSharedMemory reader(true);
    DevShmInfo records = describeObject(QlmConfig::mDISCOVERED_DEVICES_SHM, kDiscoveredRecordsNominalSize,
                                        DEV_SHM_DISCOVERED_RECORDS);
    DevShmInfo meta = describeObject(QlmConfig::mDISCOVERED_DEVICES_META_SHM, sizeof(DevShmMetaInfo),
                                     DEV_SHM_DISCOVERED_META);
    const bool ready = reader.shmComposeDeviceInfoOnBoot(records, SHM_OPEN_RD) &&
                       reader.shmComposeDeviceInfoOnBoot(meta, SHM_OPEN_RD) && reader.shmRemap(records, kBytes);
    std::vector<unsigned char> copy(kBytes);
    std::list<DEVICE> list;
    char order = 0;
    while (ready && readExactly(orders, &order, 1)) {
        char ok = 0;
        if (order == 'R') {
            zorv::bench::burnOursCost();
            reader.shmGiveBackRecords(list);
            ok = (reader.shmReadDiscoverd(meta, records, list) && list.size() == kDevices) ? 1 : 0;
        } else {
            ok = bareRead(meta, copy.data(), records.address) ? 1 : 0;
        }
        if (write(answers, &ok, 1) != 1) {
            break;
        }
    }
    _exit(ready ? 0 : 1);
}

// The daemon's side with its objects, and the forked client it talks to.
class Rig {
public:
    Rig()
    {
        (void)zorv::test::isolatedSettings();
        writer.shmComposeDeviceInfoOnBoot(records, SHM_OPEN_RWCREATE);
        writer.shmComposeDeviceInfoOnBoot(meta, SHM_OPEN_RWCREATE);
        for (unsigned i = 0; i < kDevices; ++i) {
            DEVICE device {};
            writeDeviceText(device.mAttribute[ATTR_UNIQUE_ID], "bench" + std::to_string(i));
            std::memset(device.mBtLinkKey, static_cast<int>(i), sizeof(device.mBtLinkKey));
            devices.push_back(device);
        }
        // The records object must already hold 100 records before the client maps them.
        writer.shmWriteDiscoverd(meta, records, &devices);
        int toClient[2];
        int fromClient[2];
        if (pipe(toClient) != 0 || pipe(fromClient) != 0) {
            return;
        }
        client = fork();
        if (client == 0) {
            close(toClient[1]);
            close(fromClient[0]);
            serveReads(toClient[0], fromClient[1]);
        }
        close(toClient[0]);
        close(fromClient[1]);
        orders = toClient[1];
        answers = fromClient[0];
    }

    ~Rig()
    {
        close(orders);
        close(answers);
        if (client > 0) {
            kill(client, SIGTERM);
            waitpid(client, nullptr, 0);
        }
    }

    bool ask(char order)
    {
        char ok = 0;
        return write(orders, &order, 1) == 1 && readExactly(answers, &ok, 1) && ok == 1;
    }

    QlmSharedMemory writer {false};
    DevShmInfo records = describeObject(QlmConfig::mDISCOVERED_DEVICES_SHM, kDiscoveredRecordsNominalSize,
                                        DEV_SHM_DISCOVERED_RECORDS);
    DevShmInfo meta =
        describeObject(QlmConfig::mDISCOVERED_DEVICES_META_SHM, sizeof(DevShmMetaInfo), DEV_SHM_DISCOVERED_META);
    std::list<DEVICE> devices;
    pid_t client = -1;
    int orders = -1;
    int answers = -1;
};

Rig& rig()
{
    static Rig instance;
    return instance;
}

using Clock = std::chrono::steady_clock;

// Runs the measured operation and its bare counterpart in turns, each first every other time,
// and reports both medians and their ratio; false from either stops the run.
template <typename Measured, typename Bare>
void compare(benchmark::State& state, Measured measured, Bare bare)
{
    std::vector<double> measuredUs;
    std::vector<double> bareUs;
    const auto time = [](auto& operation, std::vector<double>& samples) {
        const auto start = Clock::now();
        const bool done = operation();
        samples.push_back(zorv::bench::elapsedSince<std::micro>(start));
        return done;
    };
    // The side that goes second finds the records' pages in the cache as the first left them:
    // the two take the first place in turns.
    bool measuredFirst = true;
    for (auto _ : state) {
        const bool done = measuredFirst ? time(measured, measuredUs) && time(bare, bareUs)
                                        : time(bare, bareUs) && time(measured, measuredUs);
        measuredFirst = !measuredFirst;
        if (!done) {
            state.SkipWithError("the measured operation or the bare copy failed");
            return;
        }
    }
    // A daemon path: at most 1.3 times the bare copy within the same counter.
    zorv::bench::reportUnitsAgainstBare(state, "us", measuredUs, bareUs, 1.3);
}

// A client's reader in this process, with its own mappings, as a client library makes them.
struct Reader {
    Reader()
    {
        ready = reader.shmComposeDeviceInfoOnBoot(records, SHM_OPEN_RD) &&
                reader.shmComposeDeviceInfoOnBoot(meta, SHM_OPEN_RD) && reader.shmRemap(records, kBytes);
    }
    QlmSharedMemory reader {true};
    DevShmInfo records = describeObject(QlmConfig::mDISCOVERED_DEVICES_SHM, kDiscoveredRecordsNominalSize,
                                        DEV_SHM_DISCOVERED_RECORDS);
    DevShmInfo meta =
        describeObject(QlmConfig::mDISCOVERED_DEVICES_META_SHM, sizeof(DevShmMetaInfo), DEV_SHM_DISCOVERED_META);
    bool ready = false;
};

// The read as the client library makes it: the list it keeps is emptied through the reader
// (QlmLibShm::recycleDeviceList), then filled by the read.
void BM_ClientRead(benchmark::State& state)
{
    rig();  // the daemon's side, which publishes the list read here
    Reader client;
    std::list<DEVICE> list;
    std::vector<unsigned char> copy(kBytes);
    compare(
        state,
        [&] {
            zorv::bench::burnOursCost();
            client.reader.shmGiveBackRecords(list);
            return client.ready && client.reader.shmReadDiscoverd(client.meta, client.records, list) &&
                   list.size() == kDevices;
        },
        [&] { return bareRead(client.meta, copy.data(), client.records.address); });
}
BENCHMARK(BM_ClientRead)->UseRealTime();

// The records as published, so that a bare copy writes the very bytes that are there.
std::vector<unsigned char> publishedImage(const std::list<DEVICE>& devices)
{
    std::vector<unsigned char> image;
    image.reserve(kBytes);
    for (const DEVICE& device : devices) {
        const auto* bytes = reinterpret_cast<const unsigned char*>(&device);
        image.insert(image.end(), bytes, bytes + sizeof(DEVICE));
    }
    return image;
}

void BM_DaemonPublish(benchmark::State& state)
{
    Rig& r = rig();
    const std::vector<unsigned char> image = publishedImage(r.devices);
    compare(
        state,
        [&] {
            zorv::bench::burnOursCost();
            return r.writer.shmWriteDiscoverd(r.meta, r.records, &r.devices);
        },
        [&] { return bareWrite(r.meta, r.records.address, image.data()); });
}
BENCHMARK(BM_DaemonPublish)->UseRealTime();

void BM_PublishAndReadInAnotherProcess(benchmark::State& state)
{
    Rig& r = rig();
    const std::vector<unsigned char> image = publishedImage(r.devices);
    // Both processes on one processor at the lowest real-time priority: at the normal priority a
    // machine busy with other work took the client's processor in some samples and not in others
    // (1.36 once beside a CI run, 1.03 to 1.09 in the runs around it).
    // The client stays held once the case is over: it only waits for orders until the end.
    const zorv::bench::RealTimeOnOneProcessor held;
    const bool clientHeld =
        held.held() && zorv::bench::holdProcessOn(r.client, held.processor(), sched_get_priority_min(SCHED_FIFO));
    state.counters["held"] = clientHeld ? 1 : 0;
    compare(
        state,
        [&] {
            zorv::bench::burnOursCost();
            return r.writer.shmWriteDiscoverd(r.meta, r.records, &r.devices) && r.ask('R');
        },
        [&] { return bareWrite(r.meta, r.records.address, image.data()) && r.ask('M'); });
}
BENCHMARK(BM_PublishAndReadInAnotherProcess)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    // Only failures are printed, so the figures measure the copies rather than the console.
    setenv("PLUMEX_LOG_LEVEL", "error", 0);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
