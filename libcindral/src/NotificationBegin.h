#pragma once
// Starts the notification adaptor in the calling process: the frame on the queue
// "NOTIFICATION" of the process's IPC hub and the notification-manager client. The adaptor
// works as long as this object lives.

#include <memory>

namespace qlm {

class NotificationFrame;

class NotificationBegin {
public:
    NotificationBegin();
    virtual ~NotificationBegin();
    NotificationBegin(const NotificationBegin&) = delete;
    NotificationBegin& operator=(const NotificationBegin&) = delete;

private:
    std::unique_ptr<NotificationFrame> mFrame;  // null when it could not be made
};

} // namespace qlm
