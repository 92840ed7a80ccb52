// The IPC hub of one process: the six named queues and the endpoint frame on IPC id 12.
#include "libmesquite/src/Mesquite.h"

#include "libmesquite/src/KLog.h"
#include "libmesquite/src/QlmKFrame.h"
#include "libmesquite/src/QlmMessage.h"

#include <vector>

namespace qlm {

std::atomic<Mesquite*> Mesquite::mInstance{nullptr};
std::once_flag Mesquite::mCreateOnce;

Mesquite* Mesquite::getInstance()
{
    // Two frames starting on different threads must not open IPC id 12 twice.
    std::call_once(mCreateOnce, [] { mInstance.store(new Mesquite()); });
    return mInstance.load();
}

Mesquite::Mesquite()
{
    KLOG_VERBOSE("constructor ptr:%p", static_cast<void*>(this));
    CreateMsgAndKFrame();
}

Mesquite::~Mesquite()
{
    KLOG_VERBOSE("destructor ptr:%p", static_cast<void*>(this));
    DestroyMsgAndKFrame();
}

void Mesquite::CreateMsgAndKFrame()
{
    if (mMessage || mKFrame) {
        KLOG_WARN("queues(%p) or endpoint(%p) exist already", static_cast<void*>(mMessage.get()),
                  static_cast<void*>(mKFrame.get()));
        return;
    }
    mMessage = std::make_unique<QlmMessage>();
    // The endpoint frame pushes to these three queues only.
    const std::vector<frame::QueueInfo> pushQueues{
        frame::QueueInfo(QlmMessage::kMsgName[QlmMessage::INDEX_USB], mMessage->get(QlmMessage::INDEX_USB)),
        frame::QueueInfo(QlmMessage::kMsgName[QlmMessage::INDEX_TARQ], mMessage->get(QlmMessage::INDEX_TARQ)),
        frame::QueueInfo(QlmMessage::kMsgName[QlmMessage::INDEX_APP], mMessage->get(QlmMessage::INDEX_APP)),
    };
    mKFrame = std::make_unique<QlmKFrame>(pushQueues);
    if (!mKFrame->run()) {
        KLOG_ERROR("endpoint frame not running: IPC id %d is not open", static_cast<int>(kEndpointId));
    }
}

void Mesquite::DestroyMsgAndKFrame()
{
    if (mKFrame) {
        mKFrame->join();
        mKFrame.reset();
    }
    mMessage.reset();
}

} // namespace qlm
