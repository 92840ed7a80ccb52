// The HiCar service: opens IPC id 1020, hands every packet to its peer's endpoint, and then only
// feeds the systemd watchdog.
#include "common/ProgramOptions.h"
#include "common/ProgramSettings.h"
#include "common/SystemdNotify.h"
#include "common/presence/DaemonPresence.h"
#include "dravo/src/BootMarker.h"
#include "dravo/src/DravoLog.h"
#include "dravo/src/DravoSettings.h"
#include "dravo/src/JORNservice/HC_hmi.h"
#include "dravo/src/JORNservice/HC_qorvant.h"
#include "dravo/src/JORNservice/HC_service.h"
#include "dravo/src/JORNservice/HC_xpm.h"
#include "platform/brax/brax.h"

#include <cstdlib>
#include <string>
#include <thread>

namespace {
// Channel of the start and ready lines, which the boot-time measurement reads.
constexpr int kStartupLogContext = 3584;
} // namespace

namespace {
const zorv::ProgramHelp kHelp{
    "dravo", "The HiCar service: the daemon's, the projection service's and the head unit's peer of HiCar sessions.",
    "[--help] [--version]", "",
    "  DRAVO_BOOT_KPI_FILE boot-marker file, written only when it exists (default /debug/bootkpi/kpi_values)\n"
    "  DRAVO_WATCHDOG_PERIOD_MS   time between two watchdog notices (default 5000)\n"
    "  DRAVO_CAR_ID        the car identifier in the engine's start configuration\n"
    "  DRAVO_BRAND_TABLE   the 15 brand texts the vehicle coding selects, comma-separated\n"
    "  DRAVO_COVERART_DIR  album-art folder the image server serves (default /tmp/tolvane/)\n"
    "  DRAVO_BRAX_ANSWER_WAIT_MS  longest wait for one subscription's answer (default 3000)\n"
    "  HICAR_DATA_DIR, HICAR_SYS_ROOT, HICAR_NCM_INTERFACE, HICAR_RES_DIR, HICAR_DUMP_DIR,\n"
    "  HICAR_VIDEO_RUNTIME_DIR, HICAR_CINEMO_PLUGIN_DIR, HICAR_MDNS_INSTANCE  the HiCar engine's folders and names\n"
    "  SSE_DATASET_VERSION_FILE, SSE_EXT_AMP_MARKER, SSE_DEBUG_ADDRESS, SSE_DEBUG_PORT_BASE  the echo canceller\n"
    ZORV_HELP_NOTIFY_SETTINGS ZORV_HELP_IPC_SETTINGS ZORV_HELP_SHM_SETTINGS ZORV_HELP_BRAX_SETTINGS
        ZORV_HELP_SOMEIP_SETTINGS ZORV_HELP_LOG_SETTINGS};
} // namespace

int main(int argc, char** argv)
{
    zorv::answerProgramOptions(argc, argv, kHelp);
    HC_LOG(plumex::kTraceInfo, "[HC] HiCar start main\n");
    zq_log_print(__FILE__, __func__, __LINE__, plumex::kTraceInfo, kStartupLogContext, 0, "HiCar  start\n");
    dravo::place_marker("[Startup] HiCar start");
    brax_log_id(dravo::kLogContext, 0);

    // The engineering menu's endpoint writes the protocol version to shared memory before any
    // peer can ask for it.
    CIPCxpm::GetInstance();

    CIPCframe* frame = CIPCframe::GetInstance();
    if (frame->getInterface() == nullptr || !frame->run()) {
        // Another process holds the service's IPC id: without it the service cannot work, and
        // systemd must see the start fail rather than a service that only looks ready.
        HC_LOG(plumex::kTraceError, "[HC] cannot open IPC id 1020; HiCar service ends\n");
        return EXIT_FAILURE;
    }

    // A service that starts while the projection service runs (restarted) gets its screen only
    // by asking: the HMI gave it to the one before.
    CIPChmi::GetInstance()->askForScreen();
    // A daemon that comes back (restarted) hears again what the one before heard; the watch
    // lives as long as the process.
    static zorv::DaemonPresence daemonPresence([] { CIPCqorvant::GetInstance()->daemonCameBack(); }, [] {},
                                               [](const std::string& line) {
                                                   HC_LOG(plumex::kTraceInfo, "[QLM] %s\n", line.c_str());
                                               });
    zq_log_print(__FILE__, __func__, __LINE__, plumex::kTraceInfo, kStartupLogContext, 0, "HiCar  ready\n");
    dravo::place_marker("[Startup] HiCar ready");
    zorv::notifySystemd("READY=1");

    const auto period = dravo::watchdogPeriod();
    for (;;) {
        std::this_thread::sleep_for(period);
        zorv::notifySystemd("WATCHDOG=1");
    }
}
