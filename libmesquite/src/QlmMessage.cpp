// The six named in-process queues of a process of the connection-manager family.
#include "libmesquite/src/QlmMessage.h"

#include "libmesquite/src/KLog.h"

namespace qlm {

// Creates all six queues up front and hands out plain pointers to them; the array keeps ownership,
// so a pointer from get() is valid only while this object lives.
const char* const QlmMessage::kMsgName[QlmMessage::kCount] = {"USB", "TARQ", "APP", "UEVENT", "UMONITOR",
                                                              "NOTIFICATION"};

QlmMessage::QlmMessage()
{
    KLOG_VERBOSE("constructor ptr:%p", static_cast<void*>(this));
    for (auto& message : mMessages) {
        message = std::make_unique<frame::Message>();
    }
}

QlmMessage::~QlmMessage()
{
    KLOG_VERBOSE("destructor ptr:%p", static_cast<void*>(this));
}

frame::Message* QlmMessage::get(int index) const
{
    // The count itself is refused too: 6 is one past the last queue.
    if (index < 0 || index >= kCount) {
        return nullptr;
    }
    return mMessages[index].get();
}

} // namespace qlm
