// A measurement's cost in the library's receive path (bench/InjectedCost.h): the stack kit's
// receipt of each packet, `HciBufferInd`, which the H4 transport calls on job queue 0's thread
// once it has framed a packet, is taken over in this program and spends the cost before it goes
// on to the kit's own. The floor and the prescribed hand-off read their bytes themselves and never
// call it, so the cost is ours alone.
#include "bench/InjectedCost.h"

#include <stackkit/hci.h>

#include <dlfcn.h>

using Receipt = void (*)(HciBuffer*, BtStatus);

// The program's definition comes first in the lookup of every library it loads, libquenta's call
// from its transport among them; the call goes on to the kit's own definition in libquenta.
extern "C" __attribute__((visibility("default"))) void HciBufferInd(HciBuffer* buffer, BtStatus status)
{
    static const auto receipt = reinterpret_cast<Receipt>(::dlsym(RTLD_NEXT, "HciBufferInd"));
    zorv::bench::burnOursCost();
    receipt(buffer, status);
}
