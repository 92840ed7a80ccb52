#pragma once
// The host's source of wireless-availability messages: an IPC endpoint of its own on which a
// peer of the head unit reports that the wireless form of the projection feature, of CarPlay or
// of Android Auto went off or came back. Each packet is a little-endian 32-bit message id (61 to
// 66) followed by the payload of that id's internal message (qlm::NotificationMsg from its
// offset 8 on); each accepted one is pushed, as that internal message, to the hub's queue
// "NOTIFICATION", where the notification adaptor turns it into a notification. Anything else is
// logged and dropped.

#include "libmesquite/include/AppMessages.h"
#include "platform/jorn/Frame.h"

#include <optional>
#include <string>

namespace cindral_host {

// The bytes of a packet's payload after its message id, and of the whole packet.
constexpr unsigned int kWirelessPayloadSize = sizeof(qlm::NotificationMsg) - sizeof(qlm::BaseMsg);
constexpr unsigned int kWirelessPacketSize = 4 + kWirelessPayloadSize;

// The internal message a packet carries, or, when it carries none, why (for the log line).
struct WirelessRead {
    std::optional<qlm::NotificationMsg> message;
    std::string refusal;
};

// Reads one packet. A longer packet is read as far as the record goes (a later sender may
// append fields); a shorter one, or one whose id is not 61 to 66, is refused. The texts reach
// the message as they came: the adaptor copies at most 19 characters of each.
WirelessRead readWirelessPacket(const char* data, unsigned int length);

// The endpoint on IPC id `id`; `notifications` is the hub's queue "NOTIFICATION".
class WirelessInput : public frame::Frame {
public:
    WirelessInput(unsigned short id, frame::Message* notifications);
    ~WirelessInput() override;

    void event_handler(unsigned long source, unsigned int length, char* data) override;

private:
    bool mThreadNamed = false;
};

} // namespace cindral_host
