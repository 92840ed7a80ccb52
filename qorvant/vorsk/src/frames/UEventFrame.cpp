// The event frame: opens the uevent socket, runs the start-up scan and the uevent loop.
#include "qorvant/vorsk/src/frames/UEventFrame.h"

#include "common/Settings.h"
#include "libmesquite/include/UsbMessages.h"
#include "qorvant/vorsk/src/UClock.h"
#include "qorvant/vorsk/src/netlink/UDev.h"
#include "qorvant/vorsk/src/base/ULog.h"
#include "qorvant/vorsk/src/netlink/UNetLink.h"
#include "qorvant/vorsk/src/base/UNotifier.h"
#include "qorvant/vorsk/src/base/UPort.h"
#include "qorvant/vorsk/src/base/USetting.h"
#include "qorvant/vorsk/src/USingleton.h"
#include "qorvant/vorsk/src/netlink/UUeventSource.h"

#include <new>
#include <pthread.h>

namespace qlm::usb {

UEventFrame::UEventFrame(std::shared_ptr<jorn::Interface>& interface, frame::Message* input,
                         const std::vector<frame::QueueInfo>& pushList, std::unique_ptr<UUeventSource> source)
    : frame::Frame(interface, frame::NONBLOCKING, input, pushList)
{
    ULOG(kLogLife, "constructor ptr:%p", static_cast<void*>(this));
    m_notifier = UNotifier::OnProcessHub();
    m_netlink.reset(new (std::nothrow) UNetLink(m_notifier.get(), std::move(source)));
    if (!m_netlink) {
        ULOG(kLogFailure, "failed to new netlink instance");
    }
    m_dev.reset(new (std::nothrow) UDev(m_notifier.get()));
    if (!m_dev) {
        ULOG(kLogFailure, "failed to new dev instance");
    }
    m_setting = USingleton<USetting>::GetInstance();
    if (!m_setting) {
        ULOG(kLogFailure, "failed to get setting instance");
    }
}

int UEventFrame::OpenRetryMs() { return zorv::positiveSetting("VORSK_OPEN_RETRY_MS", kOpenRetryMs); }

UEventFrame::~UEventFrame()
{
    ULOG(kLogLife, "destructor ptr:%p", static_cast<void*>(this));
}

void UEventFrame::event_handler(unsigned long /*source*/, unsigned int /*length*/, char* /*data*/)
{
    switch (m_state) {
    case STATE_NONE:
        Init();
        m_state = STATE_OPENING;
        return;
    case STATE_OPENING:
        if (m_netlink && m_netlink->InitNetlink() == 0) {
            m_state = STATE_SCANNING;
        }
        // The socket is retried, and the scan starts, one pause later.
        PauseAfterOpen();
        return;
    case STATE_SCANNING:
        if (m_dev) {
            NotifyScanToUsb(MSGID_UEVENT_SCAN_PREPARED);
            m_dev->ScanDevices();
            NotifyScanToUsb(MSGID_UEVENT_SCAN_FINISHED);
            NotifyHubCommunication();
        }
        m_state = STATE_RUNNING;
        return;
    case STATE_RUNNING:
        // The thread waits for the next uevent again at once after a burst: a frame's next call
        // comes only after its idle pace (10 ms), which would hold back a uevent that arrives
        // just after the burst (a phone's interface a little after its device) that long. It
        // returns to the frame only when a wait ends without a uevent (the frame is stopping).
        do {
            if (m_setting && m_setting->IsScaning()) {
                ULOG(kLogNormal, "defensive code for scan_finished");
                NotifyScanToUsb(MSGID_UEVENT_SCAN_FINISHED);
            }
        } while (m_netlink && m_netlink->DriveNetLink());
        return;
    default:
        ULOG(kLogUnexpected, "unknown state:%d", static_cast<int>(m_state));
        return;
    }
}

void UEventFrame::Stop()
{
    {
        std::lock_guard<std::mutex> lock(m_stopMutex);
        m_stopping = true;
    }
    m_stopChanged.notify_all();
    if (m_netlink) {
        m_netlink->Interrupt();
    }
    join();
}

void UEventFrame::PauseAfterOpen()
{
    const std::shared_ptr<UClock> clock = UClock::Get();
    timespec now{};
    if (!clock->Now(now)) {
        clock->SleepMs(OpenRetryMs());
        return;
    }
    std::unique_lock<std::mutex> lock(m_stopMutex);
    clock->WaitUntil(lock, m_stopChanged, UClock::AddMs(now, OpenRetryMs()), [this] { return m_stopping; });
}

void UEventFrame::Init()
{
    ULOG(kLogDetail, "Init");
    pthread_setname_np(pthread_self(), "qlm_uevent");
    if (!m_notifier) {
        ULOG(kLogFailure, "notifier is null");
        return;
    }
    m_notifier->SendExternalOpticalStatus();
    m_notifier->SendExternalOpticalErrorCode();
    m_notifier->SendOverCurrent(false);
}

void UEventFrame::NotifyScanToUsb(E_MSGID id)
{
    if (!m_notifier) {
        ULOG(kLogFailure, "notifier is null");
        return;
    }
    UMsgPort message = makeMsg<UMsgPort>(MSG_ORIGIN_UEVENT, id);
    ULOG(kLogDetail, "msgID:%d", static_cast<int>(id));
    m_notifier->Push2USB(kInternalMsgEventType, sizeof message, reinterpret_cast<const char*>(&message));
}

void UEventFrame::NotifyHubCommunication()
{
    if (!m_notifier) {
        ULOG(kLogFailure, "notifier is null");
        return;
    }
    if (UPort::m_hub_max_port.load() != 2) {
        m_notifier->SendDiagHubSupport(false);
        m_notifier->SendStatusCommunication(true);
        m_notifier->SendFaultyCommunication(true);
    }
}

} // namespace qlm::usb
