// Time from the start of a program to its name being owned on the bus: the daemon against a
// minimal GDBus program that owns a name and nothing else, on the same private bus, taking
// turns. The daemon's figure includes the pauses that its start-up prescribes; the ratio is
// taken without the one that delays the name (see kPrescribedPausesMs). The goal counts the C++
// runtime's loading, measured in the same run (see CxxRuntimeShare). One more start of each,
// with the dynamic loader's statistics on, gives the loader's share (tarq_loader_ms,
// bare_loader_ms). The case is the daemon's usual start, on an existing store; its first start
// in an empty data folder is shown beside it (tarq_first_start_ms, first_start_ratio). Every
// program the case starts runs on one processor at a real-time priority (see SidesHold).
// BENCH_STARTUP_TARQ names another daemon program to measure instead of this build's: scripts/bench
// names the installed one, or a kept copy of an earlier build, for figures side by side.
#include <benchmark/benchmark.h>

#include <gio/gio.h>
#if defined(__x86_64__) || defined(__i386__)
#include <x86intrin.h>
#endif
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/GoalRatio.h"
#include "bench/RealTimeOnOneProcessor.h"
#include "testsupport/PrivateDbus.h"
#include "testsupport/TestIsolation.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kName = "com.zorv.qlm_communicator";
// The daemon pauses twice for 5 ms while it starts its threads, as prescribed, but only one pause
// lies on the way to the name: the policy manager's wait for its reconnect thread. The main
// thread's wait for the policy manager passes while the manager is still being built.
constexpr double kPrescribedPausesMs = 5.0;
constexpr auto kLimit = std::chrono::seconds(20);
// Ours may take at most this many times the minimal owner's start, plus the C++ runtime's
// loading once.
constexpr double kGoal = 1.5;
// The most of the minimal owner's start the C++ runtime's loading may count
// (zorv::bench::prescribedShare): 0.56 to 0.67 ms against the owner's 4.3 to 5.8 ms, and the quiet
// whole runs' goals 1.58 to 1.68.
constexpr double kRuntimeShareCap = 0.18;

// Watches the name's owner changes on the bus, from the measuring thread.
class OwnerWatch {
public:
    explicit OwnerWatch(const std::string& address)
    {
        mContext = g_main_context_new();
        g_main_context_push_thread_default(mContext);
        mConnection = g_dbus_connection_new_for_address_sync(
            address.c_str(),
            static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                              G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, nullptr);
        if (mConnection != nullptr) {
            mSubscription = g_dbus_connection_signal_subscribe(
                mConnection, "org.freedesktop.DBus", "org.freedesktop.DBus", "NameOwnerChanged",
                "/org/freedesktop/DBus", kName, G_DBUS_SIGNAL_FLAGS_NONE, &OwnerWatch::onOwnerChanged, this,
                nullptr);
        }
    }

    ~OwnerWatch()
    {
        if (mConnection != nullptr) {
            g_dbus_connection_signal_unsubscribe(mConnection, mSubscription);
            g_object_unref(mConnection);
        }
        g_main_context_pop_thread_default(mContext);
        g_main_context_unref(mContext);
    }

    bool ready() const { return mConnection != nullptr; }

    // Runs the watch until the name is owned (or free again); false at the limit. The limit is a
    // source of the watch's context, so that a wait with nothing coming (a program that ended
    // before it owned its name) ends too.
    bool waitUntilOwned(bool owned)
    {
        bool timedOut = false;
        GSource* limit = g_timeout_source_new(static_cast<guint>(std::chrono::milliseconds(kLimit).count()));
        g_source_set_callback(
            limit,
            [](gpointer flag) -> gboolean {
                *static_cast<bool*>(flag) = true;
                return G_SOURCE_REMOVE;
            },
            &timedOut, nullptr);
        g_source_attach(limit, mContext);
        while (mOwned != owned && !timedOut) {
            g_main_context_iteration(mContext, TRUE);
        }
        g_source_destroy(limit);
        g_source_unref(limit);
        return mOwned == owned;
    }

private:
    static void onOwnerChanged(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                               GVariant* parameters, gpointer self)
    {
        const gchar* name = nullptr;
        const gchar* oldOwner = nullptr;
        const gchar* newOwner = nullptr;
        g_variant_get(parameters, "(&s&s&s)", &name, &oldOwner, &newOwner);
        static_cast<OwnerWatch*>(self)->mOwned = newOwner != nullptr && *newOwner != '\0';
    }

    GMainContext* mContext = nullptr;
    GDBusConnection* mConnection = nullptr;
    guint mSubscription = 0;
    bool mOwned = false;
};

// Every program the case starts (both sides, and the empty programs of the C++ runtime's share)
// runs on one processor at the lowest real-time priority, the benchmark's thread, its watch's
// and the bus daemon one above them. Unheld, under eight busy loops each of the daemon's 17
// threads that start before its name (the minimal owner's 2) and each of its wakes waited for a
// turn on a processor the machine's other work held, some more in one sample than in the next:
// at a load of 38 to 62 the case read 1.65 to 1.83 against 1.27 to 1.42 quiet, the minimal
// owner's start growing by less than half as many milliseconds. Held so, a program's thread takes the processor from
// the machine's other work as soon as it is woken and keeps it until it waits again, and each
// side's start is its own work and its own waits (the daemon's prescribed pause among them) on
// the same processor. `held` stays true while every started program's threads are found held
// (each is looked at once its name is owned, outside the time measured). In a run with busy loops
// (bench/RealTimeOnOneProcessor.h, realTimeHolds) every program keeps its own priority, on the
// same processor, and so waits for the loops' turns as it would in the car.
struct SidesHold {
    int processor = -1;
    bool held = true;
    posix_spawnattr_t attributes{};
    // Spawn attributes that put a program at the sides' priority; null when nothing is held.
    const posix_spawnattr_t* spawning() const { return processor >= 0 ? &attributes : nullptr; }
};

SidesHold& sidesHold()
{
    static SidesHold hold;
    return hold;
}

int sidesPriority()
{
    return sched_get_priority_min(SCHED_FIFO);
}

// Holds the case's programs from now on, on the processor the benchmark is held on.
void holdSidesOn(int processor)
{
    SidesHold& hold = sidesHold();
    hold.held = processor >= 0;
    if (processor < 0 || posix_spawnattr_init(&hold.attributes) != 0) {
        hold.held = false;
        return;
    }
    if (zorv::bench::realTimeHolds()) {
        const sched_param sides{sidesPriority()};
        posix_spawnattr_setschedpolicy(&hold.attributes, SCHED_FIFO);
        posix_spawnattr_setschedparam(&hold.attributes, &sides);
        posix_spawnattr_setflags(&hold.attributes, POSIX_SPAWN_SETSCHEDULER);
    }
    hold.processor = processor;
}

// Milliseconds from the spawn of the program to its name being owned; negative on failure.
// The program is ended again and its name seen free before the next start.
double startToOwnedMs(OwnerWatch& watch, const std::vector<std::string>& command, char** environment = environ)
{
    std::vector<char*> argv;
    for (const std::string& word : command) {
        argv.push_back(const_cast<char*>(word.c_str()));
    }
    argv.push_back(nullptr);
    SidesHold& hold = sidesHold();
    const auto started = Clock::now();
    pid_t child = -1;
    if (posix_spawn(&child, argv[0], nullptr, hold.spawning(), argv.data(), environment) != 0) {
        return -1;
    }
    const bool owned = watch.waitUntilOwned(true);
    const double ms = zorv::bench::elapsedSince<std::milli>(started);
    if (hold.processor >= 0) {
        hold.held = zorv::bench::holdProcessOn(child, hold.processor, sidesPriority(), true) && hold.held;
    }
    kill(child, SIGTERM);
    waitpid(child, nullptr, 0);
    const bool freed = watch.waitUntilOwned(false);
    return owned && freed ? ms : -1;
}

// Time-stamp counter ticks per millisecond, against the steady clock over 20 ms: the dynamic
// loader counts its own time in these ticks.
double ticksPerMs()
{
#if !defined(__x86_64__) && !defined(__i386__)
    return 0;
#else
    const auto start = Clock::now();
    const unsigned long long first = __rdtsc();
    while (Clock::now() - start < std::chrono::milliseconds(20)) {
    }
    const unsigned long long last = __rdtsc();
    return static_cast<double>(last - first) / zorv::bench::elapsedSince<std::milli>(start);
#endif
}

// The process's environment with `variables` ("NAME=value") added after it, so that they win.
class EnvironmentWith {
public:
    explicit EnvironmentWith(std::vector<std::string> variables) : mVariables(std::move(variables))
    {
        for (char** entry = environ; *entry != nullptr; ++entry) {
            mEntries.push_back(*entry);
        }
        for (std::string& variable : mVariables) {
            mEntries.push_back(variable.data());
        }
        mEntries.push_back(nullptr);
    }
    char** entries() { return mEntries.data(); }

private:
    std::vector<std::string> mVariables;
    std::vector<char*> mEntries;
};

// The milliseconds the dynamic loader spent before the program's main, from its own statistics
// (LD_DEBUG=statistics) of one more start; negative when they could not be read.
double loaderMs(OwnerWatch& watch, const std::vector<std::string>& command)
{
    char folder[] = "/tmp/bench-startup-XXXXXX";
    if (mkdtemp(folder) == nullptr) {
        return -1;
    }
    const std::string prefix = std::string(folder) + "/ld";
    EnvironmentWith environment({"LD_DEBUG=statistics", "LD_DEBUG_OUTPUT=" + prefix});
    const bool started = startToOwnedMs(watch, command, environment.entries()) >= 0;
    double ms = -1;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        std::ifstream in(entry.path());
        std::string line;
        while (started && std::getline(in, line)) {
            const std::string marker = "total startup time in dynamic loader: ";
            const auto at = line.find(marker);
            if (at != std::string::npos) {
                const double ticks = ticksPerMs();
                ms = ticks > 0 ? std::stod(line.substr(at + marker.size())) / ticks : -1;
            }
        }
    }
    std::filesystem::remove_all(folder);
    return ms;
}

// Milliseconds from the spawn of `program` to its main, which writes one byte into the pipe it
// finds as descriptor 3; negative on failure.
double spawnToMainMs(const char* program)
{
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) {
        return -1;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[1], 3);
    char* argv[] = {const_cast<char*>(program), nullptr};
    const auto started = Clock::now();
    pid_t child = -1;
    const bool spawned = posix_spawn(&child, program, &actions, sidesHold().spawning(), argv, environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    close(ends[1]);
    char reached = 0;
    const bool read = spawned && ::read(ends[0], &reached, 1) == 1;
    const double ms = zorv::bench::elapsedSince<std::milli>(started);
    close(ends[0]);
    int status = 0;
    const bool exited = spawned && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return read && exited ? ms : -1;
}

// The C++ runtime's loading: what a program that uses the C++ library takes to reach its main
// more than one that does not (their medians, started in turns; never below nought). The daemon
// pays it, as every C++ program of the system does; the minimal owner, a C program in all but
// its file name, does not, and no design of the daemon's can take it off its way: the C++
// libraries that the daemon shares with the system's other programs need it. The starts are
// taken a few at a time between the samples of the two sides, so that the share counted into
// the goal comes from the same minutes as the figures it is set against: measured after them, a
// change of the machine's load between the two moved the goal by as much as the case's margin.
class CxxRuntimeShare {
public:
    // `starts` of each empty program, spread evenly over `samples` samples.
    CxxRuntimeShare(int starts, int samples) : mPerSample(std::max(1, (starts + samples - 1) / std::max(1, samples))) {}

    // One sample's share of the starts; false when an empty program did not reach its main.
    bool takeStarts()
    {
        for (int start = 0; start < mPerSample; ++start) {
            double plain = -1;
            double cxx = -1;
            zorv::bench::sideByTurns(
                mWith.size(), [&] { cxx = spawnToMainMs(EMPTY_CXX_PROGRAM); },
                [&] { plain = spawnToMainMs(EMPTY_PROGRAM); });
            if (plain < 0 || cxx < 0) {
                return false;
            }
            mWithout.push_back(plain);
            mWith.push_back(cxx);
        }
        return true;
    }

    double ms() const { return std::max(0.0, zorv::bench::median(mWith) - zorv::bench::median(mWithout)); }
    const std::vector<double>& with() const { return mWith; }
    const std::vector<double>& without() const { return mWithout; }

private:
    const int mPerSample;
    std::vector<double> mWithout;
    std::vector<double> mWith;
};

// The median of first starts, each in a data folder of its own that holds nothing yet (the
// daemon creates its store there); negative on failure.
double firstStartMs(OwnerWatch& watch, const std::string& program, int starts)
{
    std::vector<double> ms;
    for (int start = 0; start < starts; ++start) {
        char folder[] = "/tmp/bench-startup-first-XXXXXX";
        if (mkdtemp(folder) == nullptr) {
            return -1;
        }
        EnvironmentWith environment({std::string("TARQ_DATA_DIR=") + folder + "/"});
        const double one = startToOwnedMs(watch, {program}, environment.entries());
        std::filesystem::remove_all(folder);
        if (one < 0) {
            return -1;
        }
        ms.push_back(one);
    }
    return zorv::bench::median(ms);
}

void BM_StartToBusNameOwned(benchmark::State& state)
{
    // Held before the bus and the watch start, so that the bus daemon and the watch's thread run
    // with the benchmark's thread (see SidesHold).
    const zorv::bench::RealTimeOnOneProcessor benchmarkHeld(1);
    holdSidesOn(benchmarkHeld.processor());
    zorv::test::PrivateDbus bus;
    OwnerWatch watch(bus.address());
    if (!watch.ready()) {
        state.SkipWithError("no connection to the private bus");
        return;
    }
    setenv("TARQ_DBUS_NAME", kName, 1);
    // Another build's daemon (e.g. a kept copy of an earlier one) can be measured in its place,
    // side by side with this one in the same minutes.
    const char* otherDaemon = std::getenv("BENCH_STARTUP_TARQ");
    const std::string daemonProgram = otherDaemon != nullptr ? otherDaemon : TARQ_PROGRAM;
    // The case is the usual start, on the store that earlier starts left: a head unit starts
    // hundreds of times on one store and creates it once. The first start, which creates the
    // store in a folder that holds nothing yet, is measured apart and shown beside it.
    if (startToOwnedMs(watch, {daemonProgram}) < 0) {
        state.SkipWithError("the daemon did not own its name in time");
        return;
    }
    // The minimal owner starts once unmeasured too, so that neither side's first sample finds
    // its program and libraries outside the page cache (after a build, say).
    if (startToOwnedMs(watch, {MINIMAL_NAME_OWNER_PROGRAM, kName}) < 0) {
        state.SkipWithError("the minimal owner did not own its name in time");
        return;
    }
    // A measurement's cost added to our side is spent in the daemon alone, at its name request.
    // The library is preloaded whenever the setting is given, at nought too, so that its own
    // loading is in the figures with the cost and without it alike.
    EnvironmentWith daemonEnvironment(std::getenv("ZORV_BENCH_OURS_COST_US") != nullptr
                                          ? std::vector<std::string>{std::string("LD_PRELOAD=") +
                                                                     NAME_REQUEST_COST_LIBRARY}
                                          : std::vector<std::string>{});
    std::vector<double> daemonMs;
    std::vector<double> minimalMs;
    CxxRuntimeShare runtimeShare(static_cast<int>(zorv::bench::iterations(200, 20)),
                                 static_cast<int>(state.max_iterations));
    size_t sample = 0;
    for (auto _ : state) {
        if (!runtimeShare.takeStarts()) {
            state.SkipWithError("the empty programs did not reach their main");
            return;
        }
        double daemon = -1;
        double minimal = -1;
        zorv::bench::sideByTurns(
            sample++, [&] { daemon = startToOwnedMs(watch, {daemonProgram}, daemonEnvironment.entries()); },
            [&] { minimal = startToOwnedMs(watch, {MINIMAL_NAME_OWNER_PROGRAM, kName}); });
        if (daemon < 0 || minimal < 0) {
            state.SkipWithError("a program did not own its name in time");
            return;
        }
        daemonMs.push_back(daemon);
        minimalMs.push_back(minimal);
    }
    const double daemon = zorv::bench::median(daemonMs);
    const double minimal = zorv::bench::median(minimalMs);
    state.counters["tarq_with_prescribed_pauses_ms"] = daemon;
    const double first = firstStartMs(watch, daemonProgram, zorv::bench::iterations(10));
    state.counters["tarq_first_start_ms"] = first - kPrescribedPausesMs;
    state.counters["first_start_ratio"] = minimal > 0 ? (first - kPrescribedPausesMs) / minimal : 0;
    // The loader's share of each side's start.
    state.counters["tarq_loader_ms"] = loaderMs(watch, {daemonProgram});
    state.counters["bare_loader_ms"] = loaderMs(watch, {MINIMAL_NAME_OWNER_PROGRAM, kName});
    // The ratio stays the one against the minimal owner; the goal of the run lets ours take the
    // C++ runtime's loading once beside kGoal times the owner's start.
    const double ours = daemon - kPrescribedPausesMs;
    const double runtime = runtimeShare.ms();
    state.counters["cxx_runtime_ms"] = runtime;
    state.counters["ours_less_cxx_runtime_ms"] = ours - runtime;
    state.counters["ours_less_cxx_runtime_ratio"] = minimal > 0 ? (ours - runtime) / minimal : 0;
    state.counters["held"] = sidesHold().held ? 1 : 0;
    // A sample is one start: loaded, the samples that waited no round of the loops; the runtime's
    // loading counted once, at its pairs' own extra over the owner's start, within its cap.
    const std::vector<double> oursMs = [&] {
        std::vector<double> less;
        for (const double start : daemonMs) {
            less.push_back(start - kPrescribedPausesMs);
        }
        return less;
    }();
    const zorv::bench::UnliftedSamples unlifted = zorv::bench::unitSamples(state, {&oursMs, &minimalMs}, 1e3);
    const double oursKept = zorv::bench::median(zorv::bench::keptOf(oursMs, unlifted));
    const double minimalKept = zorv::bench::median(zorv::bench::keptOf(minimalMs, unlifted));
    const zorv::bench::PrescribedShare share = zorv::bench::reportShare(
        state, zorv::bench::prescribedShare(runtimeShare.with(), runtimeShare.without(), minimalKept, kRuntimeShareCap));
    zorv::bench::reportFigures(state, "ms", oursKept, minimalKept, minimalKept > 0 ? oursKept / minimalKept : 0,
                               kGoal + share.counted, unlifted.measured);
}
// 120 samples a side: with 60, the ratio moved by 0.03 to 0.05 from one run to the next, a fifth
// of what 1 ms more a start of ours adds.
BENCHMARK(BM_StartToBusNameOwned)->Iterations(zorv::bench::iterations(120))->Unit(benchmark::kMillisecond)->UseRealTime();

// The daemon's data, semaphore and shared-memory names of this run, set before anything reads
// them; the daemon writes warnings and errors, as in the car, into the benchmark's log file.
struct BenchSettings {
    BenchSettings()
    {
        (void)zorv::test::isolatedSettings();
        setenv("PLUMEX_LOG_LEVEL", "warning", 0);
        setenv("PLUMEX_LOG_FILE", "/dev/null", 0);
    }
};
__attribute__((init_priority(102))) BenchSettings gSettings;

} // namespace

BENCHMARK_MAIN();
