// The USB service's uevents to its reports: a running vorskd against a bare process that reads
// the same datagrams from a socket of its own and forwards the same packets. Both read their
// uevents from a Unix datagram socket (the service's setting VORSK_UEVENT_SOCKET, as in the tests
// and scripts/launch) and send to the same receiver on diagnosis's IPC id; the device leaves again
// between samples, outside the measured time.
// - The head unit's hub arrives (its device's and its interface's uevents, as the kernel sends
//   them one after the other) and the service tells diagnosis, from the daemon's IPC id, its
//   communication status and that no communication is faulty.
// - A phone arrives on the hub's first port (its device's uevent and its two interfaces') and the
//   service announces its state to diagnosis: power, speed, its first interface's class, its ids,
//   attached. That is the service's first word of a phone on this machine: the media service's
//   announcement follows the port's capability query, a control transfer to the phone, which the
//   machine's bus cannot answer. On its way there the service hands the device's node message to
//   its USB frame's thread, which its design prescribes; that crossing, made with the plain calls
//   by the bare forwarder, is the case's third side (`handoff_us`, `handoff_ratio`), and the goal
//   counts its share as measured in the same run (see forwardPhoneWithHandOff).
// Every process of the case runs on one processor at a real-time priority: the sides at the
// lowest, the benchmark's sender and diagnosis's receiver one above, so that a sample is the
// side's own work from its first uevent to its packet, whatever else loads the machine (see
// measureArrivals); with busy loops beside it, each at its own program's priority.
#include <benchmark/benchmark.h>

#include "bench/GoalRatio.h"
#include "bench/InjectedCost.h"
#include "bench/RealTimeOnOneProcessor.h"
#include "bench/usb/UsbSides.h"
#include "common/IpcPeerId.h"
#include "common/Settings.h"
#include "libmesquite/include/UsbMessages.h"
#include "platform/jorn/EndpointAddress.h"
#include "platform/jorn/testing/JornPeer.h"
#include "qorvant/vorsk/tests/RecordedUsb.h"
#include "testsupport/ChildProcess.h"
#include "testsupport/TestIsolation.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sched.h>
#include <string>
#include <string_view>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace zorv::bench::usb;
using Clock = std::chrono::steady_clock;
constexpr auto kQuietBeforeArrival = std::chrono::milliseconds(20);
// As for an IPC packet hand-off: the service's way to its packet at most 1.5 times the bare one's.
constexpr double kGoal = 1.5;
// The most of the bare side's time the hand-off side's crossing may count
// (zorv::bench::prescribedShare): quiet, the hand-off side reads as the bare one (goals 1.51 to
// 1.54); loaded, its goals read 1.59 to 1.62, shares of 0.06 to 0.08.
constexpr double kHandOffShareCap = 0.08;

// A case: the device's tree and uevents (written below the sysfs root once the service's start-up
// scan is over), what diagnosis hears of its arrival and removal from either side, the bare
// forwarder, and uevents the service is played once before the samples (the hub a phone is
// plugged into) with what diagnosis then hears.
struct Scene {
    Uevents (*device)(const std::string& sysRoot);
    Packets arrival;
    Packets removal;
    void (*bare)(int input, const std::string& sysRoot);
    Uevents (*before)(const std::string& sysRoot);
    Packets beforeHeard;
    // A third side, where the service's way to its packet has a thread crossing the service's
    // design prescribes: the bare forwarder with that crossing made with the plain calls, sending
    // from kHandOffId. The goal then counts its share (see measureArrivals).
    void (*handOff)(int input, const std::string& sysRoot) = nullptr;
};

// The IPC id the hand-off side sends from: none of the system's, nor the bare side's.
constexpr unsigned short kHandOffId = 2998;

// A side's forwarder in a process of its own, reading its uevents from the socket at `path`;
// -1 when there is no socket or no process. Forked while this process has no threads of its
// own (each case's service and peers have ended with it).
pid_t startForwarder(const std::string& path, void (*forward)(int input, const std::string& sysRoot),
                     const std::string& sysRoot, int processor, int priority)
{
    ::unlink(path.c_str());
    const sockaddr_un address = fileAddress(path);
    const int input = boundDatagramSocket(address, sizeof address);
    if (input < 0) {
        return -1;
    }
    const pid_t forwarder = ::fork();
    if (forwarder == 0) {
        if (processor >= 0) {
            zorv::bench::toHeldPriority(0, priority);
        }
        forward(input, sysRoot);
        _exit(1);
    }
    ::close(input);
    return forwarder;
}

// The lowest real-time priority, both sides'; the benchmark's own threads run one above it.
int sidesPriority()
{
    return sched_get_priority_min(SCHED_FIFO);
}

// Every process of a case on one processor: the sides (the service, the bare forwarder and, where
// the scene has one, the hand-off forwarder) at the lowest real-time priority, the benchmark's
// sender and diagnosis's receiving thread one above. Unheld, a side woken after its 20 ms of
// quiet waited for a processor the machine's other work held, or found an idle one, in some
// samples and not in others: under eight busy loops a run moved by three tenths and the figure
// was the scheduler's more than either side's work, and held at a normal priority a side waited
// for a busy loop's turn to end. Held so, a woken
// side takes the processor at once from the machine's other work, and runs until it waits
// again; the benchmark's threads, above it, send the whole burst before either side runs (the
// kernel sends a device's uevents within microseconds) and take the packet as it is sent, so
// that what a side's other threads do after it (the USB frame's node message) is not in its
// sample. The threads a held thread starts are held as it is. In a run with busy loops
// (realTimeHolds) every process keeps its own priority on that processor, and a thread a side
// wakes as it sends its packet (the USB frame's) takes its turn beside diagnosis's receiver: the
// hand-off side counts that crossing's price.
void measureArrivals(benchmark::State& state, const Scene& scene)
{
    const zorv::bench::RealTimeOnOneProcessor benchmarkHeld(1);
    const int processor = benchmarkHeld.processor();
    const std::string sysRoot = zorv::setting("VORSK_SYS_ROOT", "");
    const std::string serviceSocket = zorv::setting("VORSK_UEVENT_SOCKET", "");
    const std::string bareSocket = zorv::test::isolatedSettings().baseDir + "/bare-uevents";
    std::filesystem::remove_all(sysRoot);
    std::filesystem::create_directories(sysRoot);
    std::filesystem::create_directories(zorv::setting("VORSK_DEV_ROOT", ""));
    std::filesystem::create_directories(zorv::setting("VORSK_MOUNT_ROOT", ""));
    const std::string handOffSocket = zorv::test::isolatedSettings().baseDir + "/hand-off-uevents";
    const sockaddr_un bareAddress = fileAddress(bareSocket);
    const sockaddr_un handOffAddress = fileAddress(handOffSocket);
    const sockaddr_un serviceAddress = fileAddress(serviceSocket);
    const pid_t bare = startForwarder(bareSocket, scene.bare, sysRoot, processor, sidesPriority());
    const pid_t handOff = scene.handOff != nullptr
                              ? startForwarder(handOffSocket, scene.handOff, sysRoot, processor, sidesPriority())
                              : 0;
    const auto endForwarders = [&] {
        for (const pid_t side : {bare, handOff}) {
            if (side > 0) {
                ::kill(side, SIGTERM);
                ::waitpid(side, nullptr, 0);
            }
        }
    };
    if (bare < 0 || handOff < 0) {
        state.SkipWithError("no bare side");
        endForwarders();
        return;
    }

    {
        jorn::test::Peer diagnosis(IPC_PEER_DIAG);
        // A measurement's cost added to our side is spent in the service alone, per uevent. The
        // library is loaded whenever the setting is given, at 0 too, so that a run without the cost
        // and one with it differ by the cost alone.
        std::vector<std::string> serviceSettings;
        if (std::getenv("ZORV_BENCH_OURS_COST_US") != nullptr) {
            serviceSettings.push_back(std::string("LD_PRELOAD=") + UEVENT_COST_LIBRARY);
        }
        zorv::test::ChildProcess service(VORSKD_PROGRAM, {}, serviceSettings);
        // The start-up reports end with the scan's last.
        bool scanned = false;
        while (!scanned) {
            const auto packet = diagnosis.next();
            if (!packet) {
                break;
            }
            scanned = packet->bytes == kScanEnd;
        }
        const int kernel = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        const auto play = [&](const sockaddr_un& to, const std::vector<std::string>& datagrams) {
            bool sent = true;
            for (const std::string& datagram : datagrams) {
                sent = ::sendto(kernel, datagram.data(), datagram.size(), 0, reinterpret_cast<const sockaddr*>(&to),
                                sizeof to) == static_cast<ssize_t>(datagram.size()) &&
                       sent;
            }
            return sent;
        };
        // The service's threads, started at the benchmark's priority, go down to the sides'.
        const bool serviceHeld = scanned && zorv::bench::holdProcessOn(service.pid(), processor, sidesPriority());
        // The sysfs holds no device while the service scans at its start.
        const bool before = !scanned || scene.before == nullptr ||
                            (play(serviceAddress, scene.before(sysRoot).arrival) &&
                             hears(diagnosis, IPC_PEER_QLM, scene.beforeHeard));
        const Uevents uevents = scanned ? scene.device(sysRoot) : Uevents{};
        if (!scanned || !before) {
            state.SkipWithError("the service did not start");
        } else {
            // One side's sample: the arrival timed to diagnosis's last packet, then the removal.
            // A device arrives long after the last uevent before it.
            const auto turn = [&](const sockaddr_un& to, unsigned short from, double& us) {
                std::this_thread::sleep_for(kQuietBeforeArrival);
                const auto start = Clock::now();
                const bool arrived = play(to, uevents.arrival) && hears(diagnosis, from, scene.arrival);
                us = zorv::bench::elapsedSince<std::micro>(start);
                return arrived && play(to, uevents.removal) && hears(diagnosis, from, scene.removal);
            };
            // Ours, the bare side and, where the scene has one, the hand-off side, each first in
            // its share of the samples: the side that follows runs on the caches the first warmed.
            struct Side {
                const sockaddr_un& address;
                unsigned short from;
                std::vector<double> us;
            };
            std::vector<Side> sides{{serviceAddress, IPC_PEER_QLM, {}}, {bareAddress, kBareId, {}}};
            if (handOff > 0) {
                sides.push_back({handOffAddress, kHandOffId, {}});
            }
            std::size_t sample = 0;
            for (auto _ : state) {
                bool done = true;
                for (std::size_t at = 0; at < sides.size() && done; ++at) {
                    Side& side = sides[(sample + at) % sides.size()];
                    double us = 0;
                    done = turn(side.address, side.from, us);
                    side.us.push_back(us);
                }
                ++sample;
                if (!done) {
                    state.SkipWithError("diagnosis did not hear the device's packets");
                    break;
                }
            }
            // An IPC packet hand-off: at most 1.5 times the bare read and forward. Where the
            // service's way has a prescribed thread crossing, at most 1.5 times the hand-off
            // side's ratio to the bare one in the same run: the machine's price of the crossing
            // (a woken thread's turn on a loaded processor) swings with the load, and is counted
            // as it is paid, while anything else of ours that grew on the way still shows.
            // A sample is one arrival: loaded, the samples that waited no round of the loops.
            std::vector<const std::vector<double>*> all;
            for (const Side& side : sides) {
                all.push_back(&side.us);
            }
            const zorv::bench::UnliftedSamples unlifted = zorv::bench::unitSamples(state, all);
            const std::vector<double> bareKept = zorv::bench::keptOf(sides[1].us, unlifted);
            const double oursUs = zorv::bench::median(zorv::bench::keptOf(sides[0].us, unlifted));
            const double bareUs = zorv::bench::median(bareKept);
            const double ratio = bareUs > 0 ? oursUs / bareUs : 0;
            if (handOff > 0) {
                const std::vector<double> handOffKept = zorv::bench::keptOf(sides[2].us, unlifted);
                const double handOffUs = zorv::bench::median(handOffKept);
                // The crossing counted at its pairs' own extra, within its cap.
                const zorv::bench::PrescribedShare share = zorv::bench::reportShare(
                    state, zorv::bench::prescribedShare(handOffKept, bareKept, bareUs, kHandOffShareCap));
                zorv::bench::reportFigures(state, "us per arrival", oursUs, bareUs, ratio, kGoal * (1 + share.counted),
                                           unlifted.measured);
                state.counters["handoff_us"] = handOffUs;
                state.counters["handoff_ratio"] = handOffUs > 0 ? oursUs / handOffUs : 0;
            } else {
                zorv::bench::reportFigures(state, "us per arrival", oursUs, bareUs, ratio, kGoal, unlifted.measured);
            }
            // 1 when every thread of every side was held as measureArrivals says, to the end.
            state.counters["held"] =
                benchmarkHeld.held() && serviceHeld &&
                        zorv::bench::holdProcessOn(service.pid(), processor, sidesPriority(), true) &&
                        zorv::bench::holdProcessOn(bare, processor, sidesPriority(), true) &&
                        (handOff == 0 || zorv::bench::holdProcessOn(handOff, processor, sidesPriority(), true))
                    ? 1
                    : 0;
            // The service must have lived through the run without a sanitizer's report (the
            // programs of a sanitizer build fail on one, as the tests do).
            if (!service.running() || service.countLines("Sanitizer") > 0 || service.countLines("runtime error") > 0) {
                zorv::bench::caseFailed() = true;
                state.SkipWithError(("the service failed: " + service.output()).c_str());
            }
        }
        play(bareAddress, {std::string()});
        if (handOff > 0) {
            play(handOffAddress, {std::string()});
        }
        ::close(kernel);
    }
    endForwarders();
}

// 900 samples a side: a sample's time spreads by a fifth either way of its median, so that with 300
// the hub's ratio still moved by some 0.03 from one run to the next, a fifth of what 20 us more a
// uevent of ours adds (two uevents an arrival).
void BM_HubArrivalToDiagnosis(benchmark::State& state)
{
    measureArrivals(state, Scene{hubUevents, kArrival, kRemoval, forwardBareHub, nullptr, {}});
}
BENCHMARK(BM_HubArrivalToDiagnosis)->Iterations(zorv::bench::iterations(900))->Unit(benchmark::kMicrosecond)->UseRealTime();

// The hand-off side of a phone: the bare forwarder with the one thread crossing the service
// makes on its way to diagnosis's notice, made with the plain calls. The service's event thread
// pushes the device's node record to the USB frame's queue (the port machine's node message goes
// before diagnosis's notice) and wakes the frame's thread once the burst is handled, right after
// the notice; on a loaded processor the woken thread then takes its turn beside the notice's
// receiver. Here the forwarder, after its notice, queues a record of the node message's size
// under a mutex and wakes a second thread waiting on a condition variable, which takes it and
// waits again. What the frame does with the message (the port machine, the CarPlay capability
// query) is not on this side: that stays ours.
void forwardPhoneWithHandOff(int input, const std::string& sysRoot)
{
    using Record = std::array<char, sizeof(qlm::usb::UMsgNode)>;
    struct Crossing {
        std::mutex mutex;
        std::condition_variable changed;
        std::deque<Record> records;
    } crossing;
    // Ends with the process, as the frame's thread ends with the service.
    std::thread([&crossing] {
        std::unique_lock<std::mutex> lock(crossing.mutex);
        for (;;) {
            crossing.changed.wait(lock, [&crossing] { return !crossing.records.empty(); });
            crossing.records.pop_front();
        }
    }).detach();
    forwardBarePhone(
        input, sysRoot,
        [&crossing](bool, std::uint16_t, std::uint16_t) {
            {
                const std::lock_guard<std::mutex> lock(crossing.mutex);
                crossing.records.emplace_back();
            }
            crossing.changed.notify_one();
        },
        kHandOffId);
}

// 300 samples a side: with 100, the phone's ratio moved by some 0.05 from one run to the next, a
// fifth of what 20 us more a uevent of ours adds (three uevents an arrival).
void BM_PhoneArrivalToDiagnosis(benchmark::State& state)
{
    Scene scene{phoneUevents, kPhoneArrival, kPhoneRemoval,
                [](int input, const std::string& sysRoot) {
                    forwardBarePhone(input, sysRoot, [](bool, std::uint16_t, std::uint16_t) {});
                },
                hubUevents, kArrival};
    scene.handOff = forwardPhoneWithHandOff;
    measureArrivals(state, scene);
}
BENCHMARK(BM_PhoneArrivalToDiagnosis)->Iterations(zorv::bench::iterations(300))->Unit(benchmark::kMicrosecond)->UseRealTime();

// The service's IPC id space, data folder and USB roots of this run, set before anything reads
// them; it writes warnings and errors, as in the car.
struct BenchSettings {
    BenchSettings()
    {
        (void)zorv::test::isolatedSettings();
        setenv("PLUMEX_LOG_LEVEL", "warning", 0);
    }
};
__attribute__((init_priority(102))) BenchSettings gSettings;

} // namespace

int main(int argc, char** argv)
{
    return zorv::bench::runCases(argc, argv);
}
