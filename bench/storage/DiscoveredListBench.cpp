// One publish of 100 discovered devices by the daemon and one read of them by a client
// process, both under the device-list semaphore, against a bare memcpy of the same 1,256,800
// bytes each way under the same semaphore. Both run in the same process pair.
#include <benchmark/benchmark.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <list>
#include <semaphore.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "tarq/runtime/config/QlmConfig.h"
#include "tarq/storage/DevShmMetaInfo.h"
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

// The client process: answers each order after one read under the semaphore.
[[noreturn]] void serveReads(int orders, int answers)
{
    QlmSharedMemory reader(true);
    DevShmInfo records = describeObject(QlmConfig::mDISCOVERED_DEVICES_SHM, kDiscoveredRecordsNominalSize,
                                        DEV_SHM_DISCOVERED_RECORDS);
    DevShmInfo meta = describeObject(QlmConfig::mDISCOVERED_DEVICES_META_SHM, sizeof(DevShmMetaInfo),
                                     DEV_SHM_DISCOVERED_META);
    sem_t* sema = sem_open(QlmConfig::mSEMAPHORE.c_str(), 0);
    const bool ready = reader.shmComposeDeviceInfoOnBoot(records, SHM_OPEN_RD) &&
                       reader.shmComposeDeviceInfoOnBoot(meta, SHM_OPEN_RD) && sema != SEM_FAILED &&
                       reader.shmRemap(records, kBytes);
    std::vector<unsigned char> copy(kBytes);
    char order = 0;
    while (ready && readExactly(orders, &order, 1)) {
        char ok = 0;
        if (order == 'R') {
            std::list<DEVICE> list;
            ok = (reader.shmReadDiscoverd(meta, records, list) && list.size() == kDevices) ? 1 : 0;
        } else if (sem_wait(sema) == 0) {
            std::memcpy(copy.data(), records.address, kBytes);
            sem_post(sema);
            ok = 1;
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
        sema = sem_open(QlmConfig::mSEMAPHORE.c_str(), 0);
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
    sem_t* sema = SEM_FAILED;
    pid_t client = -1;
    int orders = -1;
    int answers = -1;
};

Rig& rig()
{
    static Rig instance;
    return instance;
}

void BM_PublishAndReadInAnotherProcess(benchmark::State& state)
{
    Rig& r = rig();
    for (auto _ : state) {
        if (!r.writer.shmWriteDiscoverd(r.meta, r.records, &r.devices) || !r.ask('R')) {
            state.SkipWithError("publish or read failed");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(2 * kBytes));
}
BENCHMARK(BM_PublishAndReadInAnotherProcess)->Unit(benchmark::kMicrosecond);

void BM_BareMemcpyUnderTheSameSemaphore(benchmark::State& state)
{
    Rig& r = rig();
    std::vector<unsigned char> image(kBytes, 0x5a);
    for (auto _ : state) {
        if (r.sema == SEM_FAILED || sem_wait(r.sema) != 0) {
            state.SkipWithError("semaphore unavailable");
            break;
        }
        std::memcpy(r.records.address, image.data(), kBytes);
        sem_post(r.sema);
        if (!r.ask('M')) {
            state.SkipWithError("copy in the client failed");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(2 * kBytes));
}
BENCHMARK(BM_BareMemcpyUnderTheSameSemaphore)->Unit(benchmark::kMicrosecond);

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
