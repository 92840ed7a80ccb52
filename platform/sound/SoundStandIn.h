#pragma once

#include "platform/sound/SoundLibrary.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

// The test side of the sound stand-in: what the process called, scripted answers, and the
// files behind the devices. Every device is an ALSA "file" PCM over "null": what a playback
// device of application id N plays is appended to "<dir>/playback-N.raw"; a capture device of
// id N reads "<dir>/capture-N.raw" (silence when the file is missing or used up). <dir> is the
// setting PLATFORM_SOUND_DIR (default "/tmp/platform-sound/"), read at each open. With the
// setting PLATFORM_SOUND_PLAYBACK=null (read at each open) a playback device is a bare ALSA
// "null" PCM instead: it keeps nothing and has no file.

namespace sound::testing {

// One call into the stand-in with its arguments (unused ones zero) and its answer.
struct Call {
    std::string name;
    uint32_t appId = 0;
    SlPcmParams params{};
    int mode = 0;
    uint32_t bufferFrames = 0;
    uint32_t periodFrames = 0;
    uint32_t bytes = 0; // sl_playback: bytes asked for; sl_capture: bytes read
    int result = 0;     // sl_open_pcm: 0 for a handle, -1 for null
};

constexpr uint32_t kAnyApp = 0xFFFFFFFF;

std::vector<Call> calls();
// The calls of one name (and of one application id unless kAnyApp).
std::vector<Call> callsOf(const std::string& name, uint32_t appId = kAnyApp);
// Waits until at least `count` calls of `name` (for `appId`) were made; false after `limit`.
bool waitForCalls(const std::string& name, std::size_t count, uint32_t appId = kAnyApp,
                  std::chrono::milliseconds limit = std::chrono::seconds(120));

// The next `times` calls of `name` for `appId` (kAnyApp: any id) answer `result` without doing
// their work; `times` < 0 means every later call. sl_open_pcm then answers null for any
// non-zero result; sl_playback and sl_capture answer it with 0 bytes.
void script(const std::string& name, int result, uint32_t appId = kAnyApp, int times = -1);

// The bytes the playback devices of `appId` took since the last reset, whatever keeps them.
uint64_t playedBytes(uint32_t appId);
// Waits until they are at least `bytes`; false after `limit`.
bool waitForPlayed(uint32_t appId, uint64_t bytes, std::chrono::milliseconds limit = std::chrono::seconds(120));

// When the devices of an id began to take frames since the last reset (the start of the first
// call that played) and when they had taken the bytes waited for (the end of the call that took
// the last of them): the device's own span, free of the waiting caller's wake-up.
struct PlayedSpan {
    std::chrono::steady_clock::time_point first;
    std::chrono::steady_clock::time_point reached;
};
// As above, and on success gives the span.
bool waitForPlayed(uint32_t appId, uint64_t bytes, std::chrono::milliseconds limit, PlayedSpan& span);

// Forgets the calls, the scripts and the bytes played; closes every device still open.
void reset();

// "<dir>/playback-<id>.raw" and "<dir>/capture-<id>.raw" of the current setting.
std::string directory();
std::string playbackFile(uint32_t appId);
std::string captureFile(uint32_t appId);

} // namespace sound::testing
