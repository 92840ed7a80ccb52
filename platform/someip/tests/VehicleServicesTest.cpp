/*
 * Runs the proxies and activities against a real simulator process over loopback UDP, and the
 * proxy base alone against a hand-made vehicle side. A simulator case types a command, waits for
 * the line that answers it, and compares what a RecordingSink received. Events and subscriptions
 * cross process and thread borders, so the cases wait for an observed count before they check. The
 * simulator is shared, so its output keeps growing and its offers and denials are restored after
 * each case.
 */
#include "platform/someip/CallRecord.h"
#include "platform/someip/ara/com/ProxyBase.h"
#include "platform/someip/ara/log/Logging.h"
#include "platform/someip/testing/RecordingSink.h"
#include "platform/someip/testing/VehsimProcess.h"
#include "platform/someip/vehicle/VehicleActivities.h"
#include "platform/someip/wire/Header.h"
#include "platform/someip/wire/UdpSocket.h"
#include "testsupport/TempDir.h"
#include "testsupport/WaitFor.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace someip;
using zqg::services::gnss::proxy::GNSSProxy;
using zqg::services::odometry::proxy::OdometryProxy;
using zqg::services::powertrain::proxy::PowertrainProxy;

// One simulator serves every case; each case leaves all three services offered and allowed.
class VehicleServicesTest : public ::testing::Test {
protected:
    // Started once for the suite; a simulator that did not come up is reported by SetUp, where an
    // assertion stops the case before its body runs.
    static void SetUpTestSuite() { sVehsim = new test::VehsimProcess(VEHSIM_PROGRAM); }
    static void TearDownTestSuite()
    {
        delete sVehsim;
        sVehsim = nullptr;
    }

    void SetUp() override { ASSERT_TRUE(sVehsim->serving()) << sVehsim->process().output(); }
    void TearDown() override
    {
        // Undoes any withdraw or deny of the case, even one that failed halfway, because the next
        // case finds its services on the same simulator.
        for (const char* service : {"gnss", "odometry", "powertrain"}) {
            command(std::string("offer ") + service, std::string("offer ") + service);
            command(std::string("deny ") + service + " off", std::string("deny ") + service + " off");
        }
    }

    static void command(const std::string& line, const std::string& answer)
    {
        ASSERT_TRUE(sVehsim->command(line, answer)) << line;
    }

    // Finds the service and starts the activity on it, as the services' clients do.
    template <typename Activity, typename Proxy>
    static void findAndStart(Activity& activity, const char* name)
    {
        // Counted before the start, because the output still holds the subscriptions of earlier
        // cases; only a line beyond this number belongs to this one.
        const std::size_t subscribed = sVehsim->process().countLines(std::string("subscribe ") + name);
        const auto handles = Proxy::FindService(ara::com::InstanceIdentifier("SOME/IP:1"));
        ASSERT_EQ(handles.size(), 1U) << name;
        // The proxy has to be set before start(), which returns -1 without one.
        activity.setProxy(std::make_shared<Proxy>(handles.front()));
        ASSERT_EQ(activity.start(), 0);
        // The subscription travels as a datagram, so start() may return before the simulator has
        // it. An event sent in that gap would go to no subscriber.
        ASSERT_TRUE(zorv::test::waitFor(
            [&] { return sVehsim->process().countLines(std::string("subscribe ") + name) > subscribed; }));
    }

    static test::VehsimProcess* sVehsim;
};
test::VehsimProcess* VehicleServicesTest::sVehsim = nullptr;

TEST_F(VehicleServicesTest, FindNamesOnlyWhatIsOfferedAndThrowsWhereAccessIsDenied)
{
    enum class Outcome { Found, None, Denied };
    struct Step {
        const char* command;
        const char* answer;
        std::string instance;
        Outcome gnss;
        Outcome odometry;
    };
    // The steps build on each other: gnss is withdrawn in the fourth and so is still None in the
    // fifth, until the sixth offers it again. "SOME/IP:2" is asked for and matches nothing, while
    // "CAN:1" is turned away by the runtime before any datagram is sent.
    const Step steps[] = {
        {"offer gnss", "offer gnss", "SOME/IP:1", Outcome::Found, Outcome::Found},
        {"offer gnss", "offer gnss", "SOME/IP:2", Outcome::None, Outcome::None},
        {"offer gnss", "offer gnss", "CAN:1", Outcome::None, Outcome::None},
        {"withdraw gnss", "withdraw gnss", "SOME/IP:1", Outcome::None, Outcome::Found},
        {"deny odometry on", "deny odometry on", "SOME/IP:1", Outcome::None, Outcome::Denied},
        {"offer gnss", "offer gnss", "SOME/IP:1", Outcome::Found, Outcome::Denied},
        {"deny odometry off", "deny odometry off", "SOME/IP:1", Outcome::Found, Outcome::Found},
    };
    // Folds the three ways a find can end into one value, so that a table row can state a denial
    // like any other result.
    const auto outcome = [](auto find) {
        try {
            return find().empty() ? Outcome::None : Outcome::Found;
        } catch (const ara::com::Exception& e) {
            // The runtime also throws for a missing address or socket; the text makes sure that
            // this one is the denial.
            EXPECT_NE(std::string(e.what()).find("access denied"), std::string::npos) << e.what();
            return Outcome::Denied;
        }
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(std::string(step.command) + " / " + step.instance);
        command(step.command, step.answer);
        const ara::com::InstanceIdentifier instance(step.instance);
        EXPECT_EQ(outcome([&] { return GNSSProxy::FindService(instance); }), step.gnss);
        EXPECT_EQ(outcome([&] { return OdometryProxy::FindService(instance); }), step.odometry);
    }
    // No step touched the powertrain, so its single handle must carry the service id asked for and
    // the instance number from the answer.
    const auto handles = PowertrainProxy::FindService(ara::com::InstanceIdentifier("SOME/IP:1"));
    ASSERT_EQ(handles.size(), 1U);
    EXPECT_EQ(handles[0].serviceId, 0xA6C4);
    EXPECT_EQ(handles[0].instanceId, 1);
}

TEST_F(VehicleServicesTest, StartedActivitiesDeliverEventsOnBindingThreadsOfTheirOwn)
{
    // Declared before the activities, so it is destroyed after them and outlives the threads that
    // call it.
    test::RecordingSink sink;
    GnssProxyActivity gnss(&sink);
    OdometryProxyActivity odometry(&sink);
    PowertrainProxyActivity powertrain(&sink);
    findAndStart<GnssProxyActivity, GNSSProxy>(gnss, "gnss");
    findAndStart<OdometryProxyActivity, OdometryProxy>(odometry, "odometry");
    findAndStart<PowertrainProxyActivity, PowertrainProxy>(powertrain, "powertrain");

    // The number at the end of the answer is how many subscribers the event went to: one here, and
    // 0 in the cases where nobody is subscribed.
    command("send speed 48.5", "sent speed to 1");
    command("send gear 1", "sent gear to 1");
    command("send quality 1 2 3 4 3 10 8 1", "sent quality to 1");
    ASSERT_TRUE(sink.waitForCount(3));
    auto calls = sink.calls();
    // The three events come on three threads in no fixed order, so both sides are compared sorted;
    // the expected list is written in that order.
    std::sort(calls.begin(), calls.end());
    EXPECT_EQ(calls, (std::vector<std::string>{"callbackGearValue(1)", "callbackGnssPositioningQuality(1,2,3,4,3,10,8,1)",
                                               "callbackSpeed(48.5)"}));
    const auto threads = sink.threads();
    // One thread for each proxy, and none of them the test's own.
    EXPECT_EQ(threads.size(), 3U);
    EXPECT_EQ(threads.count(std::this_thread::get_id()), 0U);

    // Several binding threads at once: a burst of each service's events interleaves freely,
    // but each service's own events keep their order.
    sink.clear();
    // Twenty rounds of two events make the 40 calls awaited below.
    for (int i = 0; i < 20; ++i) {
        command("send speed " + std::to_string(i), "sent speed to 1");
        command("send gear " + std::to_string(i), "sent gear to 1");
    }
    ASSERT_TRUE(sink.waitForCount(40));
    std::vector<std::string> speeds;
    for (const auto& call : sink.calls()) {
        // Searching backwards from position 0 can match only at the start, which makes this a
        // prefix test.
        if (call.rfind("callbackSpeed", 0) == 0) {
            speeds.push_back(call);
        }
    }
    // With the gear calls filtered out, the speeds must all be there, with 0 first and 19 last.
    ASSERT_EQ(speeds.size(), 20U);
    EXPECT_EQ(speeds.front(), "callbackSpeed(0)");
    EXPECT_EQ(speeds.back(), "callbackSpeed(19)");
}

// The binding reads every datagram into one buffer and hands the payload on where it lies:
// each event, after a longer or a shorter one, is decoded from its own bytes alone.
TEST_F(VehicleServicesTest, EventsOfEveryLengthInARowAreEachReadFromTheirOwnBytes)
{
    test::RecordingSink sink;
    GnssProxyActivity gnss(&sink);
    findAndStart<GnssProxyActivity, GNSSProxy>(gnss, "gnss");
    // Long and short payloads alternate on purpose: bytes left from the long gnss event would show
    // up in the empty satellite list after it. "dr 1" sets the time alone, and the other 12 fields
    // must arrive as 0.
    const std::vector<std::pair<std::string, std::string>> events = {
        {"satellites 5:1:45:180:38.5:1 12:2:10:90:20:0", "callbackGnssSalInfo(5:1:45:180:38.5:1,12:2:10:90:20:0)"},
        {"gnss 7 31.5 121.25 4.5 12 90 10.25 10.5 1 2 3 4 5", "callbackGnss(7,31.5,121.25,4.5,12,90,10.25,10.5,1,2,3,4,5)"},
        {"satellites", "callbackGnssSalInfo()"},
        {"quality 1 2 3 4 3 10 8 1", "callbackGnssPositioningQuality(1,2,3,4,3,10,8,1)"},
        {"dr 1", "callbackDRPositioning(1,0,0,0,0,0,0,0,0,0,0,0,0)"},
        {"satellites 9:3:1:2:3:1", "callbackGnssSalInfo(9:3:1:2:3:1)"},
    };
    std::vector<std::string> expected;
    for (const auto& [line, call] : events) {
        // The answer names just the event, so "gnss 7 31.5 ..." waits for "sent gnss to 1". For
        // the bare "satellites" find gives npos, and substr takes the whole line.
        command("send " + line, "sent " + line.substr(0, line.find(' ')) + " to 1");
        expected.push_back(call);
    }
    ASSERT_TRUE(sink.waitForCount(events.size()));
    // Compared unsorted: a single proxy delivers on a single thread, so the order of sending has
    // to survive.
    EXPECT_EQ(sink.calls(), expected);
    gnss.stop();
}

TEST_F(VehicleServicesTest, StopEndsTheSubscriptionAndAWithdrawnServiceRefusesOne)
{
    test::RecordingSink sink;
    OdometryProxyActivity odometry(&sink);
    EXPECT_EQ(odometry.start(), -1);  // nothing found yet
    findAndStart<OdometryProxyActivity, OdometryProxy>(odometry, "odometry");
    EXPECT_EQ(odometry.stop(), 0);
    // The unsubscription needs its time to arrive as well; without this wait the next send could
    // still count one subscriber.
    ASSERT_TRUE(zorv::test::waitFor([] { return sVehsim->process().countLines("unsubscribe odometry") > 0; }));
    command("send speed 30", "sent speed to 0");

    // A start after the stop subscribes again, with the proxy it holds.
    ASSERT_EQ(odometry.start(), 0);
    ASSERT_TRUE(zorv::test::waitFor([] { return sVehsim->process().countLines("subscribe odometry") >= 2; }));
    command("send speed 31", "sent speed to 1");
    ASSERT_TRUE(sink.waitForCount(1));
    // The speed of 30 went to nobody while the activity was stopped, so 31 is the only call.
    EXPECT_EQ(sink.calls(), std::vector<std::string>{"callbackSpeed(31)"});

    // Withdrawn while subscribed: the subscribers go, and a new subscription is refused.
    command("withdraw odometry", "withdraw odometry");
    command("send speed 32", "sent speed to 0");
    // start() gives 0 although the service is withdrawn: the refusal is not part of its result and
    // is looked for in the simulator's output.
    ASSERT_EQ(odometry.start(), 0);
    ASSERT_TRUE(zorv::test::waitFor([] { return sVehsim->process().countLines("refused") > 0; }));
    odometry.stop();
}

TEST_F(VehicleServicesTest, ADriveFileIsReplayedInOrder)
{
    zorv::test::TempDir dir;
    const std::string drive = dir.file("drive.txt");
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // simulator is told to read it.
    std::ofstream(drive) << "# a start from standstill\n"
                            "0.0 speed 0\n"
                            "\n"
                            "0.0 gear 4\n"
                            "0.5 speed 5.5\n"
                            "1.0 speed 12.25\n"
                            "1.5 accelerations 0.5 0.1\n";
    test::RecordingSink sink;
    OdometryProxyActivity odometry(&sink);
    findAndStart<OdometryProxyActivity, OdometryProxy>(odometry, "odometry");
    // The comment and the blank line are skipped, which leaves 5 events of the file's 7 lines.
    // Four of them are odometry events and reach the sink.
    command("play " + drive + " fast", "played 5 events");
    ASSERT_TRUE(sink.waitForCount(4));
    // The powertrain has no subscriber here: its gear went nowhere.
    EXPECT_EQ(sink.calls(), (std::vector<std::string>{"callbackSpeed(0)", "callbackSpeed(5.5)", "callbackSpeed(12.25)",
                                                      "callbackAccelerations(0.5,0.1)"}));
    odometry.stop();

    struct Bad {
        std::string text;
        std::string error;
    };
    // Each error starts with the number of the offending line and is joined to the file's path
    // below. In the second text the time falls from 1 to 0.5, which is refused.
    const Bad bad[] = {
        {"0 speed 1\nsoon speed 2\n", ":2: \"soon\" is no time in seconds"},
        {"1 speed 1\n0.5 speed 2\n", ":2: the time goes back"},
        {"0 horn 1\n", ":1: unknown event \"horn\""},
    };
    for (const auto& b : bad) {
        // Opening the stream truncates the file, so each text replaces the one before.
        std::ofstream(drive) << b.text;
        command("play " + drive, "error " + drive + b.error);
    }
    command("play " + dir.file("missing.txt"), "error cannot read");
}

TEST_F(VehicleServicesTest, RecordsTheCallsOfItsCallers)
{
    // The record is shared by the whole process and would otherwise still hold the calls of
    // earlier cases.
    clearRecordedCalls();
    ara::log::InitLogging("HiCar", "VYN-SOME/IP Client", ara::log::LogLevel::kInfo, ara::log::LogMode::kConsole, "");
    GNSSProxy::FindService(ara::com::InstanceIdentifier("SOME/IP:1"));
    test::RecordingSink sink;
    PowertrainProxyActivity powertrain(&sink);
    // Recorded although the activity was never started and has no proxy.
    powertrain.stop();
    // One FindService call leaves two entries, since it runs Init before the find itself.
    EXPECT_EQ(recordedCalls(), (std::vector<std::string>{"InitLogging(HiCar,VYN-SOME/IP Client,4,4,)", "Runtime::Init()",
                                                         "Runtime::DoFindServicesById(0xd55b,SOME/IP:1)",
                                                         "PowertrainProxyActivity::stop()"}));
}

} // namespace

namespace {

// A vehicle side that takes the subscription and then floods its subscriber without a pause,
// deaf to the unsubscription: the binding reads such a burst without waiting between
// datagrams, and must still end when told to.
TEST(ProxyBinding, UnsubscribingEndsTheBindingInTheMiddleOfAnEndlessBurst)
{
    // Port 0 lets the kernel choose a free port, which is read back below for the handle. The
    // handle is filled by hand, so no find takes part.
    auto vehicle = someip::wire::UdpSocket::bound(*someip::wire::socketAddress("127.0.0.1", 0));
    ASSERT_TRUE(vehicle);
    ara::com::HandleType handle;
    handle.serviceId = 0x1234;
    handle.instanceId = 1;
    handle.endpoint = *someip::wire::socketAddress("127.0.0.1", vehicle->localPort());
    std::atomic<bool> slow{false};
    std::atomic<bool> unsubscribed{false};
    std::atomic<int> afterUnsubscribe{0};
    std::atomic<int> delivered{0};
    // Declared after the flags and counters that its handler captures by reference, so it is
    // destroyed before them.
    ara::com::internal::ProxyBase proxy(handle);
    proxy.SubscribeEvents([&](std::uint16_t, std::string_view) {
        ++delivered;
        if (unsubscribed) {
            ++afterUnsubscribe;
        }
        // Slower than the sender from now on: the socket is never empty again.
        if (slow) {
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    std::string request;
    sockaddr_storage subscriber{};
    // Takes the subscription request and, with it, the address the proxy's socket sends from,
    // which is where the flood has to go.
    ASSERT_EQ(vehicle->receive(std::chrono::seconds(5), request, &subscriber), someip::wire::UdpSocket::Received::Datagram);
    someip::wire::Header notification;
    notification.serviceId = handle.serviceId;
    notification.methodId = 0x8001;
    notification.type = someip::wire::MessageType::Notification;
    const std::string datagram = someip::wire::encode(notification, "payload");
    std::atomic<bool> flooding{true};
    std::thread flood([&] {
        while (flooding) {
            vehicle->sendTo(datagram, subscriber);
        }
    });
    // A thousand deliveries show that the burst is under way before the handler is slowed down.
    ASSERT_TRUE(zorv::test::waitFor([&] { return delivered > 1000; }));
    slow = true;
    // At 200 microseconds or more a call, the handler manages about 25 in this time while the
    // sender runs at full speed, so datagrams pile up in the socket.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    proxy.UnsubscribeEvents();
    // Set only once UnsubscribeEvents has returned, so a handler call that sees the flag came too
    // late.
    unsubscribed = true;
    const int at = delivered;
    // The flood goes on during this pause, so a binding thread that was still alive would have
    // something to deliver.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    flooding = false;
    // Joined before the socket and the datagram, which the thread uses by reference, go out of
    // scope.
    flood.join();
    EXPECT_EQ(delivered, at);
    EXPECT_EQ(afterUnsubscribe, 0);
}

} // namespace
