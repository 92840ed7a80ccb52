/*
 * Plays the phone's part for a session's audio and screen streams: it sets them up, starts, feeds,
 * stops and tears them down through the function tables registered for them. A registry maps each
 * session to its streams and owns one reference to each. Operations look a stream up under the
 * registry's mutex, take a reference of their own, and then work under the stream's mutex, which
 * guards its rings, flags and counters. Audio for playback waits in one ring until the output
 * callback pulls it, and captured audio collects in a second. Calls into the stream's functions
 * are made with neither mutex held, since the callbacks lock the stream.
 */
#include "platform/airplay/SessionStreams.h"

#include "platform/airplay/StreamObjects.h"

#include <algorithm>
#include <cstring>
#include <map>

namespace airplay {
namespace {

// At 48000 Hz, 16-bit stereo, that is 192000 bytes a second, so each ring holds about 0.34 s.
constexpr size_t kStreamRingBytes = 64 * 1024;

// The streams of one session: at most one per audio type, and one screen.
struct SessionStreamSet {
    std::map<uint32_t, AudioStreamObject*> audio; // the library's references
    ScreenStreamObject* screen = nullptr;         // the library's reference
};

// `mutex` covers the map and the sets in it, not what is inside a stream. Sessions are plain keys
// here and are not retained, so tearDownSessionStreams has to drop the entry when a session ends.
struct StreamRegistry {
    std::mutex mutex;
    std::map<AirPlayReceiverSessionRef, SessionStreamSet> sessions;
};

StreamRegistry& registry()
{
    // Allocated once and not destroyed, so threads that still run during exit can go on using it.
    static auto* state = new StreamRegistry();
    return *state;
}

// A new reference to the session's audio stream of that type, or null.
AudioStreamObject* retainAudioStream(AirPlayReceiverSessionRef session, uint32_t streamType)
{
    std::lock_guard<std::mutex> lock(registry().mutex);
    const auto set = registry().sessions.find(session);
    if (set == registry().sessions.end()) {
        return nullptr;
    }
    const auto stream = set->second.audio.find(streamType);
    if (stream == set->second.audio.end()) {
        return nullptr;
    }
    // Retains while the registry is still locked; otherwise a teardown on another thread could
    // release the last reference between lookup and retain.
    CFRetain(stream->second);
    return stream->second;
}

// The screen counterpart of retainAudioStream. A set can exist with no screen in it, for instance
// in an audio-only session, hence the second test.
ScreenStreamObject* retainScreenStream(AirPlayReceiverSessionRef session)
{
    std::lock_guard<std::mutex> lock(registry().mutex);
    const auto set = registry().sessions.find(session);
    if (set == registry().sessions.end() || set->second.screen == nullptr) {
        return nullptr;
    }
    CFRetain(set->second.screen);
    return set->second.screen;
}

// Runs `action` on the retained stream and releases it; kStateErr without one.
template <typename Stream, typename Action>
OSStatus withStream(Stream* stream, Action action)
{
    if (stream == nullptr) {
        return kStateErr;
    }
    const OSStatus status = action(*stream);
    // This may be the last reference, if the stream was torn down while the action ran, so
    // `stream` must not be touched afterwards.
    CFRelease(stream);
    return status;
}

// The phone end of the output callback: the phone's queued audio, then silence.
void pullPhoneAudio(uint32_t sampleTime, uint64_t hostTime, void* buffer, size_t length, void* context)
{
    auto* stream = static_cast<AudioStreamObject*>(context);
    std::lock_guard<std::mutex> lock(stream->mutex);
    // An underrun is filled up, not reported: with 300 bytes queued and 1024 asked for, 300 are
    // copied and 724 zeroed, and pulledBytes grows by 1024, silentBytes by 724.
    const size_t available = std::min<size_t>(MirroredRingBufferGetBytesUsed(&stream->phoneAudio), length);
    if (available > 0) {
        std::memcpy(buffer, MirroredRingBufferGetReadPtr(&stream->phoneAudio), available);
        MirroredRingBufferReadAdvance(&stream->phoneAudio, static_cast<uint32_t>(available));
    }
    std::memset(static_cast<uint8_t*>(buffer) + available, 0, length - available);
    stream->pulledBytes += length;
    stream->silentBytes += length - available;
    stream->lastSampleTime = sampleTime;
    stream->lastHostTime = hostTime;
}

// The phone end of the input callback: keeps the newest captured bytes.
void keepCapturedAudio(uint32_t sampleTime, uint64_t hostTime, const void* buffer, size_t length, void* context)
{
    auto* stream = static_cast<AudioStreamObject*>(context);
    std::lock_guard<std::mutex> lock(stream->mutex);
    MirroredRingBuffer& ring = stream->captured;
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    // A block larger than the whole ring loses its beginning, since only its last `size` bytes can
    // stay.
    if (length > ring.size) {
        bytes += length - ring.size;
    }
    const auto kept = static_cast<uint32_t>(std::min<size_t>(length, ring.size));
    const uint32_t free = MirroredRingBufferGetBytesFree(&ring);
    if (kept > free) {
        // Drops the oldest bytes to make room. With 65000 of 65536 bytes used, 536 are free, so
        // keeping 1000 moves the read offset on by 464.
        MirroredRingBufferReadAdvance(&ring, kept - free);
    }
    std::memcpy(MirroredRingBufferGetWritePtr(&ring), bytes, kept);
    MirroredRingBufferWriteAdvance(&ring, kept);
    // Counts what was delivered, including bytes that the ring has dropped, so it can exceed what
    // takeCapturedAudio hands out.
    stream->capturedBytes += length;
    stream->lastSampleTime = sampleTime;
    stream->lastHostTime = hostTime;
}

// The properties the phone's setup gives the stream, in the order the library sets them.
OSStatus setAudioProperties(AudioStreamObject& stream, const AudioStreamSetup& setup)
{
    CFNumberRef type = CFNumberCreateInt64(setup.streamType);
    OSStatus status = stream.functions.setProperty(&stream, CFSTR("streamType"), type);
    CFRelease(type);
    // An empty audio type is left unset. The first property that fails ends the sequence, and its
    // status is the answer.
    if (status == kNoErr && !setup.audioType.empty()) {
        CFStringRef audioType = makeString(setup.audioType);
        status = stream.functions.setProperty(&stream, CFSTR("audioType"), audioType);
        CFRelease(audioType);
    }
    if (status == kNoErr) {
        status = stream.functions.setProperty(&stream, CFSTR("input"), setup.input ? kCFBooleanTrue : kCFBooleanFalse);
    }
    return status;
}

// Completion callback for sendScreenFrame, which passes the stream as context. It locks the
// stream, so it must not be reached with that mutex held.
void countCompletion(void* context)
{
    auto* stream = static_cast<ScreenStreamObject*>(context);
    std::lock_guard<std::mutex> lock(stream->mutex);
    ++stream->completions;
}

// Stops a started stream once; answers whether it was running.
bool markStopped(AudioStreamObject& stream)
{
    std::lock_guard<std::mutex> lock(stream.mutex);
    // Test and set happen under one lock, so when a stop and a teardown race, just one of them
    // gets true and calls the stream's stop function.
    const bool running = stream.started && !stream.stopped;
    stream.stopped = true;
    return running;
}

// Same rule for the screen stream: true at most once, and only for a stream that was started.
bool markStopped(ScreenStreamObject& stream)
{
    std::lock_guard<std::mutex> lock(stream.mutex);
    const bool running = stream.started && !stream.stopped;
    stream.stopped = true;
    return running;
}

} // namespace

AudioStreamBasicDescription linearPCMFormat(uint32_t rate, uint32_t channels)
{
    AudioStreamBasicDescription format{};
    format.mSampleRate = rate;
    format.mFormatID = kAudioFormatLinearPCM;
    format.mFormatFlags = 0x0C; // signed integer, packed
    // Two bytes for each 16-bit sample. For 48000 Hz and 2 channels a frame is 4 bytes and, with
    // one frame per packet, so is a packet.
    format.mBytesPerFrame = 2 * channels;
    format.mBytesPerPacket = format.mBytesPerFrame;
    format.mFramesPerPacket = 1;
    format.mChannelsPerFrame = channels;
    format.mBitsPerChannel = 16;
    return format;
}

// Order matters: the rings exist before the callback that reads them is installed, and callbacks,
// format and properties are in place before prepare. Any failure after registration goes through
// tearDownAudioStream, so a failed setup leaves no stream behind.
OSStatus setUpAudioStream(AirPlayReceiverSessionRef session, const AudioStreamSetup& setup)
{
    AudioStreamFunctions functions{};
    OSStatus status = findAudioStreamFunctions(functions);
    if (status != kNoErr) {
        return status;
    }
    auto* stream = new AudioStreamObject(setup.streamType, functions);
    status = MirroredRingBufferInit(&stream->phoneAudio, kStreamRingBytes, true);
    if (status == kNoErr) {
        status = MirroredRingBufferInit(&stream->captured, kStreamRingBytes, true);
    }
    if (status != kNoErr) {
        // Not in the registry yet, so releasing the creation reference is all the cleanup needed.
        CFRelease(stream);
        return status;
    }
    {
        std::lock_guard<std::mutex> lock(registry().mutex);
        SessionStreamSet& set = registry().sessions[session];
        // A second setup for the same type answers kStateErr and leaves the existing stream as it
        // was.
        if (set.audio.count(setup.streamType) != 0) {
            CFRelease(stream);
            return kStateErr;
        }
        // The creation reference passes to the registry. The extra one below keeps the stream
        // alive here even if another thread tears it down meanwhile.
        set.audio[setup.streamType] = stream;
        CFRetain(stream); // held for the setup below
    }
    // Set ahead of the call, so it is also true for a stream whose initialize fails.
    stream->initialized = true;
    status = functions.initialize(stream);
    if (status == kNoErr) {
        functions.setDelegateContext(stream, session);
        // The last argument comes back as `context` in pullPhoneAudio, which casts it to
        // AudioStreamObject; the input callback works the same way.
        functions.setOutputCallback(stream, pullPhoneAudio, stream);
        if (setup.input) {
            functions.setInputCallback(stream, keepCapturedAudio, stream);
        }
        functions.setFormat(stream, &setup.format);
        status = setAudioProperties(*stream, setup);
    }
    if (status == kNoErr) {
        status = functions.prepare(stream);
    }
    CFRelease(stream);
    if (status != kNoErr) {
        // Looks the stream up again by type and drops the registry's reference. The setup's own
        // status is answered, not the teardown's.
        tearDownAudioStream(session, setup.streamType);
    }
    return status;
}

OSStatus startAudioStream(AirPlayReceiverSessionRef session, uint32_t streamType)
{
    return withStream(retainAudioStream(session, streamType), [](AudioStreamObject& stream) -> OSStatus {
        {
            std::lock_guard<std::mutex> lock(stream.mutex);
            // A stream starts once: the flag is not cleared by a stop, so starting again takes a
            // teardown and a new setup.
            if (stream.started) {
                return kStateErr;
            }
            stream.started = true;
        }
        // Called after the lock is released, because pullPhoneAudio and keepCapturedAudio need
        // that mutex and may run as soon as the stream starts.
        return stream.functions.start(&stream);
    });
}

OSStatus stopAudioStream(AirPlayReceiverSessionRef session, uint32_t streamType, bool drain)
{
    return withStream(retainAudioStream(session, streamType), [drain](AudioStreamObject& stream) -> OSStatus {
        // Answers kStateErr for a stream that is not running, whether never started or already
        // stopped.
        if (!markStopped(stream)) {
            return kStateErr;
        }
        // Unlocked as well, so audio callbacks can finish while the stream stops or drains.
        stream.functions.stop(&stream, drain);
        return kNoErr;
    });
}

OSStatus tearDownAudioStream(AirPlayReceiverSessionRef session, uint32_t streamType)
{
    AudioStreamObject* stream = nullptr;
    {
        std::lock_guard<std::mutex> lock(registry().mutex);
        const auto set = registry().sessions.find(session);
        if (set == registry().sessions.end() || set->second.audio.count(streamType) == 0) {
            return kStateErr;
        }
        stream = set->second.audio[streamType];
        // Out of the map first: from here on lookups fail with kStateErr, while operations that
        // already hold a reference can finish.
        set->second.audio.erase(streamType);
    }
    if (markStopped(*stream)) {
        // Teardown does not drain; audio still queued in the ring is dropped.
        stream->functions.stop(stream, false);
    }
    // Gives up the registry's reference, with the registry unlocked so that a destructor run here
    // does not hold up other sessions.
    CFRelease(stream);
    return kNoErr;
}

OSStatus sendAudio(AirPlayReceiverSessionRef session, uint32_t streamType, const uint8_t* data, size_t length)
{
    return withStream(retainAudioStream(session, streamType), [data, length](AudioStreamObject& stream) -> OSStatus {
        std::lock_guard<std::mutex> lock(stream.mutex);
        // All or nothing: a block that does not fit is refused whole with kSizeErr, so the caller
        // can send the same block again once audio has been pulled.
        if (length > MirroredRingBufferGetBytesFree(&stream.phoneAudio)) {
            return kSizeErr;
        }
        // An empty block may come with a null pointer, which memcpy must not be given.
        if (length > 0) {
            std::memcpy(MirroredRingBufferGetWritePtr(&stream.phoneAudio), data, length);
        }
        MirroredRingBufferWriteAdvance(&stream.phoneAudio, static_cast<uint32_t>(length));
        return kNoErr;
    });
}

OSStatus copyAudioStreamCounters(AirPlayReceiverSessionRef session, uint32_t streamType, AudioStreamCounters& out)
{
    return withStream(retainAudioStream(session, streamType), [&out](AudioStreamObject& stream) -> OSStatus {
        // One lock for all the fields, so the numbers belong to the same moment and silentBytes
        // cannot exceed pulledBytes.
        std::lock_guard<std::mutex> lock(stream.mutex);
        out.pulledBytes = stream.pulledBytes;
        out.silentBytes = stream.silentBytes;
        out.capturedBytes = stream.capturedBytes;
        out.lastSampleTime = stream.lastSampleTime;
        out.lastHostTime = stream.lastHostTime;
        return kNoErr;
    });
}

OSStatus takeCapturedAudio(AirPlayReceiverSessionRef session, uint32_t streamType, std::vector<uint8_t>& out)
{
    return withStream(retainAudioStream(session, streamType), [&out](AudioStreamObject& stream) -> OSStatus {
        std::lock_guard<std::mutex> lock(stream.mutex);
        const uint32_t used = MirroredRingBufferGetBytesUsed(&stream.captured);
        const uint8_t* bytes = MirroredRingBufferGetReadPtr(&stream.captured);
        // Replaces what `out` held. The mirror makes the used bytes one contiguous run, even
        // across the wrap; the advance then empties the ring, so each byte is handed out once.
        out.assign(bytes, bytes + used);
        MirroredRingBufferReadAdvance(&stream.captured, used);
        return kNoErr;
    });
}

// Answers a borrowed pointer: the caller must not release it and may use it only until the stream
// is torn down, unless it takes a reference of its own.
AudioStreamRef sessionAudioStream(AirPlayReceiverSessionRef session, uint32_t streamType)
{
    AudioStreamObject* stream = retainAudioStream(session, streamType);
    if (stream != nullptr) {
        CFRelease(stream); // the library's own reference keeps it
    }
    return stream;
}

// Follows setUpAudioStream's scheme, without rings and without a prepare step. setAVCC comes last
// and its status decides the outcome.
OSStatus setUpScreenStream(AirPlayReceiverSessionRef session, uint32_t width, uint32_t height,
                           const std::vector<uint8_t>& avcc)
{
    ScreenStreamFunctions functions{};
    OSStatus status = findScreenStreamFunctions(functions);
    if (status != kNoErr) {
        return status;
    }
    auto* stream = new ScreenStreamObject(functions);
    {
        std::lock_guard<std::mutex> lock(registry().mutex);
        SessionStreamSet& set = registry().sessions[session];
        // A session has one screen stream, and a second setup is refused until the first is torn
        // down.
        if (set.screen != nullptr) {
            CFRelease(stream);
            return kStateErr;
        }
        set.screen = stream;
        // As with audio, the registry owns the creation reference and this one lasts until the
        // setup is done.
        CFRetain(stream); // held for the setup below
    }
    stream->initialized = true;
    status = functions.initialize(stream);
    if (status == kNoErr) {
        functions.setDelegateContext(stream, session);
        functions.setWidthHeight(stream, width, height);
        status = functions.setAVCC(stream, avcc.data(), avcc.size());
    }
    CFRelease(stream);
    if (status != kNoErr) {
        tearDownScreenStream(session);
    }
    return status;
}

OSStatus startScreenStream(AirPlayReceiverSessionRef session)
{
    return withStream(retainScreenStream(session), [](ScreenStreamObject& stream) -> OSStatus {
        {
            std::lock_guard<std::mutex> lock(stream.mutex);
            if (stream.started) {
                return kStateErr;
            }
            stream.started = true;
        }
        // The lock is released first, as in startAudioStream.
        return stream.functions.start(&stream);
    });
}

OSStatus sendScreenFrame(AirPlayReceiverSessionRef session, const std::vector<uint8_t>& frame, uint64_t displayTicks)
{
    return withStream(retainScreenStream(session), [&frame, displayTicks](ScreenStreamObject& stream) -> OSStatus {
        {
            std::lock_guard<std::mutex> lock(stream.mutex);
            // Counted before the frame is handed over, so frames that processData rejects are
            // included.
            ++stream.framesSent;
        }
        // Called without the lock because countCompletion takes it, and would deadlock if the
        // frame completed within this call.
        return stream.functions.processData(&stream, frame.data(), frame.size(), displayTicks, nullptr,
                                             countCompletion, &stream);
    });
}

OSStatus stopScreenStream(AirPlayReceiverSessionRef session)
{
    return withStream(retainScreenStream(session), [](ScreenStreamObject& stream) -> OSStatus {
        // Shares the flag with tearDownScreenStream, so a stream stopped here is not stopped again
        // at teardown.
        if (!markStopped(stream)) {
            return kStateErr;
        }
        stream.functions.stop(&stream);
        return kNoErr;
    });
}

OSStatus tearDownScreenStream(AirPlayReceiverSessionRef session)
{
    ScreenStreamObject* stream = nullptr;
    {
        std::lock_guard<std::mutex> lock(registry().mutex);
        const auto set = registry().sessions.find(session);
        if (set == registry().sessions.end() || set->second.screen == nullptr) {
            return kStateErr;
        }
        // Takes the registry's reference and leaves null in the slot, which lets a new screen be
        // set up for the session.
        std::swap(stream, set->second.screen);
    }
    if (markStopped(*stream)) {
        stream->functions.stop(stream);
    }
    CFRelease(stream);
    return kNoErr;
}

OSStatus copyScreenStreamCounters(AirPlayReceiverSessionRef session, ScreenStreamCounters& out)
{
    return withStream(retainScreenStream(session), [&out](ScreenStreamObject& stream) -> OSStatus {
        // Both counts are read under one lock, against sendScreenFrame and countCompletion on
        // other threads.
        std::lock_guard<std::mutex> lock(stream.mutex);
        out.framesSent = stream.framesSent;
        out.completions = stream.completions;
        return kNoErr;
    });
}

// Borrowed in the same way as sessionAudioStream's result: valid until the screen is torn down.
ScreenStreamRef sessionScreenStream(AirPlayReceiverSessionRef session)
{
    ScreenStreamObject* stream = retainScreenStream(session);
    if (stream != nullptr) {
        CFRelease(stream); // the library's own reference keeps it
    }
    return stream;
}

void tearDownSessionStreams(AirPlayReceiverSessionRef session)
{
    // Collects the types first, because each teardown locks the registry itself and erases from
    // the map that this loop walks.
    std::vector<uint32_t> audioTypes;
    {
        std::lock_guard<std::mutex> lock(registry().mutex);
        const auto set = registry().sessions.find(session);
        if (set == registry().sessions.end()) {
            return;
        }
        for (const auto& entry : set->second.audio) {
            audioTypes.push_back(entry.first);
        }
    }
    // A session without a screen answers kStateErr here, which does not matter, so the result is
    // ignored.
    tearDownScreenStream(session);
    for (const uint32_t type : audioTypes) {
        tearDownAudioStream(session, type);
    }
    std::lock_guard<std::mutex> lock(registry().mutex);
    // Drops the emptied set, so a later session object at the same address does not find it.
    registry().sessions.erase(session);
}

} // namespace airplay
