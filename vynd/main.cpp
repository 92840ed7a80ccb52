// The projection service: opens IPC id 40, bridges its peers and runs their queued events on
// the manager thread; the main thread then feeds the systemd watchdog and waits for the stop
// (SIGTERM, SIGINT).
#include "common/ProgramOptions.h"
#include "common/ProgramSettings.h"
#include "common/SystemdNotify.h"
#include "common/presence/DaemonPresence.h"
#include "platform/brax/brax.h"
#include "platform/brax/server/BraxServer.h"
#include "vynd/client/CHandlerClient.h"
#include "vynd/client/DetachedTask.h"
#include "vynd/client/SBraxClientPermission.h"
#include "vynd/client/VynServiceManagementClient.h"
#include "vynd/common/Queue.h"
#include "vynd/common/VynLog.h"
#include "vynd/core/BootMarker.h"
#include "vynd/core/VynManager.h"
#include "vynd/hmi/HandlerHmi.h"
#include "vynd/phone/PcmServer.h"
#include "vynd/resources/VynServer.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>
#include <pthread.h>

namespace {

// Channel and subchannel of the start and ready lines, which the boot-time measurement reads.
constexpr int kStartupLogChannel = 3584;
constexpr int kStartupLogSubchannel = 1792;

constexpr std::chrono::seconds kWatchdogPeriod{1};

// The signals that stop the service: systemd's and the launcher's stop, and Ctrl-C.
sigset_t stopSignals()
{
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGINT);
    return signals;
}

// Waits up to the watchdog period for a stop signal; the signal, or 0.
int waitForStop(const sigset_t& signals)
{
    const timespec period{static_cast<std::time_t>(kWatchdogPeriod.count()), 0};
    const int received = sigtimedwait(&signals, nullptr, &period);
    return received > 0 ? received : 0;
}

} // namespace

namespace {
const zorv::ProgramHelp kHelp{
    "vynd", "The projection service: REST and WebSocket servers of phones and projection sessions.",
    "[--help] [--version]", "",
    "  VYND_BOOT_KPI_FILE  boot-marker file, written only when it exists (default /debug/bootkpi/kpi_values)\n"
    "  VYND_BRAND_ID_FILE  brand identifier of the head unit\n"
    "                      (default /sys/devices/platform/common_gpio_default/brand_id)\n"
    "  VYND_COLLECTION_CAPACITY   most key events and resolutions held (default 256)\n"
    "  VYND_MANAGER_RECORD_LIMIT  for tests: the manager ends after that many records (default 0: none)\n"
    "  VYND_SERVICE_LIST_WAIT_MS  longest wait of a device list's new services for their list's\n"
    "                      publication (default 1000)\n"
    "  TARQ_DBUS_NAME      the daemon's bus name, watched: a daemon that comes back is asked for its\n"
    "                      known devices again and told the permissions again, the requests of one\n"
    "                      that went away are answered as failed (default com.zorv.qlm_communicator)\n"
    ZORV_HELP_NOTIFY_SETTINGS ZORV_HELP_IPC_SETTINGS ZORV_HELP_BRAX_SETTINGS ZORV_HELP_BRAX_SERVER_SETTINGS
    ZORV_HELP_LOG_SETTINGS};
} // namespace

int main(int argc, char** argv)
{
    zorv::answerProgramOptions(argc, argv, kHelp);
    // Blocked before any thread starts, so that every thread inherits the block and the stop
    // signals reach only the main thread's wait.
    const sigset_t signals = stopSignals();
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    using vyn::core::place_marker;
    using vyn::core::VynManager;

    zq_log_print(__FILE__, __func__, __LINE__, vyn::kLogInfo, kStartupLogChannel, kStartupLogSubchannel,
                 "[VYN][Manager] vynd start\n");
    place_marker("[Startup] vynd start\n");
    VYN_LOG(vyn::kLogInfo, "[VYN][Manager] main start version %s", VYND_SOURCE_REVISION);

    VynManager* manager = nullptr;
    try {
        brax_log_id(vyn::kLogChannel, vyn::kLogSubchannel);
        // The phone-connection server takes its queued records from the first one on.
        vyn::core::CPcmServer::getInstance();
        // A daemon that comes back (restarted) is asked for its lists again by that server and
        // told the permissions again, and the requests a daemon that went away left unanswered
        // are answered there; the watch lives as long as the process.
        static zorv::DaemonPresence daemonPresence(
            [] {
                vyn::QUEUE()->QueueAdd(0, vyn::kQueuePhoneConnectionServer, vyn::core::eDaemonBack, nullptr, 0);
                vyn::client::SBraxClientPermission::getInstance().tellDaemonAgain();
            },
            [] { vyn::QUEUE()->QueueAdd(0, vyn::kQueuePhoneConnectionServer, vyn::core::eDaemonGone, nullptr, 0); },
            [](const std::string& line) { VYN_LOG(vyn::kLogInfo, "[VYN][Jorn][Pnto] %s", line.c_str()); });
        // The smartphone-integration server takes the projection records and, behind the
        // phone-connection server, its device lists; it is made, and listens, on first use: the
        // diagnosis coding that enables a projection technology, or the first record for it.
        vyn::core::CVynServer::installRoutes();
        // The user interface's queued requests, likewise.
        vyn::core::CHandlerHmi::getInstance();
        // The client tasks (diagnosis coding, factory reset, notifications), likewise.
        vyn::client::CHandlerClient::getInstance();
        manager = &VynManager::getInstance();
        // The registry client starts the clients of the other head-unit services as the registry
        // lists them; its connections may block, so it starts on a thread of its own.
        vyn::client::startDetached("registry client start",
                                   [] { vyn::client::VynServiceManagementClient::getInstance().start(); });
        zq_log_print(__FILE__, __func__, __LINE__, vyn::kLogInfo, kStartupLogChannel, kStartupLogSubchannel,
                     "[VYN][Manager] vynd ready\n");
        place_marker("[Startup] vynd ready\n");
        zorv::notifySystemd("READY=1");
    } catch (const std::exception& error) {
        VYN_LOG(vyn::kLogError, "[VYN][Manager] %s", error.what());
        return EXIT_FAILURE;
    } catch (...) {
        VYN_LOG(vyn::kLogError, "[VYN][Manager] Unknow excpetion occur!");
        return EXIT_FAILURE;
    }

    // The watchdog is fed only while queued work is still done: a manager thread that ended
    // leaves a process that only looks alive.
    for (;;) {
        zorv::notifySystemd("WATCHDOG=1");
        if (const int received = waitForStop(signals)) {
            VYN_LOG(vyn::kLogInfo, "[VYN][Manager] vynd stops: %s received", sigabbrev_np(received));
            zorv::notifySystemd("STOPPING=1");
            // Both servers end at once, whatever thread owns them, their subscribers told that the
            // service goes away (1001).
            kelp::BraxServer::stopAll();
            brax_done(0);
            VYN_LOG(vyn::kLogInfo, "[VYN][Manager] vynd stopped");
            std::fflush(nullptr);
            // The bridges and the endpoint's thread are still in use: no destructors run.
            std::_Exit(EXIT_SUCCESS);
        }
        if (manager->waitForManagerEnd(std::chrono::milliseconds(0))) {
            break;
        }
    }
    VYN_LOG(vyn::kLogError, "[VYN][Manager] vynd stops: the manager thread ended");
    std::fflush(nullptr);
    // The bridges and the endpoint's thread are still in use: no destructors run.
    std::_Exit(EXIT_FAILURE);
}
