#pragma once

// The four interfaces through which the host learns of a CarPlay session.

#include "libpavane/Sources/Core/CarPlayAudioConfig.h"
#include "libpavane/Sources/Core/CarPlayModes.h"
#include "libpavane/Sources/Core/CarPlayStreamTypes.h"
#include "libpavane/Sources/Core/ICarPlayControlClient.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The four interfaces through which the host learns of everything in a CarPlay session. The
// host implements them; the framework calls them from the AirPlay library's threads and
// queues, so an implementation must be safe against calls from several threads. The slot
// order of each interface is fixed; operations the framework never calls keep their slots.
// Handles: a session, stream or server handle is the AirPlay library's object, not retained
// for the call.

class ICarPlaySessionListener {
public:
    virtual ~ICarPlaySessionListener() = default;
    virtual int onServerStarted(void* server) = 0;
    virtual int onServerStopped(void* server) = 0;
    virtual int onSessionCreated(void* session) = 0;
    // Non-zero makes the session's initialisation fail.
    virtual int onSessionInitialize(void* session) = 0;
    virtual int onSessionStarted(void* session) = 0;
    virtual int onSessionFinalized(void* session) = 0;
    virtual int onSessionFailed(void* server) = 0;
    // event: 0 added or updated, 1 removed.
    virtual int onControlClientEvent(std::shared_ptr<ICarPlayControlClient> client, int event) = 0;
    // The phone took the screen but no screen stream was set up in time (always 1).
    virtual int onScreenSessionFailed(int reason) = 0;
};

class ICarPlayCommandListener {
public:
    virtual ~ICarPlayCommandListener() = default;
    virtual void onModesChanged(const CarPlayModeState& modes) = 0;
    virtual void onRequestUI(const std::string& url) = 0;
    virtual void onDuckAudio(double durationSeconds, double volume) = 0;
    virtual void onUnduckAudio(double durationSeconds) = 0;
    virtual void onDisableBluetooth(const std::string& deviceID) = 0;
    virtual void onHidSetInputMode(uint32_t mode, uint32_t deviceUID) = 0;
    // Declared for its slot; the framework does not call it.
    virtual void onReserved() = 0;
    virtual void onPerformHapticFeedback(uint64_t feedbackType, uint32_t deviceUID) = 0;
    virtual void onChangeModesComplete(int status, const CarPlayModeState& modes) = 0;
};

class ICarPlayAudioStreamListener {
public:
    virtual ~ICarPlayAudioStreamListener() = default;
    // Non-zero: the framework holds the stream setup until the host reports the device ready
    // (from another thread) or 1000 ms pass.
    virtual int onAudioStreamStarted(void* session, void* stream, CarPlayStreamType streamType,
                                     CarPlayAudioType audioType, bool input,
                                     std::shared_ptr<CarPlayAudioStreamDescription> description) = 0;
    virtual int onAudioStreamStopped(void* session, void* stream, CarPlayStreamType streamType,
                                     CarPlayAudioType audioType, bool input) = 0;
    virtual int onAudioStreamVocoderInfo(void* session, void* stream, uint32_t vocoderSampleRate) = 0;
    virtual bool onCopyDeviceAvailable(void* session, CarPlayStreamType streamType) = 0;
    virtual int onReportDeviceError(void* session, CarPlayStreamType streamType, int32_t status) = 0;
};

class ICarPlayScreenStreamListener {
public:
    virtual ~ICarPlayScreenStreamListener() = default;
    virtual int onScreenStreamStarted(void* session, void* stream) = 0;
    virtual int onScreenStreamPlayed(void* session, void* stream) = 0;
    virtual int onScreenStreamStopped(void* session, void* stream) = 0;
    virtual bool onCopyDeviceAvailable(void* session, CarPlayStreamType streamType) = 0;
    virtual int onScreenStreamProcessData(void* session, void* stream, uint8_t* data, int length) = 0;
    virtual int onReportDeviceError(void* session, CarPlayStreamType streamType, int32_t status) = 0;
    virtual int onSurfaceCreated(void* session, uint32_t surfaceID) = 0;
    // Non-zero answers replace the configured display geometry.
    virtual uint32_t getWidthPixels(void* session) = 0;
    virtual uint32_t getHeightPixels(void* session) = 0;
    virtual uint32_t getWidthPhysical(void* session) = 0;
    virtual uint32_t getHeightPhysical(void* session) = 0;
    // Declared for its slot; the framework does not call it.
    virtual uint32_t getReserved(void* session) = 0;
    // A non-empty answer replaces the touch screen's HID report descriptor.
    virtual std::vector<uint8_t> getTouchScreenHIDDescriptor(void* session) = 0;
};
