// The screen-stream functions that the AirPlay library calls for every screen stream: each
// stream keeps its CarPlayScreen as its context. No screen logic lives here.
#include "libbramble/Sources/Sorrel2022/CarPlayScreen.h"
#include "libbramble/Sources/Sorrel2022/SorrelLog.h"
#include "libpavane/Sources/Core/CarPlayContextManager.h"
#include "platform/airplay/Utilities.h"

#include <new>

namespace {

constexpr const char* kScreenUtilsSource = "Sources/Sorrel2022/CarPlayScreenUtils";
// kNoScreenErr comes from the functions that return a status when the stream has no CarPlayScreen.
// The two codes below it come from ScreenStreamProcessData alone, for a null buffer and a zero
// length.
constexpr OSStatus kNoScreenErr = -6720;
constexpr OSStatus kNoDataErr = -6737;
constexpr OSStatus kNoLengthErr = -6743;

#define REPORT_UTILS(error, status, function) \
    (error).report(&gLogCategory_SorrelScreen, kScreenUtilsSource, (function), (status))

// A null stream and a stream without a context both give nullptr, so callers need one check. The
// cast holds because ScreenStreamInitialize stores nothing but a CarPlayScreen as the context.
CarPlayScreen* screenOf(ScreenStreamRef stream)
{
    return stream == nullptr ? nullptr : static_cast<CarPlayScreen*>(ScreenStreamGetContext(stream));
}

// The support library's assertion report for a stream without its object.
void reportMissingScreen(int line, const char* signature, const char* message)
{
    DebugPrintAssert(0, kNoErr, "carPlayScreen != nullptr", kScreenUtilsSource, line, signature, "%s", message);
}

} // namespace

extern "C" {

// Creates the stream's CarPlayScreen and hands its ownership to the stream context, from which
// ScreenStreamFinalize later deletes it.
OSStatus ScreenStreamInitialize(ScreenStreamRef stream)
{
    OSStatus status = kUnknownErr;
    SCREENLOG(kLogLevelInfo, "%s: inStream = %p\n", "ScreenStreamInitialize", static_cast<void*>(stream));
    // This comes before the checks, so the timer is cancelled even when the setup below fails.
    CarPlayContextManager::getInstance()->cancelScreenSetupTimer();
    try {
        // A second call without ScreenStreamFinalize is refused. Otherwise the new pointer would
        // replace the old one and the first screen could no longer be deleted.
        if (ScreenStreamGetContext(stream) != nullptr) PAVANE_RAISE(-6719, "ScreenStreamGetContext != null");
        auto* screen = new (std::nothrow) CarPlayScreen();
        if (screen == nullptr) PAVANE_RAISE(kNoMemoryErr, "carPlayScreen == nullptr");
        // The context is set before initialize() runs, so a screen whose initialize() fails is
        // still reachable and ScreenStreamFinalize can delete it.
        ScreenStreamSetContext(stream, screen);
        status = screen->initialize();
    } catch (OSStatusError& error) {
        REPORT_UTILS(error, status, "ScreenStreamInitialize");
    }
    return status;
}

void ScreenStreamFinalize(ScreenStreamRef stream)
{
    SCREENLOG(kLogLevelInfo, "%s: Start. inStream = %p\n", "ScreenStreamFinalize", static_cast<void*>(stream));
    CarPlayScreen* screen = screenOf(stream);
    uint32_t frames = 0;
    if (screen == nullptr) {
        reportMissingScreen(__LINE__, "void ScreenStreamFinalize(ScreenStreamRef)", "ScreenStreamFinalize() failed");
    } else {
        // The count is read before the delete because the closing log line needs it. It stays 0
        // when there was no screen.
        frames = screen->frameCount();
        delete screen;
        // Clearing the context keeps later calls from reaching the deleted object, and lets
        // ScreenStreamInitialize accept this stream again.
        ScreenStreamSetContext(stream, nullptr);
    }
    SCREENLOG(kLogLevelInfo, "%s: End. inStream = %p (frames=%u)\n", "ScreenStreamFinalize", static_cast<void*>(stream),
              frames);
}

void ScreenStreamSetDelegateContext(ScreenStreamRef /*stream*/, void* /*context*/)
{
}

void ScreenStreamSetWidthHeight(ScreenStreamRef stream, uint32_t width, uint32_t height)
{
    CarPlayScreen* screen = screenOf(stream);
    if (screen == nullptr) {
        reportMissingScreen(__LINE__, "void ScreenStreamSetWidthHeight(ScreenStreamRef, uint32_t, uint32_t)",
                            "ScreenStreamSetWidthHeight() failed");
    }
    SCREENLOG(kLogLevelInfo, "%s: called. width(%d), height(%d)\n", "ScreenStreamSetWidthHeight",
              static_cast<int>(width), static_cast<int>(height));
    // The log line above is written with or without a screen, hence this second null check instead
    // of an early return.
    if (screen != nullptr) {
        screen->setWidthHeight(width, height);
    }
}

OSStatus ScreenStreamSetAVCC(ScreenStreamRef stream, const uint8_t* avcc, size_t length)
{
    CarPlayScreen* screen = screenOf(stream);
    if (screen == nullptr) {
        reportMissingScreen(__LINE__, "OSStatus ScreenStreamSetAVCC(ScreenStreamRef, const uint8_t*, size_t)",
                            "ScreenStreamSetAVCC() failed");
        return kNoScreenErr;
    }
    return screen->setAVCC(avcc, length);
}

OSStatus ScreenStreamStart(ScreenStreamRef stream)
{
    CarPlayScreen* screen = screenOf(stream);
    if (screen == nullptr) {
        reportMissingScreen(__LINE__, "OSStatus ScreenStreamStart(ScreenStreamRef)", "ScreenStreamStart() failed");
        return kNoScreenErr;
    }
    SCREENLOG(kLogLevelInfo, "%s: called\n", "ScreenStreamStart");
    return screen->start(stream);
}

void ScreenStreamStop(ScreenStreamRef stream)
{
    CarPlayScreen* screen = screenOf(stream);
    if (screen == nullptr) {
        reportMissingScreen(__LINE__, "void ScreenStreamStop(ScreenStreamRef)", "ScreenStreamStop() failed");
    }
    SCREENLOG(kLogLevelInfo, "%s: called\n", "ScreenStreamStop");
    if (screen != nullptr) {
        screen->stop(stream);
    }
}

// Checks the input, passes the frame to the screen and then signals completion. The checks run in
// order, so a null buffer with length 0 is reported as kNoDataErr.
OSStatus ScreenStreamProcessData(ScreenStreamRef stream, const uint8_t* data, size_t length, uint64_t displayTicks,
                                 CFDictionaryRef /*options*/, ScreenStreamCompletion_f completion,
                                 void* completionContext)
{
    OSStatus status = kUnknownErr;
    try {
        if (data == nullptr) PAVANE_RAISE(kNoDataErr, "inData == null");
        if (length == 0) PAVANE_RAISE(kNoLengthErr, "inLen == 0");
        CarPlayScreen* screen = screenOf(stream);
        if (screen == nullptr) PAVANE_RAISE(kNoScreenErr, "carPlayScreen == null");
        status = screen->processData(stream, data, length, displayTicks);
    } catch (OSStatusError& error) {
        REPORT_UTILS(error, status, "ScreenStreamProcessData");
    }
    // Reached on success and after a raised error alike, so a caller that waits for the completion
    // also hears about rejected frames. It runs after processData has returned, and a null
    // completion is allowed.
    if (completion != nullptr) {
        completion(completionContext);
    }
    return status;
}

} // extern "C"
