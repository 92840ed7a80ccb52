#include <benchmark/benchmark.h>

#include "bench/GoalRatio.h"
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

using Clock = std::chrono::steady_clock;

constexpr int kEventsPerSample = 4000;
constexpr double kGoalRatio = 2.0;
constexpr auto kQuiet = std::chrono::milliseconds(100);

// At the level of a head unit in the car (warnings and errors), set before any static object
// logs its first line.
struct VehicleBenchSettings {
    VehicleBenchSettings() { setenv("PLUMEX_LOG_LEVEL", "warning", 0); }
};
__attribute__((init_priority(101))) VehicleBenchSettings gSettings;

// When the first and the last event of a sample arrived, and how many did.
class Arrivals {
public:
    void reset()
    {
        mCount = 0;
        mFirst = 0;
        mLast = 0;
    }
    void hit()
    {
        const auto now = Clock::now().time_since_epoch().count();
        if (mCount++ == 0) {
            mFirst = now;
        }
        mLast = now;
    }
    std::uint64_t count() const { return mCount; }
    // Events per second between the first and the last arrival.
    double rate() const
    {
        const double seconds = std::chrono::duration<double>(Clock::duration(mLast - mFirst)).count();
        return seconds > 0 ? static_cast<double>(mCount - 1) / seconds : 0;
    }

private:
    std::atomic<std::uint64_t> mCount{0};
    std::atomic<Clock::rep> mFirst{0};
    std::atomic<Clock::rep> mLast{0};
};

// The service's sink, counting what passes through it into the sensor store.
class CountingSink : public IVYNSomeipServiceCB {
public:
    explicit CountingSink(Arrivals& arrivals) : mArrivals(arrivals) {}
    bool callbackSpeed(double kmh) override { return counted(mSink->callbackSpeed(kmh)); }
    bool callbackvelocities(double x, double y) override { return counted(mSink->callbackvelocities(x, y)); }
    bool callbackAngularRates(const double& r) override { return counted(mSink->callbackAngularRates(r)); }
    bool callbackAccelerations(float x, float y) override { return counted(mSink->callbackAccelerations(x, y)); }
    bool callbackAccelerationsX(const float& x) override { return counted(mSink->callbackAccelerationsX(x)); }
    bool callbackAccelerationsY(const float& y) override { return counted(mSink->callbackAccelerationsY(y)); }
    bool callbackPose2DEvent(float x, float y, float yaw) override
    {
        return counted(mSink->callbackPose2DEvent(x, y, yaw));
    }
    bool callbackGnss(const _stDRData& d) override { return counted(mSink->callbackGnss(d)); }
    bool callbackGnssDR(const _stDRData& d) override { return counted(mSink->callbackGnssDR(d)); }
    bool callbackGnssPositioningQuality(const _stGnssQuality& q) override
    {
        return counted(mSink->callbackGnssPositioningQuality(q));
    }
    bool callbackGnssSalInfo(const std::vector<_stSatelliteInfo>& s) override
    {
        return counted(mSink->callbackGnssSalInfo(s));
    }
    bool callbackDRPositioning(const _stDRData& d) override { return counted(mSink->callbackDRPositioning(d)); }
    bool callbackGearValue(int gear) override { return counted(mSink->callbackGearValue(gear)); }

private:
    bool counted(bool result)
    {
        mArrivals.hit();
        return result;
    }
    CSomeipPositioningCB* const mSink = CSomeipPositioningCB::GetInstance();
    Arrivals& mArrivals;
};

// The bare counterpart: one UDP socket subscribed to the same service, receiving and counting
// its notifications.
class BareReceiver {
public:
    BareReceiver(const sockaddr_storage& vehsim, Arrivals& arrivals)
        : mSocket(someip::wire::UdpSocket::connectedTo(vehsim)), mArrivals(arrivals)
    {
    }
    ~BareReceiver()
    {
        mRunning = false;
        if (mLoop.joinable()) {
            mLoop.join();
        }
    }
    bool open() const { return mSocket.has_value(); }
    void subscribe(std::uint16_t method)
    {
        someip::wire::Header header;
        header.serviceId = someip::vehicle::kOdometryService;
        header.methodId = method;
        header.type = someip::wire::MessageType::Request;
        someip::wire::PayloadWriter instance;
        instance.u16(1);
        mSocket->send(someip::wire::encode(header, instance.bytes()));
        if (!mLoop.joinable()) {
            mLoop = std::thread([this] { receive(); });
        }
    }

private:
    void receive()
    {
        std::string datagram;
        while (mRunning) {
            if (mSocket->receive(std::chrono::milliseconds(20), datagram) == someip::wire::UdpSocket::Received::Datagram &&
                datagram.size() >= someip::wire::kHeaderSize &&
                static_cast<std::uint8_t>(datagram[14]) == static_cast<std::uint8_t>(someip::wire::MessageType::Notification)) {
                mArrivals.hit();
            }
        }
    }
    std::optional<someip::wire::UdpSocket> mSocket;
    Arrivals& mArrivals;
    std::atomic<bool> mRunning{true};
    std::thread mLoop;
};

// Plays one fast drive to the subscribed side and waits until its last event arrived or none
// came for a while (a datagram the kernel dropped never comes).
double sample(someip::test::VehsimProcess& vehsim, const std::string& drive, Arrivals& arrivals)
{
    arrivals.reset();
    const std::size_t played = vehsim.process().countLines("played ");
    vehsim.process().writeInput("play " + drive + " fast\n");
    zorv::test::waitFor([&] { return vehsim.process().countLines("played ") > played; });
    auto seen = arrivals.count();
    auto since = Clock::now();
    while (arrivals.count() < static_cast<std::uint64_t>(kEventsPerSample) && Clock::now() - since < kQuiet) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        if (arrivals.count() != seen) {
            seen = arrivals.count();
            since = Clock::now();
        }
    }
    return arrivals.rate();
}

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
    CountingSink sink(ours);
    OdometryProxyActivity activity(&sink);
    BareReceiver receiver(*address, bare);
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
            rates.push_back(sample(vehsim, drive, arrivals));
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
    state.counters["service_lost"] = static_cast<double>(oursLost);
    state.counters["bare_lost"] = static_cast<double>(bareLost);
    zorv::bench::reportAgainstBare(state, {"service_us_per_event", oursUs}, {"bare_us_per_event", bareUs}, kGoalRatio,
                                   "a vehicle event reaches the sensor store in at most 2x a bare receive loop's time",
                                   "a vehicle event takes more than 2x a bare receive loop's time to reach the store");
}
BENCHMARK(BM_VehicleEventsToTheSensorStore)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

BENCHMARK_MAIN();
