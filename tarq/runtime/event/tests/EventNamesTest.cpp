// Tests of EventNames.
#include "tarq/runtime/event/EventNames.h"

#include <gtest/gtest.h>

#include <string>

#include "tarq/runtime/event/MessageGroup.h"
#include "tarq/runtime/event/MessageNumbers.h"
#include "tarq/runtime/event/TarqThread.h"

namespace {

struct GroupCase {
    int group;
    const char* name;
};

const GroupCase kGroups[] = {
    {MSG_GRP_GENERAL, "(MSG_GRP_GENERAL)"},         {MSG_GRP_APP, "(MSG_GRP_APP)"},
    {MSG_GRP_CORE, "(MSG_GRP_CORE)"},               {MSG_GRP_BT, "(MSG_GRP_BT)"},
    {MSG_GRP_WIFI, "(MSG_GRP_WIFI)"},               {MSG_GRP_QVT, "(MSG_GRP_QVT)"},
    {MSG_GRP_USB_SERVICE, "(MSG_GRP_USB_SERVICE)"}, {MSG_GRP_RECONNECT, "(MSG_GRP_RECONNECT)"},
    {MSG_GRP_CONTROLLER, "(MSG_GRP_CONTROLLER)"},   {MSG_GRP_MEDIA, "(MSG_GRP_MEDIA)"},
    {MSG_GRP_MEDIUM, "(MSG_GRP_MEDIUM)"},           {MSG_GRP_TIMER, "(MSG_GRP_TIMER)"},
    {MSG_GRP_MISC, "(MSG_GRP_MISC)"},               {MSG_GRP_MAX, "(MSG_GRP_MAX)"},
    {-1, ""},                                       {14, ""},
};

TEST(MessageGroupNames, EveryGroupHasItsName) {
    for (const GroupCase& c : kGroups) {
        EXPECT_EQ(std::string(getMessageGroupName(c.group)), c.name) << "group " << c.group;
    }
}

struct MessageCase {
    int group;
    int message;
    const char* name;
};

// Every message of the catalogue, the end markers, and numbers that must not
// be named in the wrong group.
const MessageCase kMessages[] = {
    {1, 100, "(QLM_COMM_MSG_ACTION_FROM_APP)"},
    {1, 101, "(QLM_COMM_MSG_INFORM_FROM_APP)"},
    {1, 102, "(QLM_COMM_MSG_REQUEST_DONE_TO_APP)"},
    {1, 105, "(QLM_COMM_MSG_NOTICE_TO_APP)"},
    {1, 106, "(QLM_COMM_MSG_TECH_ACTIVE_INFO)"},
    {1, 107, "(QLM_COMM_MSG_TECH_ACTIVE_INFO_ONE)"},
    {1, 108, "(QLM_COMM_MSG_APP_REGISTERED)"},
    {1, 109, "(QLM_COMM_MSG_MEDIA_CLIENT_REGISTERED)"},
    {1, 110, "(QLM_COMM_MSG_SYNC_TIMEOUT)"},
    {2, 200, "(QLM_COMM_MSG_INFORM_FROM_CORE)"},
    {2, 201, "(QLM_COMM_MSG_ACTION_FROM_CORE)"},
    {2, 202, "(QLM_COMM_MSG_ACTION_TO_CORE)"},
    {2, 203, "(QLM_COMM_MSG_ACTION_TO_CORE_WIRELESS)"},
    {2, 204, "(QLM_COMM_MSG_NOTICE_TO_CORE)"},
    {2, 205, "(QLM_COMM_MSG_CHECK_CAPABILITY)"},
    {2, 206, "(QLM_COMM_MSG_REQUEST_DONE_TO_CORE)"},
    {2, 207, "(QLM_COMM_MSG_NOTICE_LINK_LOSS_TO_CORE)"},
    {2, 208, "(QLM_COMM_MSG_DEVICE_STATUS_STANDALONE)"},
    {2, 209, "(QLM_COMM_MSG_CHECK_CLIENT_READY)"},
    {2, 210, "(QLM_COMM_MSG_CORE_CLIENT_LEFT)"},
    {3, 300, "(QLM_COMM_MSG_INFORM_FROM_BT)"},
    {3, 301, "(QLM_COMM_MSG_ACTION_FROM_BT)"},
    {3, 302, "(QLM_COMM_MSG_SPP_INFORM_FROM_BT)"},
    {3, 304, "(QLM_COMM_MSG_ACTION_TO_BT)"},
    {3, 305, "(QLM_COMM_MSG_ACTION_TO_BT_FOR_CONTROLLER)"},
    {3, 306, "(QLM_COMM_MSG_NOTICE_TO_BT)"},
    {4, 401, "(QLM_COMM_MSG_WIFI_CREDENTIALS)"},
    {4, 402, "(QLM_COMM_MSG_NOTICE_FROM_WIFI)"},
    {4, 403, "(QLM_COMM_MSG_COUNTRY_CODE_CHANGE)"},
    {6, 601, "(QLM_COMM_MSG_NOTICE_FROM_VORSK)"},
    {6, 602, "(QLM_COMM_MSG_ACTION_TO_VORSK)"},
    {6, 603, "(QLM_COMM_MSG_INFORM_RESULT_FROM_VORSK)"},
    {7, 700, "(REC_MSG_ACTION_TO_RECONNECTOR)"},
    {7, 701, "(REC_MSG_ACTION_TO_RECONNECTOR_ONCE)"},
    {7, 702, "(REC_MSG_RECONNECT_DONE)"},
    {7, 703, "(REC_MSG_RECONNECT_SUSPEND)"},
    {7, 704, "(REC_MSG_ACTION_FROM_RECONNECTOR)"},
    {7, 705, "(REC_MSG_REQUEST_DONE_TO_RECONNECTOR)"},
    {7, 706, "(REC_MSG_RECONNECT_MAX)"},
    {8, 800, "(CTRL_MSG_CONTROL_MODE)"},
    {8, 801, "(CTRL_MSG_POST_CONTROL_MODE)"},
    {8, 802, "(CTRL_MSG_ACTION_FROM_CONTROLLER)"},
    {8, 803, "(CTRL_MSG_ACTION_TO_BT_FOR_CONTROLLER)"},
    {8, 804, "(CTRL_MSG_CTRL_MAX)"},
    {9, 900, "(QLM_COMM_MSG_NOTICE_MEDIA_TO_CLIENT)"},
    {9, 901, "(QLM_COMM_MSG_NOTICE_MEDIA_ONE_TO_CLIENT)"},
    {9, 902, "(QLM_COMM_MSG_SESSION_STATE_TO_MEDIA)"},
    {9, 903, "(QLM_COMM_MSG_ACTION_TO_MEDIA)"},
    {9, 904, "(QLM_COMM_MSG_INFORM_RESULT_FROM_MEDIA)"},
    {10, 1000, "(QLM_COMM_MSG_CHECK_TO_BT)"},
    {10, 1001, "(QLM_COMM_MSG_CHECK_TO_USB)"},
    {10, 1002, "(QLM_COMM_MSG_CHECK_TO_WLAN)"},
    {10, 1003, "(QLM_COMM_MSG_CHECK_FUNC_OPMODE_DONE)"},
    {10, 1004, "(QLM_COMM_MSG_INFORM_MEDIUM_OPMODE)"},
    {11, 1000, "(QLM_COMM_MSG_TIMEOUT_SESSION)"},
    {11, 1001, "(QLM_COMM_MSG_TIMEOUT_USB)"},
    {11, 1002, "(QLM_COMM_MSG_TIMEOUT_BT)"},
    {11, 1003, "(QLM_COMM_MSG_TIMEOUT_CCC)"},
    {11, 1004, "(QLM_COMM_MSG_TIMEOUT_ABNORMAL_DISCONNECT)"},
    {11, 1005, "(QLM_COMM_MSG_TIMEOUT_PERMISSION)"},
    {11, 1006, "(QLM_COMM_MSG_TIMEOUT_MEDIA)"},
    {12, 1200, "(MISC_MSG_SET_OPMODE)"},
    {12, 1201, "(MISC_MSG_SET_REORDER_MODE)"},
    {12, 1202, "(MISC_MSG_MAX)"},
    // Numbers that exist, but not in the group asked for, and gaps.
    {2, 105, ""},
    {1, 200, ""},
    {10, 1005, ""},
    {11, 1100, ""},
    {11, 1007, ""},
    {7, 707, ""},
    {8, 805, ""},
    {12, 1203, ""},
    {1, 103, ""},
    {0, 0, ""},
    {5, 500, ""},
    {13, 1300, ""},
};

TEST(MessageNames, EveryMessageIsNamedInItsOwnGroupOnly) {
    for (const MessageCase& c : kMessages) {
        EXPECT_EQ(std::string(getMessageName(c.group, c.message)), c.name)
            << "group " << c.group << ", message " << c.message;
    }
}

TEST(MessageNames, NumbersFollowTheGroupRuleExceptTheTimerGroup) {
    for (const MessageCase& c : kMessages) {
        if (std::string(c.name).empty()) {
            continue;
        }
        if (c.group == MSG_GRP_TIMER) {
            EXPECT_GE(c.message, 1000);
            EXPECT_LE(c.message, 1006);
        } else {
            EXPECT_EQ(c.message / 100, c.group) << c.name;
        }
    }
}

TEST(ThreadNames, EveryThreadAndTheEndMarkerAreNamed) {
    const struct {
        int thread;
        const char* name;
    } cases[] = {
        {THREAD_COMMUNICATOR, "(THREAD_COMMUNICATOR)"},
        {THREAD_POLICY_MANAGER, "(THREAD_POLICY_MANAGER)"},
        {THREAD_RECONNECT_MANAGER, "(THREAD_RECONNECT_MANAGER)"},
        {THREAD_MAX, "(THREAD.MAX)"},
        {4, ""},
        {-1, ""},
        {1000, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(std::string(getTarqThreadName(c.thread)), c.name) << "thread " << c.thread;
    }
}

}  // namespace
