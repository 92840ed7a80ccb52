// The frame on the queue "NOTIFICATION".
#include "libcindral/src/NotificationFrame.h"

#include "libcindral/src/client/QlmNotificationClient.h"
#include "libmesquite/include/BaseMsg.h"
#include "libmesquite/src/KLog.h"

#include <pthread.h>

#include <cstring>
#include <thread>

namespace qlm {

namespace {

constexpr const char* kTag = "Notification";

// Copies a text of at most 19 characters and its terminator; the source may lack one.
void copyText(char (&target)[20], const char (&source)[20])
{
    const std::size_t length = strnlen(source, sizeof(source) - 1);
    std::memcpy(target, source, length);
    target[length] = '\0';
}

void logValues(const char* name, const char* headline, int textIdHmi, int dismissable, int iconRefId, int priority,
               int dismissed, int timestamp, int triggerAction)
{
    KLOG_INFO("[%s] name:%s, headline:%s, textIdHmi:%d, Dismissable:%d, RefID:%d, Priority:%d, Dissmissed:%d, "
              "Time:%d, Trigger:%d\n",
              kTag, name, headline, textIdHmi, dismissable, iconRefId, priority, dismissed, timestamp, triggerAction);
}

const char* idLine(uint32_t msgId)
{
    switch (msgId) {
    case MSGID_NOTI_PNT_WIRELESS_OFF:
        return "[%s] PNWL Disabled\n";
    case MSGID_NOTI_PNT_WIRELESS_ON:
        return "[%s] PNWL Enabled\n";
    case MSGID_NOTI_CP_WIRELESS_OFF:
        return "[%s] CPWL Disabled\n";
    case MSGID_NOTI_CP_WIRELESS_ON:
        return "[%s] CPWL Enabled\n";
    case MSGID_NOTI_AA_WIRELESS_OFF:
        return "[%s] AAWL Disabled\n";
    case MSGID_NOTI_AA_WIRELESS_ON:
        return "[%s] AAWL Enabled\n";
    default:
        return nullptr;
    }
}

} // namespace

NotificationFrame::NotificationFrame(std::shared_ptr<jorn::Interface>& interface, frame::Message* queue,
                                     const std::vector<frame::QueueInfo>& queues)
    : frame::Frame(interface, frame::BLOCKING, queue, queues, nullptr)
{
    KLOG_VERBOSE("constructor ptr:%p", static_cast<void*>(this));
}

NotificationFrame::~NotificationFrame()
{
    KLOG_VERBOSE("destructor ptr:%p", static_cast<void*>(this));
    std::unique_lock<std::mutex> lock(mPostsMutex);
    mPostsDone.wait(lock, [this] { return mPostsRunning == 0; });
}

void NotificationFrame::event_handler(unsigned long source, unsigned int length, char* data)
{
    KLOG_VERBOSE("src:%lx len:%d", source, static_cast<int>(length));
    if (!mThreadNamed) {
        pthread_setname_np(pthread_self(), "qlm_noti");
        mThreadNamed = true;
    }
    if (length == 0 || data == nullptr) {
        return;
    }
    if (source == kInternalMsgEventType) {
        HandleQlm(length, data);
    } else {
        KLOG_WARN("unknown message src:%lx len:%d", source, static_cast<int>(length));
    }
}

QlmBraxNotifications NotificationFrame::toRecord(const NotificationMsg& message)
{
    QlmBraxNotifications record{};
    copyText(record.name, message.name);
    record.dismissable = message.dismissable;
    record.dismissed = 0;
    copyText(record.headline, message.headline);
    record.iconRefID = message.iconRefId;
    record.priority = 0;
    record.textIdHmi = message.textIdHmi;
    record.timestamp = 100;
    record.triggerAction = 0;
    return record;
}

void NotificationFrame::HandleQlm(unsigned int length, char* data)
{
    // Every id carries the whole record: a shorter message is refused as a whole.
    if (length < sizeof(NotificationMsg) || data == nullptr) {
        KLOG_ERROR("wrong size(%d) or no str(%p)", static_cast<int>(length), static_cast<void*>(data));
        return;
    }
    NotificationMsg message;
    std::memcpy(&message, data, sizeof(message));
    const QlmBraxNotifications record = toRecord(message);
    // The message's texts may lack a terminator: the record's bounded copies are logged.
    logValues(record.name, record.headline, message.textIdHmi, message.dismissable, message.iconRefId, 0, 0, 100, 0);

    const char* line = idLine(message.header.msgId);
    if (line == nullptr) {
        KLOG_WARN("[%s] unknown msgID:%d", kTag, static_cast<int>(message.header.msgId));
        return;
    }
    KLOG_INFO(line, kTag);  // NOLINT: the line is one of the fixed formats above
    logValues(record.name, record.headline, record.textIdHmi, record.dismissable, record.iconRefID, record.priority,
              record.dismissed, record.timestamp, record.triggerAction);

    {
        std::lock_guard<std::mutex> lock(mPostsMutex);
        ++mPostsRunning;
    }
    std::thread([this, record] {
        pthread_setname_np(pthread_self(), "qlm_noti_client");
        client::Qlm_Notification_Client::GetInstance().hanldeJronUpdateWlanNoti(record);
        std::lock_guard<std::mutex> lock(mPostsMutex);
        --mPostsRunning;
        mPostsDone.notify_all();
    }).detach();
}

} // namespace qlm
