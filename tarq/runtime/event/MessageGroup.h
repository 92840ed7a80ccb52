#pragma once

// Message group of an event: the receiving worker dispatches on it first and
// on the message number second.
enum VOSK_MESSAGE_GROUP_e : int {
    MSG_GRP_GENERAL = 0,
    MSG_GRP_APP = 1,
    MSG_GRP_CORE = 2,
    MSG_GRP_BT = 3,
    MSG_GRP_WIFI = 4,
    MSG_GRP_QVT = 5,
    MSG_GRP_USB_SERVICE = 6,
    MSG_GRP_RECONNECT = 7,
    MSG_GRP_CONTROLLER = 8,
    MSG_GRP_MEDIA = 9,
    MSG_GRP_MEDIUM = 10,
    MSG_GRP_TIMER = 11,
    MSG_GRP_MISC = 12,
    MSG_GRP_MAX = 13
};
