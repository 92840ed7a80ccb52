// The message service against the stack kit's MAP client and its scripted phones, in the library
// started on the fake controller: channels and their connection to every MAS instance of a phone,
// the folder set-up, listings and messages in chunks with receive-flow control, event reports
// through the notification server, the request parameters the phone sees, time-outs on the
// library's clock, and the statuses of refused and lost connections.

#include "bt-stack/quenta/message/tests/MessageFixture.h"

namespace quenta::test
{
namespace
{

class MessageService : public MessageFixture
{
};

TEST_F(MessageService, ChannelsAreCreatedAndRefuseRequestsUntilConnected)
{
    QJMSG_ServiceSettings settings{99};
    ASSERT_EQ(QJMSG_GetDefaultServiceSettings(&settings), QJSTATUS_OK);
    EXPECT_EQ(settings.securityMode, 0u);
    EXPECT_EQ(QJMSG_GetDefaultServiceSettings(nullptr), QJSTATUS_INVALID_PARAMETER);
    EXPECT_EQ(QJMSG_Init(), QJSTATUS_NO_ACTION);

    EXPECT_EQ(create(), 0);
    EXPECT_EQ(create(), 1);
    QUENTA_ServiceId third{};
    EXPECT_EQ(QJMSG_ServiceCreate(&settings, &third, 0), QJSTATUS_ERROR);
    EXPECT_TRUE(waitFor([] { return lib().logHas("Message Channel not found!"); }));
    ASSERT_TRUE(waitFor([] { return lib().events(QUENTA_EVENT_SERVICE_CREATED).size() == 2; }));
    EXPECT_EQ(lib().events(QUENTA_EVENT_SERVICE_CREATED)[1].context, 0x4242u);
    EXPECT_EQ(lib().events(QUENTA_EVENT_SERVICE_CREATED)[1].fid, QJMSG_FID_SERVICE_CREATE);

    QJMSG_InstanceReport_t report[10];
    EXPECT_EQ(QJMSG_ListInstances(sid(0), report), QJSTATUS_NO_CONNECTION);
    for (const QJMSG_InstanceReport_t& r : report) {
        EXPECT_EQ(r.masInstanceId, 255);
        EXPECT_EQ(r.connected, 0);
    }
    const uint64_t handle[2] = {0x20000100001, 0};
    EXPECT_EQ(QJMSG_UpdateInbox(sid(0), 0), QJSTATUS_NO_CONNECTION);
    EXPECT_EQ(QJMSG_Get(sid(0), 0, handle, 0), QJSTATUS_NO_CONNECTION);
    EXPECT_EQ(QJMSG_UpdateInbox(sid(0), 10), QJSTATUS_INVALID_PARAMETER) << "ten instances per channel";
    EXPECT_EQ(QJMSG_SetStatus(sid(0), 0, handle, 4), QJSTATUS_INVALID_PARAMETER);
    EXPECT_EQ(QJMSG_ServiceDisconnect(sid(0)), QJSTATUS_NO_CONNECTION);
    QJMSG_ConnInfo info{};
    EXPECT_EQ(QJMSG_ServiceConnInfo(sid(0), &info), QJSTATUS_NO_CONNECTION);

    ASSERT_EQ(QJMSG_ServiceDelete(sid(1)), QJSTATUS_OK);
    EXPECT_EQ(QJMSG_ServiceDelete(sid(1)), QJSTATUS_ERROR);
    ASSERT_TRUE(waitFor([] { return lib().events(QUENTA_EVENT_SERVICE_DELETED).size() == 1; }));
    EXPECT_EQ(lib().events(QUENTA_EVENT_SERVICE_DELETED)[0].fid, QJMSG_FID_SERVICE_DELETE);
}

TEST_F(MessageService, ThreeInstancesConnectOneAfterAnotherAndConnectedComesOnce)
{
    addInstance(kPhone, 0, 0x06, 0x7F, "SMS");
    addInstance(kPhone, 1, 0x01, 0x3F | kEventReport12, "Email");
    addInstance(kPhone, 2, 0x08, 0x3F, "MMS");
    STACKKIT_MapSetInstanceInfo(kPhone, 1, "Work mail");
    const uint8_t id = create();
    connect(id);
    ASSERT_TRUE(advanceUntil([] { return STACKKIT_MapMnsUp(kPhone, nullptr); }));
    settle(600);

    const std::vector<std::string> r = phoneRequests(kPhone);
    ASSERT_GE(r.size(), 6u);
    EXPECT_EQ(r[0], "Connect MASInstanceID=0");
    EXPECT_EQ(r[1], "Connect MASInstanceID=1");
    EXPECT_EQ(r[2], "Connect MASInstanceID=2");
    EXPECT_EQ(r[3], "SetFolder name=telecom") << "the set-up starts once the third instance is up";
    EXPECT_EQ(std::count(r.begin(), r.end(), "SetFolder name=telecom"), 3);
    EXPECT_EQ(std::count(r.begin(), r.end(), "SetFolder name=msg"), 3);
    EXPECT_EQ(std::count(r.begin(), r.end(), "RegisterNotification on"), 3);
    EXPECT_EQ(lib().events(QUENTA_EVENT_SERVICE_CONNECTED).size(), 1u);
    EXPECT_EQ(lib().events(QUENTA_EVENT_SERVICE_CONNECTED)[0].fid, QJMSG_FID_CONNECT);

    const std::vector<MsgEvent> updates = lib().events(QUENTA_EVENT_SERVICE_UPDATED);
    ASSERT_FALSE(updates.empty());
    const QJMSG_ServiceUpdate_t& last = updates.back().update;
    EXPECT_EQ(last.smsInstances, 1);
    EXPECT_EQ(last.emailInstances, 1);
    EXPECT_EQ(last.mmsInstances, 1);
    EXPECT_EQ(last.eventMask, 32767u) << "one instance reports events of version 1.2";
    EXPECT_EQ(last.profileVersion, 0x0104);

    QJMSG_InstanceReport_t report[10];
    ASSERT_EQ(QJMSG_ListInstances(sid(id), report), QJSTATUS_OK);
    EXPECT_EQ(report[1].masInstanceId, 1);
    EXPECT_STREQ(report[1].serviceName, "Email");
    EXPECT_STREQ(report[1].instanceInfo, "Work mail");
    EXPECT_EQ(report[2].connected, 1);
    EXPECT_EQ(report[3].masInstanceId, 255);
    QJMSG_ConnInfo info{};
    ASSERT_EQ(QJMSG_ServiceConnInfo(sid(id), &info), QJSTATUS_OK);
    EXPECT_EQ(info.remoteService, QUENTA_SERVICE_MESSAGE_SERVER);
    EXPECT_EQ(info.profileUuid, 0x1134u);
    EXPECT_EQ(info.initiator, 1);
    EXPECT_EQ(0, std::memcmp(info.address, kPhone, 6));
    EXPECT_EQ(QJMSG_ServiceDelete(sid(id)), QJSTATUS_BUSY);
}

TEST_F(MessageService, AnSdpAnswerOfMoreThanTenInstancesIsCutToTen)
{
    for (uint8_t i = 0; i < 12; ++i) {
        addInstance(kPhone, static_cast<uint8_t>(20 + i), 0x02, 0x3F);
    }
    const uint8_t id = create();
    connect(id);
    QJMSG_InstanceReport_t report[10];
    ASSERT_EQ(QJMSG_ListInstances(sid(id), report), QJSTATUS_OK);
    for (uint8_t i = 0; i < 10; ++i) {
        EXPECT_EQ(report[i].masInstanceId, 20 + i);
        EXPECT_EQ(report[i].connected, 1);
    }
    const std::vector<std::string> r = phoneRequests(kPhone);
    EXPECT_EQ(std::count_if(r.begin(), r.end(), [](const std::string& l) { return l.rfind("Connect ", 0) == 0; }), 10);
    EXPECT_EQ(lib().events(QUENTA_EVENT_SERVICE_UPDATED).back().update.smsInstances, 10);
}

TEST_F(MessageService, EventMaskFollowsTheFeatureBits)
{
    struct Case {
        uint32_t features;
        uint32_t mask;
    } cases[] = {{0x3F, 511}, {0x3F | kExtendedReport11, 1023}, {0x3F | kExtendedReport11 | kEventReport12, 32767}};
    const uint8_t id = create();
    for (const Case& c : cases) {
        STACKKIT_MapReset();
        addInstance(kPhone, 0, 0x02, c.features);
        lib().forget();
        connect(id);
        ASSERT_TRUE(advanceUntil([] {
            const auto u = lib().events(QUENTA_EVENT_SERVICE_UPDATED);
            return !u.empty() && u.back().update.eventMask != 0;
        })) << c.features;
        EXPECT_EQ(lib().events(QUENTA_EVENT_SERVICE_UPDATED).back().update.eventMask, c.mask) << c.features;
        ASSERT_EQ(QJMSG_ServiceDisconnect(sid(id)), QJSTATUS_OK);
        ASSERT_TRUE(advanceUntil([] { return !lib().events(QUENTA_EVENT_SERVICE_DISCONNECTED).empty(); }));
        const MsgEvent d = lib().events(QUENTA_EVENT_SERVICE_DISCONNECTED)[0];
        EXPECT_EQ(d.fid, QJMSG_FID_DISCONNECT);
        EXPECT_EQ(d.status, QJSTATUS_OK);
    }
    const std::vector<std::string> r = phoneRequests(kPhone);
    EXPECT_NE(std::find(r.begin(), r.end(), "RegisterNotification off"), r.end());
    EXPECT_EQ(r.back(), "Disconnect");
}

TEST_F(MessageService, AnInboxListingArrivesInChunksEqualToThePhonesObject)
{
    const std::string listing = fixture("messages-listing.xml");
    ASSERT_FALSE(listing.empty());
    addInstance(kPhone, 0, 0x0E, 0x7F);
    STACKKIT_MapSetObject(kPhone, 0, 'L', "telecom/msg/inbox", reinterpret_cast<const U8*>(listing.data()),
                          static_cast<U32>(listing.size()));
    STACKKIT_MapSetListingParams(kPhone, 0, 1, 3, "20261219T101500+0100", "DB42");
    STACKKIT_MapSetChunkSize(100);
    const uint8_t id = create();
    connect(id);
    lib().forget();
    const size_t from = phoneRequests(kPhone).size();

    uint16_t newMessage = 9;
    uint16_t listingSize = 9;
    char mseTime[21] = "x";
    uint8_t databaseId[32];
    std::memset(databaseId, 0xEE, sizeof databaseId);
    const QJMSG_MessageListResult_t results{&newMessage, &listingSize, mseTime, databaseId, nullptr};
    ASSERT_EQ(QJMSG_GetList(sid(id), 0, "inbox", 10, 0, nullptr, &results), QJSTATUS_OK);
    ASSERT_TRUE(resultArrives(QJMSG_FID_GET_LIST));
    EXPECT_EQ(lib().results(QJMSG_FID_GET_LIST)[0].status, QJSTATUS_OK);
    EXPECT_EQ(requestsFrom(from),
              std::vector<std::string>{"GetMessagesListing name=inbox MaxListCount=10 ListStartOffset=0"})
        << "without a filter only the folder and the two counts are sent";

    const std::vector<MsgEvent> records = lib().data(id);
    ASSERT_GE(records.size(), 2u);
    EXPECT_EQ(records.size(), (listing.size() + 99) / 100 + 1);
    EXPECT_EQ(concatenated(records, QJMSG_DATA_OBJECT), listing);
    EXPECT_EQ(records.back().kind, QJMSG_DATA_OBJECT_END);
    EXPECT_EQ(records.back().fid, QJMSG_FID_GET_LIST);
    EXPECT_EQ(newMessage, 1);
    EXPECT_EQ(listingSize, 3);
    EXPECT_STREQ(mseTime, "20261219T101500+0100");
    EXPECT_EQ(databaseId[0], 0);
    EXPECT_EQ(0, std::memcmp(databaseId + 28, "DB42", 4)) << "right-aligned";
}

TEST_F(MessageService, AMessageArrivesAsMessageChunksAndAPushedOneReachesThePhone)
{
    const std::string message = fixture("message.bmsg");
    addInstance(kPhone, 0, 0x06, 0x7F);
    STACKKIT_MapSetObject(kPhone, 0, 'M', "20000100001", reinterpret_cast<const U8*>(message.data()),
                          static_cast<U32>(message.size()));
    STACKKIT_MapSetChunkSize(64);
    const uint8_t id = create();
    connect(id);
    lib().forget();
    const size_t from = phoneRequests(kPhone).size();

    const uint64_t handle[2] = {0x20000100001, 0};
    ASSERT_EQ(QJMSG_Get(sid(id), 0, handle, 1), QJSTATUS_OK);
    ASSERT_TRUE(resultArrives(QJMSG_FID_GET));
    EXPECT_EQ(concatenated(lib().data(id), QJMSG_DATA_MESSAGE), message);
    EXPECT_EQ(lib().data(id).back().kind, QJMSG_DATA_MESSAGE_END);
    EXPECT_EQ(requestsFrom(from)[0], "GetMessage name=20000100001 Attachment=1 Charset=1 FractionRequest=255");

    const uint64_t unknown[2] = {0x1A, 0};
    ASSERT_EQ(QJMSG_Get(sid(id), 0, unknown, 0), QJSTATUS_OK);
    ASSERT_TRUE(resultArrives(QJMSG_FID_GET, 2));
    EXPECT_EQ(lib().results(QJMSG_FID_GET)[1].status, QJSTATUS_NOT_ALLOWED) << "the phone answered Not Found";

    uint64_t pushed[2] = {7, 7};
    QJMSG_PushParams_t push{"outbox",
                            reinterpret_cast<const uint8_t*>(message.data()),
                            static_cast<uint32_t>(message.size()),
                            1u << 17,
                            pushed,
                            "C1",
                            nullptr};
    ASSERT_EQ(QJMSG_Push(sid(id), 0, &push), QJSTATUS_OK);
    ASSERT_TRUE(resultArrives(QJMSG_FID_PUSH));
    EXPECT_EQ(lib().results(QJMSG_FID_PUSH)[0].status, QJSTATUS_OK);
    std::string received(STACKKIT_MapPushed(kPhone, nullptr, 0), '\0');
    STACKKIT_MapPushed(kPhone, reinterpret_cast<U8*>(received.data()), static_cast<U32>(received.size()));
    EXPECT_EQ(received, message);
    EXPECT_EQ(pushed[0], 0x20000001u) << "the phone's handle for the new message";
    EXPECT_EQ(pushed[1], 0u);
    EXPECT_EQ(requestsFrom(from).back(), "PushMessage name=outbox Transparent=0 Retry=1 Charset=1 ConversationID=C1");
    push.dataLength = 0;
    EXPECT_EQ(QJMSG_Push(sid(id), 0, &push), QJSTATUS_INVALID_PARAMETER);
}

TEST_F(MessageService, FolderPathsBecomeOneSetFolderEach)
{
    addInstance(kPhone, 0, 0x06, 0x7F);
    const uint8_t id = create();
    connect(id);
    struct Case {
        const char* path;
        uint16_t goUp;
        const char* request; // null: refused without a request
    } cases[] = {
        {"..\\inbox", 0, "SetFolder goUp=1 name=inbox"},
        {"..", 0, "SetFolder goUp=1"},
        {"..\\..\\x", 0, "SetFolder goUp=1 name=x"},
        {"..x", 0, nullptr},
        {nullptr, 1, "SetFolder goUp=1"},
        {"inbox", 0, "SetFolder name=inbox"},
    };
    size_t done = 0;
    for (const Case& c : cases) {
        const size_t from = phoneRequests(kPhone).size();
        ASSERT_EQ(QJMSG_MessageSetFolder(sid(id), 0, c.path, c.goUp), QJSTATUS_OK);
        ASSERT_TRUE(resultArrives(QJMSG_FID_SET_FOLDER, ++done)) << (c.path != nullptr ? c.path : "null");
        const std::vector<std::string> r = requestsFrom(from);
        if (c.request == nullptr) {
            EXPECT_TRUE(r.empty());
            EXPECT_EQ(lib().results(QJMSG_FID_SET_FOLDER).back().status, QJSTATUS_ERROR);
        } else {
            EXPECT_EQ(r, std::vector<std::string>{c.request}) << (c.path != nullptr ? c.path : "null");
        }
    }
    const size_t from = phoneRequests(kPhone).size();
    ASSERT_EQ(QJMSG_MessageResetFolder(sid(id), 0), QJSTATUS_OK);
    ASSERT_TRUE(resultArrives(QJMSG_FID_RESET_FOLDER));
    EXPECT_EQ(lib().results(QJMSG_FID_RESET_FOLDER)[0].status, QJSTATUS_OK);
    EXPECT_EQ(requestsFrom(from),
              (std::vector<std::string>{"SetFolder root=1", "SetFolder name=telecom", "SetFolder name=msg"}));
}

TEST_F(MessageService, ListingFiltersKeepTheirLimits)
{
    addInstance(kPhone, 0, 0x06, 0x7F);
    STACKKIT_MapSetObject(kPhone, 0, 'L', "telecom/msg/inbox", reinterpret_cast<const U8*>("<x/>"), 4);
    const uint8_t id = create();
    connect(id);
    const std::string recipient128(128, 'r');
    const std::string recipient127(127, 'r');
    const std::string conversation40 = "0123456789ABCDEF0123456789ABCDEF01234567";
    struct Case {
        QJMSG_MessageListFilter_t filter;
        const char* folder;
        std::string request;
    };
    const uint64_t handle[2] = {0xABC, 0x1};
    const Case cases[] = {
        {{0, 0, 0, nullptr, nullptr, 0, recipient128.c_str(), nullptr, 0, nullptr, nullptr},
         "inbox",
         "GetMessagesListing name=inbox MaxListCount=5 ListStartOffset=2"},
        {{0, 0, 0, nullptr, nullptr, 0, recipient127.c_str(), "Ana", 0, nullptr, nullptr},
         "inbox",
         "GetMessagesListing name=inbox MaxListCount=5 ListStartOffset=2 FilterRecipient=" + recipient127 +
             " FilterOriginator=Ana"},
        {{30, 0x1F, 0x0E, "20261201T000000", "20261231T235959", 2, nullptr, nullptr, 1, nullptr, nullptr},
         "inbox",
         "GetMessagesListing name=inbox MaxListCount=5 ListStartOffset=2 SubjectLength=30 ParameterMask=31 "
         "FilterMessageType=14 FilterPeriodBegin=20261201T000000 FilterPeriodEnd=20261231T235959 FilterReadStatus=2 "
         "FilterPriority=1"},
        {{0, 0, 0, "20261201T000000+01000", nullptr, 0, nullptr, nullptr, 0, conversation40.c_str(), nullptr},
         "inbox",
         "GetMessagesListing MaxListCount=5 ListStartOffset=2 ConversationID=" + conversation40.substr(0, 32)},
        {{0, 0, 0, nullptr, nullptr, 0, nullptr, nullptr, 0, nullptr, handle},
         "inbox",
         "GetMessagesListing MaxListCount=5 ListStartOffset=2 FilterMessageHandle=10000000000000ABC"},
    };
    size_t done = 0;
    for (const Case& c : cases) {
        const size_t from = phoneRequests(kPhone).size();
        ASSERT_EQ(QJMSG_GetList(sid(id), 0, c.folder, 5, 2, &c.filter, nullptr), QJSTATUS_OK);
        ASSERT_TRUE(resultArrives(QJMSG_FID_GET_LIST, ++done));
        EXPECT_EQ(requestsFrom(from), std::vector<std::string>{c.request});
    }
    const size_t from = phoneRequests(kPhone).size();
    const QJMSG_ConversationFilter_t conversations{0x3, conversation40.c_str(), "20261201T000000", nullptr,
                                                   0,   recipient128.c_str()};
    ASSERT_EQ(QJMSG_GetConversationList(sid(id), 0, 20, 0, &conversations, nullptr), QJSTATUS_OK);
    ASSERT_TRUE(resultArrives(QJMSG_FID_GET_CONVERSATION_LIST));
    EXPECT_EQ(requestsFrom(from),
              std::vector<std::string>{"GetConversationListing MaxListCount=20 ListStartOffset=0 ConvParameterMask=3 "
                                       "FilterLastActivityBegin=20261201T000000 FilterReadStatus=0 ConversationID=" +
                                       conversation40.substr(0, 32)});
}

TEST_F(MessageService, StatusExtendedDataAndFeatureChecks)
{
    addInstance(kPhone, 0, 0x06, 0x7F);
    STACKKIT_MapSetObject(kPhone, 0, 'M', "20000100001", reinterpret_cast<const U8*>("m"), 1);
    const uint8_t id = create();
    connect(id);
    const uint64_t handle[2] = {0x20000100001, 0};
    const size_t from = phoneRequests(kPhone).size();
    for (uint32_t status = 0; status < 4; ++status) {
        ASSERT_EQ(QJMSG_SetStatus(sid(id), 0, handle, status), QJSTATUS_OK);
    }
    const QJMSG_ExtendedDataPair_t pairs[] = {{0, 3}, {-1u, INT64_MIN}, {2, 9}};
    ASSERT_EQ(QJMSG_SetExtendedData(sid(id), 0, handle, pairs, 3), QJSTATUS_OK);
    ASSERT_EQ(QJMSG_SetExtendedData(sid(id), 0, handle, pairs, 0), QJSTATUS_OK);
    EXPECT_EQ(QJMSG_SetExtendedData(sid(id), 0, handle, nullptr, 1), QJSTATUS_INVALID_PARAMETER);
    ASSERT_EQ(QJMSG_SetNotificationFilter(sid(id), 0, 0x3), QJSTATUS_OK);
    ASSERT_EQ(QJMSG_GetOwnerStatus(sid(id), 0, "C1"), QJSTATUS_OK);
    ASSERT_TRUE(resultArrives(QJMSG_FID_GET_OWNER_STATUS));
    for (uint32_t fid : {18u, 19u, 20u, 21u}) {
        ASSERT_EQ(lib().results(fid).size(), 1u) << fid;
        EXPECT_EQ(lib().results(fid)[0].status, QJSTATUS_OK) << fid;
    }
    EXPECT_EQ(lib().results(QJMSG_FID_SET_EXTENDED_DATA).size(), 2u);
    EXPECT_EQ(lib().results(QJMSG_FID_SET_NOTIFICATION_FILTER)[0].status, QJSTATUS_NOT_SUPPORTED);
    EXPECT_EQ(lib().results(QJMSG_FID_GET_OWNER_STATUS)[0].status, QJSTATUS_NOT_SUPPORTED);
    const std::string base = "SetMessageStatus name=20000100001 ";
    EXPECT_EQ(requestsFrom(from),
              (std::vector<std::string>{
                  base + "StatusIndicator=0 StatusValue=1", base + "StatusIndicator=0 StatusValue=0",
                  base + "StatusIndicator=1 StatusValue=1", base + "StatusIndicator=1 StatusValue=0",
                  base + "StatusIndicator=2 StatusValue=1 ExtendedData=0:3;-1:-9223372036854775808;2:9;",
                  base + "StatusIndicator=2 StatusValue=1 ExtendedData="}))
        << "requests run in posting order; unsupported ones never reach the phone";
}

TEST_F(MessageService, OwnerStatusFormatsAndParsesLastActivity)
{
    addInstance(kPhone, 0, 0x10, 0x7F | kOwnerStatus | kFiltering);
    const uint8_t id = create();
    connect(id);
    struct SetCase {
        int32_t offsetHours;
        uint32_t offsetMinutes;
        uint32_t month;
        QJSTATUS_t answer;
        const char* lastActivity;
    } sets[] = {
        {-5, 30, 12, QJSTATUS_OK, "20261219T101500-0530"}, {0, 0, 12, QJSTATUS_OK, "20261219T101500"},
        {0, 45, 12, QJSTATUS_OK, "20261219T101500+0045"},  {3, 0, 13, QJSTATUS_INVALID_PARAMETER, nullptr},
        {24, 0, 12, QJSTATUS_INVALID_PARAMETER, nullptr},
    };
    for (const SetCase& c : sets) {
        const size_t from = phoneRequests(kPhone).size();
        const size_t before = lib().results(QJMSG_FID_SET_OWNER_STATUS).size();
        QJMSG_OwnerStatusParams_t status{2, "Driving", 2026, c.month, 19, 10, 15, 0, c.offsetHours, c.offsetMinutes, 3};
        ASSERT_EQ(QJMSG_SetOwnerStatus(sid(id), 0, "C7", &status), c.answer);
        if (c.answer != QJSTATUS_OK) {
            continue;
        }
        ASSERT_TRUE(resultArrives(QJMSG_FID_SET_OWNER_STATUS, before + 1));
        EXPECT_EQ(requestsFrom(from), std::vector<std::string>{std::string("SetOwnerStatus PresenceAvailability=2 "
                                                                           "PresenceText=Driving LastActivity=") +
                                                               c.lastActivity + " ChatState=3 ConversationID=C7"});
    }

    struct GetCase {
        const char* lastActivity;
        uint32_t year, hour;
        int32_t offsetHours;
        uint32_t offsetMinutes;
    } gets[] = {
        {"20261219T101500", 2026, 10, 0, 0},  {"20261219T101500-0530", 2026, 10, -5, 30},
        {"20261219X101500", 0, 0, 0, 0},      {"20261319T101500", 0, 0, 0, 0},
        {"20261219T101500+2400", 0, 0, 0, 0}, {"20261219T101500+01000", 0, 0, 0, 0},
    };
    size_t done = 0;
    for (const GetCase& c : gets) {
        STACKKIT_MapSetOwnerStatus(kPhone, 0, 1, "In a meeting", c.lastActivity, 2);
        ASSERT_EQ(QJMSG_GetOwnerStatus(sid(id), 0, ""), QJSTATUS_OK);
        ASSERT_TRUE(resultArrives(QJMSG_FID_GET_OWNER_STATUS, ++done));
        const std::vector<MsgEvent> d = lib().data(id);
        ASSERT_FALSE(d.empty());
        const MsgEvent& e = d.back();
        ASSERT_EQ(e.kind, QJMSG_DATA_OWNER_STATUS) << c.lastActivity;
        EXPECT_EQ(e.fid, QJMSG_FID_GET_OWNER_STATUS);
        EXPECT_EQ(e.presenceText, "In a meeting");
        EXPECT_EQ(e.owner.presenceAvailability, 1u);
        EXPECT_EQ(e.owner.chatState, 2u);
        EXPECT_EQ(e.owner.year, c.year) << c.lastActivity;
        EXPECT_EQ(e.owner.hour, c.hour) << c.lastActivity;
        EXPECT_EQ(e.owner.utcOffsetHours, c.offsetHours) << c.lastActivity;
        EXPECT_EQ(e.owner.utcOffsetMinutes, c.offsetMinutes) << c.lastActivity;
    }
    ASSERT_EQ(QJMSG_SetNotificationFilter(sid(id), 0, 0x5), QJSTATUS_OK);
    ASSERT_TRUE(resultArrives(QJMSG_FID_SET_NOTIFICATION_FILTER));
    EXPECT_EQ(lib().results(QJMSG_FID_SET_NOTIFICATION_FILTER)[0].status, QJSTATUS_OK);
}

TEST_F(MessageService, EventReportsArriveInChunksOnTheirPhonesChannel)
{
    const std::string report = fixture("event-report.xml");
    addInstance(kPhone, 0, 0x06, 0x3F);
    addInstance(kOtherPhone, 3, 0x06, 0x3F | kEventReport12);
    STACKKIT_MapSetChunkSize(50);
    // The second phone's MNS client reaches the first channel's server before that channel is
    // connected; the two channels exchange their servers.
    STACKKIT_MapMisrouteMns(kOtherPhone, TRUE);
    const uint8_t first = create();
    const uint8_t second = create();
    connect(second, kOtherPhone);
    ASSERT_TRUE(advanceUntil([] { return STACKKIT_MapMnsUp(kOtherPhone, nullptr); }));
    connect(first, kPhone);
    ASSERT_TRUE(advanceUntil([] { return STACKKIT_MapMnsUp(kPhone, nullptr); }));
    settle(600);
    MapServer* serverA = nullptr;
    MapServer* serverB = nullptr;
    STACKKIT_MapMnsUp(kPhone, &serverA);
    STACKKIT_MapMnsUp(kOtherPhone, &serverB);
    EXPECT_NE(serverA, serverB);
    const auto lastMask = [](uint8_t id) {
        uint32_t mask = 0;
        for (const MsgEvent& e : lib().events(QUENTA_EVENT_SERVICE_UPDATED)) {
            if (e.id == id) {
                mask = e.update.eventMask;
            }
        }
        return mask;
    };
    EXPECT_EQ(lastMask(first), 511u);
    EXPECT_EQ(lastMask(second), 32767u);

    lib().forget();
    ASSERT_TRUE(STACKKIT_MapSendReport(kOtherPhone, 3, reinterpret_cast<const U8*>(report.data()),
                                       static_cast<U32>(report.size())));
    ASSERT_TRUE(advanceUntil([&] {
        const auto d = lib().data(second);
        return !d.empty() && d.back().kind == QJMSG_DATA_EVENT_REPORT_END;
    }));
    const std::vector<MsgEvent> records = lib().data(second);
    EXPECT_EQ(records.size(), (report.size() + 49) / 50 + 1);
    EXPECT_EQ(concatenated(records, QJMSG_DATA_EVENT_REPORT), report);
    EXPECT_EQ(records.front().fid, QJMSG_FID_NONE);
    EXPECT_EQ(records.front().instance, 0) << "the instance index of MASInstanceID 3";
    EXPECT_TRUE(lib().data(first).empty());

    ASSERT_TRUE(
        STACKKIT_MapSendReport(kPhone, 0, reinterpret_cast<const U8*>(report.data()), static_cast<U32>(report.size())));
    ASSERT_TRUE(advanceUntil([&] {
        const auto d = lib().data(first);
        return !d.empty() && d.back().kind == QJMSG_DATA_EVENT_REPORT_END;
    }));
    EXPECT_EQ(concatenated(lib().data(first), QJMSG_DATA_EVENT_REPORT), report);
}

TEST_F(MessageService, ReceiveFlowPausesAtTheEleventhUnreleasedChunk)
{
    const std::string listing(30, 'L');
    addInstance(kPhone, 0, 0x06, 0x7F);
    STACKKIT_MapSetObject(kPhone, 0, 'F', "telecom/msg", reinterpret_cast<const U8*>(listing.data()),
                          static_cast<U32>(listing.size()));
    STACKKIT_MapSetChunkSize(2);
    const uint8_t id = create();
    connect(id);
    lib().forget();
    lib().hold(true);
    ASSERT_EQ(QJMSG_MessageGetFolders(sid(id), 0), QJSTATUS_OK);
    ASSERT_TRUE(advanceUntil([] { return lib().heldCount() == 11; }));
    settle(200);
    EXPECT_EQ(lib().heldCount(), 11u) << "nothing more while paused";
    EXPECT_EQ(STACKKIT_MapPauseCount(), 1u);
    EXPECT_TRUE(STACKKIT_MapPausedNow());
    for (int i = 0; i < 10; ++i) {
        ASSERT_EQ(lib().releaseOne(), QJSTATUS_OK);
    }
    settle(100);
    EXPECT_TRUE(STACKKIT_MapPausedNow()) << "one block is still out";
    lib().hold(false);
    ASSERT_EQ(lib().releaseOne(), QJSTATUS_OK);
    ASSERT_TRUE(resultArrives(QJMSG_FID_GET_FOLDERS));
    EXPECT_FALSE(STACKKIT_MapPausedNow());
    EXPECT_EQ(concatenated(lib().data(id), QJMSG_DATA_OBJECT), listing);
    EXPECT_EQ(STACKKIT_MapPauseCount(), 1u) << "the rest, released at once, never fills the window";
}

TEST_F(MessageService, AnAbortedTransferEndsWithItsObjectAndAResult)
{
    const std::string message(40, 'm');
    addInstance(kPhone, 0, 0x06, 0x7F);
    STACKKIT_MapSetObject(kPhone, 0, 'M', "1A", reinterpret_cast<const U8*>(message.data()),
                          static_cast<U32>(message.size()));
    STACKKIT_MapSetChunkSize(2);
    const uint8_t id = create();
    connect(id);
    EXPECT_EQ(QJMSG_Abort(sid(id), 0), QJSTATUS_NO_ACTION) << "nothing to abort";
    lib().forget();
    lib().hold(true);
    const uint64_t handle[2] = {0x1A, 0};
    ASSERT_EQ(QJMSG_Get(sid(id), 0, handle, 0), QJSTATUS_OK);
    // The paused receive flow keeps the transfer running.
    ASSERT_TRUE(advanceUntil([] { return lib().heldCount() == 11; }));
    ASSERT_EQ(QJMSG_Abort(sid(id), 0), QJSTATUS_OK);
    ASSERT_TRUE(resultArrives(QJMSG_FID_GET));
    EXPECT_EQ(lib().results(QJMSG_FID_GET)[0].status, QJSTATUS_ERROR);
    const std::vector<MsgEvent> records = lib().data(id);
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records.back().kind, QJMSG_DATA_MESSAGE_END);
    EXPECT_EQ(records.back().fid, QJMSG_FID_GET);
    EXPECT_LT(concatenated(records, QJMSG_DATA_MESSAGE).size(), message.size());
    const std::vector<std::string> r = phoneRequests(kPhone);
    EXPECT_EQ(r.back(), "Abort");
    while (lib().releaseOne() == QJSTATUS_OK) {
    }
    lib().hold(false);
    EXPECT_EQ(QJMSG_Abort(sid(id), 0), QJSTATUS_NO_ACTION);
    // The instance goes on with the next request.
    ASSERT_EQ(QJMSG_Get(sid(id), 0, handle, 0), QJSTATUS_OK);
    ASSERT_TRUE(resultArrives(QJMSG_FID_GET, 2));
    EXPECT_EQ(lib().results(QJMSG_FID_GET)[1].status, QJSTATUS_OK);
}

TEST_F(MessageService, AStalledRequestTimesOutOnTheLibrarysClock)
{
    addInstance(kPhone, 0, 0x06, 0x7F);
    STACKKIT_MapSetObject(kPhone, 0, 'M', "1A", reinterpret_cast<const U8*>("m"), 1);
    const uint8_t id = create();
    connect(id);
    lib().forget();
    STACKKIT_MapStallNext(kPhone, 0, MAPOP_GET_MESSAGE);
    const uint64_t handle[2] = {0x1A, 0};
    ASSERT_EQ(QJMSG_Get(sid(id), 0, handle, 0), QJSTATUS_OK);
    ASSERT_EQ(QJMSG_UpdateInbox(sid(id), 0), QJSTATUS_OK);
    settle(29000, 500);
    EXPECT_TRUE(lib().results(QJMSG_FID_GET).empty());
    ASSERT_TRUE(lib().logCaughtUp());
    EXPECT_THAT(lib().logView(), ::testing::Not(zorv::test::Logged("Timeout-Timer Callback")));
    EXPECT_TRUE(lib().results(QJMSG_FID_UPDATE_INBOX).empty()) << "the second request waits for the first";
    ASSERT_TRUE(resultArrives(QJMSG_FID_GET));
    EXPECT_EQ(lib().results(QJMSG_FID_GET)[0].status, QJSTATUS_REMOTE_TIMEOUT);
    const std::vector<std::string> r = phoneRequests(kPhone);
    EXPECT_EQ(std::find(r.begin(), r.end(), "UpdateInbox"), r.end())
        << "the time-out, posted last, ran before the queued request and cut the transport";
    ASSERT_TRUE(lib().logCaughtUp());
    EXPECT_THAT(lib().logView(), zorv::test::Logged("QJMSG_EVENT_HandleTimeout, force instance disconnection"));
    // The cut transport was the channel's only one: the channel is disconnected once MNS is gone.
    ASSERT_TRUE(advanceUntil([] { return !lib().events(QUENTA_EVENT_SERVICE_DISCONNECTED).empty(); }));
    EXPECT_EQ(lib().events(QUENTA_EVENT_SERVICE_DISCONNECTED)[0].fid, QJMSG_FID_NONE);
    for (const MsgEvent& e : lib().results(QJMSG_FID_UPDATE_INBOX)) {
        EXPECT_NE(e.status, QJSTATUS_OK) << "the waiting request never reached the phone";
    }
}

TEST_F(MessageService, ASecondInstanceFailingLeavesTheChannelWithTheFirst)
{
    addInstance(kPhone, 0, 0x06, 0x7F);
    addInstance(kPhone, 1, 0x01, 0x7F);
    STACKKIT_MapRefuseConnect(kPhone, 1, 0x43);
    const uint8_t id = create();
    connect(id);
    EXPECT_EQ(lib().events(QUENTA_EVENT_SERVICE_CONNECTED).size(), 1u);
    EXPECT_FALSE(lib().events(QUENTA_EVENT_SERVICE_UPDATED).empty());
    QJMSG_InstanceReport_t report[10];
    ASSERT_EQ(QJMSG_ListInstances(sid(id), report), QJSTATUS_OK);
    EXPECT_EQ(report[0].connected, 1);
    EXPECT_EQ(report[1].connected, 0);
    EXPECT_EQ(lib().events(QUENTA_EVENT_SERVICE_UPDATED).back().update.smsInstances, 1);
    EXPECT_EQ(lib().events(QUENTA_EVENT_SERVICE_UPDATED).back().update.emailInstances, 0);
    const std::vector<std::string> r = phoneRequests(kPhone);
    EXPECT_EQ(std::count(r.begin(), r.end(), "SetFolder name=telecom"), 1);
}

TEST_F(MessageService, TransportLossStatuses)
{
    struct Case {
        uint16_t reason;
        QJSTATUS_t status;
    } cases[] = {{MAP_DISC_TIMEOUT, QJSTATUS_REMOTE_TIMEOUT},
                 {MAP_DISC_NO_CONNECTION, QJSTATUS_NO_CONNECTION},
                 {68, QJSTATUS_REMOTE_FAILURE},
                 {MAP_DISC_SDP_FAILED, QJSTATUS_NOT_SUPPORTED},
                 {MAP_DISC_SECURITY, QJSTATUS_NOT_ALLOWED},
                 {77, QJSTATUS_ERROR}};
    const uint8_t id = create();
    for (const Case& c : cases) {
        STACKKIT_MapReset();
        addInstance(kPhone, 0, 0x06, 0x7F);
        lib().forget();
        connect(id);
        ASSERT_TRUE(advanceUntil([] { return STACKKIT_MapMnsUp(kPhone, nullptr); }));
        STACKKIT_MapDropInstance(kPhone, 0, c.reason);
        ASSERT_TRUE(advanceUntil([] { return !lib().events(QUENTA_EVENT_SERVICE_DISCONNECTED).empty(); }));
        const MsgEvent d = lib().events(QUENTA_EVENT_SERVICE_DISCONNECTED)[0];
        EXPECT_EQ(d.status, c.status) << c.reason;
        EXPECT_EQ(d.fid, QJMSG_FID_NONE) << c.reason;
        EXPECT_FALSE(STACKKIT_MapMnsUp(kPhone, nullptr)) << "the disconnected event waits for the MNS side";
    }
}

TEST_F(MessageService, RefusedAndInterruptedConnections)
{
    addInstance(kPhone, 0, 0x06, 0x7F);
    STACKKIT_MapRefuseConnect(kPhone, 0, 0x43);
    const uint8_t id = create();
    ASSERT_EQ(QJMSG_ServiceConnect(sid(id), kPhone), QJSTATUS_OK);
    ASSERT_TRUE(advanceUntil([] { return !lib().events(QUENTA_EVENT_SERVICE_DISCONNECTED).empty(); }));
    EXPECT_EQ(lib().events(QUENTA_EVENT_SERVICE_DISCONNECTED)[0].fid, QJMSG_FID_CONNECT);
    EXPECT_EQ(lib().events(QUENTA_EVENT_SERVICE_DISCONNECTED)[0].status, QJSTATUS_NO_ACCESS) << "Forbidden";

    lib().forget();
    STACKKIT_MapReset();
    ASSERT_EQ(QJMSG_ServiceConnect(sid(id), kOtherPhone), QJSTATUS_OK);
    ASSERT_TRUE(advanceUntil([] { return !lib().events(QUENTA_EVENT_SERVICE_DISCONNECTED).empty(); }));
    EXPECT_EQ(lib().events(QUENTA_EVENT_SERVICE_DISCONNECTED)[0].status, QJSTATUS_NOT_SUPPORTED)
        << "a phone without MAS records";
    ASSERT_TRUE(lib().logCaughtUp());
    EXPECT_THAT(lib().logView(), zorv::test::Logged("No suitable instance found!"));

    // The phone aborts the set-up's folder change: the connection ends with a failure.
    lib().forget();
    addInstance(kPhone, 0, 0x06, 0x7F);
    STACKKIT_MapAbortNext(kPhone, 0, MAPOP_SET_FOLDER, 0x44);
    ASSERT_EQ(QJMSG_ServiceConnect(sid(id), kPhone), QJSTATUS_OK);
    ASSERT_TRUE(advanceUntil([] { return !lib().events(QUENTA_EVENT_SERVICE_DISCONNECTED).empty(); }));
    EXPECT_EQ(lib().events(QUENTA_EVENT_SERVICE_DISCONNECTED)[0].fid, QJMSG_FID_CONNECT);
    EXPECT_EQ(lib().events(QUENTA_EVENT_SERVICE_DISCONNECTED)[0].status, QJSTATUS_ERROR);
    EXPECT_TRUE(lib().events(QUENTA_EVENT_SERVICE_CONNECTED).empty());
    EXPECT_TRUE(lib().results(QJMSG_FID_SET_FOLDER).empty());

    // A stalled set-up step is cut by its time-out on the library's clock.
    lib().forget();
    STACKKIT_MapStallNext(kPhone, 0, MAPOP_SET_FOLDER);
    const U32 folderChanges = STACKKIT_CallCount("MAP_SetFolder");
    ASSERT_EQ(QJMSG_ServiceConnect(sid(id), kPhone), QJSTATUS_OK);
    ASSERT_TRUE(advanceUntil([&] { return STACKKIT_CallCount("MAP_SetFolder") > folderChanges; }));
    EXPECT_EQ(QJMSG_ServiceConnect(sid(id), kPhone), QJSTATUS_BUSY) << "the set-up step is pending";
    ASSERT_TRUE(advanceUntil([] { return !lib().events(QUENTA_EVENT_SERVICE_DISCONNECTED).empty(); }, 100));
    ASSERT_TRUE(lib().logCaughtUp());
    EXPECT_THAT(lib().logView(), zorv::test::Logged("QJMSG_EVENT_HandleTimeout, force instance disconnection"));
    EXPECT_TRUE(lib().events(QUENTA_EVENT_SERVICE_CONNECTED).empty());
}

} // namespace
} // namespace quenta::test
