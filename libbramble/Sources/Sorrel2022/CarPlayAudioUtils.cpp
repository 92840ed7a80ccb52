// The audio-stream functions that the AirPlay library calls for every audio stream: each stream
// keeps its engine as its context. No audio logic lives here.
#include "libbramble/Sources/Sorrel2022/AudioStatus.h"
#include "libbramble/Sources/Sorrel2022/CarPlayAudio.h"
#include "libbramble/Sources/Sorrel2022/SorrelLog.h"
#include "libpavane/Sources/Core/CFHolder.h"
#include "platform/airplay/CFValues.h"
#include "platform/airplay/Utilities.h"

#include <new>

namespace {

// Gives the AirPlay library its C entry points for audio streams and carries them out on the
// CarPlayAudio engine kept as the stream's context. AudioStreamInitialize creates the engine and
// AudioStreamFinalize deletes it; functions that need it in between look it up from the stream and
// report an error or assertion when there is none. Properties can be set only until the output is
// prepared, and AudioStreamStart prepares it if that has not happened yet. Functions that return a
// status catch their own OSStatusError, so C callers see a code, not an exception.
constexpr const char* kUtilsSource = "Sources/Sorrel2022/CarPlayAudioUtils";

// The function name is typed by hand at each use, so it must be changed together with the function
// that holds the catch block.
#define REPORT_AT(error, status, function) (error).report(&gLogCategory_SorrelAudio, kUtilsSource, (function), (status))

// The support library's assertion report for a stream without an engine.
void reportMissingEngine(int line, const char* signature)
{
    // The line number comes from the caller, because __LINE__ written here would give the same
    // line for every stream function.
    DebugPrintAssert(0, kNoErr, "carPlayAudio != nullptr", kUtilsSource, line, signature, nullptr);
}

CarPlayAudio* engineOf(CFTypeRef stream)
{
    return CarPlayAudio::getInstanceInAudioStream(reinterpret_cast<AudioStreamRef>(const_cast<void*>(stream)));
}

// Compares characters, not pointers, so a property string made elsewhere matches when its text is
// the same, capitals included. Each call builds a temporary CFString, which the holder owns.
bool isKey(CFStringRef property, const char* key)
{
    const CFHolder<CFStringRef> name(CFStringCreateWithCString(nullptr, key, kCFStringEncodingUTF8));
    return CFEqual(property, name.get());
}

const char* keyText(CFStringRef property, char* buffer, size_t size)
{
    // Ending the buffer first makes a null property read as an empty text in the log; size must
    // therefore be at least 1.
    buffer[0] = '\0';
    if (property != nullptr) {
        CFStringGetCString(property, buffer, static_cast<CFIndex>(size), kCFStringEncodingUTF8);
    }
    return buffer;
}

} // namespace

extern "C" {

OSStatus AudioStreamInitialize(AudioStreamRef stream)
{
    OSStatus status = kUnknownErr;
    AUDIOLOG(kLogLevelInfo, "%s: inStream = %p\n", "AudioStreamInitialize", static_cast<void*>(stream));
    try {
        // A second initialize is refused before anything is allocated; otherwise the new engine
        // would replace the first in the context, and AudioStreamFinalize could no longer reach
        // the old one.
        if (AudioStreamGetContext(stream) != nullptr) PAVANE_RAISE(kAudioAlreadyInitializedErr, "AudioStreamGetContext != nullptr");
        // With nothrow a failed allocation gives null, which the next check raises as
        // kNoMemoryErr. A std::bad_alloc would pass the catch below, which takes only
        // OSStatusError, and leave through a C function.
        auto* engine = new (std::nothrow) CarPlayAudio();
        if (engine == nullptr) PAVANE_RAISE(kNoMemoryErr, "carPlayAudio == nullptr");
        // The context is set before initialize runs, so an engine whose initialize fails still
        // belongs to the stream and is deleted by AudioStreamFinalize, not here.
        AudioStreamSetContext(stream, engine);
        status = engine->initialize();
        if (status != kNoErr) PAVANE_RAISE(status, "initialize failed");
    } catch (OSStatusError& error) {
        REPORT_AT(error, status, "AudioStreamInitialize");
    }
    return status;
}

void AudioStreamFinalize(AudioStreamRef stream)
{
    AUDIOLOG(kLogLevelModes, "%s: inStream = %p\n", "AudioStreamFinalize", static_cast<void*>(stream));
    delete CarPlayAudio::getInstanceInAudioStream(stream);
    if (stream != nullptr) {
        // Clearing the context keeps later lookups from finding the deleted engine and lets
        // AudioStreamInitialize accept the stream again.
        AudioStreamSetContext(stream, nullptr);
    }
}

void AudioStreamSetInputCallback(AudioStreamRef stream, AudioStreamInputCallback_f callback, void* context)
{
    CarPlayAudio* engine = CarPlayAudio::getInstanceInAudioStream(stream);
    if (engine == nullptr) {
        reportMissingEngine(__LINE__, "void AudioStreamSetInputCallback(AudioStreamRef, AudioStreamInputCallback_f, void*)");
    } else {
        // The callback and its context belong together, so both are replaced in the same call.
        engine->mInputCallback = callback;
        engine->mInputContext = context;
    }
    AUDIOLOG(kLogLevelModes, "%s: func = %p, ctx = %p\n", "AudioStreamSetInputCallback",
             reinterpret_cast<void*>(callback), context);
}

void AudioStreamSetOutputCallback(AudioStreamRef stream, AudioStreamOutputCallback_f callback, void* context)
{
    CarPlayAudio* engine = CarPlayAudio::getInstanceInAudioStream(stream);
    if (engine == nullptr) {
        reportMissingEngine(__LINE__,
                            "void AudioStreamSetOutputCallback(AudioStreamRef, AudioStreamOutputCallback_f, void*)");
    } else {
        engine->mOutputCallback = callback;
        engine->mOutputContext = context;
    }
    AUDIOLOG(kLogLevelModes, "%s: func = %p, ctx = %p\n", "AudioStreamSetOutputCallback",
             reinterpret_cast<void*>(callback), context);
}

void AudioStreamSetFormat(AudioStreamRef stream, const AudioStreamBasicDescription* format)
{
    CarPlayAudio* engine = CarPlayAudio::getInstanceInAudioStream(stream);
    if (engine == nullptr || format == nullptr) {
        reportMissingEngine(__LINE__, "void AudioStreamSetFormat(AudioStreamRef, const AudioStreamBasicDescription*)");
        return;
    }
    engine->setAudioFormat(*format);
}

void AudioStreamSetDelegateContext(AudioStreamRef /*stream*/, void* /*context*/)
{
}

// Tries the keys in turn and follows the Core Foundation copy rule: the caller must release a
// non-null result. A null result alone does not mean failure; outErr, which may itself be null,
// tells the cases apart. "vocoderSampleRate" can be set but is not handled here.
CFTypeRef _AudioStreamCopyProperty(CFTypeRef stream, CFStringRef property, OSStatus* outErr)
{
    OSStatus status = kUnsupportedErr;
    CFHolder<CFTypeRef> result;
    AUDIOLOG(kLogLevelModes, "%s: inStream = %p\n", "_AudioStreamCopyProperty", stream);
    try {
        CarPlayAudio* engine = engineOf(stream);
        if (engine == nullptr) PAVANE_RAISE(kNotPreparedErr, "carPlayAudio == nullptr");
        if (isKey(property, "audioType")) {
            // The key is known but has no value to give, so the caller gets kNoErr with a null
            // result, as for "threadName" below.
            status = kNoErr;
        } else if (isKey(property, "format")) {
            // Copies the raw bytes of the struct, the same layout and size that
            // _AudioStreamSetProperty demands for this key.
            result.reset(
                CFDataCreate(nullptr, reinterpret_cast<const uint8_t*>(&engine->mFormat), sizeof engine->mFormat));
            if (!result) PAVANE_RAISE(kNoMemoryErr, "CFDataCreate failed");
        } else if (isKey(property, "input")) {
            // The boolean constants are shared objects; retaining one gives the caller a reference
            // to release, just like the created values in the other branches.
            result.reset(CFRetain(engine->mIsInputEnabled ? kCFBooleanTrue : kCFBooleanFalse));
        } else if (isKey(property, "preferredLatency")) {
            result.reset(CFNumberCreateInt64(engine->mPreferredLatency));
            if (!result) PAVANE_RAISE(kNoMemoryErr, "CFNumberCreateInt64 failed");
        } else if (isKey(property, "streamType")) {
            result.reset(CFNumberCreateInt64(engine->mStreamType));
            if (!result) PAVANE_RAISE(kNoMemoryErr, "CFNumberCreateInt64 failed");
        } else if (isKey(property, "threadName")) {
            status = kNoErr;
        } else if (isKey(property, "threadPriority")) {
            result.reset(CFNumberCreateInt64(engine->mThreadPriority));
            if (!result) PAVANE_RAISE(kNoMemoryErr, "CFNumberCreateInt64 failed");
        } else {
            PAVANE_RAISE(kUnsupportedErr, "inProperty not handled");
        }
        status = kNoErr;
    } catch (OSStatusError& error) {
        REPORT_AT(error, status, "_AudioStreamCopyProperty");
        result.reset();
    }
    if (outErr != nullptr) {
        *outErr = status;
    }
    return result.release();
}

OSStatus _AudioStreamSetProperty(CFTypeRef stream, CFStringRef property, CFTypeRef value)
{
    OSStatus status = kUnsupportedErr;
    char key[64];
    AUDIOLOG(kLogLevelModes, "%s: inStream = %p, %s\n", "_AudioStreamSetProperty", stream,
             keyText(property, key, sizeof key));
    try {
        CarPlayAudio* engine = engineOf(stream);
        if (engine == nullptr) PAVANE_RAISE(kNotPreparedErr, "carPlayAudio == nullptr");
        // Checked before the key is looked at, so once the output is prepared even an unknown key
        // raises kStateErr rather than kUnsupportedErr.
        if (engine->mIsOutputPrepared) PAVANE_RAISE(kStateErr, "isPrepared() != false");
        OSStatus error = kNoErr;
        if (isKey(property, "audioType")) {
            char text[64] = {};
            // The type is checked before the cast because value may be any Core Foundation object.
            // The text must fit with its terminator: 63 bytes of UTF-8 pass, 64 raise kParamErr.
            if (value == nullptr || CFGetTypeID(value) != CFStringGetTypeID() ||
                !CFStringGetCString(static_cast<CFStringRef>(value), text, sizeof text, kCFStringEncodingUTF8))
                PAVANE_RAISE(kParamErr, "audioType is not a text");
            engine->setAudioType(text);
            AUDIOLOG(kLogLevelWarning, "%s: audioType = %s\n", "_AudioStreamSetProperty", text);
        } else if (isKey(property, "format")) {
            AudioStreamBasicDescription format{};
            size_t length = 0;
            CFGetData(value, &format, sizeof format, &length, &error);
            // Only an exact length goes on, so a partly filled format never reaches
            // setAudioFormat.
            if (error == kNoErr && length != sizeof format) {
                error = kSizeErr;
            }
            if (error != kNoErr) PAVANE_RAISE(error, "CFGetData failed");
            engine->setAudioFormat(format);
        } else if (isKey(property, "input")) {
            const int64_t on = CFGetInt64(value, &error);
            if (error != kNoErr) PAVANE_RAISE(error, "CFGetInt64 failed");
            // Any non-zero number switches input on: 1 and -1 both give true.
            engine->mIsInputEnabled = on != 0;
        } else if (isKey(property, "preferredLatency")) {
            const int64_t latency = CFGetInt64(value, &error);
            if (error != kNoErr) PAVANE_RAISE(error, "CFGetInt64 failed");
            engine->mPreferredLatency = static_cast<uint32_t>(latency);
        } else if (isKey(property, "streamType")) {
            const int64_t type = CFGetInt64(value, &error);
            if (error != kNoErr) PAVANE_RAISE(error, "CFGetInt64 failed");
            engine->mStreamType = static_cast<uint32_t>(type);
            AUDIOLOG(kLogLevelWarning, "%s: streamType = %s\n", "_AudioStreamSetProperty",
                     CarPlayAudio::streamName(engine->mStreamType));
        } else if (isKey(property, "threadName")) {
        } else if (isKey(property, "threadPriority")) {
            // A failed conversion raises before the assignment, so the old priority stays.
            // "threadName" just above is accepted and dropped; without its empty branch it would
            // end as not handled.
            const int64_t priority = CFGetInt64(value, &error);
            if (error != kNoErr) PAVANE_RAISE(error, "CFGetInt64 failed");
            engine->mThreadPriority = static_cast<int32_t>(priority);
        } else if (isKey(property, "vocoderSampleRate")) {
            const double rate = CFGetDouble(value, &error);
            if (error != kNoErr) PAVANE_RAISE(error, "CFGetDouble failed");
            engine->mVocoderSampleRate = rate;
            AUDIOLOG(kLogLevelInfo, "%s: vocoder samplerate = %.2lf\n", "_AudioStreamSetProperty", rate);
        } else {
            PAVANE_RAISE(kUnsupportedErr, "inProperty not handled");
        }
        status = kNoErr;
    } catch (OSStatusError& error) {
        REPORT_AT(error, status, "_AudioStreamSetProperty");
    }
    return status;
}

OSStatus AudioStreamPrepare(AudioStreamRef stream)
{
    OSStatus status = kUnsupportedErr;
    AUDIOLOG(kLogLevelInfo, "%s: inStream = %p\n", "AudioStreamPrepare", static_cast<void*>(stream));
    try {
        CarPlayAudio* engine = CarPlayAudio::getInstanceInAudioStream(stream);
        if (engine == nullptr) PAVANE_RAISE(kNotPreparedErr, "carPlayAudio == nullptr");
        status = engine->prepare(stream);
        if (status != kNoErr) PAVANE_RAISE(status, "prepare failed");
    } catch (OSStatusError& error) {
        REPORT_AT(error, status, "AudioStreamPrepare");
    }
    return status;
}

OSStatus AudioStreamStart(AudioStreamRef stream)
{
    OSStatus status = kUnknownErr;
    AUDIOLOG(kLogLevelInfo, "%s: called\n", "AudioStreamStart");
    // Looked up outside the try block because the clean-up after the catch needs the engine too.
    CarPlayAudio* engine = CarPlayAudio::getInstanceInAudioStream(stream);
    try {
        if (engine == nullptr) PAVANE_RAISE(kNotPreparedErr, "carPlayAudio == nullptr");
        // Lets a caller start without AudioStreamPrepare, while an engine that is already prepared
        // goes straight to start.
        if (!engine->mIsOutputPrepared) {
            status = engine->prepare(stream);
            if (status != kNoErr) PAVANE_RAISE(status, "prepare failed");
        }
        status = engine->start(stream);
        if (status != kNoErr) PAVANE_RAISE(status, "start failed");
    } catch (OSStatusError& error) {
        REPORT_AT(error, status, "AudioStreamStart");
    }
    // Covers a failed prepare as well as a failed start: the stream is stopped without draining,
    // then the error is reported. Without an engine there is nothing to stop or to report through.
    if (status != kNoErr && engine != nullptr) {
        AudioStreamStop(stream, false);
        engine->reportDeviceError(status);
    }
    return status;
}

void AudioStreamStop(AudioStreamRef stream, bool drain)
{
    CarPlayAudio* engine = CarPlayAudio::getInstanceInAudioStream(stream);
    if (engine == nullptr) {
        // A missing engine is reported but does not end the function, so the "called" and "ended"
        // log lines still come in pairs.
        reportMissingEngine(__LINE__, "void AudioStreamStop(AudioStreamRef, Boolean)");
    }
    AUDIOLOG(kLogLevelInfo, "%s: called\n", "AudioStreamStop");
    if (engine != nullptr) {
        engine->stop(stream, drain);
    }
    AUDIOLOG(kLogLevelInfo, "%s: ended\n", "AudioStreamStop");
}

} // extern "C"
