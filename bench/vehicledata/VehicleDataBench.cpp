#include <benchmark/benchmark.h>

#include "bench/GoalRatio.h"
#include "bench/RealTimeOnOneProcessor.h"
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

// Vehicle events (speeds and accelerations in turn) from vehsim through the odometry activity and
// the sensor store's callbacks (a counting sink in front of them counts what arrives), against a
// bare loop that subscribes the same service itself and receives the same datagrams. Both are
// subscribed at once; each window of the drive waits whole in both sides' sockets before the
// sides drain it in turn (bench/VehicleEvents.h). The figures are the medians of the time per
// event drained, their ratio, the goal, and what each side was sent and received: a lost event
// fails the case.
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
    // The bindings' and the bare loop's receiving threads, and the benchmark's, on one processor
    // at the lowest real-time priority: a window's drain is the one side's work alone.
    const zorv::bench::RealTimeOnOneProcessor held;
    zorv::test::TempDir dir;
    std::vector<std::string> lines;
    for (int i = 0; i < kEventsPerSample; ++i) {
        lines.push_back("0 " + (i % 2 == 0 ? "speed " + std::to_string(i % 250) : std::string("accelerations 0.5 -0.25")));
    }
    const zorv::bench::WindowedDrive drive(dir, lines, zorv::bench::kWindowEvents);
    const auto address = someip::wire::socketAddress("127.0.0.1", static_cast<std::uint16_t>(std::atoi(vehsim.port().c_str())));
    zorv::bench::GateSeats seats;
    Arrivals ours(seats);
    Arrivals bare(seats);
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
    zorv::bench::DrainedSamples samples;
    const std::size_t before = vehsim.process().countLines("subscribe odometry");
    activity.start();
    receiver.subscribe(someip::wire::kMethodSubscribe);
    zorv::test::waitFor([&] { return vehsim.process().countLines("subscribe odometry") >= before + 2; });
    for (auto _ : state) {
        samples.take(vehsim, drive, 1, ours, bare);
    }
    activity.stop();
    receiver.subscribe(someip::wire::kMethodUnsubscribe);
    samples.report(state, kEventsPerSample, kGoalRatio);
    state.counters["held"] = held.held() ? 1 : 0;
}
BENCHMARK(BM_VehicleEventsToTheSensorStore)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(zorv::bench::iterations(10));

} // namespace

int main(int argc, char** argv)
{
    return zorv::bench::runCases(argc, argv);
}
