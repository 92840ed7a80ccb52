// One actionFromApp call to the running daemon, answered once its request is queued for the
// policy manager, against a minimal method of the same signature that a GDBus object answers
// at once, both on the same private system bus and each in a process of its own (this program,
// started again with --minimal-server). The combined case reports both and their ratio. A cost
// added to our side for a measurement (bench/InjectedCost.h) is spent by the daemon as it answers
// each call (bench/dbus/AnswerCost.cpp, preloaded into the daemon alone whenever the setting is
// given).
#include <benchmark/benchmark.h>

#include <gio/gio.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/GoalRatio.h"
#include "bench/RealTimeOnOneProcessor.h"
#include "bench/dbus/BusServerProcesses.h"
#include "tarq/communicator/tests/BusThread.h"
#include "testsupport/ChildProcess.h"
#include "testsupport/PrivateDbus.h"

namespace {

constexpr const char* kDaemonName = "com.zorv.qlm_communicator";
constexpr const char* kDaemonPath = "/com/zorv/qlm_communicator";
constexpr const char* kMinimalName = "com.zorv.bench.minimal";
constexpr const char* kMinimalXml =
    "<node><interface name='com.zorv.bench.minimal'><method name='actionFromApp'>"
    "<arg name='action' type='u' direction='in'/><arg name='deviceId' type='s' direction='in'/>"
    "<arg name='technology' type='u' direction='in'/><arg name='deviceIdToReplace' type='s' direction='in'/>"
    "<arg name='result' type='b' direction='out'/></method></interface></node>";

// A GDBus object with one method that answers true at once, served on a thread of its own.
class MinimalServer {
public:
    explicit MinimalServer(const std::string& address) : mConnection(tarq::test::connectToBus(address))
    {
        mThread.attach([this] {
            GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kMinimalXml, nullptr);
            static const GDBusInterfaceVTable vtable = {
                [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant*,
                   GDBusMethodInvocation* invocation, gpointer) {
                    g_dbus_method_invocation_return_value(invocation, g_variant_new("(b)", TRUE));
                },
                nullptr, nullptr, {nullptr}};
            g_dbus_connection_register_object(mConnection, kDaemonPath, node->interfaces[0], &vtable, nullptr,
                                              nullptr, nullptr);
            g_dbus_node_info_unref(node);
        });
        zorv::bench::requestName(mConnection, kMinimalName);
    }

    ~MinimalServer() { g_object_unref(mConnection); }

private:
    GDBusConnection* mConnection;
    tarq::test::ContextThread mThread;
};

constexpr const char* kMinimalServerOption = "--minimal-server=";

// The bus, the daemon, the minimal server and the caller's connection, shared by every case.
// Every process of the case (the bus daemon, the daemon, the minimal server, this one) runs on one
// processor at the lowest real-time priority, held so before any of them starts (they take the
// caller's processor and scheduling): a call is then the work of its four processes in turn,
// with none of the machine's other work between. Unheld, beside a busy loop on each of the
// case's processors, the ratio read 0.90 to 1.15 from run to run and a cost added to the daemon
// showed by nearly twice itself.
struct Setup {
    Setup()
    {
        daemon = zorv::bench::startDaemon(TARQ_PROGRAM, std::getenv("ZORV_BENCH_OURS_COST_US") != nullptr
                                                            ? std::vector<std::string>{std::string("LD_PRELOAD=") +
                                                                                       ANSWER_COST_LIBRARY}
                                                            : std::vector<std::string>{});
        minimal = zorv::bench::startBareServer(kMinimalServerOption, bus.address());
        caller = tarq::test::connectToBus(bus.address());
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!(call(kDaemonName, kDaemonName) && call(kMinimalName, kMinimalName)) &&
               std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    // The daemon ends as it does in the car, on SIGTERM; the bus ends after it.
    ~Setup()
    {
        if (caller != nullptr) {
            g_object_unref(caller);
        }
        minimal->sendSignal(SIGTERM);
        minimal->waitForExit();
        daemon->sendSignal(SIGTERM);
        daemon->waitForExit();
    }

    // One actionFromApp round trip; true when the answer came.
    bool call(const char* destination, const char* interface)
    {
        GVariant* reply = g_dbus_connection_call_sync(
            caller, destination, kDaemonPath, interface, "actionFromApp", g_variant_new("(usus)", 0u, "", 30u, ""),
            G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, 10000, nullptr, nullptr);
        if (reply == nullptr) {
            return false;
        }
        g_variant_unref(reply);
        return true;
    }

    // Whether the daemon's and the minimal server's threads all run where this process holds its
    // own (their threads started later are held as well).
    bool held() const
    {
        const int priority = sched_get_priority_min(SCHED_FIFO);
        return hold.held() && zorv::bench::holdProcessOn(daemon->pid(), hold.processor(), priority, true) &&
               zorv::bench::holdProcessOn(minimal->pid(), hold.processor(), priority, true);
    }

    const zorv::bench::RealTimeOnOneProcessor hold;
    zorv::test::PrivateDbus bus;
    std::unique_ptr<zorv::test::ChildProcess> daemon;
    std::unique_ptr<zorv::test::ChildProcess> minimal;
    GDBusConnection* caller = nullptr;
};

// Made by the first case that needs it and ended after the last case, so that neither the daemon
// nor the bus outlives the run.
std::unique_ptr<Setup>& sharedSetup()
{
    static std::unique_ptr<Setup> instance;
    return instance;
}

Setup& setup()
{
    std::unique_ptr<Setup>& instance = sharedSetup();
    if (!instance) {
        instance = std::make_unique<Setup>();
    }
    return *instance;
}

// Both calls in turn, so that they meet the same load; the medians of each one's round trips.
void BM_RoundTripRatio(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    std::vector<double> tarqUs;
    std::vector<double> minimalUs;
    Setup& shared = setup();
    size_t sample = 0;
    for (auto _ : state) {
        bool daemonAnswered = false;
        bool minimalAnswered = false;
        double daemonUs = 0;
        double minimalOneUs = 0;
        zorv::bench::sideByTurns(
            sample++,
            [&] {
                const auto start = Clock::now();
                daemonAnswered = shared.call(kDaemonName, kDaemonName);
                daemonUs = zorv::bench::elapsedSince<std::micro>(start);
            },
            [&] {
                const auto start = Clock::now();
                minimalAnswered = shared.call(kMinimalName, kMinimalName);
                minimalOneUs = zorv::bench::elapsedSince<std::micro>(start);
            });
        if (!daemonAnswered || !minimalAnswered) {
            state.SkipWithError("the daemon or the minimal server did not answer");
            return;
        }
        tarqUs.push_back(daemonUs);
        minimalUs.push_back(minimalOneUs);
    }
    zorv::bench::reportUnitsAgainstBare(state, "us per call", tarqUs, minimalUs, 1.3);
    state.counters["held"] = shared.held() ? 1 : 0;
}
BENCHMARK(BM_RoundTripRatio)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && std::string(argv[1]).rfind(kMinimalServerOption, 0) == 0) {
        return zorv::bench::serveUntilTerminated<MinimalServer>(
            std::string(argv[1]).substr(std::string(kMinimalServerOption).size()));
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    sharedSetup().reset();
    return 0;
}
