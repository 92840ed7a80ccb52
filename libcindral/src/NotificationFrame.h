#pragma once
// The frame on the queue "NOTIFICATION": turns each wireless-availability message (ids 61 to
// 66) into one notification, created by the notification-manager client on a thread of its
// own.

#include "libcindral/include/QlmBraxNotifications.h"
#include "libmesquite/include/AppMessages.h"
#include "platform/jorn/Frame.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

namespace qlm {

class NotificationFrame : public frame::Frame {
public:
    NotificationFrame(std::shared_ptr<jorn::Interface>& interface, frame::Message* queue,
                      const std::vector<frame::QueueInfo>& queues);
    ~NotificationFrame() override;

    void event_handler(unsigned long source, unsigned int length, char* data) override;
    void HandleQlm(unsigned int length, char* data);

    // The record that a message becomes; texts longer than 19 characters are cut.
    static QlmBraxNotifications toRecord(const NotificationMsg& message);

private:
    bool mThreadNamed = false;
    // The notifications' threads still running: the frame ends only after them, as they use the
    // notification client, which lives until the process exits.
    std::mutex mPostsMutex;
    std::condition_variable mPostsDone;
    int mPostsRunning = 0;
};

} // namespace qlm
