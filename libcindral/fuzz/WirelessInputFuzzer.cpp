// Feeds arbitrary packets to the host's reader of wireless-availability packets, as a peer of
// the head unit could send them; what it accepts must be a whole message of id 61 to 66.
#include "libcindral/tools/WirelessInput.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<char> packet(data, data + size);
    const cindral_host::WirelessRead read =
        cindral_host::readWirelessPacket(packet.empty() ? nullptr : packet.data(), static_cast<unsigned int>(size));
    if (read.message.has_value() == !read.refusal.empty()) {
        std::abort();  // a packet is either taken or refused with a reason
    }
    if (read.message) {
        const uint32_t id = read.message->header.msgId;
        if (size < cindral_host::kWirelessPacketSize || id < 61 || id > 66 || read.message->dismissable > 1) {
            std::abort();
        }
    }
    return 0;
}
