#pragma once

// The stand-in's ALSA devices: one PCM device per application id, opened from an ALSA
// configuration of its own, and the pace at which it plays and captures.

#include "platform/sound/SoundLibrary.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <thread>

namespace sound::standin {

// The pace of a device: a sound card plays and captures in real time, the "null" PCM under the
// stand-in's devices does not. A playback device takes frames up to its buffer ahead of real
// time; a capture device gives a period once real time has produced it.
class Pace {
public:
    Pace(uint32_t rate, uint32_t leadFrames) : mRate(rate), mLeadFrames(leadFrames) {}

    // Accounts `frames` played and waits while the device is more than its buffer ahead.
    void played(uint64_t frames) { waitFor(mFrames += frames, mLeadFrames); }
    // Waits until `frames` more can have been captured, and accounts them.
    void capture(uint64_t frames) { waitFor(mFrames += frames, 0); }

private:
    void waitFor(uint64_t frames, uint64_t lead)
    {
        using namespace std::chrono;
        const auto now = steady_clock::now();
        if (!mStarted) {
            mStarted = true;
            mStart = now;
        }
        if (frames <= lead) {
            return;
        }
        const auto due = mStart + microseconds((frames - lead) * 1000000 / mRate);
        if (due > now) {
            std::this_thread::sleep_until(due);
        }
    }

    const uint32_t mRate;
    const uint32_t mLeadFrames;
    bool mStarted = false;
    std::chrono::steady_clock::time_point mStart;
    uint64_t mFrames = 0;
};

// What the playback devices of one id took since the last reset.
struct Played {
    uint64_t bytes = 0;
    std::chrono::steady_clock::time_point first; // the start of the first call that played
    // The fewest bytes a caller of waitForPlayed still waits for on this id (none: the most a
    // count can be), so that a playback call looks at the waiters only when one is due.
    uint64_t nextWait = UINT64_MAX;
};

struct Device {
    snd_pcm_t* pcm = nullptr;
    int file = -1; // playback: the file the device appends to (ALSA leaves it open)
    uint32_t frameBytes = 0;
    // log2 of frameBytes where that is a power of two (every format but a packed 24-bit one), so
    // that a playback call turns its bytes into frames with a shift rather than a division.
    int frameShift = -1;
    uint32_t periodFrames = 0;
    std::shared_ptr<Pace> pace; // null: as fast as the caller goes
    Played* played = nullptr;   // the id's entry of SoundState::played, which outlives the device
};

int log2IfPowerOfTwo(uint32_t value);

inline uint32_t framesOf(const Device& device, uint32_t bytes)
{
    return device.frameShift >= 0 ? bytes >> device.frameShift : bytes / device.frameBytes;
}

// PLATFORM_SOUND_REALTIME: "0" lets the devices run as fast as they are fed (benchmarks).
bool realTime();

void closeFile(int& fd);
// Closing the device writes out what it still holds; then its file can go.
void closeDevice(Device& device);
// Opens the device of `appId` configured as asked, or nullptr; `playbackFile` is the descriptor
// a playback device appends to (-1 when it has none), which closeDevice closes.
snd_pcm_t* openDevice(uint32_t appId, const SlPcmParams& params, int mode, uint32_t bufferFrames,
                      uint32_t periodFrames, int& playbackFile);

} // namespace sound::standin
