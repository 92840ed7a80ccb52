// The system-bus connection opened ahead of the bus-name request: the "gMainLoop" thread asks
// for the name on it as soon as it runs. GIO keeps one shared connection per bus type in a
// process, so a request that comes while the connection is still being set up (g_bus_get_sync
// on "gMainLoop") waits for that set-up instead of making its own. Nothing is exported and no
// name is asked for here.
// The connection is set up in the start's prescribed pause (StartupPauseGate), when the
// processors would otherwise be idle, not while the main thread and the policy manager build
// what comes before it; what the frames that start after the pause need (their libraries, the
// process's hub) is prepared there too, beside it (QlmFrameBegin::prepareAhead).
#include <chrono>
#include <mutex>
#include <system_error>
#include <thread>

#include "common/NamedThread.h"
#include "common/SleepWithoutSlack.h"
#include "tarq/communicator/CommunicatorLog.h"
#include "tarq/communicator/QlmCommunicator.h"
#include "tarq/communicator/QlmCommunicatorGenerated.h"
#include "tarq/frame/QlmFrameBegin.h"
#include "tarq/util/StartupPauseGate.h"

namespace {

using communicator_log::tag;
using vosk::kWarn;

// Far more than the opener needs from the gate to its pause (a few microseconds), and little
// beside the pause's 5 ms.
constexpr auto kOpenerReachesItsPause = std::chrono::microseconds(50);

// The early connection until the name request has taken it up. Never destroyed: the
// connecting thread may still reach it while the process ends.
struct BusAhead {
    // Guards connection and released: taken by the "BusConnect" thread as it connects and by
    // takeBusAhead_l() once the name request takes the connection up.
    std::mutex mutex;
    GDBusConnection* connection = nullptr;
    bool released = false;
};

BusAhead& busAhead()
{
    static BusAhead* const state = new BusAhead();
    return *state;
}

// What the frames that start after the pause start on (their libraries, the process's hub) is
// prepared on a thread of its own, beside the connection: each takes some 2 ms, and one after
// the other they filled most of the pause, or more than all of it where the processors were
// shared with other work, so that the frames' start or the name request waited for them. Side
// by side, on processors the pause leaves idle, both are done in half the time.
void prepareFramesBeside()
{
    try {
        zorv::startNamedThread("FramePrepare", qlm::QlmFrameBegin::prepareAhead).detach();
    } catch (const std::system_error& ex) {
        // No thread to spare: prepared here, before the connection, which is wanted later.
        TARQ_LOG_AS(QlmCommunicator::COMM, DLT_LOG_WARN, "connectBusAhead", kWarn,
                    "std::system_error execption occur! ", std::string(ex.what()));
        qlm::QlmFrameBegin::prepareAhead();
    }
}

void connectBus()
{
    StartupPauseGate::waitUntilOpen();
    // The thread that opened the gate is a few system calls short of its pause. Woken on that
    // thread's processor, as the kernel places a thread woken by another, this one took the
    // processor from it and held the pause off while it prepared and connected (1 to 1.7 ms in a
    // scheduler trace, with the other processor idle); a yield gives the processor back only
    // to a thread the scheduler deems due, which a thread that has just run for a while is not.
    // A short sleep of its own lets the opener run into its pause first.
    zorv::sleepWithoutSlack(kOpenerReachesItsPause);
    prepareFramesBeside();
    {
        // The name request came first: it sets up the connection itself.
        BusAhead& ahead = busAhead();
        std::lock_guard<std::mutex> lock(ahead.mutex);
        if (ahead.released) {
            return;
        }
    }
    GError* error = nullptr;
    GDBusConnection* connection = g_bus_get_sync(G_BUS_TYPE_SYSTEM, nullptr, &error);
    if (connection == nullptr) {
        // The name request sets up a connection itself and reports its own failure.
        TARQ_LOG_AS(QlmCommunicator::COMM, DLT_LOG_WARN, "connectBusAhead", kWarn,
                    "g_bus_get_sync() failed: ", error != nullptr ? error->message : "unknown error");
        g_clear_error(&error);
        return;
    }
    // A closed bus connection must not end the daemon (see onDBusAcquired_l), from the moment
    // the connection exists.
    g_dbus_connection_set_exit_on_close(connection, FALSE);
    BusAhead& ahead = busAhead();
    std::unique_lock<std::mutex> lock(ahead.mutex);
    if (!ahead.released) {
        // The interface's skeleton class is set up here too (its type, the interface's signals
        // and properties: some 0.3 ms), off the path of the name request, which makes the
        // skeleton on "gMainLoop" before it asks. Under the lock, and only while the request has
        // not come: the request takes the connection under this lock, so the set-up is done
        // before it, in an order the sanitizers see too (GLib's own type lock is hidden from
        // them); a request that came first sets the class up itself, with nothing beside it.
        // The class stays referenced for the process.
        (void)g_type_class_ref(TYPE_COM_ZORV_QLM_COMMUNICATOR_SKELETON);
        ahead.connection = connection;
        return;
    }
    lock.unlock();
    g_object_unref(connection);
}

} // namespace

void QlmCommunicator::connectBusAhead()
{
    try {
        zorv::startNamedThread("BusConnect", connectBus).detach();
    } catch (const std::system_error& ex) {
        // Only the head start is lost: the name request connects by itself.
        TARQ_LOG(COMM, DLT_LOG_WARN, kWarn, "std::system_error execption occur! ",
                 std::string(ex.what()));
    }
}

GDBusConnection* QlmCommunicator::takeBusAhead_l()
{
    BusAhead& ahead = busAhead();
    GDBusConnection* connection = nullptr;
    {
        std::lock_guard<std::mutex> lock(ahead.mutex);
        ahead.released = true;
        connection = ahead.connection;
        ahead.connection = nullptr;
    }
    // A start whose pause never came (the policy manager failed before it) lets the
    // connecting thread end.
    StartupPauseGate::open();
    return connection;
}
