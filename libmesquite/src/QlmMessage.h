#pragma once
// The six named in-process queues of a process of the connection-manager family. Each is read
// by exactly one frame; any thread may push.

#include "platform/jorn/Message.h"

#include <memory>

namespace qlm {

class QlmMessage {
public:
    enum Index {
        INDEX_USB = 0,
        INDEX_TARQ = 1,
        INDEX_APP = 2,
        INDEX_UEVENT = 3,
        INDEX_UMONITOR = 4,
        INDEX_NOTIFICATION = 5,
        kCount = 6,
    };
    // Queue names in index order: "USB", "TARQ", "APP", "UEVENT", "UMONITOR", "NOTIFICATION".
    static const char* const kMsgName[kCount];

    QlmMessage();
    virtual ~QlmMessage();
    QlmMessage(const QlmMessage&) = delete;
    QlmMessage& operator=(const QlmMessage&) = delete;

    // The queue at `index`; null for an index outside 0 to 5.
    frame::Message* get(int index) const;

private:
    std::unique_ptr<frame::Message> mMessages[kCount];
};

} // namespace qlm
