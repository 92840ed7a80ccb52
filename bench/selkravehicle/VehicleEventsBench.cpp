// Vehicle events (speeds and GNSS positions in turn) replayed by vehsim as fast as it sends them,
// through the odometry and GNSS activities the CarLife service's vehicle-data client makes, its
// vehicle-data cache and the head-unit data (a counting sink in front of the cache counts what
// arrives); against a bare loop that subscribes the same two services itself and receives the
// same datagrams. Both are subscribed at once; each sample replays the whole drive in windows,
// each of which waits whole in both sides' sockets before the sides drain it in turn
// (bench/VehicleEvents.h). The figures are the medians of the time per event drained, their
// ratio, the goal, and what each side was sent and received: a lost event fails the case.
#include <benchmark/benchmark.h>

#include "bench/GoalRatio.h"
#include "bench/RealTimeOnOneProcessor.h"
#include "bench/VehicleEvents.h"
#include "platform/someip/vehicle/VehicleActivities.h"
#include "selkra/src/headunit/CHeadUnit.h"
#include "selkra/src/headunit/CarLifeSomeIPClient.h"
#include "selkra/src/headunit/CarLifeSomeIPClientCallback.h"
#include "testsupport/TempDir.h"

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using zorv::bench::Arrivals;
using zorv::bench::BareReceiver;
using zorv::bench::CountingSink;

constexpr int kEventPairs = 2000;
constexpr int kEventsPerSample = 2 * kEventPairs;
constexpr double kGoalRatio = 1.2;

// At the level of a head unit in the car (warnings and errors), in an IPC id space of its own;
// set before any static object logs its first line.
struct VehicleBenchSettings {
    VehicleBenchSettings()
    {
        setenv("PLUMEX_LOG_LEVEL", "warning", 0);
        setenv("JORN_NS", ("bench-selkra-vehicle-" + std::to_string(getpid())).c_str(), 1);
    }
};
__attribute__((init_priority(101))) VehicleBenchSettings gSettings;

std::vector<std::string> driveLines()
{
    std::vector<std::string> lines;
    for (int event = 0; event < kEventPairs; ++event) {
        // Every speed and position differs from the one before, so each reaches the head-unit data.
        std::ostringstream speed;
        speed << "0 speed " << 10 + event % 400 * 0.5;
        std::ostringstream gnss;
        gnss << "0 gnss 8130 " << 31.2 + event * 1e-5 << " 121.47 4.5 12 90 10.25 10.25";
        lines.push_back(speed.str());
        lines.push_back(gnss.str());
    }
    return lines;
}

// Starts or stops both activities and the bare loop's two subscriptions, and waits until vehsim
// has taken the `count` of them.
template <typename Change>
void changeSubscriptions(someip::test::VehsimProcess& vehsim, const char* line, std::size_t count, Change change)
{
    const std::size_t before = vehsim.process().countLines(line);
    change();
    zorv::test::waitFor([&] { return vehsim.process().countLines(line) >= before + count; });
}

void BM_VehicleEventsThroughTheCarLifeCache(benchmark::State& state)
{
    zorv::test::TempDir dir;
    const zorv::bench::WindowedDrive drive(dir, driveLines(), zorv::bench::kWindowEvents);
    someip::test::VehsimProcess vehsim(VEHSIM_PROGRAM, {"--offer", "odometry,gnss"});
    // The bindings' and the bare loop's receiving threads, and the benchmark's, on one processor
    // at the lowest real-time priority: a window's drain is the one side's work alone.
    const zorv::bench::RealTimeOnOneProcessor held;
    const auto address =
        someip::wire::socketAddress("127.0.0.1", static_cast<std::uint16_t>(std::atoi(vehsim.port().c_str())));
    zorv::bench::GateSeats seats;
    Arrivals ours(seats);
    Arrivals bare(seats);
    CSomeIPClientCb* cache = CSomeIPClientCb::GetInstance();
    CountingSink sink(*cache, ours);
    OdometryProxyActivity odometry(&sink);
    GnssProxyActivity gnss(&sink);
    BareReceiver bareOdometry(*address, someip::vehicle::kOdometryService, bare);
    BareReceiver bareGnss(*address, someip::vehicle::kGnssService, bare);
    const ara::com::InstanceIdentifier instance(CSomeIPClient::kInstance);
    const auto odometryHandles = zqg::services::odometry::proxy::OdometryProxy::FindService(instance);
    const auto gnssHandles = zqg::services::gnss::proxy::GNSSProxy::FindService(instance);
    if (!vehsim.serving() || odometryHandles.empty() || gnssHandles.empty() || !bareOdometry.open() ||
        !bareGnss.open()) {
        state.SkipWithError("vehsim, its services or the bare sockets are not there");
        return;
    }
    odometry.setProxy(std::make_shared<zqg::services::odometry::proxy::OdometryProxy>(odometryHandles.front()));
    gnss.setProxy(std::make_shared<zqg::services::gnss::proxy::GNSSProxy>(gnssHandles.front()));
    cache->setServiceStarted(true);
    zorv::bench::DrainedSamples samples;
    changeSubscriptions(vehsim, "subscribe ", 4, [&] {
        odometry.start();
        gnss.start();
        bareOdometry.subscribe(someip::wire::kMethodSubscribe);
        bareGnss.subscribe(someip::wire::kMethodSubscribe);
    });
    for (auto _ : state) {
        samples.take(vehsim, drive, 2, ours, bare);
    }
    changeSubscriptions(vehsim, "unsubscribe ", 4, [&] {
        odometry.stop();
        gnss.stop();
        bareOdometry.subscribe(someip::wire::kMethodUnsubscribe);
        bareGnss.subscribe(someip::wire::kMethodUnsubscribe);
    });
    cache->setServiceStarted(false);
    samples.report(state, kEventsPerSample, kGoalRatio);
    state.counters["held"] = held.held() ? 1 : 0;
}
BENCHMARK(BM_VehicleEventsThroughTheCarLifeCache)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(zorv::bench::iterations(10));

} // namespace

int main(int argc, char** argv)
{
    return zorv::bench::runCases(argc, argv);
}
