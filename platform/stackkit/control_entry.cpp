// The one look-up of the control functions by name that the library hosting the kit exports: the
// control library's forwarders find the kit's own functions through it.

#include <stackkit/ag_control.h>
#include <stackkit/authorization.h>
#include <stackkit/avrcp_control.h>
#include <stackkit/bip_control.h>
#include <stackkit/browsing_control.h>
#include <stackkit/kit_control.h>
#include <stackkit/map_control.h>
#include <stackkit/media_control.h>
#include <stackkit/pbap_control.h>
#include <stackkit/phones.h>
#include <stackkit/player_control.h>
#include <stackkit/rfcomm_control.h>
#include <stackkit/sdp_control.h>
#include <stackkit/security.h>
#include <stackkit/testmode.h>

#include <algorithm>
#include <cstring>
#include <iterator>

namespace {

struct ControlEntry {
    const char* name;
    void* function;
};

#define KIT_CONTROL_ENTRY(name) {#name, reinterpret_cast<void*>(&name)},
// In the order of their names.
const ControlEntry kControlEntries[] = {
#include "control/control_entries.inc"
};
#undef KIT_CONTROL_ENTRY

} // namespace

extern "C" KIT_API void* stackkitControlEntry(const char* name)
{
    const auto* end = std::end(kControlEntries);
    const auto* found = std::lower_bound(std::begin(kControlEntries), end, name, [](const ControlEntry& e, const char* n) {
        return std::strcmp(e.name, n) < 0;
    });
    return found != end && std::strcmp(found->name, name) == 0 ? found->function : nullptr;
}
