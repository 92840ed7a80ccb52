#pragma once

// The kit's cover-art client beside its AVRCP controller: a Basic Imaging Profile initiator over
// OBEX (the image pull feature that AVRCP 1.6 carries) towards the phone on the AVRCP channel.
// The host connects and disconnects it, asks for an image's properties, pulls a thumbnail or an
// image (with an image descriptor, or in native form without one) and aborts a pull. Objects
// arrive in chunks as data events; each request ends with its completion event. Every event
// reaches the AVRCP channel's callback inside a stack pass, with the stack lock held.

#include <stackkit/kit_types.h>

KIT_EXTERN_C_BEGIN

typedef struct AvrcpChannel AvrcpChannel;

// Cover-art events of the AVRCP channel's callback.
#define AVRCP_EVENT_COVER_ART_CONNECT 29
#define AVRCP_EVENT_COVER_ART_DISCONNECT 31
#define AVRCP_EVENT_COVER_ART_TP_DISCONNECT 32
#define AVRCP_EVENT_COVER_ART_PROPERTIES_DATA 35
#define AVRCP_EVENT_COVER_ART_IMAGE_DATA 36
#define AVRCP_EVENT_COVER_ART_PULL_IMAGE_DONE 38
#define AVRCP_EVENT_COVER_ART_PULL_THUMBNAIL_DONE 39
#define AVRCP_EVENT_COVER_ART_GET_PROPERTIES_DONE 40
#define AVRCP_EVENT_COVER_ART_ABORT_DONE 41
#define AVRCP_EVENT_COVER_ART_AUTH_REQ 42

// Kinds of a data chunk.
#define AVRCP_COVER_ART_DATA_NONE 0
#define AVRCP_COVER_ART_DATA_PROPERTIES 1
#define AVRCP_COVER_ART_DATA_IMAGE 2
#define AVRCP_COVER_ART_DATA_THUMBNAIL 6

// States of the client (AVRCP_CtCoverArtState).
#define AVRCP_COVER_ART_CONNECTING 1
#define AVRCP_COVER_ART_CONNECTED 2
#define AVRCP_COVER_ART_IDLE 3

// A data chunk (the kit's buffer, valid during the callback only) or the end of a request: on a
// failed end `response` is the OBEX response code (OBRC_LINK_DISCONNECT for a transport that
// went down during it).
typedef struct AvrcpCoverArtParms {
    U16 dataType;
    U16 dataLen;
    const U8* data;
    U8 response;
} AvrcpCoverArtParms;

// The image descriptor of a pull: the XML text and its length.
typedef struct AvrcpCoverArtDescriptor {
    const U8* text;
    U16 len;
} AvrcpCoverArtDescriptor;

// The answer to the phone's OBEX authentication challenge.
typedef struct AvrcpCoverArtAuthInfo {
    const U8* userId;
    U8 userIdLen;
    const U8* password;
    U8 passwordLen;
} AvrcpCoverArtAuthInfo;

// Opens the OBEX connection to the cover-art service of the AVRCP channel's phone: pending, then
// event 29, or event 32 with the reason the transport went (or was refused with). `flags` is
// kept for the kit's own use and should be 0.
KIT_API BtStatus AVRCP_CtCoverArtConnect(AvrcpChannel* channel, U8 flags);
// Ends the OBEX connection (event 31) and its transport (event 32).
KIT_API BtStatus AVRCP_CtCoverArtDisconnect(AvrcpChannel* channel);
// The requests take the image handle as OBEX Unicode text (UTF-16 big-endian, terminated). Each
// answers pending while the connection is up and no other request runs, BT_STATUS_BUSY while one
// runs and BT_STATUS_NO_CONNECTION without the connection.
KIT_API BtStatus AVRCP_CtCoverArtGetProperties(AvrcpChannel* channel, const U8* imageHandle);
KIT_API BtStatus AVRCP_CtCoverArtPullThumbnail(AvrcpChannel* channel, const U8* imageHandle);
// A descriptor of length 0 pulls the image in its native form.
KIT_API BtStatus AVRCP_CtCoverArtPullImage(AvrcpChannel* channel, const U8* imageHandle,
                                           const AvrcpCoverArtDescriptor* descriptor);
// Aborts the request that runs: what the phone still sends is dropped, and event 41 ends it;
// BT_STATUS_FAILED when no request runs.
KIT_API BtStatus AVRCP_CtCoverArtAbort(AvrcpChannel* channel);
// The answer to event 42: the connection is asked again with the digest of this password.
KIT_API BtStatus AVRCP_CtCoverArtSetAuthInfo(AvrcpChannel* channel, const AvrcpCoverArtAuthInfo* info);
KIT_API U8 AVRCP_CtCoverArtState(AvrcpChannel* channel);

KIT_EXTERN_C_END
