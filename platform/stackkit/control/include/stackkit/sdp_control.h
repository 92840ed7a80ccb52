#pragma once

// The test side of SDP in the stack-kit stand-in: the SDP servers of the simulated phones (their
// records, their Device ID record, scripted answers) and the head unit's own SDP database as a
// phone's query sees it. Records and answers are given as SDP data elements.

#include <stackkit/kit_types.h>
#include <stackkit/me.h>

KIT_EXTERN_C_BEGIN

// Adds a record to the phone's SDP server: one data-element sequence of attribute id (16-bit
// unsigned) and value pairs. The server gives it a handle (attribute 0x0000) unless it has one.
// FALSE for bytes that are no such sequence, or for an unknown phone.
KIT_CONTROL_API BOOL STACKKIT_PhoneAddSdpRecord(const U8 addr[6], const U8* attributeList, U16 length);
// Forgets the phone's records, its Device ID record included.
KIT_CONTROL_API void STACKKIT_PhoneClearSdpRecords(const U8 addr[6]);
// Publishes the Device ID record on the phone's server (a PnP Information record).
KIT_CONTROL_API void STACKKIT_PhoneSetDeviceId(const U8 addr[6], const DidRecord* record);
// How long the phone's server takes to answer a request (10 ms by default).
KIT_CONTROL_API void STACKKIT_PhoneSetSdpDelay(const U8 addr[6], U32 delayMs);

// How the phone answers its next request (once), instead of from its records.
#define STACKKIT_SDP_ANSWER_RAW 1       // these attribute bytes, with no continuation
#define STACKKIT_SDP_ANSWER_ERROR 2     // an SDP error response with `errorCode`
#define STACKKIT_SDP_ANSWER_BAD_COUNT 3 // its own answer, with a byte count beyond the PDU
#define STACKKIT_SDP_ANSWER_SILENT 4    // no answer at all
KIT_CONTROL_API void STACKKIT_PhoneSdpNextAnswer(const U8 addr[6], U8 kind, const U8* bytes, U16 length, U16 errorCode);

// The request PDUs the phone's server received since the last reset, oldest first: the
// `index`-th one into `out`; answers its length (0 when there is none).
KIT_CONTROL_API U16 STACKKIT_PhoneSdpRequest(const U8 addr[6], U32 index, U8* out, U16 capacity);
KIT_CONTROL_API U32 STACKKIT_PhoneSdpRequestCount(const U8 addr[6]);
// Whether the host asked the kit to keep its SDP client's channel to the phone open.
KIT_CONTROL_API BOOL STACKKIT_PhoneSdpKeepAlive(const U8 addr[6]);

// The head unit's SDP database: how many records are registered, and the `index`-th one
// (in the order they were added) as one data-element sequence of attribute id and value pairs,
// its handle first; answers the length (0 when there is none, or while it does not fit).
KIT_CONTROL_API U32 STACKKIT_LocalSdpRecordCount(void);
KIT_CONTROL_API U16 STACKKIT_LocalSdpRecord(U32 index, U8* out, U16 capacity);
// A phone's service search attribute request to the head unit: the parameters (pattern, maximum
// byte count, attribute id list, continuation state) as sent; answers the length of the response
// PDU written to `out` (0 when it does not fit).
KIT_CONTROL_API U16 STACKKIT_LocalSdpQuery(const U8* parms, U16 length, U8* out, U16 capacity);

KIT_EXTERN_C_END
