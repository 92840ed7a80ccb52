// A media plug-in that exports the stream functions and does nothing else: the library must
// find them by name in a plug-in that the process loaded privately.
#include "platform/airplay/Streams.h"

namespace {
int gStreamEngine = 0;
}

extern "C" {
OSStatus AudioStreamInitialize(AudioStreamRef stream)
{
    AudioStreamSetContext(stream, &gStreamEngine);
    return kNoErr;
}
void AudioStreamFinalize(AudioStreamRef stream) { AudioStreamSetContext(stream, nullptr); }
void AudioStreamSetInputCallback(AudioStreamRef, AudioStreamInputCallback_f, void*) {}
void AudioStreamSetOutputCallback(AudioStreamRef, AudioStreamOutputCallback_f, void*) {}
void AudioStreamSetFormat(AudioStreamRef, const AudioStreamBasicDescription*) {}
void AudioStreamSetDelegateContext(AudioStreamRef, void*) {}
CFTypeRef _AudioStreamCopyProperty(CFTypeRef, CFStringRef, OSStatus* outErr)
{
    *outErr = kUnsupportedErr;
    return nullptr;
}
OSStatus _AudioStreamSetProperty(CFTypeRef, CFStringRef, CFTypeRef) { return kNoErr; }
OSStatus AudioStreamPrepare(AudioStreamRef) { return kNoErr; }
OSStatus AudioStreamStart(AudioStreamRef) { return kNoErr; }
void AudioStreamStop(AudioStreamRef, bool) {}

OSStatus ScreenStreamInitialize(ScreenStreamRef stream)
{
    ScreenStreamSetContext(stream, &gStreamEngine);
    return kNoErr;
}
void ScreenStreamFinalize(ScreenStreamRef stream) { ScreenStreamSetContext(stream, nullptr); }
void ScreenStreamSetDelegateContext(ScreenStreamRef, void*) {}
void ScreenStreamSetWidthHeight(ScreenStreamRef, uint32_t, uint32_t) {}
OSStatus ScreenStreamSetAVCC(ScreenStreamRef, const uint8_t*, size_t) { return kNoErr; }
OSStatus ScreenStreamStart(ScreenStreamRef) { return kNoErr; }
void ScreenStreamStop(ScreenStreamRef) {}
OSStatus ScreenStreamProcessData(ScreenStreamRef, const uint8_t*, size_t, uint64_t, CFDictionaryRef,
                                 ScreenStreamCompletion_f completion, void* context)
{
    if (completion != nullptr) {
        completion(context);
    }
    return kNoErr;
}
}
