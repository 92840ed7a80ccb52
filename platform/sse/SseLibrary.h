#pragma once

#include <cstddef>
#include <cstdint>

// The speech-signal-enhancement (SSE) library as the echo-cancellation modules call it: echo
// cancellation and noise reduction of the car's microphones, frame by frame, tuned by a
// dataset (opaque bytes that only the library reads), with run-time parameters by id and a
// debug channel to a tuning tool. Every call answers 0 or an error number.

typedef void* SseHandle;

// Error numbers by which the library refuses a dataset.
constexpr int kSseErrorDatasetInvalid = 208;
constexpr int kSseErrorDatasetVersion = 215;

// The channels of one frame: tables of sample buffers (16-bit), `frameLength` samples each.
struct SseAudioIO {
    uint32_t frameLength;
    uint32_t micChannels;
    uint32_t refChannels;
    uint32_t recvInChannels;
    uint32_t micOutChannels;
    uint32_t recvOutChannels;
    int16_t** mic;
    int16_t** ref;
    int16_t** recvIn;
    int16_t** micOut;
    int16_t** recvOut;
};

// The debug exchange of one frame with the tuning tool: bytes from the tool in, bytes for it
// out (the library writes `outLength`).
struct SseDebugIO {
    uint32_t inCapacity;
    uint32_t inLength;
    const uint8_t* in;
    uint32_t outCapacity;
    int32_t outLength;
    uint8_t* out;
};
static_assert(sizeof(SseDebugIO) == 32, "the debug exchange record has 32 bytes");
static_assert(offsetof(SseDebugIO, in) == 8, "field order is fixed");
static_assert(offsetof(SseDebugIO, outCapacity) == 16, "field order is fixed");
static_assert(offsetof(SseDebugIO, outLength) == 20, "field order is fixed");
static_assert(offsetof(SseDebugIO, out) == 24, "field order is fixed");

extern "C" {
int sseGetVersion(uint32_t* major, uint32_t* minor, const char** version, const char** comment);
int sseCreate(SseHandle* handle, int flags);
int sseSetConfigData(SseHandle handle, const void* data, size_t size);
int sseInitialize(SseHandle handle);
int sseProcess(SseHandle handle, const SseAudioIO* io, const void* debugIO);
// Reads parameter `id` of `channel` into `buffer`; `*size` gives the buffer's size and receives
// the bytes written.
int sseGetData(SseHandle handle, uint32_t id, uint32_t channel, uint32_t* size, void* buffer, uint32_t bufferSize);
int sseSetData(SseHandle handle, uint32_t id, uint32_t channel, uint32_t* size, const void* value,
               uint32_t valueSize);
int sseReset(SseHandle handle, int mode);
// The text of the last error, NUL-terminated within `size` bytes.
int sseGetErrorMessage(SseHandle handle, char* buffer, uint32_t size);
int sseDestroy(SseHandle* handle);
}
