#pragma once

#include "platform/someip/testing/VehsimProcess.h"
#include "platform/someip/vehicle/IVYNSomeipServiceCB.h"
#include "platform/someip/wire/Header.h"
#include "platform/someip/wire/Payload.h"
#include "platform/someip/wire/UdpSocket.h"
#include "testsupport/TempDir.h"
#include "testsupport/WaitFor.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// What the vehicle-data benchmarks share: the count and the pace of the events that reached one
// side, a sink that counts what passes through it into a service's own sink, the bare receive
// loop of one service's notifications, and one fast replay of a drive.
namespace zorv::bench {

using VehicleClock = std::chrono::steady_clock;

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
        const auto now = VehicleClock::now().time_since_epoch().count();
        if (mCount++ == 0) {
            mFirst = now;
        }
        mLast = now;
    }
    std::uint64_t count() const { return mCount; }
    // Seconds between the first and the last arrival.
    double span() const { return std::chrono::duration<double>(VehicleClock::duration(mLast - mFirst)).count(); }
    // Events per second between the first and the last arrival: the pace of what arrived.
    double rate() const
    {
        const double seconds = span();
        return seconds > 0 ? static_cast<double>(mCount - 1) / seconds : 0;
    }

private:
    std::atomic<std::uint64_t> mCount{0};
    std::atomic<VehicleClock::rep> mFirst{0};
    std::atomic<VehicleClock::rep> mLast{0};
};

// A service's sink, counting what passes through it.
class CountingSink : public IVYNSomeipServiceCB {
public:
    CountingSink(IVYNSomeipServiceCB& sink, Arrivals& arrivals) : mSink(sink), mArrivals(arrivals) {}
    bool callbackSpeed(double kmh) override { return counted(mSink.callbackSpeed(kmh)); }
    bool callbackvelocities(double x, double y) override { return counted(mSink.callbackvelocities(x, y)); }
    bool callbackAngularRates(const double& r) override { return counted(mSink.callbackAngularRates(r)); }
    bool callbackAccelerations(float x, float y) override { return counted(mSink.callbackAccelerations(x, y)); }
    bool callbackAccelerationsX(const float& x) override { return counted(mSink.callbackAccelerationsX(x)); }
    bool callbackAccelerationsY(const float& y) override { return counted(mSink.callbackAccelerationsY(y)); }
    bool callbackPose2DEvent(float x, float y, float yaw) override
    {
        return counted(mSink.callbackPose2DEvent(x, y, yaw));
    }
    bool callbackGnss(const _stDRData& d) override { return counted(mSink.callbackGnss(d)); }
    bool callbackGnssDR(const _stDRData& d) override { return counted(mSink.callbackGnssDR(d)); }
    bool callbackGnssPositioningQuality(const _stGnssQuality& q) override
    {
        return counted(mSink.callbackGnssPositioningQuality(q));
    }
    bool callbackGnssSalInfo(const std::vector<_stSatelliteInfo>& s) override
    {
        return counted(mSink.callbackGnssSalInfo(s));
    }
    bool callbackDRPositioning(const _stDRData& d) override { return counted(mSink.callbackDRPositioning(d)); }
    bool callbackGearValue(int gear) override { return counted(mSink.callbackGearValue(gear)); }

private:
    bool counted(bool result)
    {
        mArrivals.hit();
        return result;
    }
    IVYNSomeipServiceCB& mSink;
    Arrivals& mArrivals;
};

// The bare counterpart: one UDP socket subscribed to one service, receiving and counting its
// notifications.
class BareReceiver {
public:
    BareReceiver(const sockaddr_storage& vehsim, std::uint16_t serviceId, Arrivals& arrivals)
        : mSocket(someip::wire::UdpSocket::connectedTo(vehsim)), mServiceId(serviceId), mArrivals(arrivals)
    {
    }
    ~BareReceiver()
    {
        mRunning = false;
        if (mLoop.joinable()) {
            mLoop.join();
        }
    }
    BareReceiver(const BareReceiver&) = delete;
    BareReceiver& operator=(const BareReceiver&) = delete;

    bool open() const { return mSocket.has_value(); }
    // Subscribes (kMethodSubscribe) or unsubscribes (kMethodUnsubscribe) the service's instance 1.
    void subscribe(std::uint16_t method)
    {
        someip::wire::Header header;
        header.serviceId = mServiceId;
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
    const std::uint16_t mServiceId;
    Arrivals& mArrivals;
    std::atomic<bool> mRunning{true};
    std::thread mLoop;
};

// Plays one fast drive to the subscribed side and waits until all its `events` arrived or none
// came for a while (a datagram the kernel dropped never comes); the rate of what arrived.
inline double playAndCount(someip::test::VehsimProcess& vehsim, const std::string& drive, Arrivals& arrivals,
                           std::uint64_t events)
{
    constexpr auto kQuiet = std::chrono::milliseconds(100);
    arrivals.reset();
    const std::size_t played = vehsim.process().countLines("played ");
    vehsim.process().writeInput("play " + drive + " fast\n");
    zorv::test::waitFor([&] { return vehsim.process().countLines("played ") > played; });
    auto seen = arrivals.count();
    auto since = VehicleClock::now();
    while (arrivals.count() < events && VehicleClock::now() - since < kQuiet) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        if (arrivals.count() != seen) {
            seen = arrivals.count();
            since = VehicleClock::now();
        }
    }
    return arrivals.rate();
}

// A drive cut into windows of at most `window` events, each a file of its own.
class WindowedDrive {
public:
    WindowedDrive(const zorv::test::TempDir& dir, const std::vector<std::string>& lines, std::size_t window)
    {
        for (std::size_t at = 0; at < lines.size(); at += window) {
            mFiles.push_back(dir.file("drive-" + std::to_string(mFiles.size()) + ".txt"));
            std::ofstream out(mFiles.back());
            const std::size_t end = std::min(lines.size(), at + window);
            for (std::size_t line = at; line < end; ++line) {
                out << lines[line] << "\n";
            }
            mCounts.push_back(end - at);
        }
    }
    const std::vector<std::string>& files() const { return mFiles; }
    const std::vector<std::size_t>& counts() const { return mCounts; }

private:
    std::vector<std::string> mFiles;
    std::vector<std::size_t> mCounts;
};

// So many events that a receiving socket holds them all unread (loopback datagrams of this size
// take well under 2 KiB of the default receive buffer each), so neither side's figure depends on
// whether its thread was scheduled in time to drain its socket: the same lossless hand-off for
// both.
constexpr std::size_t kWindowEvents = 100;

// Plays the drive's windows one after another, each once the one before has arrived whole (or
// gone quiet); adds what arrived to `arrived` and returns the microseconds per event between
// the first and the last arrival of each window.
inline double playWindowed(someip::test::VehsimProcess& vehsim, const WindowedDrive& drive, Arrivals& arrivals,
                           std::uint64_t& arrived)
{
    double seconds = 0;
    std::uint64_t gaps = 0;
    for (std::size_t window = 0; window < drive.files().size(); ++window) {
        const std::size_t events = drive.counts()[window];
        playAndCount(vehsim, drive.files()[window], arrivals, events);
        arrived += arrivals.count();
        seconds += arrivals.span();
        gaps += arrivals.count() > 1 ? arrivals.count() - 1 : 0;
    }
    return gaps > 0 ? seconds * 1e6 / static_cast<double>(gaps) : 0;
}

} // namespace zorv::bench
