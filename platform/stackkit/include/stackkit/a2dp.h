#pragma once

// The kit's A2DP sink over AVDTP as its host sees it: sink endpoints (streams) a host registers
// with their local codec, the AVDTP signalling channel to a source, the stream's set-up, start,
// suspend, reconfiguration and close, delay reporting, and the media packets the source sends.
// Every event reaches the stream's callback inside a stack pass, with the stack lock held.

#include <stackkit/kit_types.h>
#include <stackkit/list.h>
#include <stackkit/me.h>
#include <stackkit/remote.h>

KIT_EXTERN_C_BEGIN

// A2DP events.
#define A2VDP_EVENT_STREAM_OPEN_IND 1
#define A2VDP_EVENT_STREAM_OPEN 2
#define A2VDP_EVENT_CODEC_INFO 3
#define A2VDP_EVENT_CP_INFO 4
#define A2VDP_EVENT_DELAY_REPORTING_INFO 5
#define A2VDP_EVENT_GET_CONFIG_IND 6
#define A2VDP_EVENT_GET_CAP_CNF 7
#define A2VDP_EVENT_STREAM_CLOSED 8
#define A2VDP_EVENT_STREAM_IDLE 9
#define A2VDP_EVENT_STREAM_START_IND 10
#define A2VDP_EVENT_STREAM_STARTED 11
#define A2VDP_EVENT_STREAM_SUSPENDED 12
#define A2VDP_EVENT_STREAM_RECONFIG_IND 13
#define A2VDP_EVENT_STREAM_RECONFIG_CNF 14
#define A2VDP_EVENT_STREAM_SECURITY_IND 15
#define A2VDP_EVENT_STREAM_SECURITY_CNF 16
#define A2VDP_EVENT_STREAM_ABORTED 17
#define A2VDP_EVENT_STREAM_DATA_IND 18
#define A2VDP_EVENT_AVDTP_CONNECT 23
#define A2VDP_EVENT_AVDTP_DISCONNECT 24

// Codec types of AVDTP's media codec capability.
#define AVDTP_CODEC_TYPE_SBC 0x00
#define AVDTP_CODEC_TYPE_MPEG1_2_AUDIO 0x01
#define AVDTP_CODEC_TYPE_MPEG2_4_AAC 0x02

// Service categories of an AVDTP answer.
#define AVDTP_SRV_CAT_MEDIA_TRANSPORT 1
#define AVDTP_SRV_CAT_CONTENT_PROTECTION 4
#define AVDTP_SRV_CAT_MEDIA_CODEC 7

// AV errors (AVDTP's error codes and those of the A2DP codec rules).
#define AVDTP_ERR_NO_ERROR 0x00
#define AVDTP_ERR_BAD_STATE 0x31
// The sink is busy with another source.
#define A2DP_ERR_SINK_BUSY 0x81

// Stream types of a registration.
#define A2DP_STREAM_TYPE_SINK 1

// One codec: the type and the codec-specific information elements.
typedef struct AvdtpCodec {
    U8 codecType;
    U8 elemLen;
    U8* elements;
} AvdtpCodec;

// One content-protection scheme: its type and value.
typedef struct AvdtpContentProt {
    ListEntry node;
    U16 cpType;
    U16 dataLen;
    U8* data;
} AvdtpContentProt;

// The signalling channel to one source.
typedef struct AvdtpChannel {
    BtRemoteDevice* remDev;
    U8 state; // the kit's own: 0 down, 1 connected
} AvdtpChannel;

// The RTP header of a media packet, as AVDTP_ParseMediaHeader reads it.
typedef struct AvdtpMediaHeader {
    U8 version;
    U8 padding;
    U8 marker;
    U8 payloadType;
    U16 sequenceNumber;
    U32 timestamp;
    U32 ssrc;
    U8 csrcCount;
    U32 csrcList[15];
} AvdtpMediaHeader;

struct A2dpStream;

typedef struct A2dpCallbackParms {
    U8 event;
    U16 len;          // of the event's data
    BtStatus status;  // the kit status; the L2CAP disconnect reason of A2VDP_EVENT_STREAM_CLOSED
    U8 error;         // the AV error
    U8 discReason;    // the HCI reason of a link that went
    U8 errCode;       // the latest HCI error of the link
    BtRemoteDevice* remDev;
    AvdtpChannel* channel;
    union {
        AvdtpCodec* codec;        // A2VDP_EVENT_STREAM_OPEN_IND, _CODEC_INFO, _RECONFIG_IND
        AvdtpContentProt* cp;     // A2VDP_EVENT_CP_INFO, _STREAM_SECURITY_IND
        U8* data;                 // A2VDP_EVENT_STREAM_DATA_IND: the whole media packet, `len` bytes
        U16 delayMs;              // A2VDP_EVENT_DELAY_REPORTING_INFO
        U8 capability;            // A2VDP_EVENT_STREAM_RECONFIG_CNF: the category that failed
    } p;
} A2dpCallbackParms;

typedef void (*A2dpCallback)(struct A2dpStream* stream, const A2dpCallbackParms* parms);

typedef struct A2dpRegistration {
    A2dpCallback callback;
    U8 streamType; // A2DP_STREAM_TYPE_SINK
    void* context;
    U16 securityLevel;
    U8 securityMode;
    U8 encryptKeyLen;
    const AvdtpCodec* codec; // the endpoint's local codec, kept by the kit while registered
} A2dpRegistration;

// A sink endpoint the host owns; the kit keeps it between A2VDP_Register and A2VDP_Deregister.
typedef struct A2dpStream {
    ListEntry node;
    A2dpCallback callback;
    void* context;
    const AvdtpCodec* localCodec;
    AvdtpCodec cfgCodec; // the configuration in use
    U8 cfgElements[8];
    U8 priority;
    U8 state; // the kit's own: 0 none, 1 configured, 2 opening, 3 open, 4 streaming
    U16 sinkDelay;
    U16 l2capCid;
    BtRemoteDevice* remDev;
    AvdtpChannel* channel;
    ListEntry cpList;
} A2dpStream;

KIT_API BOOL A2VDP_Init(void);
KIT_API BtStatus A2VDP_Register(A2dpStream* stream, const A2dpRegistration* registration);
KIT_API BtStatus A2VDP_Deregister(A2dpStream* stream);
// Streams of lower priority values are offered to a source first.
KIT_API BtStatus A2VDP_SetStreamPriority(A2dpStream* stream, U8 priority);
KIT_API BtStatus A2DP_AddContentProtection(A2dpStream* stream, AvdtpContentProt* cp);

// Opens a stream to the source `address` (six bytes and a type byte) on the endpoint it prefers:
// BT_STATUS_PENDING, then A2VDP_EVENT_AVDTP_CONNECT, _CODEC_INFO and _GET_CONFIG_IND, which the
// host answers with A2VdpSetStreamConfigWithDelay; BT_STATUS_NO_CONNECTION for no such source.
KIT_API BtStatus A2VDP_OpenStreamPrioritized(const U8* address);
// Opens the configured (idle) stream again, or opens `stream` to `address`.
KIT_API BtStatus A2VDP_OpenStream(A2dpStream* stream, const U8* address);
// Answers an A2VDP_EVENT_STREAM_OPEN_IND: error 0 accepts (BT_STATUS_PENDING, then
// A2VDP_EVENT_STREAM_OPEN), any other error refuses it with that error and service category.
KIT_API BtStatus A2VdpOpenStreamRsp(A2dpStream* stream, U8 error, U8 category, AvdtpContentProt* cp);
KIT_API BtStatus A2VdpOpenStreamRspWithDelay(A2dpStream* stream, U8 error, U8 category, U16 delay);
// Sets the configuration of a local open or of an idle stream, with the sink delay in 1/10 ms.
KIT_API BtStatus A2VdpSetStreamConfigWithDelay(A2dpStream* stream, const AvdtpCodec* codec, AvdtpContentProt* cp,
                                               U16 delay);
KIT_API BtStatus A2DP_ReconfigStreamRsp(A2dpStream* stream, U8 error, U8 category);
KIT_API BtStatus A2VDP_StartStream(A2dpStream* stream);
KIT_API BtStatus A2VDP_StartStreamRsp(A2dpStream* stream, U8 error);
KIT_API BtStatus A2VDP_SuspendStream(A2dpStream* stream);
// close 1 closes the stream (A2VDP_EVENT_STREAM_CLOSED), 0 takes it back to its configuration
// (A2VDP_EVENT_STREAM_IDLE).
KIT_API BtStatus A2VdpCloseStream(A2dpStream* stream, BOOL close);
KIT_API BtStatus A2DP_SecurityControlRsp(A2dpStream* stream, const U8* data, U16 length, U8 error);
KIT_API BtStatus A2VDP_SetSinkDelay(A2dpStream* stream, U16 delay);
KIT_API AvdtpCodec* A2VDP_GetConfiguredCodec(A2dpStream* stream);
KIT_API BtRemoteDevice* A2VDP_GetRemoteDevice(A2dpStream* stream);
KIT_API U16 A2DP_GetLocalL2capChannelId(A2dpStream* stream);

// Reads the RTP header at the start of a media packet of `length` bytes into `header`; answers
// its length (with the contributing sources and the extension), 0 for no valid header.
KIT_API U16 AVDTP_ParseMediaHeader(AvdtpMediaHeader* header, const U8* packet, U16 length);
// Drops the signalling channel: BT_STATUS_PENDING, then A2VDP_EVENT_AVDTP_DISCONNECT.
KIT_API BtStatus AVDTP_Disconnect(AvdtpChannel* channel);

KIT_EXTERN_C_END
