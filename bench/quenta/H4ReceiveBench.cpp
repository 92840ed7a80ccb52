// The Bluetooth library's receive path from the controller's UART: ACL packets of the longest
// default length (1021 bytes on the line: the H4 indicator, the 4-byte header and 1016 bytes of
// data) written by the fake controller into its pty, read by the library's UART port, framed by
// the H4 transport and handed to the stack kit, where the benchmark's thread takes each one
// (STACKKIT_TakeReceived). Against the floor any receiver of those bytes sets: a pty in raw mode,
// the same 1021 bytes written to its master and read whole from its other end by a thread
// blocked in read. One packet at a time, each taken before the next is written; the sides take
// turns at going first. The figures are the medians per packet and their ratio.
//
// The library's port has two threads on this path by design: the read thread only waits for the
// device and tells the transport, whose read runs as a job on job queue 0's thread and signals
// the read thread back. That hand-off alone, made with the plain calls (`handoff_us`,
// `handoff_ratio`: a thread waiting in select posts a semaphore to a second thread, which reads
// the bytes and posts the first one back), takes some 1.7 to 1.8 times the floor on a quiet
// machine and three times it under load: two more wake-ups a packet than the floor's one. It is
// not the bare side (no receiver has to hand its read to another thread), so the ratio stays the
// one against the floor; the goal counts the hand-off's share of it, measured in the same run,
// and holds everything ours does beside it (the frame, the kit's buffer, the locks) to at most
// 1.3 times the hand-off alone.
#include <benchmark/benchmark.h>

#include <stackkit/hci.h>
#include <stackkit/kit_control.h>
#include <stackkit/osapi.h>

#include <quenta/qjclock.h>
#include <quenta/qjlog.h>
#include <quenta/qjosal.h>
#include <quenta/qjuart.h>
#include <quenta/qjuarttran.h>

#include "bench/GoalRatio.h"
#include "bench/RealTimeOnOneProcessor.h"
#include "bench/quenta/Arrivals.h"
#include "btcontroller/FakeController.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <memory>
#include <semaphore.h>
#include <sys/select.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using btcontroller::Bytes;

constexpr double kGoalOverTheHandOff = 1.3;
// The most of the floor's time the prescribed hand-off's share may count
// (zorv::bench::prescribedShare): its second wake-up a packet; quiet whole runs read the hand-off
// side at 1.29 to 1.39 times the floor.
constexpr double kHandOffShareCap = 0.40;
constexpr size_t kPacketBytes = 1021;
// A sample of 8 packets lasts some 0.2 to 0.3 ms, well under a busy loop's slice: loaded, most
// samples meet no round of the loops on any side (569 and 570 of 640), where samples of 64
// packets (some 2.5 ms) met rounds in most (17 of 80 unlifted in a whole run), and the case was
// not measured. The same packets in all: 640 samples a side.
constexpr int kPacketsPerSample = 8;
constexpr int kSamplesPerSide = 640;
constexpr int kPatienceSeconds = 5;

Bytes aclPacket()
{
    const size_t data = kPacketBytes - 5;
    Bytes packet{0x02, 0x40, 0x20, static_cast<uint8_t>(data & 0xFF), static_cast<uint8_t>(data >> 8)};
    for (size_t i = 0; i < data; ++i) {
        packet.push_back(static_cast<uint8_t>(i * 7));
    }
    return packet;
}

// The library's log lines go nowhere: the case measures the path, as the car runs it, at
// warnings and errors.
void dropLine(const char*, uint32_t, void*, uint32_t, uint32_t, uint32_t, const char*, const char*, uint32_t) {}

// The library's UART port and H4 transport on the fake controller, the kit standing in for
// the stack above.
class H4Path {
public:
    H4Path()
    {
        QJCLOCK_UseSystem();
        mReady = QJOSAL_Init() == QJSTATUS_OK;
        QJLOG_Init(&dropLine, nullptr);
        QJLOG_SetLogLevel(QJLOG_LEVEL_WARNING);
        STACKKIT_Reset();
        STACKKIT_SetRadioPresent(FALSE);
        const QJUART_Config_t config{mController.devicePath().c_str(), nullptr, 3000000};
        const QJUART_Operations_t* port = mReady ? QJUART_Open(&config) : nullptr;
        mReady = port != nullptr;
        if (mReady) {
            QJUARTAL_UartPreInit(port);
            mReady = OS_Init() && OS_StartProcessing() && UARTTRAN_Init(nullptr) == 0;
        }
    }
    ~H4Path()
    {
        UARTTRAN_Shutdown();
        OS_Deinit();
        QJUART_Close();
        STACKKIT_Reset();
        QJLOG_DeInit();
        QJOSAL_DeInit();
    }
    H4Path(const H4Path&) = delete;
    H4Path& operator=(const H4Path&) = delete;

    bool ready() const { return mReady; }

    // Writes the packet and waits until the kit has it; false when it did not come whole.
    bool carry(const Bytes& packet)
    {
        mController.send(packet);
        U8 type = 0;
        U16 length = 0;
        while ((length = STACKKIT_TakeReceived(&type, mTaken.data(), static_cast<U16>(mTaken.size()))) == 0) {
            if (!zorv::bench::kitReceipts().next(kPatienceSeconds)) {
                return false;
            }
        }
        return type == HCI_BUFTYPE_ACL_DATA && length == packet.size() - 1;
    }

private:
    // Writes each packet to its pty master as the bare side writes to its own: the transcript a
    // test reads would put a text line of the packet's bytes into every write.
    btcontroller::FakeController mController{btcontroller::FakeControllerOptions{{}, "", false}};
    std::vector<U8> mTaken = std::vector<U8>(4096);
    bool mReady = false;
};

// A raw pty whose master the benchmark's thread writes, and the count of whole packets its
// receiver has taken from the other end.
class RawPty {
public:
    explicit RawPty(int slaveFlags)
    {
        mMaster = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        char name[128];
        if (mMaster < 0 || grantpt(mMaster) != 0 || unlockpt(mMaster) != 0 || ptsname_r(mMaster, name, sizeof name) != 0) {
            return;
        }
        mSlave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC | slaveFlags);
        termios tio{};
        if (mSlave < 0 || tcgetattr(mSlave, &tio) != 0) {
            return;
        }
        cfmakeraw(&tio);
        mOpen = tcsetattr(mSlave, TCSANOW, &tio) == 0;
    }
    ~RawPty()
    {
        if (mSlave >= 0) {
            ::close(mSlave);
        }
        if (mMaster >= 0) {
            ::close(mMaster);
        }
    }
    RawPty(const RawPty&) = delete;
    RawPty& operator=(const RawPty&) = delete;

    bool open() const { return mOpen; }
    int slave() const { return mSlave; }
    void taken() { mArrivals.taken(); }

    // Wakes a receiver blocked in read with one more packet's bytes.
    void wake()
    {
        const Bytes last(kPacketBytes, 0);
        (void)!::write(mMaster, last.data(), last.size());
    }

    bool carry(const Bytes& packet)
    {
        return ::write(mMaster, packet.data(), packet.size()) == static_cast<ssize_t>(packet.size()) &&
               mArrivals.next(kPatienceSeconds);
    }

private:
    int mMaster = -1;
    int mSlave = -1;
    bool mOpen = false;
    zorv::bench::Arrivals mArrivals;
};

// The floor: a raw pty, written at its master, read whole at its other end by a thread of its
// own blocked in read.
class BarePty {
public:
    BarePty()
    {
        if (mPty.open()) {
            mReader = std::thread([this] { read(); });
        }
    }
    ~BarePty()
    {
        mRunning = false;
        if (mReader.joinable()) {
            mPty.wake();
            mReader.join();
        }
    }
    BarePty(const BarePty&) = delete;
    BarePty& operator=(const BarePty&) = delete;

    bool ready() const { return mReader.joinable(); }
    bool carry(const Bytes& packet) { return mPty.carry(packet); }

private:
    void read()
    {
        std::vector<uint8_t> buffer(kPacketBytes);
        while (mRunning) {
            size_t got = 0;
            while (got < kPacketBytes) {
                const ssize_t n = ::read(mPty.slave(), buffer.data() + got, kPacketBytes - got);
                if (n <= 0) {
                    return;
                }
                got += static_cast<size_t>(n);
            }
            mPty.taken();
        }
    }

    RawPty mPty{0};
    std::atomic<bool> mRunning{true};
    std::thread mReader;
};

// The library's hand-off alone, with the plain calls: a watcher thread waits in select for the
// pty, posts the reader's semaphore and waits (at most a second) for the read's; the reader reads
// what is there, posts the watcher back and counts whole packets.
class BareHandOff {
public:
    BareHandOff()
    {
        if (!mPty.open() || pipe2(mStop, O_CLOEXEC) != 0) {
            return;
        }
        sem_init(&mReadAsked, 0, 0);
        sem_init(&mReadDone, 0, 0);
        mSemaphores = true;
        mReader = std::thread([this] { read(); });
        mWatcher = std::thread([this] { watch(); });
    }
    ~BareHandOff()
    {
        mRunning = false;
        if (mSemaphores) {
            (void)!::write(mStop[1], "x", 1);
            sem_post(&mReadAsked);
            sem_post(&mReadDone);
        }
        if (mWatcher.joinable()) {
            mWatcher.join();
        }
        if (mReader.joinable()) {
            mReader.join();
        }
        if (mSemaphores) {
            sem_destroy(&mReadAsked);
            sem_destroy(&mReadDone);
            ::close(mStop[0]);
            ::close(mStop[1]);
        }
    }
    BareHandOff(const BareHandOff&) = delete;
    BareHandOff& operator=(const BareHandOff&) = delete;

    bool ready() const { return mWatcher.joinable() && mReader.joinable(); }
    bool carry(const Bytes& packet) { return mPty.carry(packet); }

private:
    void watch()
    {
        const int fd = mPty.slave();
        while (mRunning) {
            fd_set readable;
            FD_ZERO(&readable);
            FD_SET(fd, &readable);
            FD_SET(mStop[0], &readable);
            if (select(std::max(fd, mStop[0]) + 1, &readable, nullptr, nullptr, nullptr) < 0 && errno != EINTR) {
                return;
            }
            if (!mRunning || FD_ISSET(mStop[0], &readable)) {
                return;
            }
            if (FD_ISSET(fd, &readable)) {
                sem_post(&mReadAsked);
                timespec limit{};
                clock_gettime(CLOCK_REALTIME, &limit);
                limit.tv_sec += 1;
                while (sem_timedwait(&mReadDone, &limit) != 0 && errno == EINTR) {
                }
            }
        }
    }

    void read()
    {
        std::vector<uint8_t> buffer(2 * kPacketBytes);
        size_t held = 0;
        while (mRunning) {
            while (sem_wait(&mReadAsked) != 0) {
            }
            const ssize_t n = ::read(mPty.slave(), buffer.data() + held, buffer.size() - held);
            sem_post(&mReadDone);
            held += n > 0 ? static_cast<size_t>(n) : 0;
            if (held >= kPacketBytes) {
                held -= kPacketBytes;
                mPty.taken();
            }
        }
    }

    RawPty mPty{O_NONBLOCK};
    int mStop[2] = {-1, -1};
    bool mSemaphores = false;
    sem_t mReadAsked{};
    sem_t mReadDone{};
    std::atomic<bool> mRunning{true};
    std::thread mReader;
    std::thread mWatcher;
};

void BM_H4ReceiveAgainstBarePty(benchmark::State& state)
{
    // Every side's receiving threads on one processor at the lowest real-time priority, the
    // benchmark's writing thread, which waits for each packet's arrival, at the same priority on
    // another: ours and the prescribed hand-off wake two threads a packet each, and wherever
    // the scheduler had first put each pair (beside a busy program or not) set the run's figure;
    // held on one processor at the normal priority, the machine's other work still took it for
    // slices in some samples and not in others (ours 1.40 times the hand-off once in a quiet
    // run, 0.93 to 1.21 in others). The writer at its own priority lost its processor to a
    // busy loop in stretches of a run, on one side and not on another.
    zorv::bench::RealTimeOnOneProcessor receivers;
    H4Path path;
    BarePty bare;
    BareHandOff handOff;
    receivers.callerToAnotherProcessor();
    if (!path.ready() || !bare.ready() || !handOff.ready()) {
        state.SkipWithError("the library's transport or a bare pty could not be set up");
        return;
    }
    const Bytes packet = aclPacket();
    const auto timed = [&](auto& side, std::vector<double>& times) {
        const auto start = Clock::now();
        bool carried = true;
        for (int i = 0; i < kPacketsPerSample && carried; ++i) {
            carried = side.carry(packet);
        }
        times.push_back(zorv::bench::elapsedSince<std::micro>(start) / kPacketsPerSample);
        return carried;
    };
    constexpr size_t kSides = 3;
    const bool placebo = zorv::bench::placeboThirdSide();
    std::array<std::vector<double>, kSides> times;
    size_t sample = 0;
    for (auto _ : state) {
        bool carried = true;
        // Each side goes first in a third of the samples.
        for (size_t turn = 0; turn < kSides; ++turn) {
            switch ((sample + turn) % kSides) {
            case 0: carried = timed(path, times[0]) && carried; break;
            case 1: carried = timed(bare, times[1]) && carried; break;
            // The placebo check's third side does the floor's work alone (placeboThirdSide).
            default: carried = (placebo ? timed(bare, times[2]) : timed(handOff, times[2])) && carried; break;
            }
        }
        ++sample;
        if (!carried) {
            zorv::bench::caseFailed() = true;
            state.SkipWithError("a packet did not arrive whole");
            return;
        }
    }
    // A sample of a few packets lasts well under a busy loop's slice: loaded, the samples that
    // waited no round of the loops on any side, as for a sample of one unit.
    const zorv::bench::UnliftedSamples unlifted = zorv::bench::unitSamples(state, {&times[0], &times[1], &times[2]},
                                                                     kPacketsPerSample); // figures per packet
    const std::vector<double> floorKept = zorv::bench::keptOf(times[1], unlifted);
    const std::vector<double> handOffKept = zorv::bench::keptOf(times[2], unlifted);
    const double oursUs = zorv::bench::median(zorv::bench::keptOf(times[0], unlifted));
    const double floorUs = zorv::bench::median(floorKept);
    const double handOffUs = zorv::bench::median(handOffKept);
    // The hand-off counted at its pairs' own extra, within its cap.
    const zorv::bench::PrescribedShare share =
        zorv::bench::reportShare(state, zorv::bench::prescribedShare(handOffKept, floorKept, floorUs, kHandOffShareCap));
    zorv::bench::reportFigures(state, "us per packet", oursUs, floorUs, floorUs > 0 ? oursUs / floorUs : 0,
                               kGoalOverTheHandOff * (1 + share.counted), unlifted.measured);
    state.counters["handoff_us"] = handOffUs;
    state.counters["handoff_ratio"] = handOffUs > 0 ? oursUs / handOffUs : 0;
    state.counters["held"] = receivers.held() ? 1 : 0;
}

BENCHMARK(BM_H4ReceiveAgainstBarePty)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(zorv::bench::iterations(kSamplesPerSide));

} // namespace

int main(int argc, char** argv)
{
    return zorv::bench::runCases(argc, argv);
}
