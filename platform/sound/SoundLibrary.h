#pragma once

#include <alsa/asoundlib.h>

#include <cstddef>
#include <cstdint>

// The head unit's sound manager and platform sound library as the audio plug-ins call them.
// The sound manager arbitrates which source (an application id) may use the loudspeakers and
// microphones; the sound library opens, feeds, reads and closes one ALSA PCM device per
// application id.

// The parameter record of a PCM device: 40 bytes.
struct SlPcmParams {
    uint32_t reserved;      // left 0
    uint32_t sampleRate;    // frames per second
    uint32_t channels;
    uint32_t bitsPerSample; // 16
    uint8_t reserved2[24];  // left 0
};
static_assert(sizeof(SlPcmParams) == 40, "the sound library's parameter record has 40 bytes");
static_assert(offsetof(SlPcmParams, sampleRate) == 4, "field order is fixed");
static_assert(offsetof(SlPcmParams, channels) == 8, "field order is fixed");
static_assert(offsetof(SlPcmParams, bitsPerSample) == 12, "field order is fixed");
static_assert(offsetof(SlPcmParams, reserved2) == 16, "field order is fixed");

// Modes of sl_open_pcm.
constexpr int kSlModePlayback = 11;
constexpr int kSlModeCapture = 12;
// What sl_playback answers when the device took nothing in time.
constexpr int kSlTimeout = -110;

extern "C" {
// 0 once the sound manager is reachable.
int sm_init_service(void);
// 0 when the sound manager grants the source `appId`.
int sm_request_service(uint32_t appId);

// Opens the device of `appId` (mode kSlModePlayback or kSlModeCapture) in the format of
// `params`, with the buffer and period sizes in frames. The handle stays the library's; null on
// failure or when the id has a device open already.
snd_pcm_t* sl_open_pcm(uint32_t appId, SlPcmParams* params, int mode, uint32_t bufferFrames, uint32_t periodFrames);
// Closes the device of `appId`; 0, or -ENODEV when none is open.
int sl_close_pcm(uint32_t appId);
// Plays `*bytes` bytes (whole frames); `*bytes` receives the bytes played. 0, kSlTimeout or a
// negative ALSA error.
int sl_playback(uint32_t appId, const void* buffer, uint32_t* bytes);
// Reads one period of the capture device into `buffer` (which holds at least one period);
// `*bytes` receives the bytes read. 0 or a negative ALSA error.
int sl_capture(uint32_t appId, void* buffer, uint32_t* bytes);

// The sound manager's own PCM calls, on the same devices: the buffer and period sizes in frames
// are set first and taken by the next open; each answers 0 or a negative error.
int sm_set_buffer_period_size(uint32_t appId, uint32_t bufferFrames, uint32_t periodFrames);
int sm_open_pcm(uint32_t appId, SlPcmParams* params, int mode);
// One period, as sl_capture; `flags` is left 0.
int sm_capture(uint32_t appId, void* buffer, uint32_t* bytes, int flags);
// Stops the device after what it holds; the device stays open.
int sm_drain_pcm(uint32_t appId);
int sm_close_pcm(uint32_t appId);
}
