#pragma once

// The scripted phone behind the kit's MAP client: its MAS instances (MAS records on its SDP server,
// each an OBEX server), each with the folder tree telecom/msg/{inbox,outbox,sent,deleted,draft},
// the objects it answers (folder listings, messages listings, conversation listings, bMessages),
// the response parameters and owner status it reports, pushes it accepts, and its MNS client,
// which connects to the host's notification server when an instance turns notification
// registration on and sends event reports as OBEX PUTs. Objects go out as body chunks of a size
// the test chooses, one OBEX response each, and wait while the host pauses the receive flow. A test or quenta-host plays the phone through these
// calls; what the phone does reaches the host in later stack passes.

#include <stackkit/kit_types.h>
#include <stackkit/map.h>

KIT_EXTERN_C_BEGIN

// Forgets every phone, script and request, and sets the chunk size back to 256.
KIT_CONTROL_API void STACKKIT_MapReset(void);
// The phone at `address` publishes one more MAS record on its SDP server (answered in the order
// added) and serves the instance there: on the record's RFCOMM channel and L2CAP PSM, or, when the
// record names neither, on a channel and a PSM of its own.
KIT_CONTROL_API void STACKKIT_MapAddInstance(const U8 address[6], const MapSdpRecord* record);
KIT_CONTROL_API void STACKKIT_MapSetChunkSize(U16 size);
// What an instance answers. `kind`: 'L' the messages listing of folder `name` (a path below the
// root such as "telecom/msg/inbox"), 'F' the folder listing of the folder `name`, 'C' the
// conversation listing (name ignored), 'M' the bMessage of handle `name` (uppercase hexadecimal).
KIT_CONTROL_API void STACKKIT_MapSetObject(const U8 address[6], U8 masInstanceId, char kind, const char* name,
                                   const U8* data, U32 length);
// The response parameters of the instance's listings (NewMessage, ListingSize, MSETime,
// DatabaseIdentifier; null texts are left out).
KIT_CONTROL_API void STACKKIT_MapSetListingParams(const U8 address[6], U8 masInstanceId, U8 newMessage, U16 listingSize,
                                          const char* mseTime, const char* databaseId);
KIT_CONTROL_API void STACKKIT_MapSetOwnerStatus(const U8 address[6], U8 masInstanceId, U8 availability, const char* text,
                                        const char* lastActivity, U8 chatState);
KIT_CONTROL_API void STACKKIT_MapSetInstanceInfo(const U8 address[6], U8 masInstanceId, const char* info);

// Scripts. The instance answers the next CONNECT with the OBEX response `code` and drops the
// transport; it answers the next request of operation `op` (MAPOP_) with `code`, or never (stalled).
KIT_CONTROL_API void STACKKIT_MapRefuseConnect(const U8 address[6], U8 masInstanceId, U8 code);
KIT_CONTROL_API void STACKKIT_MapAbortNext(const U8 address[6], U8 masInstanceId, U8 op, U8 code);
KIT_CONTROL_API void STACKKIT_MapStallNext(const U8 address[6], U8 masInstanceId, U8 op);
// The phone drops the MAS transport of an instance with a disconnect reason (MAP_DISC_).
KIT_CONTROL_API void STACKKIT_MapDropInstance(const U8 address[6], U8 masInstanceId, U16 reason);
// The phone's MNS client connects to a notification server other than the one its instances
// report to (the second phone's, say).
KIT_CONTROL_API void STACKKIT_MapMisrouteMns(const U8 address[6], BOOL misroute);
// The phone's MNS client sends an event report about instance `masInstanceId`; FALSE while its MNS
// client is not connected.
KIT_CONTROL_API BOOL STACKKIT_MapSendReport(const U8 address[6], U8 masInstanceId, const U8* data, U32 length);
// The phone's MNS client disconnects.
KIT_CONTROL_API void STACKKIT_MapDropMns(const U8 address[6]);

// What the phone saw: its latest 1024 requests, one line each ("SetFolder goUp=1 name=inbox",
// "GetMessagesListing name=inbox MaxListCount=10 ListStartOffset=0 ...", parameters left out by
// the host are not written), each ended by '\n', as far as they fit into `capacity` bytes
// (terminated); returns the length of all of them. The older ones, how many since the last reset,
// are dropped: the first line is request number STACKKIT_MapRequestsDropped.
KIT_CONTROL_API U32 STACKKIT_MapRequests(const U8 address[6], char* text, U32 capacity);
KIT_CONTROL_API U32 STACKKIT_MapRequestsDropped(const U8 address[6]);
// The OBEX request packets the phone's MAS instances received since the last reset, oldest first:
// how many, and the `index`-th one into `out` (its length; 0 when there is none, it was dropped
// as one older than the latest 256, or it does not fit).
KIT_CONTROL_API U32 STACKKIT_MapPacketCount(const U8 address[6]);
KIT_CONTROL_API U32 STACKKIT_MapPacket(const U8 address[6], U32 index, U8* out, U32 capacity);
// The bytes of the last message pushed to the phone; returns their count.
KIT_CONTROL_API U32 STACKKIT_MapPushed(const U8 address[6], U8* data, U32 capacity);
// Whether the MNS client of the phone is connected, and to which server.
KIT_CONTROL_API BOOL STACKKIT_MapMnsUp(const U8 address[6], MapServer** server);
// How often the host paused the receive flow of any MAS client since the last reset, and whether
// one is paused now.
KIT_CONTROL_API U32 STACKKIT_MapPauseCount(void);
KIT_CONTROL_API BOOL STACKKIT_MapPausedNow(void);

KIT_EXTERN_C_END
