// The display names of events, by message group and message.
#include "tarq/runtime/event/EventNames.h"

#include <cstddef>

#include "tarq/runtime/event/MessageGroup.h"
#include "tarq/runtime/event/MessageNumbers.h"

namespace {

struct NameEntry {
    int value;
    const char* name;
};

#define NAME_ENTRY(e) {e, "(" #e ")"}

const NameEntry kGroupNames[] = {
    NAME_ENTRY(MSG_GRP_GENERAL),  NAME_ENTRY(MSG_GRP_APP),         NAME_ENTRY(MSG_GRP_CORE),
    NAME_ENTRY(MSG_GRP_BT),       NAME_ENTRY(MSG_GRP_WIFI),        NAME_ENTRY(MSG_GRP_QVT),
    NAME_ENTRY(MSG_GRP_USB_SERVICE), NAME_ENTRY(MSG_GRP_RECONNECT), NAME_ENTRY(MSG_GRP_CONTROLLER),
    NAME_ENTRY(MSG_GRP_MEDIA),    NAME_ENTRY(MSG_GRP_MEDIUM),      NAME_ENTRY(MSG_GRP_TIMER),
    NAME_ENTRY(MSG_GRP_MISC),     NAME_ENTRY(MSG_GRP_MAX),
};

const NameEntry kCommNames[] = {
    NAME_ENTRY(QLM_COMM_MSG_ACTION_FROM_APP),
    NAME_ENTRY(QLM_COMM_MSG_INFORM_FROM_APP),
    NAME_ENTRY(QLM_COMM_MSG_REQUEST_DONE_TO_APP),
    NAME_ENTRY(QLM_COMM_MSG_NOTICE_TO_APP),
    NAME_ENTRY(QLM_COMM_MSG_TECH_ACTIVE_INFO),
    NAME_ENTRY(QLM_COMM_MSG_TECH_ACTIVE_INFO_ONE),
    NAME_ENTRY(QLM_COMM_MSG_APP_REGISTERED),
    NAME_ENTRY(QLM_COMM_MSG_MEDIA_CLIENT_REGISTERED),
    NAME_ENTRY(QLM_COMM_MSG_SYNC_TIMEOUT),
    NAME_ENTRY(QLM_COMM_MSG_INFORM_FROM_CORE),
    NAME_ENTRY(QLM_COMM_MSG_ACTION_FROM_CORE),
    NAME_ENTRY(QLM_COMM_MSG_ACTION_TO_CORE),
    NAME_ENTRY(QLM_COMM_MSG_ACTION_TO_CORE_WIRELESS),
    NAME_ENTRY(QLM_COMM_MSG_NOTICE_TO_CORE),
    NAME_ENTRY(QLM_COMM_MSG_CHECK_CAPABILITY),
    NAME_ENTRY(QLM_COMM_MSG_REQUEST_DONE_TO_CORE),
    NAME_ENTRY(QLM_COMM_MSG_NOTICE_LINK_LOSS_TO_CORE),
    NAME_ENTRY(QLM_COMM_MSG_DEVICE_STATUS_STANDALONE),
    NAME_ENTRY(QLM_COMM_MSG_CHECK_CLIENT_READY),
    NAME_ENTRY(QLM_COMM_MSG_CORE_CLIENT_LEFT),
    NAME_ENTRY(QLM_COMM_MSG_INFORM_FROM_BT),
    NAME_ENTRY(QLM_COMM_MSG_ACTION_FROM_BT),
    NAME_ENTRY(QLM_COMM_MSG_SPP_INFORM_FROM_BT),
    NAME_ENTRY(QLM_COMM_MSG_ACTION_TO_BT),
    NAME_ENTRY(QLM_COMM_MSG_ACTION_TO_BT_FOR_CONTROLLER),
    NAME_ENTRY(QLM_COMM_MSG_NOTICE_TO_BT),
    NAME_ENTRY(QLM_COMM_MSG_WIFI_CREDENTIALS),
    NAME_ENTRY(QLM_COMM_MSG_NOTICE_FROM_WIFI),
    NAME_ENTRY(QLM_COMM_MSG_COUNTRY_CODE_CHANGE),
    NAME_ENTRY(QLM_COMM_MSG_NOTICE_FROM_VORSK),
    NAME_ENTRY(QLM_COMM_MSG_ACTION_TO_VORSK),
    NAME_ENTRY(QLM_COMM_MSG_INFORM_RESULT_FROM_VORSK),
    NAME_ENTRY(QLM_COMM_MSG_NOTICE_MEDIA_TO_CLIENT),
    NAME_ENTRY(QLM_COMM_MSG_NOTICE_MEDIA_ONE_TO_CLIENT),
    NAME_ENTRY(QLM_COMM_MSG_SESSION_STATE_TO_MEDIA),
    NAME_ENTRY(QLM_COMM_MSG_ACTION_TO_MEDIA),
    NAME_ENTRY(QLM_COMM_MSG_INFORM_RESULT_FROM_MEDIA),
    NAME_ENTRY(QLM_COMM_MSG_CHECK_TO_BT),
    NAME_ENTRY(QLM_COMM_MSG_CHECK_TO_USB),
    NAME_ENTRY(QLM_COMM_MSG_CHECK_TO_WLAN),
    NAME_ENTRY(QLM_COMM_MSG_CHECK_FUNC_OPMODE_DONE),
    NAME_ENTRY(QLM_COMM_MSG_INFORM_MEDIUM_OPMODE),
};

const NameEntry kReconnectNames[] = {
    NAME_ENTRY(REC_MSG_ACTION_TO_RECONNECTOR),
    NAME_ENTRY(REC_MSG_ACTION_TO_RECONNECTOR_ONCE),
    NAME_ENTRY(REC_MSG_RECONNECT_DONE),
    NAME_ENTRY(REC_MSG_RECONNECT_SUSPEND),
    NAME_ENTRY(REC_MSG_ACTION_FROM_RECONNECTOR),
    NAME_ENTRY(REC_MSG_REQUEST_DONE_TO_RECONNECTOR),
    NAME_ENTRY(REC_MSG_RECONNECT_MAX),
};

const NameEntry kControllerNames[] = {
    NAME_ENTRY(CTRL_MSG_CONTROL_MODE),
    NAME_ENTRY(CTRL_MSG_POST_CONTROL_MODE),
    NAME_ENTRY(CTRL_MSG_ACTION_FROM_CONTROLLER),
    NAME_ENTRY(CTRL_MSG_ACTION_TO_BT_FOR_CONTROLLER),
    NAME_ENTRY(CTRL_MSG_CTRL_MAX),
};

const NameEntry kTimerNames[] = {
    NAME_ENTRY(QLM_COMM_MSG_TIMEOUT_SESSION),
    NAME_ENTRY(QLM_COMM_MSG_TIMEOUT_USB),
    NAME_ENTRY(QLM_COMM_MSG_TIMEOUT_BT),
    NAME_ENTRY(QLM_COMM_MSG_TIMEOUT_CCC),
    NAME_ENTRY(QLM_COMM_MSG_TIMEOUT_ABNORMAL_DISCONNECT),
    NAME_ENTRY(QLM_COMM_MSG_TIMEOUT_PERMISSION),
    NAME_ENTRY(QLM_COMM_MSG_TIMEOUT_MEDIA),
};

const NameEntry kMiscNames[] = {
    NAME_ENTRY(MISC_MSG_SET_OPMODE),
    NAME_ENTRY(MISC_MSG_SET_REORDER_MODE),
    NAME_ENTRY(MISC_MSG_MAX),
};

#undef NAME_ENTRY

template <std::size_t N>
const char* lookUp(const NameEntry (&table)[N], int value) {
    for (const NameEntry& entry : table) {
        if (entry.value == value) {
            return entry.name;
        }
    }
    return "";
}

// The client-traffic table spans several groups; a number only counts in the
// group its hundreds select, so that e.g. 105 is not named in group 2.
const char* lookUpComm(int group, int message) {
    if (message / 100 != group) {
        return "";
    }
    return lookUp(kCommNames, message);
}

}  // namespace

const char* getMessageGroupName(int group) { return lookUp(kGroupNames, group); }

const char* getMessageName(int group, int message) {
    switch (group) {
        case MSG_GRP_APP:
        case MSG_GRP_CORE:
        case MSG_GRP_BT:
        case MSG_GRP_WIFI:
        case MSG_GRP_USB_SERVICE:
        case MSG_GRP_MEDIA:
        case MSG_GRP_MEDIUM:
            return lookUpComm(group, message);
        case MSG_GRP_RECONNECT:
            return lookUp(kReconnectNames, message);
        case MSG_GRP_CONTROLLER:
            return lookUp(kControllerNames, message);
        case MSG_GRP_TIMER:
            return lookUp(kTimerNames, message);
        case MSG_GRP_MISC:
            return lookUp(kMiscNames, message);
        default:
            return "";
    }
}
