#pragma once

// The kit's SBC codec: frames as the A2DP specification defines them, decoded into and encoded
// from interleaved 16-bit host-order PCM. The coding itself is Debian's libsbc.

#include <stackkit/kit_types.h>

KIT_EXTERN_C_BEGIN

#define SBC_STATUS_SUCCESS 0
#define SBC_STATUS_FAILED 1
// Encoding stopped because the output has no room for another frame.
#define SBC_STATUS_NO_RESOURCES 12
// Decoding used all its input without completing a frame.
#define SBC_STATUS_CONTINUE 24

// Sample-rate codes of the records: 16, 32, 44.1 and 48 kHz.
#define SBC_CHNL_SAMPLE_FREQ_16 0
#define SBC_CHNL_SAMPLE_FREQ_32 1
#define SBC_CHNL_SAMPLE_FREQ_44_1 2
#define SBC_CHNL_SAMPLE_FREQ_48 3

#define SBC_CHNL_MODE_MONO 0
#define SBC_CHNL_MODE_DUAL_CHNL 1
#define SBC_CHNL_MODE_STEREO 2
#define SBC_CHNL_MODE_JOINT_STEREO 3

#define SBC_ALLOC_METHOD_LOUDNESS 0
#define SBC_ALLOC_METHOD_SNR 1

// The longest frame the A2DP parameters allow.
#define SBC_MAX_FRAME_LEN 512

// PCM handed to or taken from the codec: the rate code and channels of the samples, their length
// in bytes, and the samples.
typedef struct {
    U8 sampleFreq;
    U8 numChannels;
    U16 dataLen;
    int16_t* data;
} SbcPcmData;

// A decoder; zeroed and then set up with SBC_InitDecoder. The frame parameters come from the
// frames themselves.
typedef struct {
    void* codec;
} SbcDecoder;

// An encoder: the stream parameters (block and subband counts, not codes), then the kit's state.
typedef struct {
    U8 bitPool;
    U8 sampleFreq;
    U8 channelMode;
    U8 allocMethod;
    U8 numBlocks;
    U8 numSubBands;
    U8 numChannels;
    void* codec;
} SbcEncoder;

KIT_API void SBC_InitDecoder(SbcDecoder* decoder);
// Decodes the whole frames of `input` that fit into `room` bytes after the PCM already in `pcm`
// and have the parameters of the first one, appending them; a frame cut at the end of the input
// is kept and completed by the next call. SBC_STATUS_SUCCESS when PCM was delivered,
// SBC_STATUS_CONTINUE when the input was used without completing a frame, SBC_STATUS_FAILED for
// input that is no SBC frame. `consumed` tells how much of the input was taken.
KIT_API U8 SBC_DecodeFrames(SbcDecoder* decoder, const U8* input, U16 inputLen, U16* consumed, SbcPcmData* pcm,
                            U16 room);
KIT_API void SBC_InitEncoder(SbcEncoder* encoder);
// Encodes whole frames of the PCM into `output` while a frame's samples are there and a frame
// fits into `room`; the parameters are read from the record at every call, so a changed bitpool
// applies from the next frame. SBC_STATUS_NO_RESOURCES when the room ran out first.
KIT_API U8 SBC_EncodeFrames(SbcEncoder* encoder, const SbcPcmData* pcm, U16* consumed, U8* output, U16* written,
                            U16 room);
// The length in bytes of one frame with the encoder's parameters.
KIT_API U16 SBC_FrameLen(const SbcEncoder* encoder);

KIT_EXTERN_C_END
