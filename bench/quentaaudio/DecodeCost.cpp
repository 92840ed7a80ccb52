#include "bench/quentaaudio/DecodeCost.h"

#include "bench/InjectedCost.h"

#include <sbc/sbc.h>

#include <atomic>
#include <dlfcn.h>

namespace {

std::atomic<bool> gArmed{false};
thread_local bool tBareSide = false;

using Decode = ssize_t (*)(sbc_t*, const void*, size_t, void*, size_t, size_t*);

} // namespace

namespace zorv::bench {

DecodeCostArmed::DecodeCostArmed()
{
    gArmed.store(true, std::memory_order_relaxed);
}

DecodeCostArmed::~DecodeCostArmed()
{
    gArmed.store(false, std::memory_order_relaxed);
}

BareDecodingThread::BareDecodingThread()
{
    tBareSide = true;
}

BareDecodingThread::~BareDecodingThread()
{
    tBareSide = false;
}

} // namespace zorv::bench

// The program's definition comes first in the lookup of every library it loads, the stack kit's
// inside libquenta among them; the call goes on to libsbc's own.
extern "C" __attribute__((visibility("default"))) ssize_t sbc_decode(sbc_t* sbc, const void* input, size_t inputLen,
                                                                     void* output, size_t outputLen, size_t* written)
{
    static const auto decode = reinterpret_cast<Decode>(::dlsym(RTLD_NEXT, "sbc_decode"));
    if (!tBareSide && gArmed.load(std::memory_order_relaxed)) {
        zorv::bench::burnOursCost();
    }
    return decode(sbc, input, inputLen, output, outputLen, written);
}
