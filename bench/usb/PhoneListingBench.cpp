// An iPhone's arrival to its listing on the daemon's bus: the daemon on the USB phone stand-in's
// scripted bus (tarq_on_scripted_usb), whose USB device service reads the phone's uevents and
// sysfs attributes, asks the phone over the stand-in's control socket whether it does CarPlay,
// and whose daemon then lists it in the discovered list and sends the list's notice to the
// registered application client. The bare side is a process that reads the same uevents and
// attributes, tells diagnosis the same state, makes the same open and capability query on the
// same control socket and sends the same notice, with the same body, to the same client: the
// same system calls with no logic of ours. The stand-in's phone (platform/usbphone, in this
// process) writes its tree below the sysfs root both sides read and answers both sides' lines;
// its uevents are caught on a socket of this process and played to one side at a time, so that
// a sample is timed from the first uevent to the client's notice and not the stand-in's writing
// of the tree. Ours counts once the discovered list the notice announces names the phone.
// Every process of the case runs on one processor, held as bench_usb's cases are in a run without
// busy loops (bench/RealTimeOnOneProcessor.h): both sides at the lowest real-time priority, this
// process (the stand-in's answers, the client) and the bus daemon one above it, so that the bus's
// routing and the stand-in's answers come at once for either side.
#include <benchmark/benchmark.h>

#include <gio/gio.h>

#include "bench/GoalRatio.h"
#include "bench/RealTimeOnOneProcessor.h"
#include "bench/dbus/AppNotices.h"
#include "bench/dbus/BusServerProcesses.h"
#include "bench/usb/UsbSides.h"
#include "common/ClientRequests.h"
#include "common/ControlLineSocket.h"
#include "common/DeviceEnums.h"
#include "common/Settings.h"
#include "platform/usbphone/BusLines.h"
#include "platform/usbphone/Phone.h"
#include "tarq/communicator/tests/BusThread.h"
#include "tarq/frame/tests/BootPeers.h"
#include "tarq/frame/tests/ListedDevice.h"
#include "testsupport/ChildProcess.h"
#include "testsupport/PrivateDbus.h"
#include "testsupport/TestIsolation.h"

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace zorv::bench::usb;
using Clock = std::chrono::steady_clock;

using zorv::bench::kApplicationClient;
using zorv::bench::kDaemonName;
constexpr const char* kPath = zorv::bench::kDaemonPath;
constexpr const char* kInterface = zorv::bench::kDaemonInterface;
constexpr const char* kSerial = "00008030001A5E1A";
constexpr const char* kBareOption = "--bare-lister=";
constexpr auto kQuietBeforeArrival = std::chrono::milliseconds(20);
constexpr auto kNoticeLimit = std::chrono::seconds(20);

// The application client: the notices of each sender, timed as they come on the connection's
// reading thread; each of the daemon's is confirmed at once, as the client library does, so that
// the daemon's next list change need not wait for its round's time-out.
class Client {
public:
    explicit Client(const std::string& address) : mConnection(tarq::test::connectToBus(address))
    {
        mFilter = g_dbus_connection_add_filter(
            mConnection,
            [](GDBusConnection*, GDBusMessage* message, gboolean incoming, gpointer self) -> GDBusMessage* {
                if (zorv::bench::isAppNotice(message, incoming)) {
                    static_cast<Client*>(self)->noticed(g_dbus_message_get_sender(message),
                                                        g_dbus_message_get_body(message));
                    g_object_unref(message);
                    return nullptr;
                }
                return message;
            },
            this, nullptr);
        zorv::bench::addAppNoticeMatch(mConnection);
        mName = g_dbus_connection_get_unique_name(mConnection);
    }

    ~Client()
    {
        g_dbus_connection_close_sync(mConnection, nullptr, nullptr);
        g_dbus_connection_remove_filter(mConnection, mFilter);
        g_object_unref(mConnection);
    }

    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    // Registers as an application, once the daemon owns its name; false until it has answered.
    bool registerWithDaemon()
    {
        {
            std::lock_guard<std::mutex> lock(mMutex);
            mDaemon = zorv::bench::ownerOf(mConnection, kDaemonName);
        }
        GVariant* reply =
            mDaemon.empty() ? nullptr
                            : g_dbus_connection_call_sync(mConnection, kDaemonName, kPath, kInterface, "registerMe",
                                                          g_variant_new("(us)", kApplicationClient, mName.c_str()),
                                                          nullptr, G_DBUS_CALL_FLAGS_NONE, 10000, nullptr, nullptr);
        if (reply == nullptr) {
            return false;
        }
        g_variant_unref(reply);
        return true;
    }

    const std::string& name() const { return mName; }

    // The time of the sender's next discovered-list notice after `count` of them, or nothing.
    std::optional<Clock::time_point> noticeAfter(bool daemon, std::size_t count)
    {
        std::unique_lock<std::mutex> lock(mMutex);
        auto& times = daemon ? mFromDaemon : mFromBare;
        if (!mChanged.wait_for(lock, kNoticeLimit, [&] { return times.size() > count; })) {
            return std::nullopt;
        }
        return times[count];
    }

    std::size_t notices(bool daemon)
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return (daemon ? mFromDaemon : mFromBare).size();
    }

private:
    void noticed(const gchar* sender, GVariant* body)
    {
        const auto now = Clock::now();
        guint32 notice = 0;
        if (body != nullptr && g_variant_is_of_type(body, G_VARIANT_TYPE("(usi)"))) {
            g_variant_get(body, "(u&si)", &notice, nullptr, nullptr);
        }
        bool fromDaemon = false;
        {
            std::lock_guard<std::mutex> lock(mMutex);
            fromDaemon = mDaemon == sender;
            if (notice == UPDATED_DISCOVERED_LIST) {
                (fromDaemon ? mFromDaemon : mFromBare).push_back(now);
            }
        }
        mChanged.notify_all();
        if (fromDaemon) {
            zorv::bench::confirmAppNotice(mConnection, mName);
        }
    }

    GDBusConnection* mConnection;
    guint mFilter = 0;
    std::string mName;
    std::mutex mMutex;
    std::condition_variable mChanged;
    std::string mDaemon;
    std::vector<Clock::time_point> mFromDaemon;
    std::vector<Clock::time_point> mFromBare;
};

// The bare side, this program started again: its D-Bus connection made, it binds its uevent
// socket (whose file tells the measuring process it is ready) and forwards the phone as bench_usb's
// bare side does; then, at the phone's arrival, it opens the device and asks its CarPlay
// capability on the stand-in's control socket, and at its arrival and its removal sends the
// discovered list's notice to the client.
int serveBareLister(const std::string& address, const std::string& client, const std::string& ueventSocket,
                    const std::string& sysRoot, const std::string& controlSocket)
{
    GDBusConnection* connection = tarq::test::connectToBus(address);
    const sockaddr_un bound = fileAddress(ueventSocket);
    const int input = connection != nullptr ? boundDatagramSocket(bound, sizeof bound) : -1;
    if (input < 0) {
        return 1;
    }
    forwardBarePhone(input, sysRoot, [&](bool arrived, std::uint16_t vid, std::uint16_t pid) {
        if (arrived) {
            constexpr std::uint8_t kPort = 1;
            zorv::sendControlLine(controlSocket, usbphone::openLine(vid, pid, kPort));
            zorv::sendControlLine(controlSocket,
                                  usbphone::controlLine({vid, pid, kPort, 0xC0, 0x53, 0, 0, 4, std::string()}));
        }
        g_dbus_connection_emit_signal(connection, client.c_str(), kPath, kInterface, "noticeToApp",
                                      g_variant_new("(usi)", static_cast<guint32>(UPDATED_DISCOVERED_LIST), "",
                                                    static_cast<gint32>(TECH_MAX)),
                                      nullptr);
    });
    return 0;
}

// Whether the daemon's discovered list names the phone.
bool listed()
{
    return tarq::test::listedDevice(DLIST_DISCOVERED, ATTR_SERIAL, kSerial, "PhoneListingBench").has_value();
}

// The datagrams the stand-in's phone sent to this process's catching socket since the last call.
std::vector<std::string> caught(int socket)
{
    std::vector<std::string> datagrams;
    std::vector<char> buffer(8192);
    for (;;) {
        const ssize_t got = ::recv(socket, buffer.data(), buffer.size(), MSG_DONTWAIT);
        if (got <= 0) {
            return datagrams;
        }
        datagrams.emplace_back(buffer.data(), static_cast<std::size_t>(got));
    }
}

// The lowest real-time priority, both sides'; this process's threads run one above it.
int sidesPriority()
{
    return sched_get_priority_min(SCHED_FIFO);
}

void BM_PhoneArrivalToListing(benchmark::State& state)
{
    const zorv::bench::RealTimeOnOneProcessor held(1);
    const int processor = held.processor();
    const auto& isolated = zorv::test::isolatedSettings();
    const std::string sysRoot = zorv::setting("VORSK_SYS_ROOT", "");
    const std::string catching = isolated.baseDir + "/caught-uevents";
    const std::string bareSocket = isolated.baseDir + "/bare-uevents";
    const std::string controlSocket = isolated.objectTag + "-bench-usbphone";
    std::filesystem::remove_all(sysRoot);
    std::filesystem::create_directories(sysRoot);
    std::filesystem::create_directories(zorv::setting("VORSK_DEV_ROOT", ""));
    std::filesystem::create_directories(zorv::setting("VORSK_MOUNT_ROOT", ""));
    ::unlink(catching.c_str());
    ::unlink(bareSocket.c_str());
    const sockaddr_un catchingAddress = fileAddress(catching);
    const int catcher = boundDatagramSocket(catchingAddress, sizeof catchingAddress);

    usbphone::Phone phone(usbphone::Settings{sysRoot, catching, 1});
    zorv::ControlLineSocket control;
    if (catcher < 0 || !phone.writeHub() ||
        !control.start(controlSocket, [&phone](const std::string& line) { return phone.command(line); })) {
        state.SkipWithError("the phone stand-in did not start");
        return;
    }
    {
        zorv::test::PrivateDbus bus;
        jorn::test::Peer bluetooth(8);
        jorn::test::Peer projection(40);
        jorn::test::Peer diagnosis(IPC_PEER_DIAG);
        auto daemon = zorv::bench::startDaemon(TARQ_ON_SCRIPTED_USB_PROGRAM, {"USBPHONE_SOCKET=" + controlSocket});
        Client client(bus.address());
        const bool booted = usbroads::bootPeers(bluetooth, projection);
        const auto deadline = Clock::now() + kNoticeLimit;
        bool registered = false;
        while (booted && !(registered = client.registerWithDaemon()) && Clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        while (registered && !std::filesystem::exists(isolated.ueventSocket) && Clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        auto bare = zorv::bench::startBareServer(
            kBareOption, bus.address(),
            {"BENCH_LISTING_CLIENT=" + client.name(), "BENCH_LISTING_SOCKET=" + bareSocket,
             "BENCH_LISTING_CONTROL=" + controlSocket});
        while (!std::filesystem::exists(bareSocket) && bare->running() && Clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        const bool sidesHeld = zorv::bench::holdProcessOn(daemon->pid(), processor, sidesPriority()) &&
                               zorv::bench::holdProcessOn(bare->pid(), processor, sidesPriority());
        const int kernel = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        const auto play = [&](const std::string& to, const std::vector<std::string>& datagrams) {
            const sockaddr_un address = fileAddress(to);
            bool sent = !datagrams.empty();
            for (const std::string& datagram : datagrams) {
                sent = ::sendto(kernel, datagram.data(), datagram.size(), 0,
                                reinterpret_cast<const sockaddr*>(&address),
                                sizeof address) == static_cast<ssize_t>(datagram.size()) &&
                       sent;
            }
            return sent;
        };
        // One side's sample: the phone plugged in (its tree written, its uevents caught), its
        // uevents played to the side and timed to the side's notice that lists it; then its
        // removal, played the same way, to the side's notice that it is gone. Ours' notices come
        // until the list names the phone (and until it no longer does).
        const auto turn = [&](bool daemonSide, double& us) {
            const std::string& to = daemonSide ? isolated.ueventSocket : bareSocket;
            if (phone.command(std::string("attach iphone ") + kSerial).compare(0, 3, "ok ") != 0) {
                return false;
            }
            const std::vector<std::string> arrival = caught(catcher);
            std::this_thread::sleep_for(kQuietBeforeArrival);
            std::size_t seen = client.notices(daemonSide);
            const auto start = Clock::now();
            if (!play(to, arrival)) {
                return false;
            }
            std::optional<Clock::time_point> at;
            do {
                at = client.noticeAfter(daemonSide, seen++);
            } while (at && daemonSide && !listed());
            if (!at) {
                return false;
            }
            us = std::chrono::duration<double, std::micro>(*at - start).count();
            phone.command("forget");
            if (phone.command("detach") != "ok") {
                return false;
            }
            seen = client.notices(daemonSide);
            if (!play(to, caught(catcher))) {
                return false;
            }
            do {
                at = client.noticeAfter(daemonSide, seen++);
            } while (at && daemonSide && listed());
            return at.has_value();
        };
        double warm = 0;
        if (!registered || !bare->running() || !sidesHeld || !turn(true, warm) || !turn(false, warm)) {
            state.SkipWithError(("the daemon, its client or the bare side did not start: " + daemon->output() +
                                 bare->output())
                                    .c_str());
        } else {
            std::vector<double> ours;
            std::vector<double> bareUs;
            bool done = true;
            for (auto _ : state) {
                double oursSample = 0;
                double bareSample = 0;
                zorv::bench::sideByTurns(
                    ours.size(), [&] { done = turn(true, oursSample) && done; },
                    [&] { done = turn(false, bareSample) && done; });
                if (!done) {
                    state.SkipWithError("a side did not list the phone, or did not take it off");
                    break;
                }
                ours.push_back(oursSample);
                bareUs.push_back(bareSample);
            }
            // The service's way to diagnosis's notice and the daemon's list notice are each held
            // to 1.5 times their bare sides; so is the whole way from the phone's uevents to its
            // listing.
            zorv::bench::reportUnitsAgainstBare(state, "us per arrival", ours, bareUs, 1.5);
            state.counters["held"] = held.held() && sidesHeld &&
                                             zorv::bench::holdProcessOn(daemon->pid(), processor, sidesPriority(),
                                                                        true) &&
                                             zorv::bench::holdProcessOn(bare->pid(), processor, sidesPriority(), true)
                                         ? 1
                                         : 0;
            if (!daemon->running() || daemon->countLines("Sanitizer") > 0 ||
                daemon->countLines("runtime error") > 0) {
                zorv::bench::caseFailed() = true;
                state.SkipWithError(("the daemon failed: " + daemon->output()).c_str());
            }
        }
        play(bareSocket, {std::string()});
        ::close(kernel);
        bare->waitForExit();
        daemon->sendSignal(SIGTERM);
        daemon->waitForExit();
    }
    control.stop();
    ::close(catcher);
}
// 200 samples a side: with 100 the ratio read 1.41 to 1.50 in six runs, with 200 1.42 to 1.45 in
// three.
BENCHMARK(BM_PhoneArrivalToListing)->Iterations(zorv::bench::iterations(200))->Unit(benchmark::kMicrosecond)->UseRealTime();

// The daemon's IPC id space, data folder, shared memory and USB roots of this run, set before
// anything reads them.
struct BenchSettings {
    BenchSettings() { (void)zorv::test::isolatedSettings(); }
};
__attribute__((init_priority(102))) BenchSettings gSettings;

} // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && std::strncmp(argv[1], kBareOption, std::strlen(kBareOption)) == 0) {
        return serveBareLister(argv[1] + std::strlen(kBareOption), zorv::setting("BENCH_LISTING_CLIENT", ""),
                               zorv::setting("BENCH_LISTING_SOCKET", ""), zorv::setting("VORSK_SYS_ROOT", ""),
                               zorv::setting("BENCH_LISTING_CONTROL", ""));
    }
    return zorv::bench::runCases(argc, argv);
}
