// The service registry's entry points that links and pairing use. The registry keeps the profile
// service instances; none can be created yet, so every link and pairing sees no service: links
// are used by pairings alone, and a link that comes or goes has no service to connect or reset.

#include "quenta/core/qjmgr_modules.h"

namespace quenta::manager {

void serviceOnAclConnected(Acl& acl)
{
    MGR_LOG(8, "No service waits for the link to " ADDR_FMT, ADDR_ARGS(acl.addr));
}

void serviceOnAclDisconnected(Acl& acl, uint8_t reason)
{
    MGR_LOG(8, "No service used the link to " ADDR_FMT " (reason 0x%02X)", ADDR_ARGS(acl.addr), reason);
}

bool serviceInUse(const bdAddr&)
{
    return false;
}

void serviceRenewConnecting() {}

} // namespace quenta::manager
