// Vehicle events (speeds and GNSS positions in turn) replayed by vehsim as fast as it sends them,
// through the odometry and GNSS activities the CarLife service's vehicle-data client makes, its
// vehicle-data cache and the head-unit data (a counting sink in front of the cache counts what
// arrives); against a bare loop that subscribes the same two services itself and receives the
// same datagrams. The two take turns in one run; each sample replays the whole drive. The figures
// are the medians of events per second between the first and the last arrival, their ratio as
// time per event, the goal (the service takes at most twice the bare loop's time) and the events
// each side lost: a side that falls behind the simulator loses what its socket cannot hold.
#include <benchmark/benchmark.h>

#include "bench/GoalRatio.h"
#include "bench/VehicleEvents.h"
#include "platform/someip/vehicle/VehicleActivities.h"
#include "selkra/src/headunit/CHeadUnit.h"
#include "selkra/src/headunit/CarLifeSomeIPClient.h"
#include "selkra/src/headunit/CarLifeSomeIPClientCallback.h"
#include "testsupport/TempDir.h"

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using zorv::bench::Arrivals;
using zorv::bench::BareReceiver;
using zorv::bench::CountingSink;

constexpr int kEventPairs = 2000;
constexpr int kEventsPerSample = 2 * kEventPairs;
constexpr double kGoalRatio = 2.0;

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

std::string writeDrive(const zorv::test::TempDir& dir)
{
    const std::string path = dir.file("drive.txt");
    std::ofstream drive(path);
    for (int event = 0; event < kEventPairs; ++event) {
        // Every speed and position differs from the one before, so each reaches the head-unit data.
        drive << "0 speed " << 10 + event % 400 * 0.5 << "\n";
        drive << "0 gnss 8130 " << 31.2 + event * 1e-5 << " 121.47 4.5 12 90 10.25 10.25\n";
    }
    return path;
}

// Starts or stops both activities, or the bare loop's two subscriptions, and waits until vehsim
// has taken them.
template <typename Change>
void changeSubscriptions(someip::test::VehsimProcess& vehsim, const char* line, Change change)
{
    const std::size_t before = vehsim.process().countLines(line);
    change();
    zorv::test::waitFor([&] { return vehsim.process().countLines(line) >= before + 2; });
}

void BM_VehicleEventsThroughTheCarLifeCache(benchmark::State& state)
{
    zorv::test::TempDir dir;
    const std::string drive = writeDrive(dir);
    someip::test::VehsimProcess vehsim(VEHSIM_PROGRAM, {"--offer", "odometry,gnss"});
    const auto address =
        someip::wire::socketAddress("127.0.0.1", static_cast<std::uint16_t>(std::atoi(vehsim.port().c_str())));
    Arrivals ours;
    Arrivals bare;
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
    std::vector<double> oursUs;
    std::vector<double> bareUs;
    std::vector<double> oursRate;
    std::vector<double> bareRate;
    std::uint64_t oursLost = 0;
    std::uint64_t bareLost = 0;
    const auto sample = [&](Arrivals& arrivals, std::vector<double>& rates, std::vector<double>& us,
                            std::uint64_t& lost) {
        const double rate = zorv::bench::playAndCount(vehsim, drive, arrivals, kEventsPerSample);
        rates.push_back(rate);
        us.push_back(rate > 0 ? 1e6 / rate : 0);
        lost += kEventsPerSample - arrivals.count();
    };
    for (auto _ : state) {
        changeSubscriptions(vehsim, "subscribe ", [&] {
            odometry.start();
            gnss.start();
        });
        sample(ours, oursRate, oursUs, oursLost);
        changeSubscriptions(vehsim, "unsubscribe ", [&] {
            odometry.stop();
            gnss.stop();
        });
        changeSubscriptions(vehsim, "subscribe ", [&] {
            bareOdometry.subscribe(someip::wire::kMethodSubscribe);
            bareGnss.subscribe(someip::wire::kMethodSubscribe);
        });
        sample(bare, bareRate, bareUs, bareLost);
        changeSubscriptions(vehsim, "unsubscribe ", [&] {
            bareOdometry.subscribe(someip::wire::kMethodUnsubscribe);
            bareGnss.subscribe(someip::wire::kMethodUnsubscribe);
        });
    }
    cache->setServiceStarted(false);
    state.counters["service_events_per_s"] = zorv::bench::median(oursRate);
    state.counters["bare_events_per_s"] = zorv::bench::median(bareRate);
    zorv::bench::reportAgainstBare(
        state, {"service_us_per_event", oursUs}, {"bare_us_per_event", bareUs}, kGoalRatio,
        "a vehicle event reaches the CarLife head-unit data in at most 2x a bare receive loop's time",
        "a vehicle event takes more than 2x a bare receive loop's time to reach the CarLife head-unit data");
    zorv::bench::reportLosses(state, static_cast<std::uint64_t>(kEventsPerSample) * state.iterations(), oursLost,
                              bareLost);
}
BENCHMARK(BM_VehicleEventsThroughTheCarLifeCache)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

int main(int argc, char** argv)
{
    return zorv::bench::runFailingOnLoss(argc, argv);
}
