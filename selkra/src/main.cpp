#include "common/IpcPeerId.h"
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
    // The service runs until it is stopped from outside.
    for (;;) {
        usleep(1000000);
    }
}
