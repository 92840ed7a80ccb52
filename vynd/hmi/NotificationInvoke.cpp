// Builds the invoke of a notification's selected action from the installed hooks.

#include "vynd/hmi/NotificationInvoke.h"

#include <mutex>

namespace vyn::core {

namespace {

std::mutex& notificationHooksMutex()
{
    // Guards the notification hooks: set once by the projection server's set-up, copied by each
    // invoke, inside the answer to a notification's write on a brax request thread.
    static std::mutex mutex;
    return mutex;
}

NotificationHooks& installedNotificationHooks()
{
    static NotificationHooks hooks;
    return hooks;
}

} // namespace

void setNotificationHooks(NotificationHooks hooks)
{
    const std::lock_guard<std::mutex> lock(notificationHooksMutex());
    installedNotificationHooks() = std::move(hooks);
}

stMLInvokeNotiAction invokeNotiActionOf(const std::string& notification, std::string& actionUri)
{
    NotificationHooks hooks;
    {
        const std::lock_guard<std::mutex> lock(notificationHooksMutex());
        hooks = installedNotificationHooks();
    }
    stMLInvokeNotiAction record{};
    actionUri.clear();
    if (hooks.notificationId) {
        record.notificationId = hooks.notificationId(notification);
    }
    if (hooks.selectedActionUri) {
        actionUri = hooks.selectedActionUri(notification);
    }
    if (hooks.fillAction && !actionUri.empty()) {
        hooks.fillAction(actionUri, record);
    }
    return record;
}

} // namespace vyn::core
