#pragma once

// The application's audio side for a host of libquenta: on a Bluetooth-to-hardware stream event it
// reads the decoded PCM (QJPCMBUF_ReadInterleaved) at the stream's pace and writes it to an ALSA
// PCM, by default a "file" PCM over "null" from a configuration it generates, so the samples land
// in a raw file; a hardware-to-Bluetooth stream is fed from a raw file. Until the media service
// exists, playSbcFile() plays an SBC file through an adaptation instance, one payload per packet.
//
// Settings (environment): QUENTA_AUDIO_PCM, the ALSA PCM to play to (default: the generated file
// PCM); QUENTA_AUDIO_FILE, the raw file of that PCM (default "quenta-audio.raw"; the n-th later
// stream writes "<file>.<n>"); QUENTA_AUDIO_CAPTURE, the raw 16-bit file that feeds
// hardware-to-Bluetooth streams (default none: silence); QUENTA_AUDIO_PACE, "realtime" (default)
// or "available": the reader takes what the jitter buffer holds and the player waits for room
// instead of the clock, for runs that must not take the audio's own time.

#include <quenta/qjavaal.h>
#include <quenta/qjpcmbuf.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace quenta::host {

// The library's audio functions the host uses, bound by name from a loaded library or taken from
// a linked one.
struct AudioLibrary {
    decltype(&QJPCMBUF_Init) pcmbufInit = nullptr;
    decltype(&QJPCMBUF_DeInit) pcmbufDeInit = nullptr;
    decltype(&QJPCMBUF_GetDefaults) pcmbufGetDefaults = nullptr;
    decltype(&QJPCMBUF_SetupStreamParams) pcmbufSetup = nullptr;
    decltype(&QJPCMBUF_ReadInterleaved) pcmbufRead = nullptr;
    decltype(&QJPCMBUF_WriteInterleaved) pcmbufWrite = nullptr;
    decltype(&QJPCMBUF_GetReadSampsReady) pcmbufReadReady = nullptr;
    decltype(&QJPCMBUF_GetWriteSampsReady) pcmbufWriteReady = nullptr;
    decltype(&QJPCMBUF_Destroy) pcmbufDestroy = nullptr;
    decltype(&QJAVAAL_Init) avaalInit = nullptr;
    decltype(&QJAVAAL_DeInit) avaalDeInit = nullptr;
    decltype(&QJAVAAL_Create) avaalCreate = nullptr;
    decltype(&QJAVAAL_Configure) avaalConfigure = nullptr;
    decltype(&QJAVAAL_Start) avaalStart = nullptr;
    decltype(&QJAVAAL_Play) avaalPlay = nullptr;
    decltype(&QJAVAAL_Stop) avaalStop = nullptr;
    decltype(&QJAVAAL_Delete) avaalDelete = nullptr;
};

// Binds the functions from a library opened with dlopen; false (naming the missing one in
// `missing`) when one is not there.
bool bindAudioLibrary(void* handle, AudioLibrary* library, std::string* missing);

struct AudioSettings {
    std::string pcm;
    std::string file = "quenta-audio.raw";
    std::string capture;
    bool realtime = true;
    // The jitter buffer's nominal and largest size; the player keeps at most half of it filled.
    uint32_t latencyMs = 65;
    uint32_t maxLatencyMs = 120;

    static AudioSettings fromEnvironment();
};

class AudioPump {
public:
    AudioPump(const AudioLibrary& library, AudioSettings settings);
    ~AudioPump();
    AudioPump(const AudioPump&) = delete;
    AudioPump& operator=(const AudioPump&) = delete;

    // Starts the buffer manager and the adaptation layer and takes the stream events.
    bool start();
    // Ends every stream's worker, a stream the library still holds open included (its handle is
    // destroyed, which closes it without an event), then stops both.
    void stop();

    // Plays an SBC file (frames as sbcenc writes them) through a decoder instance; the answer says
    // how many frames were played, -1 when the file cannot be read or is no SBC.
    long playSbcFile(const std::string& path);

    // Waits until every Bluetooth-to-hardware stream has been drained and closed.
    void waitIdle();

    // The raw files written so far, in order.
    std::vector<std::string> outputs();

    // Streams that ended and whose worker has not been joined yet: each is joined and forgotten
    // when the next stream opens and when the pump waits idle, so that a host that plays stream
    // after stream for hours keeps none of them.
    size_t endedStreamsHeld();

private:
    struct Stream;

    static uint32_t onStreamEvent(void* context, uint32_t event, const QJPCMBUF_StreamEvent_t* record);
    void opened(const QJPCMBUF_StreamEvent_t& record);
    void closed(const QJPCMBUF_StreamEvent_t& record);
    void play(Stream* stream);
    void capture(Stream* stream);
    uint32_t readyToPlay(QJPCMBUF_Handle_t handle);
    uint32_t readyOfOpenStreams();
    // Joins the workers of the ended streams and forgets them; called without mutex_ held (a
    // worker takes it as it ends).
    void reapEnded();

    AudioLibrary lib_;
    AudioSettings settings_;
    bool started_ = false;
    // Guards the streams, the outputs and started_; taken by the library's threads (stream events and readiness
    // questions), each stream's worker thread and the command thread.
    std::mutex mutex_;
    std::condition_variable changed_;
    std::map<QJPCMBUF_Handle_t, std::unique_ptr<Stream>> streams_;
    std::vector<std::string> outputs_;
    // Samples the readers took from running streams (without the pace, pre-fill silence is
    // never read).
    std::atomic<uint64_t> consumed_{0};
    // Set while stop() ends the workers: each leaves its loop at its next block.
    std::atomic<bool> stopping_{false};
};

} // namespace quenta::host
