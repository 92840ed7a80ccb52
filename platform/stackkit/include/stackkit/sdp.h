#pragma once

// The kit's SDP data-element helpers (data elements as the Bluetooth Core specification's SDP
// defines them: a header byte of type and size index, optional length bytes, then the data).

#include <stackkit/kit_types.h>

KIT_EXTERN_C_BEGIN

// Reads the header of the data element at `element`, of which `available` bytes may be read.
// FALSE when the header does not fit; else its size and the size of the element's data.
KIT_API BOOL SdpParseElement(const U8* element, U32 available, U8* headerSize, U32* dataSize);
// TRUE when two UUIDs (big-endian, 2, 4 or 16 bytes each) name the same UUID once both are
// widened over the Bluetooth base UUID.
KIT_API BOOL SdpUuidCmp(const U8* uuidA, U16 lengthA, const U8* uuidB, U16 lengthB);

KIT_EXTERN_C_END

// The kit's SDP client, its Device ID query and the local SDP database. The client's requests
// and the answers are the PDUs of the Bluetooth Core specification's SDP, carried to the remote
// device's SDP server over the link; the answers reach the token's callback in a stack pass.

#include <stackkit/me.h>
#include <stackkit/remote.h>

KIT_EXTERN_C_BEGIN

// Request PDU ids a query token can carry.
#define BSQT_SERVICE_ATTRIB_REQ 0x04
#define BSQT_SERVICE_SEARCH_ATTRIB_REQ 0x06

// Query modes: a new request, or the continuation of the last answer.
typedef U8 SdpQueryMode;
#define BSQM_FIRST 0
#define BSQM_CONTINUE 1

// Parse modes of SDP_ParseAttributes: from the start of a new answer, on after the last value
// found, or on into the continuation that has just arrived.
typedef U8 SdpParsingMode;
#define BSPM_BEGINNING 0
#define BSPM_RESUME 1
#define BSPM_CONT_STATE 2

// Events to a query token's callback.
#define SDEVENT_QUERY_RSP 250    // an answer: its attribute bytes in the token's results
#define SDEVENT_QUERY_ERR 251    // the server answered with an SDP error response
#define SDEVENT_QUERY_FAILED 252 // no usable answer: the link went, or the answer was malformed

// SDP_ParseAttributes: the value continues in the next answer (query again with BSQM_CONTINUE).
#define BT_STATUS_SDP_CONT_STATE 24

typedef struct SdpQueryToken SdpQueryToken;

typedef struct SdpQueryEvent {
    U8 eType;
    U16 errorCode;       // the SDP error code of SDEVENT_QUERY_ERR
    SdpQueryToken* token;
} SdpQueryEvent;
typedef void (*SdpQueryCallback)(const SdpQueryEvent* event);

struct SdpQueryToken {
    ListEntry node;
    // The request: its remote device, PDU id and parameters (without the continuation state,
    // which the kit adds), and whom to tell.
    BtRemoteDevice* rm;
    U8 type;
    const U8* parms;
    U16 plen;
    SdpQueryCallback callback;
    void* context;
    // The attribute bytes of the last answer, set for SDEVENT_QUERY_RSP and valid during the
    // callback; a host that parses later points them at a copy of its own.
    U8* results;
    U16 rLen;
    // Whether the last answer had a continuation state (more bytes to be asked for).
    BOOL contState;
    // Parsing: the attribute to find and, when not 0, the 16-bit UUID inside its value whose
    // following element is wanted (the channel after RFCOMM in a protocol descriptor list).
    U16 attribId;
    U16 uuid;
    SdpParsingMode mode;
    // What SDP_ParseAttributes found: the whole value element (header included), valid until the
    // token's next query or parse.
    U32 totalValueLen;
    U16 availValueLen;
    const U8* valueBuff;
};

// Sends the token's request (BSQM_FIRST) or asks for the continuation of its last answer
// (BSQM_CONTINUE): BT_STATUS_PENDING, then one event to the callback. BT_STATUS_NO_CONNECTION
// without a link, BT_STATUS_IN_PROGRESS while the token's last request is unanswered,
// BT_STATUS_INVALID_PARM for a token without request, BT_STATUS_FAILED for a continuation
// without one pending.
KIT_API BtStatus SDP_Query(SdpQueryToken* token, SdpQueryMode mode);
// Finds the token's attribute in the answers so far: BT_STATUS_SUCCESS with the value,
// BT_STATUS_SDP_CONT_STATE when the answers so far end before it does (or before it was found)
// and more follow, BT_STATUS_NOT_FOUND when the answer holds no more of it, BT_STATUS_FAILED
// for answers whose data elements do not fit together.
KIT_API BtStatus SDP_ParseAttributes(SdpQueryToken* token);
// Keeps the SDP client's channel to the device open between queries (or lets it close).
KIT_API BtStatus SDP_KeepClientAlive(BtRemoteDevice* remDev, BOOL keepAlive);

// The Device ID records of a remote device (its PnP Information records).
typedef struct DidQueryResult {
    BtRemoteDevice* remDev;
    BtStatus status; // BT_STATUS_SUCCESS, or BT_STATUS_FAILED when the device gave no answer
    U8 numRecords;
    const DidRecord* records; // valid during the callback
} DidQueryResult;
typedef void (*DidQueryCallback)(const DidQueryResult* result);
// BT_STATUS_PENDING, then the callback in a stack pass; BT_STATUS_NO_CONNECTION without a link,
// BT_STATUS_IN_PROGRESS while a query to the device runs.
KIT_API BtStatus DID_StartQuery(BtRemoteDevice* remDev, DidQueryCallback callback);

// A record of the local SDP database: the host owns the record and its attribute values, which
// the kit reads where they are while the record is registered.
typedef struct SdpAttribute {
    U16 id;
    U16 len;          // of the value element
    const U8* value;  // one data element
    U16 flags;
} SdpAttribute;

typedef struct SdpRecord {
    ListEntry node;
    U8 num;
    SdpAttribute* attribs;
    U32 handle;       // given by SDP_AddRecord
    U16 flags;
} SdpRecord;

// BT_STATUS_SUCCESS; BT_STATUS_INVALID_PARM for a record without attributes, BT_STATUS_FAILED
// for one registered already.
KIT_API BtStatus SDP_AddRecord(SdpRecord* record);
// BT_STATUS_SUCCESS, BT_STATUS_NOT_FOUND for a record that is not registered.
KIT_API BtStatus SDP_RemoveRecord(SdpRecord* record);
// While locked, the host may change the record's attributes; the unlock says whether it did.
// BT_STATUS_FAILED for a record that is not registered, or is locked already (unlocking: is not).
KIT_API BtStatus SDP_LockRecord(SdpRecord* record);
KIT_API BtStatus SDP_UnlockRecord(SdpRecord* record, BOOL updated);

KIT_EXTERN_C_END
