// The monitor frame: runs the monitor items, one pass per call.
#include "qorvant/vorsk/src/frames/UMonitorFrame.h"

#include "qorvant/vorsk/src/items/UListItem.h"
#include "qorvant/vorsk/src/base/ULog.h"
#include "qorvant/vorsk/src/base/UNotifier.h"
#include "qorvant/vorsk/src/USingleton.h"

#include <pthread.h>

namespace qlm::usb {

UMonitorFrame::UMonitorFrame(std::shared_ptr<jorn::Interface>& interface, frame::Message* input)
    : frame::Frame(interface, frame::NONBLOCKING, input)
{
    ULOG(kLogLife, "constructor ptr:%p", static_cast<void*>(this));
    m_notifier = UNotifier::OnProcessHub();
    if (!m_notifier) {
        return;
    }
    m_list_item = USingleton<UListItem>::GetInstance();
    if (!m_list_item) {
        ULOG(kLogFailure, "failed to get list_item instance");
        return;
    }
    m_list_item->SetNotifier(m_notifier.get());
}

UMonitorFrame::~UMonitorFrame()
{
    ULOG(kLogLife, "destructor ptr:%p", static_cast<void*>(this));
    // The list outlives this frame: it must not keep the notifier that goes with it.
    if (m_list_item) {
        m_list_item->SetNotifier(nullptr);
    }
}

void UMonitorFrame::Stop()
{
    if (m_list_item) {
        m_list_item->SetStopping(true);
    }
    join();
    if (m_list_item) {
        m_list_item->SetStopping(false);
    }
}

void UMonitorFrame::event_handler(unsigned long /*source*/, unsigned int /*length*/, char* /*data*/)
{
    if (!m_thread_named) {
        pthread_setname_np(pthread_self(), "qlm_umonitor");
        m_thread_named = true;
    }
    if (!m_list_item) {
        ULOG(kLogFailure, "list_item is null");
        return;
    }
    m_list_item->ProcessItems();
}

} // namespace qlm::usb
