// vehsim: the vehicle's GNSS, odometry and powertrain SOME/IP services on loopback, for tests
// and for playing a drive by hand. Options, commands and the drive-file format:
// platform/someip/README.md.

#include "common/ProgramOptions.h"
#include "platform/someip/SomeIpSettings.h"
#include "platform/someip/vehicle/DriveFile.h"
#include "platform/someip/tools/VehicleSimulator.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace someip;
using Clock = std::chrono::steady_clock;

// How many events of a fast drive go out before the simulator looks at its socket and input
// again: subscriptions and commands are served between bursts.
constexpr std::size_t kFastBurst = 64;

// The defaults hold where the command line says nothing. The empty deny list denies no service,
// and an empty drive means none is played at the start.
struct Options {
    std::string host = serverHost();
    long port = serverPort();
    std::string offer = "gnss,odometry,powertrain";
    std::string deny;
    std::string drive;
    bool fast = false;
    bool loop = false;
};

// State of the drive being played, filled by load and moved on by advance. next is the index of
// the first event not yet sent, and an event is due at start plus its offset, so start has to be
// set again whenever playing begins anew.
struct Replay {
    std::vector<vehicle::DriveEvent> events;
    std::size_t next = 0;
    Clock::time_point start;
    bool fast = false;
    bool loop = false;
    bool running = false;
    bool waitsForSubscriber = false;
};

void usage()
{
    std::fprintf(stderr, "usage: vehsim [--host ADDRESS] [--port PORT] [--offer LIST] [--deny LIST] "
                         "[--drive FILE [--fast] [--loop]]\n");
}

// Calls act for each name of a comma-separated list and stops at the first unknown one; names
// before it have already been acted on. An empty list is fine and calls nothing.
bool forEachService(const std::string& list, const std::function<void(std::uint16_t)>& act)
{
    std::size_t start = 0;
    while (!list.empty() && start <= list.size()) {
        // Without a further comma, find gives npos and min turns it into the end of the list. In
        // "gnss,odometry" the names are 0 to 4 and 5 to 13; start then becomes 14, past the size
        // of 13, and the loop ends.
        const std::size_t end = std::min(list.find(',', start), list.size());
        const std::string name = list.substr(start, end - start);
        const auto id = vehicle::serviceNamed(name);
        if (!id) {
            std::fprintf(stderr, "vehsim: unknown service \"%s\" (gnss, odometry, powertrain)\n", name.c_str());
            return false;
        }
        act(*id);
        start = end + 1;
    }
    return true;
}

bool load(Replay& replay, const std::string& path, bool fast, bool loop, bool waitsForSubscriber)
{
    std::string error;
    auto events = vehicle::readDriveFile(path, error);
    // Nothing in replay has been touched yet, so a drive already playing goes on when the new file
    // cannot be read.
    if (!events) {
        std::printf("error %s\n", error.c_str());
        std::fflush(stdout);
        return false;
    }
    replay.events = std::move(*events);
    replay.next = 0;
    replay.fast = fast;
    replay.loop = loop;
    replay.running = true;
    replay.waitsForSubscriber = waitsForSubscriber;
    replay.start = Clock::now();
    return true;
}

// Sends what is due; answers the wait until the next event is due (-1: nothing to wait for).
int advance(Replay& replay, vehsim::VehicleSimulator& simulator)
{
    if (!replay.running) {
        return -1;
    }
    if (replay.waitsForSubscriber) {
        // Waiting without a limit is enough here: the datagram that brings the subscription wakes
        // the poll in main, and the next call finds the subscriber.
        if (!simulator.hasSubscribers()) {
            return -1;
        }
        replay.waitsForSubscriber = false;
        // The clock starts over, or the time spent waiting would make the first events overdue and
        // send them all at once.
        replay.start = Clock::now();
    }
    std::size_t burst = 0;
    while (replay.next < replay.events.size()) {
        const auto& event = replay.events[replay.next];
        if (replay.fast) {
            // After 64 events the 65th finds burst at the limit. Returning 0 makes poll look at
            // the socket and input without sleeping, and the next call goes on from next.
            if (burst++ == kFastBurst) {
                return 0;
            }
        } else {
            const auto due = replay.start + event.offset;
            const auto now = Clock::now();
            if (due > now) {
                // The cast cuts off part of a millisecond, so one is added: 2.7 ms left gives a
                // wait of 3, and 0.4 ms gives 1. Without it the last fraction would be a wait of
                // 0, and the main loop would spin until the event is due.
                return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(due - now).count()) + 1;
            }
        }
        // Reached at once for events already overdue, so a delayed simulator catches up in file
        // order instead of skipping.
        simulator.publish(event.kind->serviceId, event.kind->eventId, event.payload);
        ++replay.next;
    }
    std::printf("played %zu events\n", replay.events.size());
    std::fflush(stdout);
    // An empty drive is not repeated: it would return 0 on each call and keep the main loop busy
    // with nothing to send.
    if (replay.loop && !replay.events.empty()) {
        replay.next = 0;
        replay.start = Clock::now();
        return 0;
    }
    replay.running = false;
    return -1;
}

// One command line; false for "quit".
bool command(const std::string& line, vehsim::VehicleSimulator& simulator, Replay& replay)
{
    const auto words = vehicle::words(line);
    if (words.empty()) {
        return true;
    }
    const std::string& verb = words[0];
    // 0 is no service of the vehicle.
    std::uint16_t service = 0;
    if (words.size() > 1) {
        service = vehicle::serviceNamed(words[1]).value_or(0);
    }
    // Returns true, since command's result says whether to go on and a bad line must not end the
    // simulator.
    const auto fail = [](const std::string& why) {
        std::printf("error %s\n", why.c_str());
        std::fflush(stdout);
        return true;
    };
    if (verb == "quit") {
        return false;
    }
    // A wrong word count or an unknown service fails these conditions too and ends in the last
    // branch, which reports the whole line as an unknown command.
    if ((verb == "offer" || verb == "withdraw") && words.size() == 2 && service != 0) {
        verb == "offer" ? simulator.offer(service) : simulator.withdraw(service);
    } else if (verb == "deny" && words.size() == 3 && service != 0 && (words[2] == "on" || words[2] == "off")) {
        simulator.deny(service, words[2] == "on");
    } else if (verb == "play" && words.size() >= 2) {
        bool fast = false;
        bool loop = false;
        for (std::size_t i = 2; i < words.size(); ++i) {
            fast = fast || words[i] == "fast";
            loop = loop || words[i] == "loop";
        }
        // The result can be ignored because load has printed the error itself. A drive played by
        // command starts at once, with or without subscribers.
        load(replay, words[1], fast, loop, false);
    } else if (verb == "stop") {
        // There is no resuming: next is kept for the message, and another play loads the file and
        // begins at its first event.
        replay.running = false;
        std::printf("stopped after %zu events\n", replay.next);
        std::fflush(stdout);
    } else if (verb == "send") {
        std::string error;
        // A bare "send" passes an empty list, which parseEvent refuses with "no event".
        const auto event = vehicle::parseEvent({words.begin() + 1, words.end()}, error);
        if (!event) {
            return fail(error);
        }
        const std::size_t to = simulator.publish(event->kind->serviceId, event->kind->eventId, event->payload);
        std::printf("sent %s to %zu\n", event->kind->name, to);
        std::fflush(stdout);
    } else {
        return fail("unknown command: " + line);
    }
    return true;
}

} // namespace

namespace {
const zorv::ProgramHelp kProgramHelp{"vehsim",
    "The SOME/IP services of the vehicle on loopback, played from standard input or a drive file.",
    "[--host ADDRESS] [--port PORT] [--offer LIST] [--deny LIST] [--drive FILE [--fast] [--loop]]", "", "  SOMEIP_SERVER_HOST, SOMEIP_SERVER_PORT  the address served (default 127.0.0.1, 30490)\n"};
} // namespace

int main(int argc, char** argv)
{
    // Has to come before the loop below, which would take --help for an unknown option and return
    // 2.
    zorv::answerHelpAndVersion(argc, argv, kProgramHelp);
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        // An option that needs a value but stands last matches no branch and ends in the usage
        // message.
        const bool hasValue = i + 1 < argc;
        if (option == "--fast") {
            options.fast = true;
        } else if (option == "--loop") {
            options.loop = true;
        } else if (hasValue && option == "--host") {
            options.host = argv[++i];
        } else if (hasValue && option == "--port") {
            options.port = std::strtol(argv[++i], nullptr, 10);
        } else if (hasValue && option == "--offer") {
            options.offer = argv[++i];
        } else if (hasValue && option == "--deny") {
            options.deny = argv[++i];
        } else if (hasValue && option == "--drive") {
            options.drive = argv[++i];
        } else {
            usage();
            return 2;
        }
    }
    // The range is checked before the cast, which would turn 65536 into port 0. Port 0 itself is
    // allowed and lets the system choose a free port. Bad arguments return 2, failures while
    // running return 1.
    const auto address = options.port >= 0 && options.port <= 65535
                             ? wire::socketAddress(options.host, static_cast<std::uint16_t>(options.port))
                             : std::nullopt;
    if (!address) {
        std::fprintf(stderr, "vehsim: \"%s\" port %ld is no numeric address and port\n", options.host.c_str(),
                     options.port);
        return 2;
    }
    auto socket = wire::UdpSocket::bound(*address);
    if (!socket) {
        std::fprintf(stderr, "vehsim: cannot bind %s: %s\n", wire::describe(*address).c_str(), std::strerror(errno));
        return 1;
    }
    vehsim::VehicleSimulator simulator(std::move(*socket));
    // "none" starts the simulator with nothing offered; services can still be offered later by
    // command.
    if (options.offer != "none" &&
        !forEachService(options.offer, [&](std::uint16_t id) { simulator.offer(id); })) {
        return 2;
    }
    if (!forEachService(options.deny, [&](std::uint16_t id) { simulator.deny(id, true); })) {
        return 2;
    }
    Replay replay;
    // A drive given at the start begins with the first subscription, so that none of it is sent
    // before anybody listens.
    if (!options.drive.empty() && !load(replay, options.drive, options.fast, options.loop, true)) {
        return 1;
    }
    // Printed with the port the socket really has, so that a caller who asked for port 0 can read
    // the chosen one from this line.
    sockaddr_storage bound = *address;
    reinterpret_cast<sockaddr_in*>(&bound)->sin_port = htons(simulator.port());  // the same offset for IPv6
    std::printf("vehsim serving on %s\n", wire::describe(bound).c_str());
    std::fflush(stdout);

    bool inputOpen = true;
    std::string pending;
    for (;;) {
        // Due events go out first, and what advance returns is how long poll may sleep before the
        // next one.
        const int wait = advance(replay, simulator);
        // poll ignores an entry with a negative descriptor. Once input has ended it would
        // otherwise be reported ready each time, and the loop would never sleep.
        pollfd entries[2] = {{simulator.fd(), POLLIN, 0}, {inputOpen ? STDIN_FILENO : -1, POLLIN, 0}};
        // A signal only cuts the wait short: revents is still 0 in both entries and the loop goes
        // round again.
        if (::poll(entries, 2, wait) < 0 && errno != EINTR) {
            return 1;
        }
        if (entries[0].revents & POLLIN) {
            simulator.serveOne();
        }
        // Any event counts, not just POLLIN: a closed pipe may report only a hangup, and the read
        // below then returns 0 and closes the input.
        if (entries[1].revents != 0) {
            char buffer[4096];
            const ssize_t size = ::read(STDIN_FILENO, buffer, sizeof buffer);
            if (size <= 0) {
                // End of input ends nothing: a simulator started in the background serves on.
                inputOpen = false;
                continue;
            }
            pending.append(buffer, static_cast<std::size_t>(size));
            // A read can end in the middle of a line or bring several. From "offer gnss" with its
            // newline and then "de", the first runs and "de" waits in pending for the rest.
            for (std::size_t end; (end = pending.find('\n')) != std::string::npos;) {
                const std::string line = pending.substr(0, end);
                pending.erase(0, end + 1);
                if (!command(line, simulator, replay)) {
                    return 0;
                }
            }
        }
    }
}
