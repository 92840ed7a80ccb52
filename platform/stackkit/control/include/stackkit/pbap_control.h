#pragma once

// The scripted phone's phonebook server (PBAP 1.2 server equipment) behind the kit's PBAP client:
// its service record (profile version, features, repositories), its objects (phonebooks, vCard
// listings and single vCards at their paths), OBEX authentication with a password, responses cut
// into body chunks of a chosen size, and the phone's failures: a response code for the next pull,
// a phone that stops answering or is slow between chunks, a transport it drops or refuses. A test
// or quenta-host plays the phone through these calls; what it does reaches the host in later
// stack passes.

#include <stackkit/kit_types.h>
#include <stackkit/obex.h>

KIT_EXTERN_C_BEGIN

typedef struct STACKKIT_PbapPhone {
    U16 version;        // PBAP profile version, 0x0102 by default
    U32 features;       // PBAP supported features, 0x3FF by default
    U8 repositories;    // bit 0 phone memory, 1 SIM, 2 speed dial, 3 favourites; 0x0F by default
    U16 chunkSize;      // body bytes per response, 512 by default
    char password[17];  // OBEX authentication asked for when not empty
    U8 refuseReason;    // a transport to the server is refused with this reason when not 0
    U8 newMissedCalls;  // reported with the missed and combined call histories
} STACKKIT_PbapPhone;

// A phone record with the defaults above.
KIT_CONTROL_API void STACKKIT_PbapDefaultPhone(STACKKIT_PbapPhone* phone);
// The phone at `address` offers its phonebook server (its service record), or changes it.
KIT_CONTROL_API void STACKKIT_PbapServe(const U8 address[6], const STACKKIT_PbapPhone* phone);
// The phone withdraws its server: a transport to it then goes down with reason 254.
KIT_CONTROL_API void STACKKIT_PbapWithdraw(const U8 address[6]);
// An object of the phone. `path` is a phonebook ("telecom/pb.vcf"), a single vCard
// ("telecom/ich/1A.vcf") or, ending in '/', the vCard listing of a folder ("telecom/pb/").
KIT_CONTROL_API void STACKKIT_PbapSetObject(const U8 address[6], const char* path, const U8* data, U32 length);
// The phone answers `responses` responses of each pull and then nothing more to that pull (it
// still answers an abort); 0xFFFFFFFF (the default) answers every one.
KIT_CONTROL_API void STACKKIT_PbapStallAfter(const U8 address[6], U32 responses);
// A phone slow between the chunks of a pull: it sends `responses` more responses of its pulls
// (the first of a pull, with its parameters, counts as one) and keeps the one after back, the
// next chunk, until STACKKIT_PbapRelease. A held response goes with an abort, a disconnect or the
// transport, which also ends the hold; until it is reached the hold waits for the next pulls.
KIT_CONTROL_API void STACKKIT_PbapHoldAfter(const U8 address[6], U32 responses);
// The held response goes out and the hold ends (one not reached yet is dropped); TRUE when a
// response was held.
KIT_CONTROL_API BOOL STACKKIT_PbapRelease(const U8 address[6]);
// TRUE while the phone holds a response back.
KIT_CONTROL_API BOOL STACKKIT_PbapHolding(const U8 address[6]);
// While `hold` is set the phone leaves an abort unanswered; clearing it answers a held one.
KIT_CONTROL_API void STACKKIT_PbapHoldAborts(const U8 address[6], BOOL hold);
// The next pull or set-folder request is answered with `responseCode` (an OBRC_ code).
KIT_CONTROL_API void STACKKIT_PbapFailNext(const U8 address[6], U8 responseCode);
// The phone drops its transport with `reason`; `hciError` is the link's error.
KIT_CONTROL_API void STACKKIT_PbapDrop(const U8 address[6], U8 reason, U8 hciError);
// The latest 256 requests the phone's server received, one a line ("CONNECT", "CONNECT auth",
// "SETPATH /", "SETPATH ..", "SETPATH telecom", "GET x-bt/phonebook telecom/pb.vcf", "GET",
// "ABORT", "DISCONNECT"), as far as they fit into `capacity` bytes (terminated); returns their length.
KIT_CONTROL_API U32 STACKKIT_PbapReceived(const U8 address[6], char* text, U32 capacity);
// The kit refuses the host's next call of operation `oper` (PBAPOP_) with `status`.
KIT_CONTROL_API void STACKKIT_PbapRefuseNext(U8 oper, ObStatus status);
// The responses waiting in the receive buffers of paused clients.
KIT_CONTROL_API U32 STACKKIT_PbapHeldResponses(void);

KIT_EXTERN_C_END
