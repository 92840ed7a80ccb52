#pragma once

#include "bench/GoalRatio.h"
#include "bench/InjectedCost.h"
#include "platform/someip/testing/VehsimProcess.h"
#include "platform/someip/vehicle/IVYNSomeipServiceCB.h"
#include "platform/someip/wire/Header.h"
#include "platform/someip/wire/Payload.h"
#include "platform/someip/wire/UdpSocket.h"
#include "testsupport/TempDir.h"
#include "testsupport/WaitFor.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <sched.h>
#include <sys/socket.h>
#include <sys/time.h>

// What the vehicle-data benchmarks share: the count and the times of the events that reached one
// side, with a gate that holds its receiving threads, a sink that counts what passes through it
// into a service's own sink, the bare receive loop of one service's notifications, and the
// replay of a drive in windows that each side drains in turn.
namespace zorv::bench {

using VehicleClock = std::chrono::steady_clock;

// The processors on which the receiving threads of a window drain: the k-th thread that stands
// at either side's gate drains on the processor where the first k-th thread of the window stood.
// A receiver drains faster on the processor that sent the datagrams (their buffers are in its
// cache and are freed there) than on another one, and threads live for the whole run: where the
// scheduler happened to put each side's thread moved a whole run's figure by a fifth either way.
// With the k-th threads of both sides on one processor, each window holds both sides in the same
// place.
class GateSeats {
public:
    static constexpr std::size_t kSeats = 4;
    // Before each window.
    void reset()
    {
        for (auto& cpu : mCpus) {
            cpu = kFree;
        }
    }
    // Called by the receiving thread that takes the seat, before it waits at its gate: the first
    // to take it gives the seat its own processor, and each stays on the seat's processor.
    void sit(std::size_t seat)
    {
        int cpu = ::sched_getcpu();
        if (seat >= kSeats || cpu < 0) {
            return;
        }
        int seated = kFree;
        if (!mCpus[seat].compare_exchange_strong(seated, cpu)) {
            cpu = seated;
        }
        cpu_set_t only;
        CPU_ZERO(&only);
        CPU_SET(cpu, &only);
        ::sched_setaffinity(0, sizeof only, &only);
    }

private:
    static constexpr int kFree = -1;
    std::array<std::atomic<int>, kSeats> mCpus{};
};

// When the first and the last event of a sample arrived, and how many did; and a gate that
// holds every receiving thread at its first event, so that the rest of a window waits in its
// socket until the gate opens.
class Arrivals {
public:
    // Both sides' arrivals share the seats.
    explicit Arrivals(GateSeats& seats) : mSeats(seats) {}
    GateSeats& seats() const { return mSeats; }
    void reset()
    {
        mCount = 0;
        mFirst = 0;
        mLast = 0;
    }
    void hit()
    {
        if (mClosed.load(std::memory_order_acquire)) {
            std::unique_lock<std::mutex> lock(mGateMutex);
            if (mHeld) {
                mSeats.sit(mHolding);
                ++mHolding;
                mGate.notify_all();
                mGate.wait(lock, [this] { return !mHeld; });
            }
        }
        const auto now = VehicleClock::now().time_since_epoch().count();
        const std::uint64_t arrived = ++mCount;
        if (arrived == 1) {
            mFirst = now;
        }
        mLast = now;
        if (arrived == mAwaited.load(std::memory_order_relaxed)) {
            // After the last arrival's time: the waiter's wake is no part of the drain.
            std::lock_guard<std::mutex> lock(mGateMutex);
            mArrived.notify_all();
        }
    }
    // Waits until `events` arrived or none came for `quiet` (a datagram the kernel dropped
    // never comes). The waiting thread sleeps meanwhile: one that polls would take processor
    // time from the side it waits for.
    void waitFor(std::uint64_t events, std::chrono::milliseconds quiet)
    {
        std::unique_lock<std::mutex> lock(mGateMutex);
        mAwaited = events;
        for (auto seen = mCount.load();;) {
            if (mArrived.wait_for(lock, quiet, [&] { return mCount >= events; })) {
                break;
            }
            if (mCount == seen) {
                break;
            }
            seen = mCount;
        }
        mAwaited = kNoneAwaited;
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

    // Closes the gate: each receiving thread stops at its next event, once that event has been
    // handled.
    void hold()
    {
        std::lock_guard<std::mutex> lock(mGateMutex);
        mHeld = true;
        mHolding = 0;
        mClosed = true;
    }
    // Waits until `threads` receiving threads stand at the gate, at most `limit`.
    bool waitForHolders(std::size_t threads, std::chrono::milliseconds limit)
    {
        std::unique_lock<std::mutex> lock(mGateMutex);
        return mGate.wait_for(lock, limit, [&] { return mHolding >= threads; });
    }
    // Opens the gate; answers how many threads it held and when it opened.
    std::size_t release(VehicleClock::rep& at)
    {
        std::size_t held = 0;
        {
            std::lock_guard<std::mutex> lock(mGateMutex);
            mHeld = false;
            mClosed = false;
            held = mHolding;
            at = VehicleClock::now().time_since_epoch().count();
        }
        mGate.notify_all();
        return held;
    }
    VehicleClock::rep last() const { return mLast; }

private:
    static constexpr std::uint64_t kNoneAwaited = ~std::uint64_t{0};
    GateSeats& mSeats;
    std::atomic<std::uint64_t> mCount{0};
    std::atomic<std::uint64_t> mAwaited{kNoneAwaited};  // the count whose arrival wakes the waiter
    std::atomic<VehicleClock::rep> mFirst{0};
    std::atomic<VehicleClock::rep> mLast{0};
    // Guards mHeld and mHolding, with mGate: the benchmark's thread closes and opens, the
    // receiving threads wait; and with mArrived the benchmark thread's wait for the count.
    std::mutex mGateMutex;
    std::condition_variable mGate;
    std::condition_variable mArrived;
    bool mHeld = false;
    std::size_t mHolding = 0;
    // mHeld as the receiving threads look at it first, without the lock, at every event.
    std::atomic<bool> mClosed{false};
};

// A service's sink, counting what passes through it. Our side's cost (ZORV_BENCH_OURS_COST_US)
// is spent here, on the receiving thread once the service's sink has handled the event and
// before it counts as arrived, so that each drained event carries it; the bare loop counts
// without it.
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
        burnOursCost();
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
    // The least a receiver does: one blocking read per datagram into a buffer it keeps, and a
    // look at the message type. The read gives up after 20 ms so that the loop sees its end.
    void receive()
    {
        const timeval patience{0, 20000};
        ::setsockopt(mSocket->fd(), SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
        std::vector<char> datagram(65536);
        while (mRunning) {
            const ssize_t size = ::recv(mSocket->fd(), datagram.data(), datagram.size(), 0);
            if (size >= static_cast<ssize_t>(someip::wire::kHeaderSize) &&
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
// take well under 2 KiB of the default receive buffer each): a window waits whole in each
// side's sockets before either side reads it.
constexpr std::size_t kWindowEvents = 100;

// How long a side's drain may go without an arrival before what has not come counts as lost.
// A receiving thread whose processor a real-time program held once went on only after more
// than 100 ms, and a whole window of ours counted as lost though its datagrams were still in
// the socket; a datagram the kernel dropped never comes, however long the wait.
constexpr std::chrono::milliseconds kDrainPatience{1000};

// What one side drained: what arrived, and the time per event of each window drained (the
// events handled after its gate opened, over the time they took), in microseconds.
struct Drained {
    std::uint64_t arrived = 0;
    std::vector<double> windowUs;
};

// Both sides subscribed at once, each window of the drive is played with both sides' gates
// closed, so that it waits whole in the sockets of both (each receiving thread stands at the
// gate with its first event handled); then one side's gate opens and its drain is timed, from
// the opening to the last arrival, then the other's, the side that goes first changing from
// window to window. A window's figure is the time per event drained, so it is the receiver's
// pace, not the sender's. `threads` is the count of receiving threads on each side.
inline void drainInTurns(someip::test::VehsimProcess& vehsim, const WindowedDrive& drive, std::size_t threads,
                         Arrivals& ours, Arrivals& bare, Drained& oursDrained, Drained& bareDrained)
{
    for (std::size_t window = 0; window < drive.files().size(); ++window) {
        const std::size_t events = drive.counts()[window];
        ours.seats().reset();
        ours.reset();
        bare.reset();
        ours.hold();
        bare.hold();
        const std::size_t played = vehsim.process().countLines("played ");
        vehsim.process().writeInput("play " + drive.files()[window] + " fast\n");
        zorv::test::waitFor([&] { return vehsim.process().countLines("played ") > played; });
        ours.waitForHolders(threads, std::chrono::milliseconds(500));
        bare.waitForHolders(threads, std::chrono::milliseconds(500));
        const auto drain = [events](Arrivals& side, Drained& drained) {
            VehicleClock::rep opened = 0;
            const std::size_t held = side.release(opened);
            side.waitFor(events, kDrainPatience);
            drained.arrived += side.count();
            if (side.count() > held && side.last() > opened) {
                const double us = std::chrono::duration<double, std::micro>(VehicleClock::duration(side.last() - opened)).count();
                drained.windowUs.push_back(us / static_cast<double>(side.count() - held));
            }
        };
        if (window % 2 == 0) {
            drain(ours, oursDrained);
            drain(bare, bareDrained);
        } else {
            drain(bare, bareDrained);
            drain(ours, oursDrained);
        }
    }
}

// Both sides' figures of every window of every sample, and what arrived on each. A side's
// figure is the median of its windows: a window is short (some 100 events, a few hundred
// microseconds), so a burst of other work falls on one side's window, not on a whole sample of
// one side, and the median passes over it.
struct DrainedSamples {
    Drained ours;
    Drained bare;

    // One sample: the whole drive, drained in turns.
    void take(someip::test::VehsimProcess& vehsim, const WindowedDrive& drive, std::size_t threads, Arrivals& oursArrivals,
              Arrivals& bareArrivals)
    {
        drainInTurns(vehsim, drive, threads, oursArrivals, bareArrivals, ours, bare);
    }

    void report(benchmark::State& state, std::uint64_t eventsPerSample, double goal) const
    {
        reportAgainstBare(state, "us per event", ours.windowUs, bare.windowUs, goal);
        reportStream(state, eventsPerSample * static_cast<std::uint64_t>(state.iterations()), ours.arrived, bare.arrived);
    }
};

} // namespace zorv::bench
