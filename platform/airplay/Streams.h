#pragma once

#include "platform/airplay/CFTypes.h"

#include <cstddef>
#include <cstdint>

// The audio and screen streams of an AirPlay session. Each stream is a reference-counted
// object of the library that carries one opaque context pointer for the media plug-in's
// per-stream object. The library drives every stream through functions that the media
// plug-in exports under plain names (declared below); it finds them in the loaded plug-in
// (StreamPlugin.h). When the last reference to a stream goes, the library finalizes the
// plug-in's side of it (AudioStreamFinalize, ScreenStreamFinalize) on the releasing thread.

typedef struct AudioStreamObject* AudioStreamRef;
typedef struct ScreenStreamObject* ScreenStreamRef;

// Stream types of the library, as the "streamType" property carries them.
enum : uint32_t {
    kAirPlayStreamType_MainAudio = 100,
    kAirPlayStreamType_AltAudio = 101,
    kAirPlayStreamType_MainHighAudio = 102,
    kAirPlayStreamType_Screen = 110,
};

// Audio format ids (four-character codes).
enum : uint32_t {
    kAudioFormatLinearPCM = 0x6C70636D, // 'lpcm'
    kAudioFormatOpus = 0x6F707573,      // 'opus'
    kAudioFormatMPEG4AAC = 0x61616320,  // 'aac '
};

// The format of an audio stream: nine unsigned 32-bit fields, the sample rate a whole number
// of frames per second.
struct AudioStreamBasicDescription {
    uint32_t mSampleRate;
    uint32_t mFormatID;
    uint32_t mFormatFlags;
    uint32_t mBytesPerPacket;
    uint32_t mFramesPerPacket;
    uint32_t mBytesPerFrame;
    uint32_t mChannelsPerFrame;
    uint32_t mBitsPerChannel;
    uint32_t mReserved;
};
static_assert(sizeof(AudioStreamBasicDescription) == 36, "the format property carries exactly 36 bytes");
static_assert(offsetof(AudioStreamBasicDescription, mFormatID) == 4, "field order is fixed");
static_assert(offsetof(AudioStreamBasicDescription, mBytesPerFrame) == 20, "field order is fixed");
static_assert(offsetof(AudioStreamBasicDescription, mReserved) == 32, "field order is fixed");

// The stream's two callbacks, called by the plug-in's audio threads: the output callback fills
// `buffer` with `length` bytes of the phone's audio that starts playing at `hostTime`
// (up-ticks); the input callback takes `length` bytes of captured audio.
typedef void (*AudioStreamOutputCallback_f)(uint32_t sampleTime, uint64_t hostTime, void* buffer, size_t length,
                                            void* context);
typedef void (*AudioStreamInputCallback_f)(uint32_t sampleTime, uint64_t hostTime, const void* buffer,
                                           size_t length, void* context);
// Called once per access unit handed to ScreenStreamProcessData, whatever its outcome.
typedef void (*ScreenStreamCompletion_f)(void* context);

// The plug-in's object of the stream (null until set).
void* AudioStreamGetContext(AudioStreamRef stream);
void AudioStreamSetContext(AudioStreamRef stream, void* context);
void* ScreenStreamGetContext(ScreenStreamRef stream);
void ScreenStreamSetContext(ScreenStreamRef stream, void* context);
// The stream's type (kAirPlayStreamType_*); 0 for null.
uint32_t AudioStreamGetType(AudioStreamRef stream);

// ---- Functions that the media plug-in exports for the library ----
extern "C" {
OSStatus AudioStreamInitialize(AudioStreamRef stream);
void AudioStreamFinalize(AudioStreamRef stream);
void AudioStreamSetInputCallback(AudioStreamRef stream, AudioStreamInputCallback_f callback, void* context);
void AudioStreamSetOutputCallback(AudioStreamRef stream, AudioStreamOutputCallback_f callback, void* context);
void AudioStreamSetFormat(AudioStreamRef stream, const AudioStreamBasicDescription* format);
void AudioStreamSetDelegateContext(AudioStreamRef stream, void* context);
CFTypeRef _AudioStreamCopyProperty(CFTypeRef stream, CFStringRef property, OSStatus* outErr);
OSStatus _AudioStreamSetProperty(CFTypeRef stream, CFStringRef property, CFTypeRef value);
OSStatus AudioStreamPrepare(AudioStreamRef stream);
OSStatus AudioStreamStart(AudioStreamRef stream);
void AudioStreamStop(AudioStreamRef stream, bool drain);

OSStatus ScreenStreamInitialize(ScreenStreamRef stream);
void ScreenStreamFinalize(ScreenStreamRef stream);
void ScreenStreamSetDelegateContext(ScreenStreamRef stream, void* context);
void ScreenStreamSetWidthHeight(ScreenStreamRef stream, uint32_t width, uint32_t height);
OSStatus ScreenStreamSetAVCC(ScreenStreamRef stream, const uint8_t* avcc, size_t length);
OSStatus ScreenStreamStart(ScreenStreamRef stream);
void ScreenStreamStop(ScreenStreamRef stream);
// `options` is reserved (null).
OSStatus ScreenStreamProcessData(ScreenStreamRef stream, const uint8_t* data, size_t length, uint64_t displayTicks,
                                 CFDictionaryRef options, ScreenStreamCompletion_f completion,
                                 void* completionContext);
}
