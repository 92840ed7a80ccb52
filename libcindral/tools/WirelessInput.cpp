// The host's endpoint for wireless-availability packets.
#include "libcindral/tools/WirelessInput.h"

#include "common/WireRecord.h"
#include "libmesquite/include/BaseMsg.h"
#include "libmesquite/src/KLog.h"
#include "libmesquite/src/QlmMessage.h"

#include <cstring>
#include <pthread.h>

namespace cindral_host {

namespace {

// Origin code of the host's messages; no receiver reads it, and none of the hub's senders uses 7.
constexpr uint8_t kOriginWirelessInput = 7;

const char* queueName()
{
    return qlm::QlmMessage::kMsgName[qlm::QlmMessage::INDEX_NOTIFICATION];
}

} // namespace

WirelessRead readWirelessPacket(const char* data, unsigned int length)
{
    uint32_t id = 0;
    if (!wire::readRecord(data, length, id)) {
        return {std::nullopt, "holds no message id"};
    }
    if (id < qlm::MSGID_NOTI_PNT_WIRELESS_OFF || id > qlm::MSGID_NOTI_AA_WIRELESS_ON) {
        return {std::nullopt, "message id " + std::to_string(id) + " is no wireless availability (61 to 66)"};
    }
    if (length < kWirelessPacketSize) {
        return {std::nullopt, "message id " + std::to_string(id) + " needs " + std::to_string(kWirelessPacketSize) +
                                  " bytes"};
    }
    // The payload is the message's own bytes after its header.
    qlm::NotificationMsg message{};
    std::memcpy(reinterpret_cast<char*>(&message) + sizeof(qlm::BaseMsg), data + sizeof(id), kWirelessPayloadSize);
    message.header.origin = kOriginWirelessInput;
    message.header.msgId = id;
    std::memset(message.padding, 0, sizeof(message.padding));
    // The byte is a flag to the sender; the adaptor passes it on as 0 or 1.
    message.dismissable = message.dismissable != 0 ? 1 : 0;
    return {message, ""};
}

WirelessInput::WirelessInput(unsigned short id, frame::Message* notifications)
    : frame::Frame(id, {frame::QueueInfo(queueName(), notifications)}, nullptr)
{
}

WirelessInput::~WirelessInput()
{
    join();
}

void WirelessInput::event_handler(unsigned long source, unsigned int length, char* data)
{
    if (!mThreadNamed) {
        pthread_setname_np(pthread_self(), "noti_input");
        mThreadNamed = true;
    }
    const WirelessRead read = readWirelessPacket(data, length);
    if (!read.message) {
        KLOG_WARN("wireless availability from IPC id %lu dropped: %u bytes, %s", source, length,
                  read.refusal.c_str());
        return;
    }
    KLOG_DEBUG("wireless availability %u from IPC id %lu", read.message->header.msgId, source);
    push(queueName(), qlm::kInternalMsgEventType, sizeof(qlm::NotificationMsg),
         reinterpret_cast<const char*>(&*read.message));
}

} // namespace cindral_host
