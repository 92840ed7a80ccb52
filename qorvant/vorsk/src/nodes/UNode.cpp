// The common part of the device tree's nodes.
#include "qorvant/vorsk/src/nodes/UNode.h"

#include "qorvant/vorsk/src/base/ULog.h"
#include "qorvant/vorsk/src/UMessages.h"
#include "qorvant/vorsk/src/base/UNotifier.h"

namespace qlm::usb {

// Holds what the device tree's nodes share: an identity fixed at construction, default actions
// that only log, and the sending of port messages. A null path becomes an empty string, and a null
// notifier is accepted here and reported only when PushNodeMessage needs it.
UNode::UNode(E_SUBSYSTEM subsystem, const char* devpath, UNotifier* notifier)
    : m_subsystem(subsystem), m_devpath(devpath != nullptr ? devpath : ""), m_notifier(notifier)
{
}

void UNode::ActionAdd(UEventData* data)
{
    ULOG(kLogLife, "%p", static_cast<void*>(data));
}

void UNode::ActionChange(UEventData* data)
{
    ULOG(kLogLife, "%p", static_cast<void*>(data));
}

bool UNode::HaveData(UEventData* data)
{
    if (data == nullptr) {
        ULOG(kLogFailure, "event_data is null");
        return false;
    }
    return true;
}

void UNode::PushNodeMessage(E_MSGID id, std::uint8_t port)
{
    if (m_notifier == nullptr) {
        ULOG(kLogFailure, "notifier is null");
        return;
    }
    // Zeroed first because the structure is pushed as raw bytes, including fields not set below.
    UMsgPort message{};
    message.header.origin = MSG_ORIGIN_UEVENT;
    message.header.msgId = id;
    message.port = port;
    ULOG(kLogNormal, "msgID:%d port:%d", id, port);
    m_notifier->Push2USB(kInternalMsgEventType, sizeof message, reinterpret_cast<const char*>(&message));
}

} // namespace qlm::usb
