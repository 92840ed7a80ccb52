#include <benchmark/benchmark.h>

#include "bench/GoalRatio.h"
#include "bench/VehicleEvents.h"
#include "dravo/src/JORNservice/HC_sensor.h"
#include "dravo/src/SomeIPservice/HC_someipPositioningCB.h"
#include "platform/someip/testing/VehsimProcess.h"
#include "platform/someip/vehicle/VehicleActivities.h"
#include "platform/someip/wire/Header.h"
#include "platform/someip/wire/Payload.h"
#include "platform/someip/wire/UdpSocket.h"
#include "testsupport/TempDir.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using zorv::bench::Arrivals;
using zorv::bench::BareReceiver;
using zorv::bench::CountingSink;

constexpr int kEventsPerSample = 4000;
constexpr double kGoalRatio = 1.2;

// At the level of a head unit in the car (warnings and errors), set before any static object
// logs its first line.
struct VehicleBenchSettings {
    VehicleBenchSettings() { setenv("PLUMEX_LOG_LEVEL", "warning", 0); }
};
__attribute__((init_priority(101))) VehicleBenchSettings gSettings;

void BM_VehicleEventsToTheSensorStore(benchmark::State& state)
{
    someip::test::VehsimProcess vehsim(VEHSIM_PROGRAM, {"--offer", "odometry"});
    zorv::test::TempDir dir;
    std::vector<std::string> lines;
    for (int i = 0; i < kEventsPerSample; ++i) {
        lines.push_back("0 " + (i % 2 == 0 ? "speed " + std::to_string(i % 250) : std::string("accelerations 0.5 -0.25")));
    }
    const zorv::bench::WindowedDrive drive(dir, lines, zorv::bench::kWindowEvents);
    const auto address = someip::wire::socketAddress("127.0.0.1", static_cast<std::uint16_t>(std::atoi(vehsim.port().c_str())));
    Arrivals ours;
    Arrivals bare;
    CountingSink sink(*CSomeipPositioningCB::GetInstance(), ours);
    OdometryProxyActivity activity(&sink);
    BareReceiver receiver(*address, someip::vehicle::kOdometryService, bare);
    CHCSensorService::GetInstance();
    const auto handles = zqg::services::odometry::proxy::OdometryProxy::FindService(
        ara::com::InstanceIdentifier("SOME/IP:1"));
    if (!vehsim.serving() || handles.empty() || !receiver.open()) {
        state.SkipWithError("vehsim, the odometry service or the bare socket is not there");
        return;
    }
    activity.setProxy(std::make_shared<zqg::services::odometry::proxy::OdometryProxy>(handles.front()));
    std::vector<double> oursUs;
    std::vector<double> bareUs;
    std::uint64_t oursArrived = 0;
    std::uint64_t bareArrived = 0;
    for (auto _ : state) {
        const auto subscribedOnce = [&](auto subscribe, auto unsubscribe, auto play) {
            const std::size_t before = vehsim.process().countLines("subscribe odometry");
            subscribe();
            zorv::test::waitFor([&] { return vehsim.process().countLines("subscribe odometry") > before; });
            play();
            const std::size_t gone = vehsim.process().countLines("unsubscribe odometry");
            unsubscribe();
            zorv::test::waitFor([&] { return vehsim.process().countLines("unsubscribe odometry") > gone; });
        };
        subscribedOnce([&] { activity.start(); }, [&] { activity.stop(); }, [&] {
            oursUs.push_back(zorv::bench::playWindowed(vehsim, drive, ours, oursArrived));
        });
        subscribedOnce([&] { receiver.subscribe(someip::wire::kMethodSubscribe); },
                       [&] { receiver.subscribe(someip::wire::kMethodUnsubscribe); }, [&] {
                           bareUs.push_back(zorv::bench::playWindowed(vehsim, drive, bare, bareArrived));
                       });
    }
    zorv::bench::reportAgainstBare(state, "us per event", oursUs, bareUs, kGoalRatio);
    zorv::bench::reportStream(state, static_cast<std::uint64_t>(kEventsPerSample) * state.iterations(), oursArrived,
                              bareArrived);
}
BENCHMARK(BM_VehicleEventsToTheSensorStore)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(zorv::bench::iterations(10));

} // namespace

int main(int argc, char** argv)
{
    return zorv::bench::runCases(argc, argv);
}
