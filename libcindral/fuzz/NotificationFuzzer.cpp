// Feeds arbitrary events to the notification adaptor's frame on the queue "NOTIFICATION": the
// daemon's wireless-availability messages 61 to 66 (event type 12) and anything else that could
// reach the queue. The first byte of an input picks the event type, the rest is the event.
#include "libcindral/src/NotificationFrame.h"
#include "libcindral/src/client/QlmNotificationClient.h"
#include "libmesquite/include/AppMessages.h"
#include "libmesquite/include/BaseMsg.h"
#include "libmesquite/src/Mesquite.h"
#include "libmesquite/src/QlmKFrame.h"
#include "libmesquite/src/QlmMessage.h"
#include "testsupport/FuzzSeeds.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

const std::vector<unsigned short> kNotificationEventTypes{qlm::kInternalMsgEventType, 40};

std::vector<zorv::fuzz::Seed> notificationSeeds()
{
    std::vector<zorv::fuzz::Seed> seeds;
    for (uint32_t id = 61; id <= 66; ++id) {
        qlm::NotificationMsg message{};
        message.header.origin = qlm::MSG_ORIGIN_TARQ;
        message.header.msgId = id;
        message.iconRefId = 5;
        message.textIdHmi = 73;
        std::memcpy(message.name, "Wireless", 8);
        seeds.push_back({0, std::string(reinterpret_cast<const char*>(&message), sizeof(message)),
                         "msg" + std::to_string(id)});
    }
    return seeds;
}

struct NotificationHarness {
    NotificationHarness()
    {
        ::setenv("JORN_NS", ("cindral-fuzz-" + std::to_string(::getpid())).c_str(), 1);
        // No notification manager listens there: each post fails at once.
        ::setenv("CINDRAL_NOTIFICATION_PORT", "1", 1);
        qlm::Mesquite* hub = qlm::Mesquite::getInstance();
        frame::Message* queue = hub->getMessage()->get(qlm::QlmMessage::INDEX_NOTIFICATION);
        const std::vector<frame::QueueInfo> queues{
            frame::QueueInfo(qlm::QlmMessage::kMsgName[qlm::QlmMessage::INDEX_NOTIFICATION], queue)};
        // The client the notification threads use is made first, so that the hook below runs
        // before its destructor: as the adaptor's own end does, the frame is ended at exit, which
        // waits for those threads.
        qlm::client::Qlm_Notification_Client::GetInstance();
        frame = new qlm::NotificationFrame(hub->getKFrame()->getInterface(), queue, queues);
        sFrame = frame;
        std::atexit([] { delete sFrame; });
    }

    static inline qlm::NotificationFrame* sFrame = nullptr;

    qlm::NotificationFrame* frame = nullptr;  // ended at exit
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    zorv::fuzz::writeSeedsIfAsked(notificationSeeds(), kNotificationEventTypes);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static NotificationHarness harness;
    if (size == 0) {
        return 0;
    }
    const unsigned long type = kNotificationEventTypes[data[0] % kNotificationEventTypes.size()];
    std::vector<char> event(data + 1, data + size);
    event.push_back('\0');
    harness.frame->event_handler(type, static_cast<unsigned int>(size - 1), event.data());
    return 0;
}
