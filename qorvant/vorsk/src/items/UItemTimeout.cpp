// The mode-change, enumeration and CarPlay enumeration time-outs.
#include "qorvant/vorsk/src/items/UItemTimeout.h"

#include "qorvant/vorsk/src/base/ULog.h"
#include "qorvant/vorsk/src/UMessages.h"
#include "qorvant/vorsk/src/base/UNotifier.h"

namespace qlm::usb {

UItemTimeout::UItemTimeout(E_ITEM kind, std::uint8_t port, UNotifier* notifier)
    : UItemTimeout(kind, port, notifier, DurationMs(kind))
{
}

UItemTimeout::UItemTimeout(E_ITEM kind, std::uint8_t port, UNotifier* notifier, int durationMs)
    : UItem(kind, port, notifier), m_duration(durationMs)
{
}

int UItemTimeout::DurationMs(E_ITEM kind)
{
    switch (kind) {
    case ITEM_MODE_TIMEOUT:
        return 24000;
    case ITEM_ENUM_TIMEOUT:
        return 5000;
    case ITEM_CP_ENUM_TIMEOUT:
        return 2000;
    default:
        return 0;
    }
}

int UItemTimeout::Process(const timespec& now, int& remainMs)
{
    if (!WaitStep(now, remainMs, m_duration, "timeout")) {
        return 0;
    }
    NotifyTimeout();
    remainMs = 10000;
    return 1;
}

void UItemTimeout::NotifyTimeout()
{
    UMsgTimeout message{};
    message.header.origin = MSG_ORIGIN_UMONITOR;
    message.port = m_port;
    switch (m_kind) {
    case ITEM_MODE_TIMEOUT:
        message.header.msgId = MSGID_USB_MODE_TIMEOUT;
        ULOG(kLogNormal, "MODE_TIMEOUT port%d", m_port);
        break;
    case ITEM_ENUM_TIMEOUT:
        message.header.msgId = MSGID_USB_ENUM_TIMEOUT;
        ULOG(kLogNormal, "ENUM_TIMEOUT port%d", m_port);
        break;
    case ITEM_CP_ENUM_TIMEOUT:
        message.header.msgId = MSGID_USB_CP_ENUM_TIMEOUT;
        // A poll of the port while a phone is to come back or to leave, not a failure.
        ULOG(kLogDetail, "CP_ENUM_TIMEOUT port%d", m_port);
        break;
    default:
        ULOG(kLogUnexpected, "unknown item:%d", m_kind);
        return;
    }
    if (m_notifier != nullptr) {
        m_notifier->Push2USB(kInternalMsgEventType, sizeof message, reinterpret_cast<const char*>(&message));
    }
}

} // namespace qlm::usb
