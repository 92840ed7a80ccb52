#pragma once

// The kit's MAP client (Message Access Profile 1.4, client equipment side) and its Message
// Notification Server as a host sees them: MAS clients the host registers and connects to the
// phone's MAS instances (the kit fetches the phone's SDP records and lets the host choose), the
// operations each MAP_ call stands for, the notification servers the phone's MNS client connects
// to, and the events that report all of it. Every event reaches the callback inside a stack pass.
// The transport details of a client or server (its OBEX side, receive-flow control and the remote
// device) are the OBEX base's (<stackkit/obex.h>): each transport is one of its sessions.

#include <stackkit/kit_types.h>
#include <stackkit/list.h>
#include <stackkit/me.h>
#include <stackkit/obex.h>

KIT_EXTERN_C_BEGIN

// MAS client events.
#define MAP_EVENT_TP_CONNECTED 1
#define MAP_EVENT_TP_DISCONNECTED 2
#define MAP_EVENT_COMPLETE 5
#define MAP_EVENT_ABORTED 6
#define MAP_EVENT_CONTINUE 7
#define MAP_EVENT_PARAMS_RX 8
#define MAP_EVENT_RX_RESET 9
#define MAP_EVENT_DATA_IND 10
#define MAP_EVENT_PUSH_DATA_REQ 11
#define MAP_EVENT_MSG_HANDLE 15
#define MAP_EVENT_SDP_RESULT 16
#define MAP_EVENT_INSTANCE_INFO 17
// MNS server events (and MAP_EVENT_COMPLETE, MAP_EVENT_ABORTED, MAP_EVENT_PARAMS_RX with the
// report's MASInstanceID, MAP_EVENT_RX_RESET and MAP_EVENT_DATA_IND).
#define MAP_EVENT_SERVER_TP_CONNECTED 3
#define MAP_EVENT_SERVER_TP_DISCONNECTED 4

// Operations (a client's current one, and the operation of a completion or abort).
#define MAPOP_NONE 0
#define MAPOP_CONNECT 1
#define MAPOP_SERVER_CONNECT 2
#define MAPOP_DISCONNECT 3
#define MAPOP_SERVER_DISCONNECT 4
#define MAPOP_GET_FOLDER_LISTING 5
#define MAPOP_GET_MESSAGE 6
#define MAPOP_SEND_EVENT 7
#define MAPOP_GET_MESSAGES_LISTING 8
#define MAPOP_SET_FOLDER 9
#define MAPOP_GET_CONVERSATION_LISTING 10
#define MAPOP_PUSH_MESSAGE 11
#define MAPOP_REGISTER_NOTIFICATION 12
#define MAPOP_UPDATE_INBOX 13
#define MAPOP_SET_MESSAGE_STATUS 14
#define MAPOP_SET_NOTIFICATION_FILTER 15
#define MAPOP_GET_MAS_INSTANCE_INFO 16
#define MAPOP_GET_OWNER_STATUS 17
#define MAPOP_SET_OWNER_STATUS 18

// Transport disconnect reasons of MAP_EVENT_TP_DISCONNECTED.
#define MAP_DISC_UNKNOWN 0
#define MAP_DISC_LOCAL 1
#define MAP_DISC_TIMEOUT 2
#define MAP_DISC_NO_CONNECTION 3
#define MAP_DISC_SECURITY 5
#define MAP_DISC_SDP_FAILED 254
#define MAP_DISC_LINK_LOST 255

// One MAS record of the phone's SDP answer.
typedef struct MapSdpRecord {
    U8 masInstanceId;
    char serviceName[64];
    U16 profileVersion; // major in the high byte
    U8 supportedMessageTypes;
    U32 supportedFeatures;
} MapSdpRecord;

// The MAP application parameters of a reply (MAP_EVENT_PARAMS_RX); texts come with their length
// and need not be terminated.
typedef struct MapResponseParms {
    U8 newMessage;
    U16 listingSize;
    const char* mseTime;
    U16 mseTimeLen;
    const U8* databaseId;
    U16 databaseIdLen;
    const U8* folderVersionCounter;
    U16 folderVersionCounterLen;
    const U8* conversationVersionCounter;
    U16 conversationVersionCounterLen;
    U8 presenceAvailability;
    const char* presenceText;
    U16 presenceTextLen;
    const char* lastActivity;
    U16 lastActivityLen;
    U8 chatState;
} MapResponseParms;

struct MapClient;
struct MapServer;

typedef struct MapCallbackParms {
    U8 event;
    U8 oper; // the client's or server's current operation
    struct MapClient* client;
    struct MapServer* server;
    U16 discReason;  // MAP_EVENT_TP_DISCONNECTED
    U8 errCode;      // the HCI error of a lost transport
    U8 abortReason;  // the OBEX response code of MAP_EVENT_ABORTED
    U8 masInstanceId; // MAP_EVENT_PARAMS_RX of a server: the report's MASInstanceID
    struct {
        const U8* data;
        U16 len;
    } data; // MAP_EVENT_DATA_IND
    struct {
        U8* buffer;
        U16 len; // bytes wanted; the host leaves in it the bytes it gave
    } push; // MAP_EVENT_PUSH_DATA_REQ
    const MapResponseParms* resp;
    struct {
        U8 count;
        const MapSdpRecord* records;
        const MapSdpRecord* selected; // the host points it at the record to connect to
    } sdp;
    const char* info; // MAP_EVENT_INSTANCE_INFO (terminated, at most 200 bytes)
    const U8* handle; // MAP_EVENT_MSG_HANDLE: UTF-16 big-endian hexadecimal text
    U16 handleLen;    // its length in bytes
} MapCallbackParms;

typedef void (*MapCallback)(const MapCallbackParms* parms);

typedef struct MapRegistration {
    MapCallback callback;
    void* context;
    U16 securityMode;
    U8 option;
    U8 encryptKeyLen;
} MapRegistration;

// A MAS client the host owns; the kit keeps it between MAP_RegisterClientEx and
// MAP_DeregisterClient.
typedef struct MapClient {
    ListEntry notifyNode; // on the masClients list of the server it reports to
    MapCallback callback;
    void* context;
    GoepClientApp goep;
    U8 currentOp;
    U32 remoteFeatures; // MapSupportedFeatures of the connected instance
    U8 masInstanceId;   // the instance it is connected to
    struct MapServer* notify;
    U32 kitState; // the kit's own
} MapClient;

typedef struct MapServer {
    MapCallback callback;
    void* context;
    GoepServerApp goep;
    ListEntry masClients;
    U8 currentOp;
    U32 kitState; // the kit's own
} MapServer;

// The transport address of MAP_ClientConnect: a type byte (12, a Bluetooth device), then the
// device.
typedef struct MapTpAddr {
    U8 type;
    BD_ADDR addr;
} MapTpAddr;

typedef struct MapSetFolderParms {
    const U8* name; // UTF-16 big-endian, terminated; null for none
    U8 goUp;
    U8 root;
} MapSetFolderParms;

typedef struct MapFolderListingParms {
    U16 maxListCount;
    U16 listStartOffset;
} MapFolderListingParms;

typedef struct MapMessagesListingParms {
    const U8* folder;
    U16 maxListCount;
    U16 listStartOffset;
    U8 subjectLength;
    U32 parameterMask;
    U8 filterMessageType;
    const char* filterPeriodBegin;
    const char* filterPeriodEnd;
    U8 filterReadStatus;
    const char* filterRecipient;
    const char* filterOriginator;
    U8 filterPriority;
    const char* conversationId;
    const char* filterMessageHandle;
} MapMessagesListingParms;

typedef struct MapConversationListingParms {
    U16 maxListCount;
    U16 listStartOffset;
    U32 convParameterMask;
    const char* filterLastActivityBegin;
    const char* filterLastActivityEnd;
    U8 filterReadStatus;
    const char* filterRecipient;
    const char* conversationId;
} MapConversationListingParms;

typedef struct MapGetMessageParms {
    const U8* handle; // UTF-16 big-endian, terminated
    U8 attachment;
    U8 charset;
    U8 fractionRequest;
} MapGetMessageParms;

typedef struct MapPushMessageParms {
    const U8* folder;
    U8 transparent;
    U8 retry;
    U8 charset;
    const char* conversationId;
    const char* messageHandle;
    U32 attachment;
    U8 modifyText;
    U32 length;
} MapPushMessageParms;

typedef struct MapMessageStatusParms {
    const U8* handle;
    U8 statusIndicator;
    U8 statusValue;
    const char* extendedData;
} MapMessageStatusParms;

typedef struct MapOwnerStatusParms {
    U8 presenceAvailability;
    const char* presenceText;
    const char* lastActivity;
    U8 chatState;
    const char* conversationId;
} MapOwnerStatusParms;

KIT_API BtStatus MAP_Init(void);
KIT_API BtStatus MAP_RegisterClientEx(MapClient* client, const MapRegistration* registration);
KIT_API BtStatus MAP_DeregisterClient(MapClient* client);
KIT_API BtStatus MAP_ClientRegisterNotifyExEx(MapServer* server, const MapRegistration* registration, U8 flags);
KIT_API BtStatus MAP_ClientDeregisterNotify(MapServer* server);
KIT_API BtStatus MAP_ClientSetNotify(MapClient* client, MapServer* server);

// Each answers BT_STATUS_PENDING and reports its end later, OB_STATUS_NO_CONNECT without a
// transport, or BT_STATUS_IN_PROGRESS (11) while another operation is out.
KIT_API BtStatus MAP_ClientConnect(MapClient* client, const MapTpAddr* target);
KIT_API BtStatus MAP_ClientDisconnect(MapClient* client);
KIT_API BtStatus MAP_ClientTpDisconnect(MapClient* client);
KIT_API BtStatus MAP_ClientAbort(MapClient* client);
// The client's current operation (MAPOP_), read under the kit's lock.
KIT_API U8 MAP_ClientCurrentOperation(MapClient* client);
KIT_API BtStatus MAP_ClientContinue(MapClient* client);
KIT_API BtStatus MAP_RegisterNotification(MapClient* client, BOOL on);
KIT_API BtStatus MAP_SetFolder(MapClient* client, const MapSetFolderParms* parms);
KIT_API BtStatus MAP_GetMasInstanceInfo(MapClient* client, U8 masInstanceId);
KIT_API BtStatus MAP_GetFolderListing(MapClient* client, const MapFolderListingParms* parms);
KIT_API BtStatus MAP_UpdateInbox(MapClient* client);
KIT_API BtStatus MAP_SetMessageStatus(MapClient* client, const MapMessageStatusParms* parms);
KIT_API BtStatus MAP_GetMessagesListing(MapClient* client, const MapMessagesListingParms* parms);
KIT_API BtStatus MAP_GetMessage(MapClient* client, const MapGetMessageParms* parms);
KIT_API BtStatus MAP_PushMessage(MapClient* client, const MapPushMessageParms* parms);
KIT_API BtStatus MAP_SetNotificationFilter(MapClient* client, U32 mask);
KIT_API BtStatus MAP_GetOwnerStatus(MapClient* client, const char* conversationId);
KIT_API BtStatus MAP_SetOwnerStatus(MapClient* client, const MapOwnerStatusParms* parms);
KIT_API BtStatus MAP_GetConversationListing(MapClient* client, const MapConversationListingParms* parms);

// Takes the first entry off a list (the kit's own name for RemoveHeadList).
KIT_API ListEntry* _RemoveHeadList(ListEntry* head);

KIT_EXTERN_C_END
