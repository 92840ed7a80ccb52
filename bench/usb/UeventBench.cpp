// The USB service's uevent to its announcement: the head unit's hub arrives (its device's and its
// interface's uevents, as the kernel sends them one after the other) and a running vorskd tells
// diagnosis, from the daemon's IPC id, its communication status and that no communication is
// faulty; against a bare process that reads the same two datagrams from a socket of its own and
// forwards the same two packets. Both read their uevents from a Unix datagram socket (the
// service's setting VORSK_UEVENT_SOCKET, as in the tests and scripts/launch) and send to the same
// receiver on diagnosis's IPC id. The hub leaves again between samples, outside the measured time.
#include <benchmark/benchmark.h>

#include "bench/GoalRatio.h"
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

// The bare side, in a process of its own: the least a correct forwarder of the hub's arrival and
// removal does. It reads each datagram from its socket and takes from its records the action,
// the path, the type and the vendor and product ids; once the hub's last interface has come (its
// number against the device's interface count, which only sysfs has) it tells diagnosis the
// communication status, and the faulty communication unless the low-battery line says the
// battery is low (read at each report, as it changes); on the hub's removal the same and that the
// hub is not supported. Ends when a datagram of no bytes comes.
[[noreturn]] void forwardBare(int input, const std::string& sysRoot)
{
    const auto from = jorn::endpointAddress(jorn::endpointNamespace(), kBareId);
    const auto to = jorn::endpointAddress(jorn::endpointNamespace(), IPC_PEER_DIAG);
    const int output = from ? boundDatagramSocket(from->address, from->length) : -1;
    if (output < 0 || !to) {
        _exit(1);
    }
    const auto send = [&](const std::string& packet) {
        ::sendto(output, packet.data(), packet.size(), 0, reinterpret_cast<const sockaddr*>(&to->address),
                 to->length);
    };
    const auto report = [&](const Packets& packets) {
        send(packets[0]);
        if (firstLine(sysRoot + "/class/gpio/gpio152/value") != "1") {
            send(packets[1]);
        }
        for (std::size_t more = 2; more < packets.size(); ++more) {
            send(packets[more]);
        }
    };
    std::string hub;
    std::vector<char> buffer(8192);
    for (;;) {
        const ssize_t got = ::recv(input, buffer.data(), buffer.size(), 0);
        if (got <= 0) {
            _exit(got == 0 ? 0 : 1);
        }
        std::string_view action;
        std::string_view path;
        std::string_view type;
        std::string_view product;
        const std::string_view datagram(buffer.data(), static_cast<std::size_t>(got));
        for (std::size_t at = datagram.find('\0'); at != std::string_view::npos && at + 1 < datagram.size();) {
            const std::size_t end = datagram.find('\0', at + 1);
            const std::string_view record = datagram.substr(at + 1, end - at - 1);
            for (auto [key, value] : {std::pair{"ACTION=", &action}, std::pair{"DEVPATH=", &path},
                                      std::pair{"DEVTYPE=", &type}, std::pair{"PRODUCT=", &product}}) {
                if (record.compare(0, std::strlen(key), key) == 0) {
                    *value = record.substr(std::strlen(key));
                }
            }
            at = end;
        }
        if (action == "add" && type == "usb_interface" && product.compare(0, 9, "424/4504/") == 0) {
            const std::size_t dot = path.rfind('.');
            const std::string device(path.substr(0, path.rfind('/')));
            const long number = std::strtol(std::string(path.substr(dot + 1)).c_str(), nullptr, 10);
            if (std::strtol(firstLine(sysRoot + device + "/bNumInterfaces").c_str(), nullptr, 10) == number + 1) {
                hub = device;
                report(kArrival);
            }
        } else if (action == "remove" && type == "usb_device" && !hub.empty() && path == hub) {
            hub.clear();
            report(kRemoval);
        }
    }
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

void BM_HubArrivalToDiagnosis(benchmark::State& state)
{
    const std::string sysRoot = zorv::setting("VORSK_SYS_ROOT", "");
    const std::string serviceSocket = zorv::setting("VORSK_UEVENT_SOCKET", "");
    const std::string bareSocket = zorv::test::isolatedSettings().baseDir + "/bare-uevents";
    std::filesystem::create_directories(sysRoot);
    std::filesystem::create_directories(zorv::setting("VORSK_DEV_ROOT", ""));
    std::filesystem::create_directories(zorv::setting("VORSK_MOUNT_ROOT", ""));
    const sockaddr_un bareAddress = fileAddress(bareSocket);
    const sockaddr_un serviceAddress = fileAddress(serviceSocket);
    const int bareInput = boundDatagramSocket(bareAddress, sizeof bareAddress);
    if (bareInput < 0) {
        state.SkipWithError("no socket for the bare side");
        return;
    }
    // The sysfs holds no hub while the service scans at its start; the uevents' files are written
    // once it has.
    const Uevents uevents{{qlm::usb::test::deviceUevent(qlm::usb::test::kHost + "/usb1/1-1", 0x0424, 0x4504),
                           qlm::usb::test::interfaceUevent(qlm::usb::test::kHost + "/usb1/1-1/1-1:1.0", 0x0424,
                                                           0x4504, "09")},
                          qlm::usb::test::removalOf(qlm::usb::test::kHost + "/usb1/1-1", 1)};
    // Forked before this process has threads of its own.
    const pid_t bare = ::fork();
    if (bare == 0) {
        forwardBare(bareInput, sysRoot);
    }
    ::close(bareInput);

    {
        jorn::test::Peer diagnosis(IPC_PEER_DIAG);
        zorv::test::ChildProcess service(VORSKD_PROGRAM);
        // The start-up reports end with the scan's last.
        bool scanned = false;
        while (!scanned) {
            const auto packet = diagnosis.next();
            if (!packet) {
                break;
            }
            scanned = packet->bytes == kScanEnd;
        }
        if (!scanned || bare < 0 || hubUevents(sysRoot).arrival != uevents.arrival) {
            state.SkipWithError("the service did not start, or the bare side did not");
        } else {
            const int kernel = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
            const auto play = [&](const sockaddr_un& to, const std::vector<std::string>& datagrams) {
                bool sent = true;
                for (const std::string& datagram : datagrams) {
                    sent = ::sendto(kernel, datagram.data(), datagram.size(), 0,
                                    reinterpret_cast<const sockaddr*>(&to), sizeof to) ==
                               static_cast<ssize_t>(datagram.size()) &&
                           sent;
                }
                return sent;
            };
            // One side's sample: the arrival timed to diagnosis's last packet, then the removal.
            // A hub arrives long after the last uevent before it: the service's event frame calls
            // its handler again only after its idle pace (10 ms) once a call has handled the
            // uevents that were there, so each arrival comes after a pause longer than that.
            const auto turn = [&](const sockaddr_un& to, unsigned short from, double& us) {
                std::this_thread::sleep_for(kQuietBeforeArrival);
                const auto start = Clock::now();
                const bool arrived = play(to, uevents.arrival) && hears(diagnosis, from, kArrival);
                us = zorv::bench::elapsedSince<std::micro>(start);
                return arrived && play(to, uevents.removal) && hears(diagnosis, from, kRemoval);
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
                    state.SkipWithError("diagnosis did not hear the hub's packets");
                    break;
                }
                ours.push_back(oursSample);
                bareUs.push_back(bareSample);
            }
            // An IPC packet hand-off: at most 1.5 times the bare read and forward.
            zorv::bench::reportAgainstBare(state, "us per arrival", ours, bareUs, 1.5);
            // The service must have lived through the run without a sanitizer's report (the
            // programs of a sanitizer build fail on one, as the tests do).
            if (!service.running() || service.countLines("Sanitizer") > 0 || service.countLines("runtime error") > 0) {
                zorv::bench::caseFailed() = true;
                state.SkipWithError(("the service failed: " + service.output()).c_str());
            }
            play(bareAddress, {std::string()});
            ::close(kernel);
        }
    }
    if (bare > 0) {
        ::kill(bare, SIGTERM);
        ::waitpid(bare, nullptr, 0);
    }
}
BENCHMARK(BM_HubArrivalToDiagnosis)->Iterations(zorv::bench::iterations(40))->Unit(benchmark::kMicrosecond)->UseRealTime();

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
