// The library's message functions: refused before start-up and for an id of another service type,
// and handed with their arguments to the message module, whose answers they return and whose
// requests reach the scripted phone.

#include "bt-stack/quenta/message/tests/MessageFixture.h"

#include <quenta/quenta_message.h>

#include <functional>

namespace quenta::test
{
namespace
{

using Call = std::function<QJSTATUS_t(QUENTA_ServiceId)>;

struct FamilyCall {
    const char* name;
    Call call;
};

const uint64_t kHandle[2] = {0x20000100001, 0};

// Every message function, with arguments the module accepts.
std::vector<FamilyCall> messageCalls()
{
    static QJMSG_InstanceReport_t report[10];
    static const QJMSG_ExtendedDataPair_t pairs[] = {{1, 2}};
    static const QJMSG_OwnerStatusParams_t owner{1, "Busy", 2026, 12, 19, 10, 15, 0, 0, 0, 1};
    static const uint8_t bmsg[] = "BEGIN:BMSG";
    static uint64_t pushed[2];
    static const QJMSG_PushParams_t push{"outbox", bmsg, sizeof bmsg - 1, 0, pushed, nullptr, nullptr};
    return {
        {"QUENTA_MessageListInstances", [](QUENTA_ServiceId id) { return QUENTA_MessageListInstances(id, report); }},
        {"QUENTA_MessageGetFolders", [](QUENTA_ServiceId id) { return QUENTA_MessageGetFolders(id, 0); }},
        {"QUENTA_MessageSetFolder", [](QUENTA_ServiceId id) { return QUENTA_MessageSetFolder(id, 0, "inbox", FALSE); }},
        {"QUENTA_MessageResetFolder", [](QUENTA_ServiceId id) { return QUENTA_MessageResetFolder(id, 0); }},
        {"QUENTA_MessageUpdateInbox", [](QUENTA_ServiceId id) { return QUENTA_MessageUpdateInbox(id, 0); }},
        {"QUENTA_MessageSetRead", [](QUENTA_ServiceId id) { return QUENTA_MessageSetRead(id, 0, kHandle); }},
        {"QUENTA_MessageSetUnread", [](QUENTA_ServiceId id) { return QUENTA_MessageSetUnread(id, 0, kHandle); }},
        {"QUENTA_MessageSetDeleted", [](QUENTA_ServiceId id) { return QUENTA_MessageSetDeleted(id, 0, kHandle); }},
        {"QUENTA_MessageSetUndeleted", [](QUENTA_ServiceId id) { return QUENTA_MessageSetUndeleted(id, 0, kHandle); }},
        {"QUENTA_MessageSetExtendedData",
         [](QUENTA_ServiceId id) { return QUENTA_MessageSetExtendedData(id, 0, kHandle, pairs, 1); }},
        {"QUENTA_MessageGetList",
         [](QUENTA_ServiceId id) { return QUENTA_MessageGetList(id, 0, "inbox", 10, 0, nullptr, nullptr); }},
        {"QUENTA_MessageGetConversationList",
         [](QUENTA_ServiceId id) { return QUENTA_MessageGetConversationList(id, 0, 10, 0, nullptr, nullptr); }},
        {"QUENTA_MessageGet", [](QUENTA_ServiceId id) { return QUENTA_MessageGet(id, 0, kHandle, 0); }},
        {"QUENTA_MessagePushEx", [](QUENTA_ServiceId id) { return QUENTA_MessagePushEx(id, 0, &push); }},
        {"QUENTA_MessagePush",
         [](QUENTA_ServiceId id) { return QUENTA_MessagePush(id, 0, "outbox", bmsg, sizeof bmsg - 1, 0, pushed); }},
        {"QUENTA_MessageAbort", [](QUENTA_ServiceId id) { return QUENTA_MessageAbort(id, 0); }},
        {"QUENTA_MessageSetNotificationFilter",
         [](QUENTA_ServiceId id) { return QUENTA_MessageSetNotificationFilter(id, 0, 5); }},
        {"QUENTA_MessageGetOwnerStatus", [](QUENTA_ServiceId id) { return QUENTA_MessageGetOwnerStatus(id, 0, "C1"); }},
        {"QUENTA_MessageSetOwnerStatus",
         [](QUENTA_ServiceId id) { return QUENTA_MessageSetOwnerStatus(id, 0, "C1", &owner); }},
    };
}

// Before the library runs: no suite of this program has started it yet, or the last has stopped it.
TEST(MessageFamilyBeforeStart, EveryFunctionAnswersError)
{
    for (const FamilyCall& c : messageCalls()) {
        EXPECT_EQ(c.call(sid(0)), QJSTATUS_ERROR) << c.name;
    }
}

class MessageApi : public MessageFixture
{
};

TEST_F(MessageApi, AnIdOfAnotherServiceTypeIsRefused)
{
    const uint8_t id = create();
    for (uint32_t other : {QUENTA_SERVICE_CALL, QUENTA_SERVICE_MEDIA_AUDIO, QUENTA_SERVICE_PIM,
                           QUENTA_SERVICE_SERIAL_PORT, QUENTA_SERVICE_MESSAGE_SERVER}) {
        for (const FamilyCall& c : messageCalls()) {
            EXPECT_EQ(c.call(QUENTA_ServiceId{id, other}), QJSTATUS_ERROR) << c.name << " " << other;
        }
    }
    // The log reaches the application on the library's log thread.
    ASSERT_TRUE(lib().logCaughtUp());
    EXPECT_THAT(lib().logView(), zorv::test::Logged("msgInstance = 0, filter = 0x0005 )"));
    EXPECT_THAT(lib().logView(), zorv::test::Logged("Service not allowed"));
    EXPECT_THAT(lib().logView(), zorv::test::Logged(">> QUENTA_MessageSetNotificationFilter( id = { id = 0, service = "));
    EXPECT_THAT(lib().logView(), zorv::test::Logged(">> QUENTA_MessageSetFolder( id = { id = 0, service = "));
    EXPECT_THAT(lib().logView(), zorv::test::Logged("pFolder = \"inbox\", goUp = FALSE )"));
    EXPECT_THAT(lib().logView(), ::testing::Not(zorv::test::Logged("BEGIN:BMSG")));
}

TEST_F(MessageApi, FunctionsAnswerAsTheModuleBeforeTheChannelIsConnected)
{
    const uint8_t id = create();
    for (const FamilyCall& c : messageCalls()) {
        EXPECT_EQ(c.call(sid(id)), QJSTATUS_NO_CONNECTION) << c.name;
    }
    // The module's own checks come through unchanged.
    EXPECT_EQ(QUENTA_MessageListInstances(sid(id), nullptr), QJSTATUS_INVALID_PARAMETER);
    EXPECT_EQ(QUENTA_MessagePush(sid(id), 0, "outbox", nullptr, 0, 0, nullptr), QJSTATUS_INVALID_PARAMETER);
    EXPECT_EQ(QUENTA_MessageGetOwnerStatus(sid(id), 0, nullptr), QJSTATUS_INVALID_PARAMETER);
    EXPECT_EQ(QUENTA_MessageGetFolders(sid(id), 10), QJSTATUS_INVALID_PARAMETER);
    EXPECT_EQ(QUENTA_MessageGetFolders(sid(1), 0), QJSTATUS_NO_CONNECTION) << "a channel that was not created";
    EXPECT_TRUE(lib().results(QJMSG_FID_GET_FOLDERS).empty());
}

TEST_F(MessageApi, FunctionsReachThePhoneAndEndWithTheirResults)
{
    addInstance(kPhone, 0, 0x06, 0x7F | kOwnerStatus | kFiltering);
    const std::string message = fixture("message.bmsg");
    STACKKIT_MapSetObject(kPhone, 0, 'M', "20000100001", reinterpret_cast<const U8*>(message.data()),
                          static_cast<U32>(message.size()));
    STACKKIT_MapSetObject(kPhone, 0, 'L', "telecom/msg/inbox", reinterpret_cast<const U8*>("<x/>"), 4);
    const uint8_t id = create();
    connect(id);
    const uint64_t handle[2] = {0x20000100001, 0};
    uint64_t pushed[2] = {0, 0};
    const QJMSG_OwnerStatusParams_t owner{1, "Busy", 2026, 12, 19, 10, 15, 0, 0, 0, 1};
    struct Case {
        const char* name;
        Call call;
        uint32_t fid;
        const char* request; // what the phone receives; null for none
    };
    const std::string status = "SetMessageStatus name=20000100001 ";
    const Case cases[] = {
        {"GetFolders", [](QUENTA_ServiceId s) { return QUENTA_MessageGetFolders(s, 0); }, QJMSG_FID_GET_FOLDERS,
         "GetFolderListing MaxListCount=65535 ListStartOffset=0"},
        {"SetFolder", [](QUENTA_ServiceId s) { return QUENTA_MessageSetFolder(s, 0, "inbox", FALSE); },
         QJMSG_FID_SET_FOLDER, "SetFolder name=inbox"},
        {"SetFolder up", [](QUENTA_ServiceId s) { return QUENTA_MessageSetFolder(s, 0, nullptr, TRUE); },
         QJMSG_FID_SET_FOLDER, "SetFolder goUp=1"},
        {"UpdateInbox", [](QUENTA_ServiceId s) { return QUENTA_MessageUpdateInbox(s, 0); }, QJMSG_FID_UPDATE_INBOX,
         "UpdateInbox"},
        {"SetRead", [&](QUENTA_ServiceId s) { return QUENTA_MessageSetRead(s, 0, handle); }, QJMSG_FID_SET_READ,
         "SetMessageStatus name=20000100001 StatusIndicator=0 StatusValue=1"},
        {"SetUnread", [&](QUENTA_ServiceId s) { return QUENTA_MessageSetUnread(s, 0, handle); }, QJMSG_FID_SET_UNREAD,
         "SetMessageStatus name=20000100001 StatusIndicator=0 StatusValue=0"},
        {"SetDeleted", [&](QUENTA_ServiceId s) { return QUENTA_MessageSetDeleted(s, 0, handle); },
         QJMSG_FID_SET_DELETED, "SetMessageStatus name=20000100001 StatusIndicator=1 StatusValue=1"},
        {"SetUndeleted passes the status value 3",
         [&](QUENTA_ServiceId s) { return QUENTA_MessageSetUndeleted(s, 0, handle); }, QJMSG_FID_SET_UNDELETED,
         "SetMessageStatus name=20000100001 StatusIndicator=1 StatusValue=0"},
        {"SetExtendedData",
         [&](QUENTA_ServiceId s) {
             const QJMSG_ExtendedDataPair_t pairs[] = {{1, 2}, {3, -4}};
             return QUENTA_MessageSetExtendedData(s, 0, handle, pairs, 2);
         },
         QJMSG_FID_SET_EXTENDED_DATA, "SetMessageStatus name=20000100001 StatusIndicator=2 StatusValue=1 "
                                      "ExtendedData=1:2;3:-4;"},
        {"GetList", [](QUENTA_ServiceId s) { return QUENTA_MessageGetList(s, 0, "inbox", 10, 2, nullptr, nullptr); },
         QJMSG_FID_GET_LIST, "GetMessagesListing name=inbox MaxListCount=10 ListStartOffset=2"},
        {"GetConversationList",
         [](QUENTA_ServiceId s) { return QUENTA_MessageGetConversationList(s, 0, 20, 1, nullptr, nullptr); },
         QJMSG_FID_GET_CONVERSATION_LIST, "GetConversationListing MaxListCount=20 ListStartOffset=1 ConversationID="},
        {"Get", [&](QUENTA_ServiceId s) { return QUENTA_MessageGet(s, 0, handle, 0); }, QJMSG_FID_GET,
         "GetMessage name=20000100001 Attachment=0 Charset=1 FractionRequest=255"},
        {"Push",
         [&](QUENTA_ServiceId s) {
             return QUENTA_MessagePush(s, 0, "outbox", reinterpret_cast<const uint8_t*>(message.data()),
                                       static_cast<uint32_t>(message.size()), 1u << 16, pushed);
         },
         QJMSG_FID_PUSH, "PushMessage name=outbox Transparent=1 Retry=0 Charset=1"},
        {"SetNotificationFilter", [](QUENTA_ServiceId s) { return QUENTA_MessageSetNotificationFilter(s, 0, 5); },
         QJMSG_FID_SET_NOTIFICATION_FILTER, "SetNotificationFilter NotificationFilterMask=5"},
        {"GetOwnerStatus", [](QUENTA_ServiceId s) { return QUENTA_MessageGetOwnerStatus(s, 0, "C1"); },
         QJMSG_FID_GET_OWNER_STATUS, "GetOwnerStatus ConversationID=C1"},
        {"SetOwnerStatus", [&](QUENTA_ServiceId s) { return QUENTA_MessageSetOwnerStatus(s, 0, "C1", &owner); },
         QJMSG_FID_SET_OWNER_STATUS,
         "SetOwnerStatus PresenceAvailability=1 PresenceText=Busy LastActivity=20261219T101500 ChatState=1 "
         "ConversationID=C1"},
        {"ResetFolder", [](QUENTA_ServiceId s) { return QUENTA_MessageResetFolder(s, 0); }, QJMSG_FID_RESET_FOLDER,
         "SetFolder root=1"},
    };
    for (const Case& c : cases) {
        const size_t from = phoneRequests(kPhone).size();
        const size_t before = lib().results(c.fid).size();
        ASSERT_EQ(c.call(sid(id)), QJSTATUS_OK) << c.name;
        ASSERT_TRUE(resultArrives(c.fid, before + 1)) << c.name;
        EXPECT_EQ(lib().results(c.fid).back().status, QJSTATUS_OK) << c.name;
        const std::vector<std::string> r = requestsFrom(from);
        ASSERT_FALSE(r.empty()) << c.name;
        EXPECT_EQ(r.front(), c.request) << c.name;
    }
    std::string received(STACKKIT_MapPushed(kPhone, nullptr, 0), '\0');
    STACKKIT_MapPushed(kPhone, reinterpret_cast<U8*>(received.data()), static_cast<U32>(received.size()));
    EXPECT_EQ(received, message);
    EXPECT_NE(pushed[0], 0u) << "the phone's handle reaches the caller's record";

    QJMSG_InstanceReport_t report[10];
    ASSERT_EQ(QUENTA_MessageListInstances(sid(id), report), QJSTATUS_OK);
    EXPECT_EQ(report[0].masInstanceId, 0);
    EXPECT_EQ(report[0].connected, 1);
    // Nothing runs that could be aborted; the abort is answered at once.
    EXPECT_EQ(QUENTA_MessageAbort(sid(id), 0), QJSTATUS_NO_ACTION);
}

} // namespace
} // namespace quenta::test
