#pragma once

// The kit's PBAP client (phonebook client equipment of PBAP 1.2) as its host sees it: a client
// record the host registers, the transport and OBEX connection to a phone's phonebook server,
// folder changes, pulls of phonebooks, vCard listings and single vCards, aborts and OBEX
// authentication. Every event reaches the registered callback inside a stack pass, with the
// stack lock held.

#include <stackkit/kit_types.h>
#include <stackkit/me.h>
#include <stackkit/obex.h>

KIT_EXTERN_C_BEGIN

// Client events.
#define PBAP_EVENT_TP_CONNECTED 1
#define PBAP_EVENT_TP_DISCONNECTED 2
#define PBAP_EVENT_COMPLETE 3
#define PBAP_EVENT_ABORTED 4
#define PBAP_EVENT_CONTINUE 5
#define PBAP_EVENT_PARAMS_RX 6
#define PBAP_EVENT_DATA_IND 12
#define PBAP_EVENT_AUTH_RESULT 13
#define PBAP_EVENT_AUTH_REQ 14

// Operations an event is about.
#define PBAPOP_CONNECT 1
#define PBAPOP_DISCONNECT 2
#define PBAPOP_SET_PHONEBOOK 4
#define PBAPOP_PULL_PHONEBOOK 16
#define PBAPOP_PULL_VCARD_LISTING 32
#define PBAPOP_PULL_VCARD_ENTRY 64

// The reason of a transport that went down because the phone offers no phonebook server.
#define PBAP_DISC_NO_SERVICE_RECORD 254

// Which application parameters a PBAP_EVENT_PARAMS_RX carries.
#define PBAP_PARAM_NEW_MISSED_CALLS 0x01
#define PBAP_PARAM_PHONEBOOK_SIZE 0x02
#define PBAP_PARAM_DATABASE_ID 0x04
#define PBAP_PARAM_PRIMARY_VERSION 0x08
#define PBAP_PARAM_SECONDARY_VERSION 0x10

// Set-phonebook flags: up one level, or (with `reset`) to the root or down into a named folder.
#define PBAP_SETPB_UP 1
#define PBAP_SETPB_DOWN_OR_ROOT 2

typedef struct PbapClientSession PbapClientSession;

typedef struct PbapClientCallbackParms {
    U8 event;
    U8 oper;
    PbapClientSession* client;
    union {
        // PBAP_EVENT_DATA_IND: a body chunk of the object `name` (OBEX Unicode form).
        struct {
            const U8* name;
            const U8* buffer;
            U16 len;
        } dataInd;
        // PBAP_EVENT_ABORTED: the phone's OBEX response code (OBRC_).
        ObexRespCode abortReason;
        // PBAP_EVENT_TP_DISCONNECTED: the transport's reason.
        U8 discReason;
        // PBAP_EVENT_AUTH_RESULT.
        struct {
            BOOL success;
            U8 errCode;
        } auth;
        // PBAP_EVENT_PARAMS_RX.
        struct {
            U8 flags; // PBAP_PARAM_
            U16 phonebookSize;
            U8 newMissedCalls;
            U8 databaseId[16];
            U8 primaryVersion[16];
            U8 secondaryVersion[16];
        } paramsRx;
    } u;
} PbapClientCallbackParms;

typedef void (*PbapClientCallback)(PbapClientCallbackParms* parms);

typedef struct PbapClientRegistration {
    PbapClientCallback callback;
    void* context;
    U32 securityLevel;
    U8 role; // kept as given
    U8 encryptKeyLen;
} PbapClientRegistration;

// The host's client record. The kit fills the remote's profile version, supported features and
// repositories (bit 0 phone memory, 1 SIM, 2 speed dial, 3 favourites) when the transport is up.
struct PbapClientSession {
    GoepClientApp cApp;
    PbapClientRegistration reg;
    U16 remoteVersion;
    U32 remoteFeatures;
    U8 remoteRepositories;
};

typedef struct PbapConnectParms {
    U8 value; // kept as given
    BD_ADDR addr;
} PbapConnectParms;

typedef struct PbapSetPbParms {
    U8 flags; // PBAP_SETPB_
    U8 reset; // with PBAP_SETPB_DOWN_OR_ROOT and no name: to the root
    const U8* name; // OBEX Unicode form, or none
} PbapSetPbParms;

typedef struct PbapPullPbParms {
    const U8* name;
    U8 filter[8]; // the 64-bit property filter, least significant byte first
    U8 format;    // 0 vCard 2.1, 1 vCard 3.0
    U16 maxListCount;
    U16 listStartOffset;
    U8 resetNewMissedCalls;
    U8 vcardSelector[8];
    U8 vcardSelectorOperator;
} PbapPullPbParms;

typedef struct PbapPullVcardListingParms {
    const U8* name;
    U8 order;
    const char* searchValue;
    U8 searchValueLen;
    U8 searchAttrib;
    U16 maxListCount;
    U16 listStartOffset;
    U8 resetNewMissedCalls;
    U8 vcardSelector[8];
    U8 vcardSelectorOperator;
} PbapPullVcardListingParms;

typedef struct PbapPullVcardEntryParms {
    const U8* name;
    U8 filter[8];
    U8 format;
} PbapPullVcardEntryParms;

typedef struct PbapAuthInfo {
    const U8* password;
    U8 passwordLen;
    const U8* userId;
    U8 userIdLen;
    const U8* realm;
    U8 realmLen;
} PbapAuthInfo;

KIT_API BOOL PBAP_Init(void);
KIT_API ObStatus PBAP_RegisterClientEx(PbapClientSession* client, const PbapClientRegistration* reg);
KIT_API ObStatus PBAP_DeregisterClient(PbapClientSession* client);
// Brings the transport up (PBAP_EVENT_TP_CONNECTED), then the OBEX connection (PBAP_EVENT_COMPLETE
// with PBAPOP_CONNECT); with the transport up already, only the OBEX connection.
KIT_API ObStatus PBAP_ClientConnect(PbapClientSession* client, const PbapConnectParms* parms);
// The OBEX disconnection, then the transport; OB_STATUS_NO_CONNECT without a transport.
KIT_API ObStatus PBAP_ClientDisconnect(PbapClientSession* client);
// The transport at once; OB_STATUS_NO_CONNECT without one.
KIT_API ObStatus PBAP_ClientTpDisconnect(PbapClientSession* client);
// Aborts the running request (OB_STATUS_SUCCESS when the abort goes out).
KIT_API ObStatus PBAP_ClientAbort(PbapClientSession* client);
// Asks for the next part of the object after PBAP_EVENT_CONTINUE.
KIT_API ObStatus PBAP_ClientContinue(PbapClientSession* client);
KIT_API ObStatus PBAP_SetPhonebook(PbapClientSession* client, const PbapSetPbParms* parms);
KIT_API ObStatus PBAP_PullPhonebook(PbapClientSession* client, const PbapPullPbParms* parms);
KIT_API ObStatus PBAP_PullVcardListing(PbapClientSession* client, const PbapPullVcardListingParms* parms);
KIT_API ObStatus PBAP_PullVcardEntry(PbapClientSession* client, const PbapPullVcardEntryParms* parms);
// The password (and user id) the client answers the phone's authentication challenge with.
KIT_API ObStatus PBAP_ClientSetAuthInfo(PbapClientSession* client, const PbapAuthInfo* info);

KIT_EXTERN_C_END
