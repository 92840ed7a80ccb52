// The CarLife service's program: opens its IPC endpoint, reports ready, runs until stopped.

#include "common/IpcPeerId.h"
#include "common/ProgramOptions.h"
#include "common/ProgramSettings.h"
#include "common/SystemdNotify.h"
#include "common/presence/DaemonPresence.h"
#include "selkra/src/jorn/CarLifeJORN.h"
#include "selkra/src/jorn/CarLifeJORNFromQLM.h"
#include "selkra/src/utils/Log.h"

#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {
const zorv::ProgramHelp kHelp{
    "selkra", "The CarLife service: CarLife sessions over USB and Wi-Fi, for the daemon and the projection service.",
    "[--help] [--version]", "",
    "  SELKRA_WAIT_DIVISOR every timer period and wait is divided by it (default 1)\n"
    "  SELKRA_BOARD_ID_FILE  the board id (default /sys/devices/platform/common_gpio_default/board_id)\n"
    "  SELKRA_BRAND_TEXT, SELKRA_BRAND_TABLE, SELKRA_CARLIFE_CHANNEL, SELKRA_CARLIFE_CUID,\n"
    "  SELKRA_CARLIFE_BUNDLE_ID, SELKRA_CARLIFE_PROTOCOL  what the phone is told\n"
    "  SELKRA_ENGINE_LOG_FILE  the engine's own log file (default /tmp/cprojection.1)\n"
    "  SELKRA_ENGINE_PLUGIN_DIR  the engine's plug-in folder (default /zorv/app_rw/lib64/cinemo)\n"
    "  SELKRA_AUDIO_HOST, SELKRA_AUDIO_PORT  the head unit's audio management (default ::1, 49253)\n"
    "  SELKRA_COVER_ART_DIR  folder of the phone's cover art (default /tmp/tolvane/)\n"
    "  SELKRA_DHCPD_LEASES   the DHCP server's leases file (default /data/zorv/wlan/dhcpd.leases)\n"
    "  SELKRA_ANNOUNCE_INTERFACE  the one interface phones' announcements are read on (default: all)\n"
    "  IAP_SEMAPHORE_KEY, IAP_SEMAPHORE_MODE  the iAP lock (default 213, 0660)\n"
    "  MEDIASDK_CONTROL_SOCKET  the media-SDK stand-in's control socket (default: none)\n"
    ZORV_HELP_NOTIFY_SETTINGS ZORV_HELP_IPC_SETTINGS ZORV_HELP_SHM_SETTINGS ZORV_HELP_BRAX_SETTINGS
        ZORV_HELP_SOMEIP_SETTINGS ZORV_HELP_LOG_SETTINGS};
} // namespace

int main(int argc, char** argv)
{
    zorv::answerProgramOptions(argc, argv, kHelp);
    CARLIFE_LOG("selkra/src/main", plumex::kTraceInfo, "[CARLIFE] CarLife application version: %d.%d (%s)", 1, 19,
                "2020.09.26");
    auto* endpoint = new CarLifeJORN(IPC_PEER_CARLIFE);
    if (!endpoint->create_service_module()) {
        delete endpoint;
        // Without its endpoint the service cannot work: systemd must see the start fail.
        return EXIT_FAILURE;
    }
    endpoint->run();
    // A daemon that comes back (restarted) hears again what the one before heard; the watch
    // lives as long as the process.
    static zorv::DaemonPresence daemonPresence([] { CarLifeJORNFromQLM::getInstance()->daemonCameBack(); }, [] {},
                                               [](const std::string& line) {
                                                   CARLIFE_LOG("selkra/src/main", plumex::kTraceInfo,
                                                               "[CARLIFE] %s", line.c_str());
                                               });
    // Its endpoint is open and its threads run: the programs that depend on it may start.
    CARLIFE_LOG("selkra/src/main", plumex::kTraceInfo, "[CARLIFE] CarLife service ready");
    zorv::notifySystemd("READY=1");
    // The service runs until it is stopped from outside.
    for (;;) {
        usleep(1000000);
    }
}
