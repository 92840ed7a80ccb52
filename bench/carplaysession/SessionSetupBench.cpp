// A phone's wireless CarPlay session from its connect to the session started: the stand-in's
// phone creates the session on a server wired to the framework's server delegate as the
// receiver thread wires its own (the delegate gives the session to the context manager,
// registers the session delegate, which initialises and starts it, the media plug-in's screen
// and audio controls included), against the same connect to
// a server whose delegate only takes the phone's client information and registers a session
// delegate that does nothing when the session is initialised and started: what the stand-in
// itself costs at the least for a session whose start is reported (the stand-in runs each of
// those reports on the session's queue, which a session without a delegate never waits for).
// Each sample is one set-up; the session is ended outside the measured time, and the two sides
// take turns, each going first in every other sample. The figures are the medians of five
// rounds' medians per session, their ratio and the goal: at most 1.5 times the stand-in's own
// set-up.
#include <benchmark/benchmark.h>

#include "bench/GoalRatio.h"
#include "libpavane/Sources/Core/CarPlayContextManager.h"
#include "libpavane/Sources/Core/CarPlayServerCallbacks.h"
#include "libpavane/tests/HeadUnitProperty.h"
#include "platform/airplay/AirPlayReceiver.h"
#include "platform/airplay/testing/Phone.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <vector>

namespace {

using SessionClock = std::chrono::steady_clock;
using airplay::testing::Phone;

constexpr double kSessionGoalRatio = 1.5;
constexpr benchmark::IterationCount kRounds = 5;

// At the level of a head unit in the car (errors only from the stand-in), with the build's media
// plug-in, set before any static object logs its first line or loads the plug-in.
struct SessionBenchSettings {
    SessionBenchSettings()
    {
        setenv("AIRPLAY_LOG_CONTROL", ".*:level=error", 0);
        setenv("PAVANE_MEDIA_PLUGIN", BENCH_MEDIA_PLUGIN, 0);
    }
};
__attribute__((init_priority(101))) SessionBenchSettings gSessionSettings;

// The framework's side of a session's creation: a marker passed as the server delegate's context.
int gFrameworkSide = 0;

// The bare side's session delegate: told that the session is initialised and started, as the
// framework's is, and doing nothing with it.
OSStatus bareInitialize(AirPlayReceiverSessionRef, void*)
{
    return kNoErr;
}
void bareStarted(AirPlayReceiverSessionRef, void*) {}

// What a phone tells at its connect, on both sides: its name and OS build on the session, and
// on the framework's side its model to the server delegate, which then takes the session. The
// stand-in's phone leaves them out, and the framework would time its error path for a phone
// without client information instead of the set-up.
void presentPhone(AirPlayReceiverServerRef server, AirPlayReceiverSessionRef session, void* context)
{
    Phone::setSessionProperty("connectionName", "iPhone");
    Phone::setSessionProperty("clientOSBuildVersion", "21A329");
    if (context == &gFrameworkSide) {
        CFStringRef model = CFStringCreateWithCString(nullptr, "iPhone15,2", kCFStringEncodingUTF8);
        CarPlayServerCallbacks::handleSetProperty(server, CFSTR("model"), nullptr, model, context);
        CFRelease(model);
        CarPlayServerCallbacks::handleSessionCreated(server, session, context);
        return;
    }
    AirPlayReceiverSessionDelegate bare{};
    bare.initialize_f = bareInitialize;
    bare.started_f = bareStarted;
    AirPlayReceiverSessionSetDelegate(session, &bare);
}

// Microseconds of one connect of the stand-in's phone to the newest server until the session
// has started; negative when it did not start. The session is ended afterwards.
double oneSession()
{
    const auto start = SessionClock::now();
    const OSStatus status = Phone::startSession(kAirPlayTransportType_WiFi);
    const double us = zorv::bench::elapsedSince<std::micro>(start);
    if (status != kNoErr) {
        return -1;
    }
    return Phone::endSession() == kNoErr ? us : -1;
}

void BM_SessionSetUpAgainstTheStandIn(benchmark::State& state)
{
    std::shared_ptr<CarPlayContextManager> manager = CarPlayContextManager::getInstance();
    manager->setHUProperty(pavanetest::makeHeadUnit());
    Phone::reset();
    AirPlayReceiverServerRef server = nullptr;
    CarPlayControlClientRef client = nullptr;
    if (AirPlayReceiverServerCreate(&server) != kNoErr ||
        CarPlayControlClientCreateWithServer(&client, server, nullptr, nullptr) != kNoErr) {
        state.SkipWithError("the stand-in's server did not start");
        return;
    }
    AirPlayReceiverServerDelegate delegate{};
    delegate.context = &gFrameworkSide;
    delegate.control_f = CarPlayServerCallbacks::handleControl;
    delegate.copyProperty_f = CarPlayServerCallbacks::handleCopyProperty;
    delegate.setProperty_f = CarPlayServerCallbacks::handleSetProperty;
    delegate.sessionCreated_f = presentPhone;
    delegate.sessionFailed_f = CarPlayServerCallbacks::handleSessionFailed;
    AirPlayReceiverServerSetDelegate(server, &delegate);
    manager->setAirPlayServer(server);
    manager->setCarPlayControlClient(client);

    // The bare side's server is the newest while it lives, so the phone connects to it; made and
    // let go outside the measured time.
    const auto bareSession = [&state]() -> double {
        state.PauseTiming();
        AirPlayReceiverServerRef bareServer = nullptr;
        const bool bareMade = AirPlayReceiverServerCreate(&bareServer) == kNoErr;
        if (bareMade) {
            AirPlayReceiverServerDelegate bareDelegate{};
            bareDelegate.sessionCreated_f = presentPhone;
            AirPlayReceiverServerSetDelegate(bareServer, &bareDelegate);
        }
        state.ResumeTiming();
        const double us = bareMade ? oneSession() : -1;
        state.PauseTiming();
        if (bareServer != nullptr) {
            CFRelease(bareServer);
        }
        state.ResumeTiming();
        return us;
    };
    const auto ourSession = [&manager]() -> double {
        const double us = oneSession();
        manager->setAirPlaySession(nullptr);
        return us;
    };

    // A set-up's time swings with the machine's load by more than the framework adds: the
    // figures are the medians of the rounds' medians, the same on both sides, and the sides take
    // turns at going first.
    std::vector<double> oursUs;
    std::vector<double> bareUs;
    std::vector<double> oursRound;
    std::vector<double> bareRound;
    const size_t roundSamples = static_cast<size_t>(std::max<benchmark::IterationCount>(1, state.max_iterations / kRounds));
    for (auto _ : state) {
        const bool bareFirst = oursRound.size() % 2 == 1;
        const double bareBefore = bareFirst ? bareSession() : 0;
        const double ours = ourSession();
        const double bare = bareFirst ? bareBefore : bareSession();
        if (ours < 0 || bare < 0) {
            state.SkipWithError("a session did not start");
            break;
        }
        oursRound.push_back(ours);
        bareRound.push_back(bare);
        if (oursRound.size() == roundSamples) {
            oursUs.push_back(zorv::bench::median(oursRound));
            bareUs.push_back(zorv::bench::median(bareRound));
            oursRound.clear();
            bareRound.clear();
        }
    }
    if (!oursRound.empty()) {
        oursUs.push_back(zorv::bench::median(oursRound));
        bareUs.push_back(zorv::bench::median(bareRound));
    }
    zorv::bench::reportAgainstBare(state, "us per session", oursUs, bareUs, kSessionGoalRatio);

    manager->setAirPlaySession(nullptr);
    manager->setCarPlayControlClient(nullptr);
    manager->setAirPlayServer(nullptr);
    manager->setHUProperty(nullptr);
    Phone::reset();
    CFRelease(client);
    CFRelease(server);
}
BENCHMARK(BM_SessionSetUpAgainstTheStandIn)->UseRealTime()->Unit(benchmark::kMicrosecond)->Iterations(zorv::bench::iterations(600));

} // namespace

BENCHMARK_MAIN();
