#pragma once

#include "platform/airplay/CFObject.h"
#include "platform/airplay/RingBuffer.h"
#include "platform/airplay/StreamPlugin.h"

#include <atomic>
#include <mutex>

// The objects behind the stream handles. Each keeps the plug-in functions it was set up with,
// so that its last release finalizes the plug-in's side with the same plug-in.

struct AudioStreamObject final : CFObject {
    AudioStreamObject(uint32_t streamType, const airplay::AudioStreamFunctions& functions);
    ~AudioStreamObject() override;

    const uint32_t streamType;
    const airplay::AudioStreamFunctions functions;
    std::atomic<void*> context{nullptr};
    std::atomic<bool> initialized{false};

    // The phone's audio waiting for the output callback, the captured audio (newest kept) and
    // what the callbacks did.
    std::mutex mutex;
    MirroredRingBuffer phoneAudio{};
    MirroredRingBuffer captured{};
    uint64_t pulledBytes = 0;
    uint64_t silentBytes = 0;
    uint64_t capturedBytes = 0;
    uint32_t lastSampleTime = 0;
    uint64_t lastHostTime = 0;
    bool started = false;
    bool stopped = false;
};

struct ScreenStreamObject final : CFObject {
    explicit ScreenStreamObject(const airplay::ScreenStreamFunctions& functions);
    ~ScreenStreamObject() override;

    const airplay::ScreenStreamFunctions functions;
    std::atomic<void*> context{nullptr};
    std::atomic<bool> initialized{false};

    std::mutex mutex;
    uint64_t framesSent = 0;
    uint64_t completions = 0;
    bool started = false;
    bool stopped = false;
};

namespace airplay {

// Type ids of the stream objects, apart from those of the containers and the receiver.
enum : CFTypeID {
    kTypeAudioStream = 0x100,
    kTypeScreenStream,
};

} // namespace airplay
