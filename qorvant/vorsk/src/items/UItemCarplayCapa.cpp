// Retries of the CarPlay capability check.
#include "qorvant/vorsk/src/items/UItemCarplayCapa.h"

#include "qorvant/vorsk/src/base/ULog.h"
#include "qorvant/vorsk/src/UMessages.h"
#include "qorvant/vorsk/src/base/UNotifier.h"

namespace qlm::usb {

int UItemCarplayCapa::Process(const timespec& now, int& remainMs)
{
    if (!WaitStep(now, remainMs, kIntervalMs, "carplay_capa")) {
        return 0;
    }
    ++m_count;
    NotifyCarplayCapa();
    if (m_count >= kPushes) {
        remainMs = 10000;
        return 1;
    }
    m_last_ts = now;
    m_step = 1;
    remainMs = kIntervalMs;
    return 0;
}

void UItemCarplayCapa::NotifyCarplayCapa()
{
    UMsgCarplayCapa message{};
    message.header.origin = MSG_ORIGIN_UMONITOR;
    message.header.msgId = MSGID_USB_CARPLAY_CAPA;
    message.port = m_port;
    ULOG(kLogNormal, "port%d retry:%d", m_port, m_count);
    if (m_notifier != nullptr) {
        m_notifier->Push2USB(kInternalMsgEventType, sizeof message, reinterpret_cast<const char*>(&message));
    }
}

} // namespace qlm::usb
