#pragma once

// The scripted phones' cover-art service behind the kit's cover-art client: each phone (by
// address) serves image properties, thumbnails and images under their image handles, in chunks
// of a set size, and can ask for OBEX authentication, leave a request unanswered or drop its
// transport. What a phone does reaches the host in later stack passes.

#include <stackkit/kit_types.h>

KIT_EXTERN_C_BEGIN

// Objects of an image handle.
#define STACKKIT_BIP_PROPERTIES 'P' // the image-properties XML
#define STACKKIT_BIP_THUMBNAIL 'T'
#define STACKKIT_BIP_NATIVE 'N'     // the image in its native form (a pull without descriptor)
#define STACKKIT_BIP_VARIANT 'V'    // the image in an encoding and size a descriptor asks for

// Forgets every phone's service, objects and scripts; chunks of 4096 bytes.
KIT_CONTROL_API void STACKKIT_BipReset(void);
// The phone offers its cover-art service (FALSE: withdraws it; a transport then goes with 254).
KIT_CONTROL_API void STACKKIT_BipServe(const U8 addr[6], BOOL on);
KIT_CONTROL_API void STACKKIT_BipSetChunkSize(U32 size);
// An object of `handle`: `encoding`, `width` and `height` name a variant ("JPEG", 160, 120).
KIT_CONTROL_API void STACKKIT_BipSetObject(const U8 addr[6], const char* handle, char kind, const char* encoding, U16 width,
                                   U16 height, const U8* data, U32 length);
// The phone challenges the connection and accepts the digest of `password` (NULL: no challenge).
KIT_CONTROL_API void STACKKIT_BipSetPassword(const U8 addr[6], const char* password);
// The phone leaves its next GET unanswered (until an abort).
KIT_CONTROL_API void STACKKIT_BipStallNext(const U8 addr[6]);
// The phone answers only `n` responses of its next GET, then stays silent.
KIT_CONTROL_API void STACKKIT_BipStallAfter(const U8 addr[6], U32 n);
// The phone answers the GET it left unanswered, and goes on answering.
KIT_CONTROL_API void STACKKIT_BipResume(const U8 addr[6]);
// The phone drops its transport with a disconnect reason and the link's HCI error.
KIT_CONTROL_API void STACKKIT_BipDrop(const U8 addr[6], U8 reason, U8 hciError);
// The requests the phone received, one a line: "CONNECT", "CONNECT digest", "GET x-bt/img-img
// 1000001", "ABORT", "DISCONNECT".
KIT_CONTROL_API U32 STACKKIT_BipReceived(const U8 addr[6], char* text, U32 capacity);
// The image descriptor of the phone's last image pull, byte for byte: its length.
KIT_CONTROL_API U32 STACKKIT_BipLastDescriptor(const U8 addr[6], U8* out, U32 capacity);
// Whether the phone's cover-art connection is up.
KIT_CONTROL_API BOOL STACKKIT_BipConnected(const U8 addr[6]);

KIT_EXTERN_C_END
