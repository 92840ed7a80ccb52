// A phone's wireless CarPlay session from its connect to the session started: the stand-in's
// phone creates the session on a server wired to the framework's server delegate as the
// receiver thread wires its own (the delegate gives the session to the context manager,
// registers the session delegate, which initialises and starts it, the media plug-in's screen
// and audio controls included), against the same connect to a server whose delegate only takes
// the phone's client information and registers a session delegate that, when the session
// starts, does the platform's work of a session's start directly on the media SDK and the sound
// library (`BareSessionPlatform`): the least a head unit with a screen and sound does on the
// stand-in. The stand-in's session alone, whose delegate does nothing when the session is
// initialised and started (the stand-in runs each of those reports on the session's queue), is
// timed in the same turns and shown beside the figures (`alone_us`, `alone_ratio`).
//
// The framework's screen control must hand its screen-init work to another thread and return
// only once that thread is done with it; the bare side sets the screen up in line. That one
// hand-over, made with the plain calls, is timed in the same turns (`handoff_us`,
// `handoff_ratio`): the bare side's session with its screen set-up handed to a kept thread and
// waited for on a condition variable, the thread staying at the video's priority between
// set-ups as the framework's does until its next task. It does the bare side's work and that
// hand-over and nothing else, since whatever else it did would be counted as prescribed, and
// ours allowed half as much again of it. Quiet, it costs the bare session a few percent; beside busy loops on the
// program's processor, at the programs' own priorities, each switch of the hand-over is a turn
// the loops may take, and a session waits out the loops' round in some samples and not in
// others, in as many of them on the hand-over's side as on the bare one's (one in seven to ten)
// once no side's time holds the others' work. It is not the bare side (a head unit need not
// hand its screen's set-up to another thread), so the ratio stays the one against the bare side;
// the goal counts the hand-over's share of it, measured in the same run, and holds everything
// else ours does (the framework's delegates, the plug-in's controls, the player's own set-up) to
// at most 1.5 times the session with the hand-over alone.
//
// Each sample is one set-up on each side; the sessions are ended outside the measured time, the
// time starts once every other thread of the program sleeps (the sessions before leave their
// threads work after their end, most of it their threads' ending, and a new server starts its
// queue), and the sides take turns at going first. The figures are the medians of five rounds'
// medians per session and their ratio. Every thread of the program runs on one processor, at the
// lowest real-time priority in a quiet run and at its own in a loaded one (counter `held`).
#include <benchmark/benchmark.h>

#include "bench/GoalRatio.h"
#include "bench/InjectedCost.h"
#include "bench/RealTimeOnOneProcessor.h"
#include "bench/carplaysession/BareSessionPlatform.h"
#include "libpavane/Sources/Core/CarPlayContextManager.h"
#include "libpavane/Sources/Core/CarPlayServerCallbacks.h"
#include "libpavane/tests/HeadUnitProperty.h"
#include "platform/airplay/AirPlayReceiver.h"
#include "platform/airplay/testing/Phone.h"
#include "platform/mediasdk/StandIn.h"
#include "platform/sound/SoundStandIn.h"
#include "testsupport/ThreadState.h"
#include "testsupport/WaitFor.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <vector>

namespace {

using SessionClock = std::chrono::steady_clock;
using airplay::testing::Phone;

constexpr double kGoalOverTheHandOver = 1.5;
// The most of the bare side's time the hand-over's share may count (zorv::bench::prescribedShare):
// the hand-over side read 1.03 to 1.09 times the bare side in quiet rounds.
constexpr double kHandOverShareCap = 0.09;
constexpr benchmark::IterationCount kRounds = 5;
// The sides of a sample: the framework's, the bare platform work on the stand-in's session, the
// same with its screen set-up handed to a kept thread, and the stand-in's session alone.
constexpr size_t kOurs = 0;
constexpr size_t kBare = 1;
constexpr size_t kHandOver = 2;
constexpr size_t kAlone = 3;
constexpr size_t kSides = 4;
// The application id of the media device the plug-in opens at a session's start.
constexpr uint32_t kPluginMediaAppId = 160;
// The longest a sample waits for the program's other threads to sleep before its time starts.
constexpr auto kSettleLimit = std::chrono::milliseconds(1000);
constexpr auto kSettlePoll = std::chrono::microseconds(100);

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

// The bare sides' session delegate: told that the session is initialised and started, as the
// framework's is. Given the platform's work (the bare side, with or without the hand-over), it
// starts it when the session starts; without (the stand-in alone), it does nothing.
OSStatus bareInitialize(AirPlayReceiverSessionRef, void*)
{
    return kNoErr;
}
void bareStarted(AirPlayReceiverSessionRef, void* context)
{
    if (context != nullptr) {
        static_cast<bench_session::BareSessionPlatform*>(context)->start();
    }
}

// What a phone tells at its connect, on both sides: its name and OS build on the session, and
// on the framework's side its model to the server delegate, which then takes the session. The
// stand-in's phone leaves them out, and the framework would time its error path for a phone
// without client information instead of the set-up. Our side's cost (ZORV_BENCH_OURS_COST_US)
// is spent here once a session, on the server's thread that hands the session to the framework,
// before the framework's delegate takes it; the bare sides go on without it.
void presentPhone(AirPlayReceiverServerRef server, AirPlayReceiverSessionRef session, void* context)
{
    Phone::setSessionProperty("connectionName", "iPhone");
    Phone::setSessionProperty("clientOSBuildVersion", "21A329");
    if (context == &gFrameworkSide) {
        zorv::bench::burnOursCost();
        CFStringRef model = CFStringCreateWithCString(nullptr, "iPhone15,2", kCFStringEncodingUTF8);
        CarPlayServerCallbacks::handleSetProperty(server, CFSTR("model"), nullptr, model, context);
        CFRelease(model);
        CarPlayServerCallbacks::handleSessionCreated(server, session, context);
        return;
    }
    AirPlayReceiverSessionDelegate bare{};
    bare.context = context;
    bare.initialize_f = bareInitialize;
    bare.started_f = bareStarted;
    AirPlayReceiverSessionSetDelegate(session, &bare);
}

// Waits, outside the time, until every other thread of the program sleeps, for at most
// kSettleLimit. The sessions of the samples before leave their threads work after their end (most
// of it those threads' ending), and a new server starts its queue: on the sides' shared processor
// that work ran inside the next set-up's time, in the order it was woken when held at a real-time
// priority, and as the scheduler shared the processor out beside busy loops, so that a side was
// charged with another's work, more of it in some samples than in others.
void settle()
{
    zorv::test::waitFor([] { return zorv::test::othersAsleep(); }, kSettleLimit, kSettlePoll);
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
    // Every thread of every side (the stand-in's queues, the framework's and the plug-in's, the
    // bare sides' workers) on one processor at the lowest real-time priority, from before the
    // first server: each runs until it blocks, so a set-up is its side's work in full, and a
    // thread preempted within another's work would take its turn off the window it belongs to.
    // In a loaded run they stay on that processor at their own priorities, beside the loops.
    const zorv::bench::RealTimeOnOneProcessor held;
    std::shared_ptr<CarPlayContextManager> manager = CarPlayContextManager::getInstance();
    manager->setHUProperty(pavanetest::makeHeadUnit());
    Phone::reset();
    mediasdk::StandIn::instance().reset();
    sound::testing::reset();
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

    // Each sample's session goes to a server made for it outside the measured time, on every side
    // alike, and is the newest while it lives, so the phone connects to it. A server's queue
    // thread that has just started wakes faster than one that has slept since the last sample,
    // and a server kept for one side only would charge that side the slower wake.
    const std::shared_ptr<CarPlayDisplayConfig> display = manager->getHUProperty()->getMainDisplayConfig();
    bench_session::BareSessionPlatform platform(
        display->getPositionX(), display->getPositionY(),
        display->getPositionX() + static_cast<int32_t>(display->getWidthPixels()),
        display->getPositionY() + static_cast<int32_t>(display->getHeightPixels()));
    bench_session::BareSessionPlatform handedOver(
        display->getPositionX(), display->getPositionY(),
        display->getPositionX() + static_cast<int32_t>(display->getWidthPixels()),
        display->getPositionY() + static_cast<int32_t>(display->getHeightPixels()),
        bench_session::ScreenSetUp::OnKeptThread);
    AirPlayReceiverServerDelegate bareDelegate{};
    bareDelegate.context = &platform;
    bareDelegate.sessionCreated_f = presentPhone;
    AirPlayReceiverServerDelegate handOverDelegate{};
    handOverDelegate.context = &handedOver;
    handOverDelegate.sessionCreated_f = presentPhone;
    AirPlayReceiverServerDelegate aloneDelegate{};
    aloneDelegate.sessionCreated_f = presentPhone;
    const auto sessionOnNewServer = [&state, &manager, server](const AirPlayReceiverServerDelegate& side) {
        state.PauseTiming();
        const bool framework = side.context == &gFrameworkSide;
        AirPlayReceiverServerRef sampleServer = nullptr;
        const bool made = AirPlayReceiverServerCreate(&sampleServer) == kNoErr;
        if (made) {
            AirPlayReceiverServerSetDelegate(sampleServer, &side);
            if (framework) {
                manager->setAirPlayServer(sampleServer);
            }
        }
        settle();
        state.ResumeTiming();
        double us = made ? oneSession() : -1;
        state.PauseTiming();
        if (framework) {
            manager->setAirPlaySession(nullptr);
            manager->setAirPlayServer(server);
        } else if (side.context != nullptr && !static_cast<bench_session::BareSessionPlatform*>(side.context)->end()) {
            us = -1;
        }
        if (sampleServer != nullptr) {
            CFRelease(sampleServer);
        }
        state.ResumeTiming();
        return us;
    };

    // A set-up's time swings with the machine's load by more than the framework adds: the
    // figures are the medians of the rounds' medians, the same on every side, and the sides take
    // turns at going first.
    const std::array<const AirPlayReceiverServerDelegate*, kSides> sides{&delegate, &bareDelegate, &handOverDelegate,
                                                                         &aloneDelegate};
    std::array<std::vector<double>, kSides> medians;
    std::array<std::vector<double>, kSides> round;
    std::array<std::vector<double>, kSides> all;
    const size_t roundSamples = static_cast<size_t>(std::max<benchmark::IterationCount>(1, state.max_iterations / kRounds));
    size_t sample = 0;
    for (auto _ : state) {
        bool started = true;
        for (size_t turn = 0; turn < kSides; ++turn) {
            const size_t side = (sample + turn) % kSides;
            const double us = sessionOnNewServer(*sides[side]);
            started = started && us >= 0;
            round[side].push_back(us);
            all[side].push_back(us);
        }
        ++sample;
        if (!started) {
            state.SkipWithError("a session did not start");
            break;
        }
        if (round[kOurs].size() == roundSamples) {
            for (size_t side = 0; side < kSides; ++side) {
                medians[side].push_back(zorv::bench::median(round[side]));
                round[side].clear();
            }
        }
    }
    if (!round[kOurs].empty()) {
        for (size_t side = 0; side < kSides; ++side) {
            medians[side].push_back(zorv::bench::median(round[side]));
        }
    }
    // The plug-in's controls report no failure to the session: what they did is read from the
    // stand-ins' records. Each of our sessions set up the player (as each session of both bare
    // platforms did) and opened the media device, on a thread that may still be running after
    // the last sample.
    const auto addedItems = [] {
        size_t added = 0;
        for (const mediasdk::Call& call : mediasdk::StandIn::instance().calls()) {
            added += call.name == "Playlist.AddItem" ? 1 : 0;
        }
        return added;
    };
    const auto openedEveryTime = [sample] {
        if (!sound::testing::waitForCalls("sl_open_pcm", sample, kPluginMediaAppId, std::chrono::seconds(10))) {
            return false;
        }
        const std::vector<sound::testing::Call> opens = sound::testing::callsOf("sl_open_pcm", kPluginMediaAppId);
        return std::all_of(opens.begin(), opens.end(), [](const sound::testing::Call& call) { return call.result == 0; });
    };
    const bool oursDidTheirWork = addedItems() == 3 * sample && openedEveryTime();
    if (!state.error_occurred() && !oursDidTheirWork) {
        state.SkipWithError("the media plug-in did not set up the player or open the device at every session");
    }
    // A sample is one session: loaded, the samples that waited no round of the loops, and the
    // hand-over counted at its pairs' own extra, within its cap.
    const zorv::bench::UnliftedSamples unlifted =
        zorv::bench::unitSamples(state, {&all[kOurs], &all[kBare], &all[kHandOver]});
    const bool loaded = zorv::bench::loadedRun();
    const auto figure = [&](size_t side) {
        return loaded ? zorv::bench::median(zorv::bench::keptOf(all[side], unlifted))
                      : zorv::bench::median(medians[side]);
    };
    const double oursUs = figure(kOurs);
    const double bareUs = figure(kBare);
    const double handOverUs = figure(kHandOver);
    const zorv::bench::PrescribedShare share = zorv::bench::reportShare(
        state, zorv::bench::prescribedShare(zorv::bench::keptOf(all[kHandOver], unlifted),
                                            zorv::bench::keptOf(all[kBare], unlifted), bareUs, kHandOverShareCap));
    const double goal = kGoalOverTheHandOver * (1 + share.counted);
    zorv::bench::reportFigures(state, "us per session", oursUs, bareUs, bareUs > 0 ? oursUs / bareUs : 0, goal,
                               unlifted.measured);
    state.counters["handoff_us"] = handOverUs;
    state.counters["handoff_ratio"] = handOverUs > 0 ? oursUs / handOverUs : 0;
    const double aloneUs = zorv::bench::median(medians[kAlone]);
    state.counters["alone_us"] = aloneUs;
    state.counters["alone_ratio"] = aloneUs > 0 ? oursUs / aloneUs : 0;
    state.counters["held"] = held.held() ? 1 : 0;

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
