// Starts the phone-manager adaptor's frame on the hub's queue "APP".
#include "libfarrow/include/QlmAppBegin.h"

#include "libfarrow/src/AppFrame.h"
#include "libfarrow/src/PhoneManagerResponse.h"
#include "libmesquite/include/AppMessages.h"
#include "libmesquite/src/KLog.h"
#include "libmesquite/src/Mesquite.h"
#include "libmesquite/src/QlmKFrame.h"
#include "libmesquite/src/QlmMessage.h"

#include <atomic>
#include <chrono>
#include <vector>

namespace qlm {

// Puts an AppFrame on the hub's "APP" queue, runs it, and at the end joins it and empties the
// queue. The constructor needs the hub's endpoint, its interface and the queue; without one of
// them it logs an error and leaves mAppFrame null, which the destructor takes as nothing to undo.
// The two free functions at the end wrap creation and deletion for callers.
QlmAppBegin::QlmAppBegin() : mAppFrame(nullptr)
{
    Mesquite* hub = Mesquite::getInstance();
    QlmKFrame* endpoint = hub->getKFrame();
    frame::Message* appQueue = hub->getMessage() != nullptr ? hub->getMessage()->get(QlmMessage::INDEX_APP) : nullptr;
    if (endpoint == nullptr || endpoint->getInterface() == nullptr || appQueue == nullptr) {
        KLOG_ERROR("no endpoint(%p) or interface or APP queue(%p): phone-manager adaptor not started",
                   static_cast<void*>(endpoint), static_cast<void*>(appQueue));
        return;
    }
    const std::vector<frame::QueueInfo> queues{frame::QueueInfo(QlmMessage::kMsgName[QlmMessage::INDEX_APP], appQueue)};
    mAppFrame = new AppFrame(endpoint->getInterface(), appQueue, queues);
    mAppFrame->run();
}

QlmAppBegin::~QlmAppBegin()
{
    KLOG_VERBOSE("destructor ptr:%p", static_cast<void*>(this));
    if (mAppFrame == nullptr) {
        return;
    }
    // The frame's thread has to end before its object is deleted and before the loop below becomes
    // the queue's reader.
    mAppFrame->join();
    delete mAppFrame;
    mAppFrame = nullptr;
    // What is left on the queue has no reader any more; device lists own their arrays.
    Mesquite* hub = Mesquite::mInstance.load();
    frame::Message* appQueue = hub != nullptr && hub->getMessage() != nullptr
                                   ? hub->getMessage()->get(QlmMessage::INDEX_APP)
                                   : nullptr;
    const std::atomic<bool> stop{false};
    frame::Message::Item item;
    // The deadline is the present moment, so the loop ends when the queue is empty instead of
    // waiting for more.
    while (appQueue != nullptr && appQueue->take(item, stop, std::chrono::steady_clock::now())) {
        // The length is checked before the cast, so a shorter message is not read as a device
        // list. The id needs no check here, as ReleaseDeviceList ignores other messages.
        if (item.type == kAppEventInternal && item.length >= sizeof(DeviceListRefMsg)) {
            PhoneManagerResponse::ReleaseDeviceList(reinterpret_cast<BaseMsg*>(item.bytes.data()));
        }
    }
}

} // namespace qlm

qlm::QlmAppBegin* farrow_start_phone_manager_adaptor() { return new qlm::QlmAppBegin(); }

void farrow_stop_phone_manager_adaptor(qlm::QlmAppBegin* adaptor) { delete adaptor; }
