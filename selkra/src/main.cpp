#include "common/IpcPeerId.h"
#include "common/SystemdNotify.h"
#include "selkra/src/jorn/CarLifeJORN.h"
#include "selkra/src/utils/Log.h"

#include <cstdlib>
#include <unistd.h>

int main()
{
    CARLIFE_LOG("selkra/src/main", plumex::kTraceInfo, "[CARLIFE] CarLife application version: %d.%d (%s)", 1, 19,
                "2020.09.26");
    auto* endpoint = new CarLifeJORN(IPC_PEER_CARLIFE);
    if (!endpoint->create_service_module()) {
        delete endpoint;
        // Without its endpoint the service cannot work: systemd must see the start fail.
        return EXIT_FAILURE;
    }
    endpoint->run();
    // Its endpoint is open and its threads run: the programs that depend on it may start.
    CARLIFE_LOG("selkra/src/main", plumex::kTraceInfo, "[CARLIFE] CarLife service ready");
    zorv::notifySystemd("READY=1");
    // The service runs until it is stopped from outside.
    for (;;) {
        usleep(1000000);
    }
}
