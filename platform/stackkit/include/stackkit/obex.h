#pragma once

// The kit's OBEX layer as its host sees it: the statuses of the OBEX and GOEP operations, the
// OBEX response codes a failed or aborted request reports, and the receive flow control of a
// client (GOEP): while a client's receive flow is paused, the packets the server sent stay in
// the kit's receive buffers, and the client handles none of them until its flow is resumed.

#include <stackkit/kit_types.h>
#include <stackkit/me.h>

KIT_EXTERN_C_BEGIN

// Statuses of the kit's OBEX-based operations.
typedef U8 ObStatus;
#define OB_STATUS_SUCCESS 0
#define OB_STATUS_FAILED 1
#define OB_STATUS_PENDING 2
#define OB_STATUS_DISCONNECT 3
#define OB_STATUS_NO_CONNECT 4
#define OB_STATUS_BUSY 11
#define OB_STATUS_NOT_FOUND 13
#define OB_STATUS_INVALID_PARM 18
#define OB_STATUS_NOT_SUPPORTED 23

// OBEX response codes without the final bit, as the kit reports them for a failed or aborted
// request; OBRC_LINK_DISCONNECT stands for a transport that went down during the request.
typedef U8 ObexRespCode;
#define OBRC_CONTINUE 0x10
#define OBRC_SUCCESS 0x20
#define OBRC_BAD_REQUEST 0x40
#define OBRC_UNAUTHORIZED 0x41
#define OBRC_FORBIDDEN 0x43
#define OBRC_NOT_FOUND 0x44
#define OBRC_NOT_ACCEPTABLE 0x46
#define OBRC_PRECONDITION_FAILED 0x4C
#define OBRC_INTERNAL_SERVER_ERR 0x50
#define OBRC_NOT_IMPLEMENTED 0x51
#define OBRC_SERVICE_UNAVAILABLE 0x53
#define OBRC_LINK_DISCONNECT 0x80

// The OBEX side of a GOEP client: the handle that the flow-control calls take. The kit keeps
// the session behind it; the host only holds the record.
typedef struct ObexAppHandle {
    void* session;
} ObexAppHandle;

typedef struct ObexClientApp {
    ObexAppHandle handle;
} ObexClientApp;

typedef struct GoepClientApp {
    ObexClientApp obc;
    U8 connId[4];
} GoepClientApp;

// The OBEX side of a GOEP server the host registered: its handle stands for the session of the
// client connected to it, if any.
typedef struct ObexServerApp {
    ObexAppHandle handle;
} ObexServerApp;

typedef struct GoepServerApp {
    ObexServerApp obs;
} GoepServerApp;

// The remote device of a transport.
typedef struct ObexTpConnInfo {
    BD_ADDR remote;
    U8 remoteType;
} ObexTpConnInfo;

// The OBEX client of a GOEP client, and the OBEX server of a GOEP server.
KIT_API ObexClientApp* GOEP_GetObexClient(GoepClientApp* client);
KIT_API ObexServerApp* GOEP_GetObexServer(GoepServerApp* server);
// The remote device of a client's or a server's transport: BT_STATUS_SUCCESS and TRUE while it
// is up.
KIT_API BtStatus GOEP_ClientGetTpConnInfo(GoepClientApp* client, ObexTpConnInfo* info);
KIT_API BOOL OBEX_GetTpConnInfo(ObexAppHandle* app, ObexTpConnInfo* info);
// Whether the client's receive flow can be paused and resumed: TRUE while it has a transport.
KIT_API BOOL OBEX_IsRxFlowAvailable(ObexAppHandle* app);
// Holds what the server sends in the receive buffers until the flow is resumed.
KIT_API ObStatus OBEX_PauseRxFlow(ObexAppHandle* app);
// Hands the held packets to the client again, in later stack passes.
KIT_API ObStatus OBEX_ResumeRxFlow(ObexAppHandle* app);
// The HCI error code of the last link loss that ended an OBEX transport (0 when none).
KIT_API U8 ME_GetLatestHciErrCode(void);

KIT_EXTERN_C_END
