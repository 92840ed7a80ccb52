// Starts the notification adaptor in the calling process.
#include "libcindral/src/NotificationBegin.h"

#include "libcindral/src/NotificationFrame.h"
#include "libcindral/src/client/QlmNotificationClient.h"
#include "libmesquite/src/KLog.h"
#include "libmesquite/src/Mesquite.h"
#include "libmesquite/src/QlmKFrame.h"
#include "libmesquite/src/QlmMessage.h"

#include <new>
#include <vector>

namespace qlm {

NotificationBegin::NotificationBegin()
{
    // The hub is made once even when another of its users starts at the same time.
    Mesquite* hub = Mesquite::getInstance();
    QlmMessage* messages = hub->getMessage();
    frame::Message* queue = messages != nullptr ? messages->get(QlmMessage::INDEX_NOTIFICATION) : nullptr;
    const std::vector<frame::QueueInfo> queues{
        frame::QueueInfo(QlmMessage::kMsgName[QlmMessage::INDEX_NOTIFICATION], queue)};
    // The notification manager's clients are made before the frame takes its first message (both
    // are made without a connection). Started later on a thread of their own, a message taken
    // before the subscription client existed left its notification unwatched, its dismissal never
    // seen, and a start still under way at the process's end wrote into the client as it went.
    client::Qlm_Notification_Client::GetInstance().QlmNotification_Start();
    QlmKFrame* endpoint = hub->getKFrame();
    if (endpoint != nullptr) {
        mFrame.reset(new (std::nothrow) NotificationFrame(endpoint->getInterface(), queue, queues));
    }
    if (mFrame == nullptr) {
        KLOG_ERROR("failed to new frame instance");
    } else {
        mFrame->run();
    }
}

NotificationBegin::~NotificationBegin()
{
    if (mFrame != nullptr) {
        mFrame->join();
        mFrame.reset();
    }
}

} // namespace qlm
