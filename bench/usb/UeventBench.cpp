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
//   machine's bus cannot answer.
// Every process of the case runs on one processor at a real-time priority: both sides at the
// lowest, the benchmark's sender and diagnosis's receiver one above, so that a sample is the
// side's own work from its first uevent to its packet, whatever else loads the machine (see
// measureArrivals).
#include <benchmark/benchmark.h>

#include "bench/GoalRatio.h"
#include "bench/InjectedCost.h"
#include "bench/RealTimeOnOneProcessor.h"
#include "common/IpcPeerId.h"
#include "common/Settings.h"
#include "platform/jorn/EndpointAddress.h"
#include "platform/jorn/testing/JornPeer.h"
#include "qorvant/vorsk/tests/RecordedUsb.h"
#include "testsupport/ChildProcess.h"
#include "testsupport/TestIsolation.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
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

using Clock = std::chrono::steady_clock;
using Packets = std::vector<std::string>;

// The IPC id the bare forwarder sends from: none of the system's.
constexpr unsigned short kBareId = 2999;
constexpr auto kQuietBeforeArrival = std::chrono::milliseconds(20);

std::string bytesOf(std::initializer_list<unsigned char> bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

// What diagnosis hears of the hub: on arrival, communication status false and no faulty
// communication; on removal, both true and the hub not supported.
const Packets kArrival = {bytesOf({0x01, 0x60, 0x22, 0x18, 0xE8, 0x00}), bytesOf({0x01, 0x60, 0x19, 0x06, 0x65, 0x00})};
const Packets kRemoval = {bytesOf({0x01, 0x60, 0x22, 0x18, 0xE8, 0x01}), bytesOf({0x01, 0x60, 0x19, 0x06, 0x65, 0x01}),
                          bytesOf({0x01, 0x60, 0x22, 0x80, 0xAA, 0x01})};
// The last report of the service's start-up scan, which finds no hub.
const std::string kScanEnd = bytesOf({0x01, 0x60, 0x19, 0x06, 0x65, 0x01});

struct Uevents {
    std::vector<std::string> arrival;
    std::vector<std::string> removal;
};

// The head unit's hub below the sysfs root, and the uevents of its arrival and removal.
Uevents hubUevents(const std::string& sysRoot)
{
    const qlm::usb::test::SysWriter write = [&](const std::string& path, const std::string& content) {
        const std::filesystem::path file = sysRoot + path;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file) << content;
    };
    // The hub's power switch, which the service turns off and on again after the hub has gone,
    // and the board's low-battery line (not low), which it reads before reporting communication.
    write("/class/gpio/gpio70/value", "1\n");
    write("/class/gpio/gpio152/value", "0\n");
    const auto device = qlm::usb::test::recordDevice(write, "", 0x0424, 0x4504, 1, "USB4504", "");
    const auto interface = qlm::usb::test::recordInterface(write, device.path, 0x0424, 0x4504, 0, "09", 1);
    return {{device.uevent, interface.uevent}, qlm::usb::test::removalOf(device.path, 1)};
}

// What diagnosis hears of a phone: its state on arrival (power on, high speed, its first
// interface's class 6, subclass 6, protocol 0, its ids, attached), and on removal the state
// unknown but for the end of the attachment.
const Packets kPhoneArrival = {
    bytesOf({0x01, 0x60, 0x22, 0x18, 0x5D, 0x01, 0x02, 0x06, 0x06, 0x00, 0xAC, 0x05, 0xA8, 0x12, 0x01, 0xFF})};
const Packets kPhoneRemoval = {
    bytesOf({0x01, 0x60, 0x22, 0x18, 0x5D, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0xFF})};

// An iPhone on the hub's first port, below the sysfs root, and the uevents of its arrival and
// removal.
Uevents phoneUevents(const std::string& sysRoot)
{
    const qlm::usb::test::SysWriter write = [&](const std::string& path, const std::string& content) {
        const std::filesystem::path file = sysRoot + path;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file) << content;
    };
    const auto device = qlm::usb::test::recordDevice(write, "1", 0x05AC, 0x12A8, 2, "iPhone", "00008030001A");
    const auto first = qlm::usb::test::recordInterface(write, device.path, 0x05AC, 0x12A8, 0, "06", 3);
    const auto second = qlm::usb::test::recordInterface(write, device.path, 0x05AC, 0x12A8, 1, "ff", 2);
    return {{device.uevent, first.uevent, second.uevent}, qlm::usb::test::removalOf(device.path, 2)};
}

int boundDatagramSocket(const sockaddr_un& address, socklen_t length)
{
    const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd >= 0 && ::bind(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

sockaddr_un fileAddress(const std::string& path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    path.copy(address.sun_path, sizeof address.sun_path - 1);
    return address;
}

// The first line of a file, read as the service reads an attribute: one open, one read.
std::string firstLine(const std::string& path)
{
    char text[64];
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    const ssize_t got = fd >= 0 ? ::read(fd, text, sizeof text) : -1;
    if (fd >= 0) {
        ::close(fd);
    }
    const std::string_view line(text, got > 0 ? static_cast<std::size_t>(got) : 0);
    return std::string(line.substr(0, line.find('\n')));
}

// The records of a uevent a bare forwarder takes, as views into its datagram.
struct Records {
    std::string_view action;
    std::string_view path;
    std::string_view type;
    std::string_view product;
    std::string_view interface;
};

Records recordsOf(std::string_view datagram)
{
    Records records;
    for (std::size_t at = datagram.find('\0'); at != std::string_view::npos && at + 1 < datagram.size();) {
        const std::size_t end = datagram.find('\0', at + 1);
        const std::string_view record = datagram.substr(at + 1, end - at - 1);
        for (auto [key, value] : {std::pair{"ACTION=", &records.action}, std::pair{"DEVPATH=", &records.path},
                                  std::pair{"DEVTYPE=", &records.type}, std::pair{"PRODUCT=", &records.product},
                                  std::pair{"INTERFACE=", &records.interface}}) {
            if (record.compare(0, std::strlen(key), key) == 0) {
                *value = record.substr(std::strlen(key));
            }
        }
        at = end;
    }
    return records;
}

// True when an interface is its device's last: its number (after the configuration's dot in its
// name) against the device's interface count, which only sysfs has (the kernel announces a
// device before it sets its configuration).
bool lastInterface(const std::string& sysRoot, std::string_view path)
{
    const std::string device(path.substr(0, path.rfind('/')));
    const long number = std::strtol(std::string(path.substr(path.rfind('.') + 1)).c_str(), nullptr, 10);
    return std::strtol(firstLine(sysRoot + device + "/bNumInterfaces").c_str(), nullptr, 10) == number + 1;
}

// A bare forwarder's output: a socket on its own IPC id, to diagnosis's.
struct BareOutput {
    BareOutput()
    {
        const auto from = jorn::endpointAddress(jorn::endpointNamespace(), kBareId);
        const auto address = jorn::endpointAddress(jorn::endpointNamespace(), IPC_PEER_DIAG);
        socket = from ? boundDatagramSocket(from->address, from->length) : -1;
        if (socket < 0 || !address) {
            _exit(1);
        }
        to = *address;
    }
    void send(const std::string& packet) const
    {
        ::sendto(socket, packet.data(), packet.size(), 0, reinterpret_cast<const sockaddr*>(&to.address), to.length);
    }
    int socket = -1;
    jorn::EndpointAddress to{};
};

// Each datagram of a bare forwarder's socket to `handle`; ends the process when a datagram of no
// bytes comes.
template <typename Handle>
[[noreturn]] void readUevents(int input, Handle handle)
{
    std::vector<char> buffer(8192);
    for (;;) {
        const ssize_t got = ::recv(input, buffer.data(), buffer.size(), 0);
        if (got <= 0) {
            _exit(got == 0 ? 0 : 1);
        }
        handle(recordsOf(std::string_view(buffer.data(), static_cast<std::size_t>(got))));
    }
}

// The bare side of the hub, in a process of its own: the least a correct forwarder of the hub's
// arrival and removal does. It takes from each datagram's records the action, the path, the type
// and the vendor and product ids; once the hub's last interface has come it tells diagnosis the
// communication status, and the faulty communication unless the low-battery line says the
// battery is low (read at each report, as it changes); on the hub's removal the same and that the
// hub is not supported.
void forwardBareHub(int input, const std::string& sysRoot)
{
    const BareOutput output;
    const auto report = [&](const Packets& packets) {
        output.send(packets[0]);
        if (firstLine(sysRoot + "/class/gpio/gpio152/value") != "1") {
            output.send(packets[1]);
        }
        for (std::size_t more = 2; more < packets.size(); ++more) {
            output.send(packets[more]);
        }
    };
    std::string hub;
    readUevents(input, [&](const Records& records) {
        if (records.action == "add" && records.type == "usb_interface" &&
            records.product.compare(0, 9, "424/4504/") == 0 && lastInterface(sysRoot, records.path)) {
            hub = std::string(records.path.substr(0, records.path.rfind('/')));
            report(kArrival);
        } else if (records.action == "remove" && records.type == "usb_device" && !hub.empty() && records.path == hub) {
            hub.clear();
            report(kRemoval);
        }
    });
}

// The bare side of a phone, in a process of its own: the least a correct announcer of a device's
// state does, with the least form of the work the service must do before it: at a device's
// arrival on one of the hub's ports, the port's overcurrent attribute read (as the service checks
// it at every such arrival) and the device's three texts read (manufacturer, product, serial: the
// port machine's node message carries them, and it goes before diagnosis's notice). From the
// device's uevent it takes its ids, from its first interface's the class, subclass and protocol
// (INTERFACE, decimal); once the last interface has come it reads the device's power level and
// speed (what no uevent carries) and sends the state; on the device's removal the state of a
// device gone.
void forwardBarePhone(int input, const std::string& sysRoot)
{
    const BareOutput output;
    std::string device;
    unsigned long vid = 0;
    unsigned long pid = 0;
    unsigned char interface[3] = {};
    std::string texts[3];
    readUevents(input, [&](const Records& records) {
        if (records.action == "add" && records.type == "usb_device") {
            device = std::string(records.path);
            char* end = nullptr;
            vid = std::strtoul(std::string(records.product).c_str(), &end, 16);
            pid = std::strtoul(end + 1, nullptr, 16);
            const std::string hubPort = "/usb1/1-1/1-1.";
            const std::size_t port = device.rfind(hubPort);
            if (port != std::string::npos && port + hubPort.size() + 1 == device.size()) {
                // Read as the service reads it; what it says does not change the state.
                firstLine(sysRoot + device.substr(0, port) + "/usb1/1-1/1-1:1.0/1-1-port" + device.back() +
                          "/overcurrent");
            }
            texts[0] = firstLine(sysRoot + device + "/manufacturer");
            texts[1] = firstLine(sysRoot + device + "/product");
            texts[2] = firstLine(sysRoot + device + "/serial");
        } else if (records.action == "add" && records.type == "usb_interface" && !device.empty()) {
            if (records.path.substr(records.path.rfind('.') + 1) == "0") {
                std::string_view rest = records.interface;
                for (unsigned char& field : interface) {
                    field = static_cast<unsigned char>(std::strtoul(std::string(rest.substr(0, rest.find('/'))).c_str(), nullptr, 10));
                    rest = rest.substr(std::min(rest.size(), rest.find('/') + 1));
                }
            }
            if (lastInterface(sysRoot, records.path)) {
                const long mbits = std::strtol(firstLine(sysRoot + device + "/speed").c_str(), nullptr, 10);
                const unsigned char speed = mbits >= 480 ? 2 : mbits >= 12 ? 1 : mbits >= 1 ? 0 : 0xFF;
                const unsigned char power = firstLine(sysRoot + device + "/power/level") == "on" ? 1 : 0;
                output.send(bytesOf({0x01, 0x60, 0x22, 0x18, 0x5D, power, speed, interface[0], interface[1],
                                     interface[2], static_cast<unsigned char>(vid & 0xFF),
                                     static_cast<unsigned char>(vid >> 8), static_cast<unsigned char>(pid & 0xFF),
                                     static_cast<unsigned char>(pid >> 8), 0x01, 0xFF}));
            }
        } else if (records.action == "remove" && records.type == "usb_device" && records.path == device) {
            device.clear();
            output.send(kPhoneRemoval[0]);
        }
    });
}

// True once diagnosis has heard these packets, in this order, from this IPC id.
bool hears(jorn::test::Peer& diagnosis, unsigned short from, const Packets& packets)
{
    for (const std::string& expected : packets) {
        const auto packet = diagnosis.next();
        if (!packet || packet->source != from || packet->bytes != expected) {
            return false;
        }
    }
    return true;
}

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
};

// The lowest real-time priority, both sides'; the benchmark's own threads run one above it.
int sidesPriority()
{
    return sched_get_priority_min(SCHED_FIFO);
}

// Every process of a case on one processor: both sides (the service and the bare forwarder) at
// the lowest real-time priority, the benchmark's sender and diagnosis's receiving thread one
// above. Unheld, a side woken after its 20 ms of quiet waited for a processor the machine's other
// work held, or found an idle one, in some samples and not in others: under eight busy loops a
// run moved by three tenths and the figure was the scheduler's more than either side's work,
// and held at a normal priority a side waited for a busy loop's turn to end. Held so, a woken
// side takes the processor at once from the machine's other work, and runs until it waits
// again; the benchmark's threads, above it, send the whole burst before either side runs (the
// kernel sends a device's uevents within microseconds) and take the packet as it is sent, so
// that what a side's other threads do after it (the USB frame's node message) is not in its
// sample. The threads a held thread starts are held as it is. In a run with busy loops
// (realTimeHolds) every process keeps its own priority on that processor.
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
    ::unlink(bareSocket.c_str());
    const sockaddr_un bareAddress = fileAddress(bareSocket);
    const sockaddr_un serviceAddress = fileAddress(serviceSocket);
    const int bareInput = boundDatagramSocket(bareAddress, sizeof bareAddress);
    if (bareInput < 0) {
        state.SkipWithError("no socket for the bare side");
        return;
    }
    // Forked while this process has no threads of its own (each case's service and peers have
    // ended with it).
    const pid_t bare = ::fork();
    if (bare == 0) {
        if (processor >= 0) {
            zorv::bench::toHeldPriority(0, sidesPriority());
        }
        scene.bare(bareInput, sysRoot);
        _exit(1);
    }
    ::close(bareInput);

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
        if (!scanned || !before || bare < 0) {
            state.SkipWithError("the service did not start, or the bare side did not");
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
            std::vector<double> ours;
            std::vector<double> bareUs;
            bool oursFirst = true;
            for (auto _ : state) {
                double oursSample = 0;
                double bareSample = 0;
                const bool done = oursFirst ? turn(serviceAddress, IPC_PEER_QLM, oursSample) &&
                                                  turn(bareAddress, kBareId, bareSample)
                                            : turn(bareAddress, kBareId, bareSample) &&
                                                  turn(serviceAddress, IPC_PEER_QLM, oursSample);
                oursFirst = !oursFirst;
                if (!done) {
                    state.SkipWithError("diagnosis did not hear the device's packets");
                    break;
                }
                ours.push_back(oursSample);
                bareUs.push_back(bareSample);
            }
            // An IPC packet hand-off: at most 1.5 times the bare read and forward.
            zorv::bench::reportAgainstBare(state, "us per arrival", ours, bareUs, 1.5);
            // 1 when every thread of both sides was held as measureArrivals says, to the end.
            state.counters["held"] = benchmarkHeld.held() && serviceHeld &&
                                             zorv::bench::holdProcessOn(service.pid(), processor, sidesPriority(), true) &&
                                             zorv::bench::holdProcessOn(bare, processor, sidesPriority(), true)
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
        ::close(kernel);
    }
    if (bare > 0) {
        ::kill(bare, SIGTERM);
        ::waitpid(bare, nullptr, 0);
    }
}

// 900 samples a side: a sample's time spreads by a fifth either way of its median, so that with 300
// the hub's ratio still moved by some 0.03 from one run to the next, a fifth of what 20 us more a
// uevent of ours adds (two uevents an arrival).
void BM_HubArrivalToDiagnosis(benchmark::State& state)
{
    measureArrivals(state, Scene{hubUevents, kArrival, kRemoval, forwardBareHub, nullptr, {}});
}
BENCHMARK(BM_HubArrivalToDiagnosis)->Iterations(zorv::bench::iterations(900))->Unit(benchmark::kMicrosecond)->UseRealTime();

// 300 samples a side: with 100, the phone's ratio moved by some 0.05 from one run to the next, a
// fifth of what 20 us more a uevent of ours adds (three uevents an arrival).
void BM_PhoneArrivalToDiagnosis(benchmark::State& state)
{
    measureArrivals(state, Scene{phoneUevents, kPhoneArrival, kPhoneRemoval, forwardBarePhone, hubUevents, kArrival});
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
