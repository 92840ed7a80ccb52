// Starts and stops the USB device service's three frames on the process's IPC hub.
#include "qorvant/vorsk/src/UBegin.h"

#include "libmesquite/src/Mesquite.h"
#include "libmesquite/src/QlmKFrame.h"
#include "libmesquite/src/QlmMessage.h"
#include "qorvant/vorsk/src/frames/UEventFrame.h"
#include "qorvant/vorsk/src/frames/UFrame.h"
#include "qorvant/vorsk/src/base/ULog.h"
#include "qorvant/vorsk/src/frames/UMonitorFrame.h"

#include <new>
#include <vector>

namespace qlm {

namespace {

// Trace channel of the start and ready markers, as the daemon writes its own.
constexpr int kMarkerChannel = 3584;
// Goes with kMarkerChannel in each LogMarker call.
constexpr int kMarkerSubchannel = 1792;

void LogMarker(const char* text)
{
    zq_log_print(__FILE__, __func__, __LINE__, usb::kLogNormal, kMarkerChannel, kMarkerSubchannel, "%s", text);
}

// The event and monitor frames sleep until they have work: their Stop wakes them.
void Join(usb::UFrame& frame) { frame.join(); }
void Join(usb::UEventFrame& frame) { frame.Stop(); }
void Join(usb::UMonitorFrame& frame) { frame.Stop(); }

// Joins before it deletes, so that the frame's thread no longer runs on the object when it goes.
// The pointer comes by reference and ends as null; a frame that was never allocated is null
// already and is skipped.
template <typename Frame>
void Stop(Frame*& frame)
{
    if (frame != nullptr) {
        Join(*frame);
        delete frame;
        frame = nullptr;
    }
}

} // namespace

UBegin::UBegin()
{
    ULOG(usb::kLogLife, "constructor ptr:%p", static_cast<void*>(this));
    LogMarker("vorsk start");
    Mesquite* hub = Mesquite::getInstance();
    QlmMessage* queues = hub->getMessage();
    std::shared_ptr<jorn::Interface> interface = hub->getKFrame()->getInterface();
    frame::Message* tarq = queues->get(QlmMessage::INDEX_TARQ);

    // The daemon's queue, under its name: where the frame pushes what it has for the daemon.
    std::vector<frame::QueueInfo> pushList{frame::QueueInfo(QlmMessage::kMsgName[QlmMessage::INDEX_TARQ], tarq)};
    // With nothrow a failed allocation gives null instead of an exception, so it is logged and the
    // other frames still start.
    m_uframe = new (std::nothrow) usb::UFrame(interface, queues->get(QlmMessage::INDEX_USB), pushList);
    if (m_uframe != nullptr) {
        m_uframe->run();
    } else {
        ULOG(usb::kLogFailure, "failed to new uframe instance");
    }

    pushList = {frame::QueueInfo(QlmMessage::kMsgName[QlmMessage::INDEX_TARQ], tarq)};
    m_ueventframe = new (std::nothrow) usb::UEventFrame(interface, queues->get(QlmMessage::INDEX_UEVENT), pushList);
    if (m_ueventframe != nullptr) {
        m_ueventframe->run();
    } else {
        ULOG(usb::kLogFailure, "failed to new ueventframe instance");
    }

    // Unlike the two frames above, this one is given no push list, only the interface and its own
    // queue.
    m_umonitorframe = new (std::nothrow) usb::UMonitorFrame(interface, queues->get(QlmMessage::INDEX_UMONITOR));
    if (m_umonitorframe != nullptr) {
        m_umonitorframe->run();
    } else {
        ULOG(usb::kLogFailure, "failed to new umonitorframe instance");
    }
    LogMarker("vorsk ready");
}

UBegin::~UBegin()
{
    ULOG(usb::kLogLife, "destructor ptr:%p", static_cast<void*>(this));
    // The frames stop in the reverse of their start order, and each Stop returns only after its
    // Join.
    Stop(m_umonitorframe);
    Stop(m_ueventframe);
    Stop(m_uframe);
}

} // namespace qlm

// The caller owns the result and gives it back through vorsk_stop_usb_service.
qlm::UBegin* vorsk_start_usb_service() { return new qlm::UBegin(); }

// Runs the destructor, so it blocks until the frames have been joined. A null service does
// nothing.
void vorsk_stop_usb_service(qlm::UBegin* service) { delete service; }
