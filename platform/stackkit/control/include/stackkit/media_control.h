#pragma once

// The scripted phones' media source behind the kit's A2DP sink: each phone (by address) offers SBC
// capabilities, connects AVDTP signalling, configures, opens, reconfigures, starts, suspends and
// closes its stream, and sends media packets (RTP header, SBC payload header, frames) that it
// encodes with the kit's SBC codec at the stream's pace or as fast as a test asks. What a phone
// does reaches the host in the next stack pass; the pace runs on the host's clock.

#include <stackkit/kit_types.h>

KIT_EXTERN_C_BEGIN

// The phone's view of its stream.
#define STACKKIT_MEDIA_NONE 0
#define STACKKIT_MEDIA_CONFIGURED 1
#define STACKKIT_MEDIA_OPEN 3
#define STACKKIT_MEDIA_STREAMING 4

typedef struct STACKKIT_MediaState {
    BOOL signalling;     // AVDTP signalling is up
    U8 stream;           // STACKKIT_MEDIA_
    U8 config[4];        // the SBC configuration in use
    U8 lastError;        // the error of the host's last refusal (open, reconfiguration, start)
    U8 lastCategory;     // its service category
    U32 refusals;        // refusals of the host since the reset
    U16 sinkDelay;       // the delay the host reported last, 1/10 ms
    U32 packetsSent;
    U32 framesQueued;    // encoded frames still waiting for their time
} STACKKIT_MediaState;

// Forgets every phone's media source and every scripted answer.
KIT_CONTROL_API void STACKKIT_MediaReset(void);
// The SBC capabilities the phone offers (4 bytes; all modes and bitpool 2..53 by default).
KIT_CONTROL_API void STACKKIT_MediaSetCapabilities(const U8 addr[6], const U8 caps[4]);
// The phone connects AVDTP signalling to the head unit.
KIT_CONTROL_API void STACKKIT_MediaConnect(const U8 addr[6]);
// The phone configures and opens a stream with codec information `elements` (of `length` bytes,
// up to 16) on the first registered sink endpoint of the codec type; signalling comes up first.
KIT_CONTROL_API void STACKKIT_MediaOpen(const U8 addr[6], U8 codecType, const U8* elements, U8 length);
KIT_CONTROL_API void STACKKIT_MediaReconfigure(const U8 addr[6], const U8* elements, U8 length);
KIT_CONTROL_API void STACKKIT_MediaStart(const U8 addr[6]);
KIT_CONTROL_API void STACKKIT_MediaSuspend(const U8 addr[6]);
KIT_CONTROL_API void STACKKIT_MediaClose(const U8 addr[6], U16 reason);
// The phone drops signalling (its stream closes first) with an L2CAP reason.
KIT_CONTROL_API void STACKKIT_MediaDisconnect(const U8 addr[6], U16 reason);
// One media packet of exactly these bytes, as the phone's AVDTP would carry it.
KIT_CONTROL_API void STACKKIT_MediaSendPacket(const U8 addr[6], const U8* packet, U16 length);
// Encodes interleaved PCM (`frames` samples per channel, the configured channels) with the
// stream's configuration and sends it in packets of `framesPerPacket` SBC frames: `paced` at the
// stream's rate on the host's clock, else each in the next stack pass.
KIT_CONTROL_API void STACKKIT_MediaPlayPcm(const U8 addr[6], const int16_t* pcm, U32 frames, U8 framesPerPacket, BOOL paced);
// Sends already encoded SBC frames (of the stream's configuration) in packets of
// `framesPerPacket`, paced or not as STACKKIT_MediaPlayPcm does.
KIT_CONTROL_API void STACKKIT_MediaPlaySbc(const U8 addr[6], const U8* frames, U32 length, U8 framesPerPacket, BOOL paced);
KIT_CONTROL_API BOOL STACKKIT_MediaGetState(const U8 addr[6], STACKKIT_MediaState* state);

// Scripts the kit: the next `times` calls of the A2DP operation `name` answer `status` without
// acting; the next report of `event` carries AV error `error`.
KIT_CONTROL_API void STACKKIT_MediaAnswer(const char* name, BtStatus status, U32 times);
KIT_CONTROL_API void STACKKIT_MediaEventError(U8 event, U8 error);

KIT_EXTERN_C_END
