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
constexpr double kGoalRatio = 2.0;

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
    const std::string drive = dir.file("drive.txt");
    {
        std::ofstream out(drive);
        for (int i = 0; i < kEventsPerSample; ++i) {
            out << "0 " << (i % 2 == 0 ? "speed " + std::to_string(i % 250) : "accelerations 0.5 -0.25") << "\n";
        }
    }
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
    std::vector<double> oursRate;
    std::vector<double> bareRate;
    std::uint64_t oursLost = 0;
    std::uint64_t bareLost = 0;
    for (auto _ : state) {
        const auto subscribedOnce = [&](auto subscribe, auto unsubscribe, Arrivals& arrivals, std::vector<double>& rates,
                                        std::uint64_t& lost) {
            const std::size_t before = vehsim.process().countLines("subscribe odometry");
            subscribe();
            zorv::test::waitFor([&] { return vehsim.process().countLines("subscribe odometry") > before; });
            rates.push_back(zorv::bench::playAndCount(vehsim, drive, arrivals, kEventsPerSample));
            lost += kEventsPerSample - arrivals.count();
            const std::size_t gone = vehsim.process().countLines("unsubscribe odometry");
            unsubscribe();
            zorv::test::waitFor([&] { return vehsim.process().countLines("unsubscribe odometry") > gone; });
        };
        subscribedOnce([&] { activity.start(); }, [&] { activity.stop(); }, ours, oursRate, oursLost);
        subscribedOnce([&] { receiver.subscribe(someip::wire::kMethodSubscribe); },
                       [&] { receiver.subscribe(someip::wire::kMethodUnsubscribe); }, bare, bareRate, bareLost);
    }
    // The figures are events per second, so the bare loop's rate over ours is the ratio of
    // time per event.
    std::vector<double> oursUs;
    std::vector<double> bareUs;
    for (double rate : oursRate) {
        oursUs.push_back(rate > 0 ? 1e6 / rate : 0);
    }
    for (double rate : bareRate) {
        bareUs.push_back(rate > 0 ? 1e6 / rate : 0);
    }
    state.counters["service_events_per_s"] = zorv::bench::median(oursRate);
    state.counters["bare_events_per_s"] = zorv::bench::median(bareRate);
    zorv::bench::reportAgainstBare(state, {"service_us_per_event", oursUs}, {"bare_us_per_event", bareUs}, kGoalRatio,
                                   "a vehicle event reaches the sensor store in at most 2x a bare receive loop's time",
                                   "a vehicle event takes more than 2x a bare receive loop's time to reach the store");
    zorv::bench::reportLosses(state, static_cast<std::uint64_t>(kEventsPerSample) * state.iterations(), oursLost,
                              bareLost);
}
BENCHMARK(BM_VehicleEventsToTheSensorStore)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

int main(int argc, char** argv)
{
    return zorv::bench::runFailingOnLoss(argc, argv);
}
