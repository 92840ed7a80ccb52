#pragma once
// One notification for the head unit's notification manager: the record that the notification
// adaptor builds from a wireless-availability message and also the payload that the projection
// service receives with its notification packet. Texts hold at most 19 characters and their
// terminator.

#include <cstddef>
#include <cstdint>

namespace qlm {

#pragma pack(push, 1)

struct QlmBraxNotifications {
    char name[20];
    uint8_t dismissable;
    uint8_t dismissed;
    char headline[20];
    uint8_t padding1[2];
    int32_t iconRefID;
    int32_t priority;
    int32_t textIdHmi;
    int32_t timestamp;
    uint8_t triggerAction;
    uint8_t padding2[3];
};

#pragma pack(pop)

static_assert(sizeof(QlmBraxNotifications) == 64);
static_assert(offsetof(QlmBraxNotifications, dismissable) == 20);
static_assert(offsetof(QlmBraxNotifications, dismissed) == 21);
static_assert(offsetof(QlmBraxNotifications, headline) == 22);
static_assert(offsetof(QlmBraxNotifications, iconRefID) == 44);
static_assert(offsetof(QlmBraxNotifications, priority) == 48);
static_assert(offsetof(QlmBraxNotifications, textIdHmi) == 52);
static_assert(offsetof(QlmBraxNotifications, timestamp) == 56);
static_assert(offsetof(QlmBraxNotifications, triggerAction) == 60);

} // namespace qlm
