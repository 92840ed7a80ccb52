// The HiCar service: opens IPC id 1020, hands every packet to its peer's endpoint, and then only
// feeds the systemd watchdog.
#include "common/SystemdNotify.h"
#include "dravo/src/BootMarker.h"
#include "dravo/src/DravoLog.h"
#include "dravo/src/DravoSettings.h"
#include "dravo/src/JORNservice/HC_service.h"
#include "dravo/src/JORNservice/HC_xpm.h"
#include "platform/brax/brax.h"

#include <cstdlib>
#include <thread>

namespace {
// Channel of the start and ready lines, which the boot-time measurement reads.
constexpr int kStartupLogContext = 3584;
} // namespace

int main()
{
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

    zq_log_print(__FILE__, __func__, __LINE__, plumex::kTraceInfo, kStartupLogContext, 0, "HiCar  ready\n");
    dravo::place_marker("[Startup] HiCar ready");
    zorv::notifySystemd("READY=1");

    const auto period = dravo::watchdogPeriod();
    for (;;) {
        std::this_thread::sleep_for(period);
        zorv::notifySystemd("WATCHDOG=1");
    }
}
