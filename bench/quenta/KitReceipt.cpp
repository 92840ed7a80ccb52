// The stack kit's receipt of each packet, `HciBufferInd`, which the library's H4 transport calls on
// job queue 0's thread once it has framed a packet, taken over in this program: it spends a
// measurement's cost added to our side (bench/InjectedCost.h) before it goes on to the kit's own,
// and then tells the benchmark's writing thread, as the floor's and the hand-off's readers tell it
// of the packets they took. Those read their bytes themselves and never call it, so the cost is
// ours alone.
#include "bench/InjectedCost.h"
#include "bench/quenta/Arrivals.h"

#include <stackkit/hci.h>

#include <dlfcn.h>

namespace zorv::bench {

Arrivals& kitReceipts()
{
    static Arrivals receipts;
    return receipts;
}

} // namespace zorv::bench

using Receipt = void (*)(HciBuffer*, BtStatus);

// The program's definition comes first in the lookup of every library it loads, libquenta's call
// from its transport among them; the call goes on to the kit's own definition in libquenta.
extern "C" __attribute__((visibility("default"))) void HciBufferInd(HciBuffer* buffer, BtStatus status)
{
    static const auto receipt = reinterpret_cast<Receipt>(::dlsym(RTLD_NEXT, "HciBufferInd"));
    zorv::bench::burnOursCost();
    receipt(buffer, status);
    zorv::bench::kitReceipts().taken();
}
