// The uevent loop of the event thread: one kernel uevent at a time into the device tree.
#include "qorvant/vorsk/src/netlink/UNetLink.h"
#include "qorvant/vorsk/src/base/UOutput.h"

#include "qorvant/vorsk/src/lists/UListNode.h"
#include "qorvant/vorsk/src/base/ULog.h"
#include "qorvant/vorsk/src/USingleton.h"

#include <cstring>

namespace qlm::usb {

UNetLink::UNetLink(UNotifier* notifier, std::unique_ptr<UUeventSource> source)
    : m_source(source ? std::move(source) : UUeventSource::MakeDefault()), m_notifier(notifier)
{
    m_lists = USingleton<UListNode>::GetInstance();
    if (!m_lists) {
        ULOG(kLogFailure, "failed to get listnode instance");
    }
}

UNetLink::~UNetLink()
{
    ULOG(kLogLife, "destructor ptr:%p", static_cast<void*>(this));
}

int UNetLink::InitNetlink()
{
    return m_source->Open();
}

bool UNetLink::DriveNetLink()
{
    std::size_t length = 0;
    std::memset(m_buffer, 0, sizeof m_buffer);
    // Nothing else is due on this thread: it sleeps until the kernel speaks.
    const UUeventSource::Result first = m_source->Receive(m_buffer, kBufferSize, -1, length);
    if (first == UUeventSource::Result::Dropped) {
        return true;
    }
    if (first != UUeventSource::Result::Datagram) {
        return false;
    }
    // The frames told of the burst wake once it is handled (see QueueWakesHeld).
    const QueueWakesHeld held;
    ProcessDatagram(m_buffer, length);
    // The kernel sends a device's uevents in a burst (the device, then each interface); those
    // already waiting are handled in the same call, in order, so that a long burst cannot fill
    // the socket.
    for (;;) {
        std::memset(m_buffer, 0, sizeof m_buffer);
        if (m_source->Receive(m_buffer, kBufferSize, 0, length) != UUeventSource::Result::Datagram) {
            return true;
        }
        ProcessDatagram(m_buffer, length);
    }
}

void UNetLink::Interrupt()
{
    m_source->Interrupt();
}

void UNetLink::ProcessDatagram(const char* bytes, std::size_t length)
{
    if (m_data.ParseData(bytes, length)) {
        ProcessNetLinkData(&m_data);
    }
}

void UNetLink::ProcessNetLinkData(UNetLinkData* data)
{
    if (data == nullptr || !m_lists || m_notifier == nullptr) {
        ULOG(kLogFailure, "netlink_data(%p) or lists(%p) or notifier(%p) is null", static_cast<void*>(data),
             static_cast<void*>(m_lists.get()), static_cast<void*>(m_notifier));
        return;
    }
    const char* devpath = data->GetDevPath();
    switch (data->GetAction()) {
    case ACTION_ADD:
        if (auto node = m_lists->InsertNode(data->GetSubSystem(), devpath, m_notifier)) {
            data->PrintData(true);
            node->ActionAdd(data);
        }
        break;
    case ACTION_REMOVE:
        if (auto node = m_lists->FindNode(devpath)) {
            data->PrintData(true);
            node->ActionRemove();
        }
        m_lists->RemoveNode(devpath);
        break;
    case ACTION_CHANGE:
        if (auto node = m_lists->FindNode(devpath)) {
            data->PrintData(true);
            node->ActionChange(data);
            break;
        }
        switch (data->GetSubSystem()) {
        case SUBSYSTEM_TTY:
        case SUBSYSTEM_EXTCON:
        case SUBSYSTEM_UDC:
            if (auto node = m_lists->InsertNode(data->GetSubSystem(), devpath, m_notifier)) {
                data->PrintData(true);
                node->ActionAdd(data);
            }
            break;
        default:
            break;
        }
        break;
    default:
        break;
    }
}

} // namespace qlm::usb
