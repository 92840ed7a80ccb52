// Feeds arbitrary packets from every served sender to the endpoint frame's parsers. The first
// byte of an input picks the sender, the rest is the packet.
#include "common/IpcPeerId.h"
#include "libmesquite/src/QlmKFrame.h"
#include "libmesquite/src/QlmMessage.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr unsigned short kSenders[] = {
    IPC_PEER_ANDROIDAUTO, IPC_PEER_BT,    IPC_PEER_CARPLAY, IPC_PEER_MEDIA,   IPC_PEER_MIRRORLINK,
    IPC_PEER_VYN,         IPC_PEER_TESTIFACE, IPC_PEER_WIFI, IPC_PEER_CAN,    IPC_PEER_DIAG,
    IPC_PEER_POWER,       IPC_PEER_CARLIFE, IPC_PEER_HICAR, IPC_PEER_XPM,     IPC_PEER_QLM,
};

struct Harness {
    Harness()
    {
        // An id space of its own and every sender served.
        ::setenv("JORN_NS", ("mesquite-fuzz-" + std::to_string(::getpid())).c_str(), 1);
        ::setenv(qlm::kTestInterfaceSetting, "1", 1);
        const std::vector<frame::QueueInfo> pushQueues{
            frame::QueueInfo("USB", queues.get(qlm::QlmMessage::INDEX_USB)),
            frame::QueueInfo("TARQ", queues.get(qlm::QlmMessage::INDEX_TARQ)),
            frame::QueueInfo("APP", queues.get(qlm::QlmMessage::INDEX_APP)),
        };
        kframe = new qlm::QlmKFrame(pushQueues);
    }

    void drain()
    {
        const std::atomic<bool> stop{false};
        frame::Message::Item item;
        for (int index : {qlm::QlmMessage::INDEX_USB, qlm::QlmMessage::INDEX_TARQ, qlm::QlmMessage::INDEX_APP}) {
            while (queues.get(index)->take(item, stop, std::chrono::steady_clock::now())) {
            }
        }
    }

    qlm::QlmMessage queues;
    qlm::QlmKFrame* kframe = nullptr;  // lives until the fuzzer exits
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Harness harness;
    if (size == 0) {
        return 0;
    }
    const unsigned short sender = kSenders[data[0] % (sizeof(kSenders) / sizeof(kSenders[0]))];
    // As the frame library hands a packet over: a private copy with one zero byte behind it.
    std::vector<char> packet(data + 1, data + size);
    packet.push_back('\0');
    harness.kframe->event_handler(sender, static_cast<unsigned int>(size - 1), packet.data());
    harness.drain();
    return 0;
}
