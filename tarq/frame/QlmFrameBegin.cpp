// Starts, inside the daemon, everything that talks to the process's IPC hub.
#include "tarq/frame/QlmFrameBegin.h"

#include "libmesquite/src/Mesquite.h"
#include "libmesquite/src/QlmKFrame.h"
#include "libmesquite/src/QlmMessage.h"
#include "tarq/frame/FrameLibraries.h"
#include "tarq/frame/FrameLog.h"
#include "tarq/frame/TarqFrame.h"

#include <vector>

namespace qlm {

using vosk::kErr;

QlmFrameBegin::QlmFrameBegin(QlmAdapterToTarq* adapter)
    : mpAdapterToTarq(adapter), frame(nullptr), appStarter(nullptr), usbStarter(nullptr)
{
    TARQ_LOG(FRAME_LOG, DLT_LOG_DEBUG, "constructor ptr:", printed("%p", static_cast<void*>(this)));

    Mesquite* hub = Mesquite::getInstance();
    QlmMessage* queues = hub->getMessage();
    if (queues == nullptr || hub->getKFrame() == nullptr) {
        TARQ_LOG(FRAME_LOG, DLT_LOG_ERROR, kErr, "the hub has no queues, the daemon frame is not started");
    } else {
        // The daemon frame answers the USB device service and the phone-manager adaptor.
        const std::vector<frame::QueueInfo> pushList{
            frame::QueueInfo(QlmMessage::kMsgName[QlmMessage::INDEX_USB], queues->get(QlmMessage::INDEX_USB)),
            frame::QueueInfo(QlmMessage::kMsgName[QlmMessage::INDEX_APP], queues->get(QlmMessage::INDEX_APP)),
        };
        frame = new TarqFrame(hub->getKFrame()->getInterface(), queues->get(QlmMessage::INDEX_TARQ), pushList);
        if (mpAdapterToTarq != nullptr) {
            frame->setAdapterToTarq(mpAdapterToTarq);
            frame->run();
        } else {
            TARQ_LOG(FRAME_LOG, DLT_LOG_ERROR, kErr, "mpAdapterToTarq is null");
        }
    }

    usbStarter = FrameLibraries::startUsbService();
    appStarter = FrameLibraries::startPhoneManagerAdaptor();
    TARQ_LOG(FRAME_LOG, DLT_LOG_INFO, "[PERF] Pontilo - start");
}

void QlmFrameBegin::prepareAhead()
{
    FrameLibraries::loadAhead();
    (void)Mesquite::getInstance();
}

QlmFrameBegin::~QlmFrameBegin()
{
    TARQ_LOG(FRAME_LOG, DLT_LOG_DEBUG, "destructor ptr:", printed("%p", static_cast<void*>(this)));
    // The USB device service goes first, so that nothing new reaches the daemon frame; its
    // threads must not outlive what they use while the process goes on or ends.
    FrameLibraries::stopUsbService(usbStarter);
    usbStarter = nullptr;
    FrameLibraries::stopPhoneManagerAdaptor(appStarter);
    appStarter = nullptr;
    if (frame != nullptr) {
        frame->join();
        delete frame;
        frame = nullptr;
    }
}

} // namespace qlm
