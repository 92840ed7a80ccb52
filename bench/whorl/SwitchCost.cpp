#include "bench/whorl/SwitchCost.h"

#include "bench/InjectedCost.h"

#include <atomic>
#include <cstring>
#include <dlfcn.h>
#include <pthread.h>
#include <sys/socket.h>
#include <sys/types.h>

namespace {

// The bytes of one message while a case has armed the cost; 0 unarmed.
std::atomic<std::size_t> gMessageBytes{0};

using Send = ssize_t (*)(int, const void*, size_t, int);

// Whether the calling thread is the switch's receiving thread, which names itself as it starts
// and sends nothing before.
bool onTheSwitchsThread()
{
    thread_local const bool isSwitch = [] {
        char name[16] = {};
        return pthread_getname_np(pthread_self(), name, sizeof name) == 0 && std::strcmp(name, "Whorl") == 0;
    }();
    return isSwitch;
}

} // namespace

namespace zorv::bench {

SwitchCostArmed::SwitchCostArmed(std::size_t messageBytes)
{
    gMessageBytes.store(messageBytes, std::memory_order_relaxed);
}

SwitchCostArmed::~SwitchCostArmed()
{
    gMessageBytes.store(0, std::memory_order_relaxed);
}

} // namespace zorv::bench

// The program's definition comes first in the lookup of every library it loads, the switch's
// among them; the call goes on to libc's own.
extern "C" __attribute__((visibility("default"))) ssize_t send(int fd, const void* data, size_t length, int flags)
{
    static const auto libcSend = reinterpret_cast<Send>(::dlsym(RTLD_NEXT, "send"));
    const ssize_t sent = libcSend(fd, data, length, flags);
    const std::size_t messageBytes = gMessageBytes.load(std::memory_order_relaxed);
    if (sent > 0 && messageBytes > 0 && zorv::bench::oursCostUs() > 0 && onTheSwitchsThread()) {
        zorv::bench::burnFor(zorv::bench::oursCostUs() * static_cast<double>(sent) / static_cast<double>(messageBytes));
    }
    return sent;
}
