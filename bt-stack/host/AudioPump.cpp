// The host's audio side: stream events of the PCM buffer manager start a pump per stream, which
// moves PCM between the jitter buffer and an ALSA PCM (or a capture file) at the stream's pace.

#include "bt-stack/host/AudioPump.h"

#include <quenta/quenta_service.h>

#include <alsa/asoundlib.h>
#include <dlfcn.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace quenta::host {
namespace {

// Moves PCM between the library's stream queues and ALSA or a capture file, with one worker thread
// per open stream. start() registers onStreamEvent(); an open event adds a Stream to streams_ and
// starts play() or capture(), while a close event only raises a flag that the worker acts on. A
// worker destroys its own handle and marks itself done, and waitIdle() or reapEnded() joins it
// later with mutex_ free. playSbcFile() is the source side: it cuts a file into SBC frames and
// feeds them to a decoder instance, paced by the clock or by what the readers have consumed.
constexpr uint32_t kBlockMs = 10;
constexpr uint8_t kSbcSync = 0x9C;
// The payload's header byte counts too: seven frames of 119 bytes make 834 bytes and an eighth
// would make 953, so such a payload carries seven.
constexpr size_t kMaxPayloadBytes = 895;
constexpr size_t kMaxPayloadFrames = 8;
constexpr auto kPoll = std::chrono::milliseconds(1);
constexpr auto kDecodeMargin = std::chrono::milliseconds(30);

// Keeps only the first missing name, so the caller clears `missing` before a run of lookups.
template <typename Function>
bool bindOne(void* handle, Function& function, const char* name, std::string* missing)
{
    function = reinterpret_cast<Function>(dlsym(handle, name));
    if (function == nullptr && missing->empty()) {
        *missing = name;
    }
    return function != nullptr;
}

// A variable that is set but empty counts as unset and gives the fallback.
std::string environment(const char* name, const std::string& fallback)
{
    const char* value = getenv(name);
    return value != nullptr && value[0] != '\0' ? value : fallback;
}

// An ALSA PCM: the configured one, or a "file" PCM over "null" writing raw samples to `file`.
snd_pcm_t* openPlayback(const AudioSettings& settings, const std::string& file, uint32_t nCh, uint32_t fs)
{
    snd_pcm_t* pcm = nullptr;
    if (!settings.pcm.empty()) {
        if (snd_pcm_open(&pcm, settings.pcm.c_str(), SND_PCM_STREAM_PLAYBACK, 0) < 0) {
            return nullptr;
        }
    } else {
        // The file name goes into the configuration as a quoted string; a quote or backslash in
        // it would change the configuration, so such names are refused.
        if (file.find_first_of("\"\\\n") != std::string::npos) {
            return nullptr;
        }
        const std::string text = "pcm.quentanull { type null }\n"
                                 "pcm.quentafile { type file slave.pcm \"quentanull\" file \"" +
                                 file + "\" format \"raw\" perm 0600 }\n";
        // The generated definitions go into a configuration tree of their own, so ALSA's global
        // configuration stays unchanged. The tree is freed whether or not the open succeeds.
        snd_config_t* top = nullptr;
        snd_input_t* input = nullptr;
        if (snd_config_top(&top) < 0) {
            return nullptr;
        }
        if (snd_input_buffer_open(&input, text.c_str(), static_cast<ssize_t>(text.size())) == 0) {
            const int loaded = snd_config_load(top, input);
            snd_input_close(input);
            if (loaded == 0 && snd_pcm_open_lconf(&pcm, "quentafile", SND_PCM_STREAM_PLAYBACK, 0, top) < 0) {
                pcm = nullptr;
            }
        }
        snd_config_delete(top);
        if (pcm == nullptr) {
            return nullptr;
        }
    }
    // The 0 turns ALSA's software resampling off and the latency is in microseconds, here 100 ms.
    // A PCM that refuses the stream's rate or channel count is closed and answered as null.
    if (snd_pcm_set_params(pcm, SND_PCM_FORMAT_S16, SND_PCM_ACCESS_RW_INTERLEAVED, nCh, fs, 0, 100000) < 0) {
        snd_pcm_close(pcm);
        return nullptr;
    }
    return pcm;
}

// ALSA counts frames and the caller counts samples over all channels: 882 stereo samples are 441
// frames, and after a short write of 200 frames 241 remain and the pointer moves on by 400
// samples. An underrun or suspend is recovered and the same samples are offered again; any other
// error gives up the rest of the block.
void writeAll(snd_pcm_t* pcm, const int16_t* samples, uint32_t count, uint32_t nCh)
{
    snd_pcm_uframes_t frames = count / nCh;
    while (frames > 0) {
        const snd_pcm_sframes_t written = snd_pcm_writei(pcm, samples, frames);
        if (written < 0) {
            if (snd_pcm_recover(pcm, static_cast<int>(written), 1) < 0) {
                return;
            }
            continue;
        }
        frames -= static_cast<snd_pcm_uframes_t>(written);
        samples += static_cast<size_t>(written) * nCh;
    }
}

// One SBC frame of a file: where it starts, how long it is, what it decodes to.
struct SbcFrame {
    size_t offset;
    size_t length;
    uint32_t samples; // over all channels
    uint32_t perChannel;
    uint32_t rate;
    uint32_t channels;
};

// The frame length from the header, as A2DP defines SBC frames.
bool parseFrame(const std::vector<uint8_t>& data, size_t at, SbcFrame* frame)
{
    // A missing sync byte ends the caller's scan, so a file is played up to the first place where
    // no frame starts.
    if (at + 4 > data.size() || data[at] != kSbcSync) {
        return false;
    }
    static const uint32_t rates[4] = {16000, 32000, 44100, 48000};
    const uint8_t h = data[at + 1];
    const unsigned blocks = 4u * (((h >> 4) & 3u) + 1u);
    const unsigned mode = (h >> 2) & 3u;
    const unsigned subbands = (h & 1u) != 0 ? 8u : 4u;
    const unsigned bitpool = data[at + 2];
    const unsigned channels = mode == 0 ? 1u : 2u;
    // Four header bytes, four bits of scale factor per subband and channel, then the audio bits
    // rounded up to whole bytes. Header byte 0xBD with bitpool 53 means 44.1 kHz, 16 blocks, joint
    // stereo and 8 subbands: 4 + 8 + (8 + 16 * 53 + 7) / 8 = 119 bytes, for 256 samples or 128 per
    // channel.
    size_t length = 4 + (4u * subbands * channels) / 8u;
    // Mono and dual channel spend the bitpool on each channel; stereo and joint stereo share one,
    // and joint stereo adds a flag bit per subband.
    length += mode <= 1 ? (blocks * channels * bitpool + 7u) / 8u
                        : ((mode == 3 ? subbands : 0u) + blocks * bitpool + 7u) / 8u;
    *frame = SbcFrame{at, length, blocks * subbands * channels, blocks * subbands, rates[h >> 6], channels};
    // A frame cut off by the end of the file is refused, although *frame has been filled by then;
    // use it only after true.
    return at + length <= data.size();
}

// The codec element of the first frame's parameters, as the peer's capabilities.
void capabilitiesOf(uint8_t header1, uint8_t bitpool, uint8_t* caps)
{
    // The header holds each choice as a number, the codec element as one bit per choice. Header
    // byte 0xBD with bitpool 53 becomes 0x21, 0x15, 2, 53, so each field offers just the one value
    // the file uses.
    caps[0] = static_cast<uint8_t>((0x80u >> (header1 >> 6)) | (0x08u >> ((header1 >> 2) & 3u)));
    caps[1] = static_cast<uint8_t>((0x80u >> ((header1 >> 4) & 3u)) | ((header1 & 1u) != 0 ? 0x04u : 0x08u) |
                                   ((header1 & 2u) != 0 ? 0x02u : 0x01u));
    caps[2] = 2;
    caps[3] = bitpool;
}

} // namespace

// One open stream and its worker. `closed` is set by the library's close event and read by the
// worker; `done` is set by the worker once it no longer needs this object. It lives on the heap
// because the worker keeps a plain pointer to it while the map changes.
struct AudioPump::Stream {
    QJPCMBUF_Handle_t handle;
    QJPCMBUF_StreamEvent_t record;
    std::string output;
    std::atomic<bool> closed{false};
    std::atomic<bool> done{false};
    std::thread worker;
};

bool bindAudioLibrary(void* handle, AudioLibrary* l, std::string* missing)
{
    missing->clear();
    // The lookup stands before `&& ok` in the lines below, so every pointer is looked up even
    // after one was missing.
    bool ok = bindOne(handle, l->pcmbufInit, "QJPCMBUF_Init", missing);
    ok = bindOne(handle, l->pcmbufDeInit, "QJPCMBUF_DeInit", missing) && ok;
    ok = bindOne(handle, l->pcmbufGetDefaults, "QJPCMBUF_GetDefaults", missing) && ok;
    ok = bindOne(handle, l->pcmbufSetup, "QJPCMBUF_SetupStreamParams", missing) && ok;
    ok = bindOne(handle, l->pcmbufRead, "QJPCMBUF_ReadInterleaved", missing) && ok;
    ok = bindOne(handle, l->pcmbufWrite, "QJPCMBUF_WriteInterleaved", missing) && ok;
    ok = bindOne(handle, l->pcmbufReadReady, "QJPCMBUF_GetReadSampsReady", missing) && ok;
    ok = bindOne(handle, l->pcmbufWriteReady, "QJPCMBUF_GetWriteSampsReady", missing) && ok;
    ok = bindOne(handle, l->pcmbufDestroy, "QJPCMBUF_Destroy", missing) && ok;
    ok = bindOne(handle, l->avaalInit, "QJAVAAL_Init", missing) && ok;
    ok = bindOne(handle, l->avaalDeInit, "QJAVAAL_DeInit", missing) && ok;
    ok = bindOne(handle, l->avaalCreate, "QJAVAAL_Create", missing) && ok;
    ok = bindOne(handle, l->avaalConfigure, "QJAVAAL_Configure", missing) && ok;
    ok = bindOne(handle, l->avaalStart, "QJAVAAL_Start", missing) && ok;
    ok = bindOne(handle, l->avaalPlay, "QJAVAAL_Play", missing) && ok;
    ok = bindOne(handle, l->avaalStop, "QJAVAAL_Stop", missing) && ok;
    ok = bindOne(handle, l->avaalDelete, "QJAVAAL_Delete", missing) && ok;
    return ok;
}

AudioSettings AudioSettings::fromEnvironment()
{
    AudioSettings s;
    s.pcm = environment("QUENTA_AUDIO_PCM", "");
    s.file = environment("QUENTA_AUDIO_FILE", s.file);
    s.capture = environment("QUENTA_AUDIO_CAPTURE", "");
    // Any value other than "available" keeps the realtime pace.
    s.realtime = environment("QUENTA_AUDIO_PACE", "realtime") != "available";
    return s;
}

AudioPump::AudioPump(const AudioLibrary& library, AudioSettings settings) : lib_(library), settings_(std::move(settings))
{
}

AudioPump::~AudioPump()
{
    stop();
}

// Calling it again while started changes nothing and answers true; when the buffer manager fails
// to start, started_ is still false and is the answer. The library gets `this` as the callback
// context, so the pump has to stay in place until stop().
bool AudioPump::start()
{
    if (started_ || lib_.pcmbufInit() != QJSTATUS_OK) {
        return started_;
    }
    QJPCMBUF_StreamSetup_t setup;
    lib_.pcmbufGetDefaults(&setup);
    setup.nomReadLatencyMs = setup.nomWriteLatencyMs = settings_.latencyMs;
    setup.maxReadLatencyMs = setup.maxWriteLatencyMs = settings_.maxLatencyMs;
    setup.eventCb = &AudioPump::onStreamEvent;
    lib_.pcmbufSetup(QJPCM_ALL, &setup, this);
    lib_.avaalInit();
    started_ = true;
    return true;
}

// The order matters: the workers call into the library until they end, so they are joined before
// either part is shut down. stopping_ is lowered again at the end, otherwise the workers of a
// later start() would leave at once.
void AudioPump::stop()
{
    if (!started_) {
        return;
    }
    // A stream the library still holds open would keep its worker reading (the queue replays on
    // underflow) until its close, which comes only when its service goes: the workers end now.
    stopping_ = true;
    waitIdle();
    lib_.avaalDeInit();
    lib_.pcmbufDeInit();
    std::lock_guard<std::mutex> lock(mutex_);
    started_ = false;
    stopping_ = false;
}

// The context is the pointer that start() handed over. Other events are ignored and also answered
// with 0.
uint32_t AudioPump::onStreamEvent(void* context, uint32_t event, const QJPCMBUF_StreamEvent_t* record)
{
    auto* self = static_cast<AudioPump*>(context);
    if (event == QJPCMBUF_EVENT_STREAM_OPENED) {
        self->opened(*record);
    } else if (event == QJPCMBUF_EVENT_STREAM_CLOSED) {
        self->closed(*record);
    }
    return 0;
}

void AudioPump::opened(const QJPCMBUF_StreamEvent_t& record)
{
    // Done before the lock is taken, because reapEnded() locks the same mutex. It also clears an
    // ended entry whose handle value is used again; overwriting that entry would destroy an
    // unjoined std::thread, which terminates the program.
    reapEnded();
    std::lock_guard<std::mutex> lock(mutex_);
    auto stream = std::make_unique<Stream>();
    stream->handle = record.stream;
    stream->record = record;
    if (record.toBluetooth == 0) {
        const size_t n = outputs_.size();
        // The third playback stream writes to "quenta-audio.raw.2" by default. The list is not
        // emptied by stop(), so the numbering goes on after a restart.
        stream->output = n == 0 ? settings_.file : settings_.file + "." + std::to_string(n);
        outputs_.push_back(stream->output);
    }
    Stream* s = stream.get();
    streams_[record.stream] = std::move(stream);
    // Started with mutex_ held, so reapEnded() cannot find the stream done before its thread
    // object is in place.
    s->worker = std::thread([this, s] { s->record.toBluetooth != 0 ? capture(s) : play(s); });
    changed_.notify_all();
}

// Only leaves a note for the worker, which may still have queued samples to read. A handle that is
// no longer in the map is ignored.
void AudioPump::closed(const QJPCMBUF_StreamEvent_t& record)
{
    std::lock_guard<std::mutex> lock(mutex_);
    const auto found = streams_.find(record.stream);
    if (found != streams_.end()) {
        found->second->closed = true;
    }
    changed_.notify_all();
}

// Reads the stream in blocks of 10 ms, 882 samples for 44.1 kHz stereo, until it is closed and
// empty. When no PCM could be opened it still reads and discards, so the queue empties and the
// stream ends as usual.
void AudioPump::play(Stream* s)
{
    const uint32_t nCh = s->record.nCh;
    const uint32_t block = s->record.fs * kBlockMs / 1000 * nCh;
    snd_pcm_t* pcm = openPlayback(settings_, s->output, nCh, s->record.fs);
    if (pcm == nullptr) {
        fprintf(stderr, "quenta audio: cannot open the PCM for %s\n", s->output.c_str());
    }
    // Without the clock the reader waits until the queue has left its pre-fill (half its nominal
    // size, counted over the channels as the queue counts it) and then takes only what is there.
    const uint64_t queueFrames = static_cast<uint64_t>(settings_.latencyMs) * nCh * s->record.fs / 1000;
    // With 65 ms at 44.1 kHz stereo, queueFrames is 5733 and the reader waits for (2866 + 1) * 2 +
    // 882 = 6616 samples. playSbcFile() may have up to 8599 outstanding, so the threshold can be
    // reached; change the two together.
    const uint32_t prefill = static_cast<uint32_t>((queueFrames / 2 + 1) * nCh) + block;
    bool running = settings_.realtime;
    std::vector<int16_t> samples(block);
    auto deadline = std::chrono::steady_clock::now();
    while (!stopping_.load()) {
        // Taken once, before the read: a close that arrives during the read leads to another
        // round, so samples queued just before it are not lost.
        const bool closedNow = s->closed.load();
        if (!settings_.realtime && !closedNow) {
            const uint32_t ready = readyToPlay(s->handle);
            if (ready < (running ? block : prefill)) {
                std::this_thread::sleep_for(kPoll);
                continue;
            }
            running = true;
        }
        uint32_t count = block;
        const uint32_t result = lib_.pcmbufRead(s->handle, samples.data(), &count);
        if (running) {
            consumed_ += count;
        }
        if (pcm != nullptr && count > 0) {
            writeAll(pcm, samples.data(), count, nCh);
        }
        // A short read ends the loop only after the close; before it, the stream may simply have
        // run low.
        if (result == QJPCMBUF_INVALID || (closedNow && (result != QJSTATUS_OK || count < block))) {
            break;
        }
        if (settings_.realtime) {
            // The deadline moves by a fixed step instead of starting from the present time, so
            // delays in a round do not add up.
            deadline += std::chrono::milliseconds(kBlockMs);
            std::this_thread::sleep_until(deadline);
        }
    }
    if (pcm != nullptr) {
        snd_pcm_drain(pcm);
        snd_pcm_close(pcm);
    }
    // The worker gives its handle back itself, after its last read.
    lib_.pcmbufDestroy(s->handle);
    // From here on `s` must not be touched: another thread may already have taken it out of the
    // map, and frees it after the join. The lock before the notify keeps waitIdle() from missing
    // the change between its check and its wait.
    s->done = true;
    std::lock_guard<std::mutex> lock(mutex_);
    changed_.notify_all();
}

// Writes blocks of 10 ms until the stream closes or the pump stops. Without a capture file, or
// with one that cannot be opened, the buffer keeps its zeros and the stream carries silence.
void AudioPump::capture(Stream* s)
{
    const uint32_t nCh = s->record.nCh;
    const uint32_t block = s->record.fs * kBlockMs / 1000 * nCh;
    std::ifstream in;
    if (!settings_.capture.empty()) {
        in.open(settings_.capture, std::ios::binary);
    }
    std::vector<int16_t> samples(block, 0);
    auto deadline = std::chrono::steady_clock::now();
    while (!s->closed.load() && !stopping_.load()) {
        if (!settings_.realtime) {
            uint32_t room = 0;
            if (lib_.pcmbufWriteReady(s->handle, &room) != QJSTATUS_OK || room < block) {
                std::this_thread::sleep_for(kPoll);
                continue;
            }
        }
        if (in.is_open()) {
            in.read(reinterpret_cast<char*>(samples.data()), static_cast<std::streamsize>(block * 2));
            if (in.gcount() < static_cast<std::streamsize>(block * 2)) {
                // The file repeats from its start. The failed read left the stream in a failed
                // state, which has to be cleared before the seek can work.
                in.clear();
                in.seekg(0);
            }
        }
        uint32_t count = block;
        if (lib_.pcmbufWrite(s->handle, samples.data(), &count) == QJSTATUS_BUSY) {
            break;
        }
        if (settings_.realtime) {
            deadline += std::chrono::milliseconds(kBlockMs);
            std::this_thread::sleep_until(deadline);
        }
    }
    lib_.pcmbufDestroy(s->handle);
    s->done = true;
    std::lock_guard<std::mutex> lock(mutex_);
    changed_.notify_all();
}

// Adds up the samples waiting in streams that are not closed; playSbcFile() counts them as decoded
// though not yet read.
uint32_t AudioPump::readyOfOpenStreams()
{
    std::lock_guard<std::mutex> lock(mutex_);
    uint32_t ready = 0;
    for (const auto& [handle, s] : streams_) {
        ready += s->closed ? 0 : readyToPlay(handle);
    }
    return ready;
}

// A failed question counts as nothing ready, so the callers go on waiting.
uint32_t AudioPump::readyToPlay(QJPCMBUF_Handle_t handle)
{
    uint32_t ready = 0;
    return lib_.pcmbufReadReady(handle, &ready) == QJSTATUS_OK ? ready : 0;
}

// Blocks until every stream in the map is done, capture streams included; an empty map returns at
// once. A stream nobody closes keeps it waiting unless stop() has raised stopping_.
void AudioPump::waitIdle()
{
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] {
        for (const auto& [handle, s] : streams_) {
            if (!s->done.load()) {
                return false;
            }
        }
        return true;
    });
    // reapEnded() takes the same mutex, which cannot be locked twice by one thread.
    lock.unlock();
    reapEnded();
}

// Works in two steps: ended streams move out of the map under the lock, then their threads are
// joined without it. Joining under the lock would deadlock, since a worker takes the mutex for its
// last notify after setting `done`.
void AudioPump::reapEnded()
{
    std::vector<std::unique_ptr<Stream>> ended;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (auto it = streams_.begin(); it != streams_.end();) {
            if (it->second->done.load()) {
                ended.push_back(std::move(it->second));
                it = streams_.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (auto& s : ended) {
        s->worker.join();
    }
}

size_t AudioPump::endedStreamsHeld()
{
    std::lock_guard<std::mutex> lock(mutex_);
    size_t ended = 0;
    for (const auto& [handle, s] : streams_) {
        ended += s->done.load() ? 1 : 0;
    }
    return ended;
}

std::vector<std::string> AudioPump::outputs()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return outputs_;
}

// Reads the whole file, sets the decoder up from the first frame's header and feeds payloads until
// the frames run out. The later frames are expected to share the first one's parameters. It blocks
// until the resulting stream has been played out.
long AudioPump::playSbcFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<SbcFrame> frames;
    SbcFrame frame{};
    for (size_t at = 0; parseFrame(data, at, &frame); at += frame.length) {
        frames.push_back(frame);
    }
    // An unreadable file gives no data and so no frames, and is refused before the library is
    // started.
    if (frames.empty() || !start()) {
        return -1;
    }
    uint8_t caps[4];
    capabilitiesOf(data[frames[0].offset + 1], data[frames[0].offset + 2], caps);
    uint8_t config[4] = {};
    if (lib_.avaalConfigure(nullptr, caps, QUENTA_MEDIA_CODEC_SBC, config) != 0) {
        return -1;
    }
    const QUENTA_ServiceId owner{0, QUENTA_SERVICE_MEDIA_AUDIO};
    QJAVAAL_Instance_t* inst = lib_.avaalCreate(owner, QUENTA_MEDIA_CODEC_SBC, QJAVCODECS_CodecRole_Decoder, nullptr);
    if (inst == nullptr || lib_.avaalStart(inst, QUENTA_MEDIA_CODEC_SBC, sizeof(config), config) != QJSTATUS_OK) {
        return -1;
    }
    const auto begin = std::chrono::steady_clock::now();
    double playedSeconds = 0;
    uint64_t fed = 0;
    const uint32_t nCh = frames[0].channels;
    const uint64_t queueSamples =
        static_cast<uint64_t>(settings_.latencyMs) * nCh * frames[0].rate / 1000 * nCh;
    // The slack allowed in the final wait: 884 samples for 44.1 kHz stereo, (441 + 1) * 2.
    const uint64_t reserveSamples = (5ull * nCh * frames[0].rate / 1000 + 1) * nCh;
    for (size_t i = 0; i < frames.size();) {
        // One media payload: its header byte holds the frame count, the frames follow.
        std::vector<uint8_t> payload{0};
        size_t n = 0;
        uint64_t samples = 0;
        while (i + n < frames.size() && n < kMaxPayloadFrames &&
               payload.size() + frames[i + n].length <= kMaxPayloadBytes) {
            const SbcFrame& f = frames[i + n];
            payload.insert(payload.end(), data.begin() + f.offset, data.begin() + f.offset + f.length);
            playedSeconds += static_cast<double>(f.perChannel) / f.rate;
            samples += f.samples;
            ++n;
        }
        payload[0] = static_cast<uint8_t>(n);
        if (settings_.realtime) {
            // playedSeconds already includes this payload, so it goes out when its own playing
            // time is over: seven frames of 128 samples at 44.1 kHz leave about 20.3 ms after the
            // start.
            std::this_thread::sleep_until(begin + std::chrono::duration<double>(playedSeconds));
        } else {
            // What was fed and not yet read never exceeds three quarters of the jitter buffer,
            // which is more than the reader waits for before it starts.
            while (fed + samples > consumed_.load() + queueSamples * 3 / 4) {
                std::this_thread::sleep_for(kPoll);
            }
        }
        // A full ring refuses the payload; it is offered again once the decoder made room.
        while (lib_.avaalPlay(inst, payload.data(), static_cast<uint16_t>(payload.size())) == 0) {
            std::this_thread::sleep_for(kPoll);
        }
        fed += samples;
        i += n;
    }
    // The decoder finishes the last payloads before the stream is closed; on the clock the close
    // comes well before the reader has taken the jitter buffer's pre-fill, so it drains what is
    // left instead of running dry and replaying.
    if (settings_.realtime) {
        std::this_thread::sleep_for(kDecodeMargin);
    } else {
        // Waits until all but the reserve has either been read or lies ready. With 100000 samples
        // fed, 99116 are enough.
        while (consumed_.load() + readyOfOpenStreams() + reserveSamples < fed) {
            std::this_thread::sleep_for(kPoll);
        }
    }
    lib_.avaalStop(inst);
    // The instance is deleted only after the workers have drained and ended.
    waitIdle();
    lib_.avaalDelete(inst);
    return static_cast<long>(frames.size());
}

} // namespace quenta::host
