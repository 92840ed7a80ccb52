/*
 * Checks the audio calls made on a projection's PCM streams and keeps what arrived in one record
 * for the process, from which audioStream hands out copies. A stream must have had a format
 * accepted by writeFormat before write takes its data, while setParams is no condition for
 * writing. The record is shared, so two ProjectionAudio objects that use the same stream number
 * add to the same entry. mMutex guards the format marks and the record has its own mutex; the two
 * are never held together. Nothing is played here: flush and drain are only counted.
 */
#include "platform/mediasdk/cinemo/ProjectionAudio.h"

#include "platform/mediasdk/AudioRecord.h"
#include "platform/mediasdk/StandIn.h"

#include <cstring>
#include <string>

namespace mediasdk {
namespace {

struct AudioRecordState {
    std::mutex mutex;
    // One entry more than there are streams, so that the numbers 1 to 6 index directly; entry 0
    // stays unused.
    std::array<AudioStreamRecord, kCinemoAudioStreams + 1> streams;
    uint32_t playerState = 0;
};

AudioRecordState& audioRecord()
{
    // Never deleted, so it stays usable for threads that still run while the process exits.
    static auto* state = new AudioRecordState();
    return *state;
}

bool validStream(uint32_t stream)
{
    return stream >= 1 && stream <= kCinemoAudioStreams;
}

std::string streamArg(uint32_t stream)
{
    return "stream=" + std::to_string(stream);
}

} // namespace

AudioStreamRecord audioStream(uint32_t stream)
{
    AudioRecordState& record = audioRecord();
    std::lock_guard<std::mutex> hold(record.mutex);
    // A number outside 1 to 6 gives an empty record instead of an access past the array.
    return validStream(stream) ? record.streams[stream] : AudioStreamRecord{};
}

void setPlayerState(uint32_t state)
{
    AudioRecordState& record = audioRecord();
    std::lock_guard<std::mutex> hold(record.mutex);
    record.playerState = state;
}

uint32_t playerState()
{
    AudioRecordState& record = audioRecord();
    std::lock_guard<std::mutex> hold(record.mutex);
    return record.playerState;
}

void resetAudioRecord()
{
    AudioRecordState& record = audioRecord();
    std::lock_guard<std::mutex> hold(record.mutex);
    // Clears the record but not the format marks of a ProjectionAudio, so a stream formatted
    // before the reset goes on taking data.
    record.streams = {};
    record.playerState = 0;
}

CinemoError ProjectionAudio::setParams(uint32_t stream, const CinemoAudioParams& params)
{
    // The length is bounded because a name that fills all 256 bytes has no terminator.
    const std::string device(params.deviceName, strnlen(params.deviceName, sizeof params.deviceName));
    // Recorded before the arguments are checked, so a call that is then refused still shows among
    // the recorded calls.
    const CinemoError result = StandIn::instance().record(
        "Projection.SetAudioParams", streamArg(stream) + " device=" + device + " volume=" + std::to_string(params.volume));
    if (result != CinemoNoError) {
        return result;
    }
    // The stream number arrives twice and must agree: stream 2 with a streamId of 3 is refused.
    if (!validStream(stream) || params.streamId != stream) {
        return CinemoErrorInvalidArgument;
    }
    AudioRecordState& record = audioRecord();
    std::lock_guard<std::mutex> hold(record.mutex);
    record.streams[stream].hasParams = true;
    record.streams[stream].device = device;
    record.streams[stream].volume = params.volume;
    return CinemoNoError;
}

CinemoError ProjectionAudio::writeFormat(uint32_t stream, const CinemoMediaType& type)
{
    CinemoAudioFormat format{};
    // Copied rather than cast, which avoids reading one struct type through another; the two have
    // the same size by a static_assert.
    std::memcpy(&format, &type, sizeof format);
    const CinemoError result = StandIn::instance().record(
        "Projection.WriteAudioFormat", streamArg(stream) + " subtype=" + std::to_string(format.subtype) + " rate=" +
                                           std::to_string(format.sampleRate) + " channels=" +
                                           std::to_string(format.channels) + " bits=" +
                                           std::to_string(format.bitsPerSample));
    if (result != CinemoNoError) {
        return result;
    }
    if (!validStream(stream)) {
        return CinemoErrorInvalidArgument;
    }
    // The derived fields must match the basic ones: 16-bit stereo at 48000 Hz needs a blockAlign
    // of 2 * 2 = 4 and a byteRate of 4 * 48000 = 192000. The layout, channelConfig and flags are
    // not checked. A refused format leaves an earlier accepted one in force.
    const bool pcm = format.major == kCinemoMajorAudio && format.subtype == kCinemoSubtypePcm &&
                     format.sampleType == kCinemoSampleTypeS16LE && format.bitsPerSample == 16 &&
                     format.channels >= 1 && format.channels <= 2 && format.sampleRate > 0 &&
                     format.blockAlign == format.channels * 2 && format.byteRate == format.blockAlign * format.sampleRate;
    if (!pcm) {
        return CinemoErrorInvalidMediaType;
    }
    {
        // The inner scope releases mMutex before the record's mutex is taken.
        std::lock_guard<std::mutex> hold(mMutex);
        mFormatted[stream] = true;
    }
    AudioRecordState& record = audioRecord();
    std::lock_guard<std::mutex> hold(record.mutex);
    record.streams[stream].hasFormat = true;
    record.streams[stream].format = format;
    return CinemoNoError;
}

CinemoError ProjectionAudio::write(uint32_t stream, const uint8_t* data, size_t size, uint64_t timestamp, uint32_t)
{
    if (!validStream(stream) || data == nullptr || size == 0) {
        return CinemoErrorInvalidArgument;
    }
    {
        std::lock_guard<std::mutex> hold(mMutex);
        if (!mFormatted[stream]) {
            return CinemoErrorInvalidState;
        }
    }
    // Reached only by data that passed the checks, so refused writes leave no trace here or in the
    // counts.
    StandIn::instance().recordData("ProjectionSource.WriteAudio", std::to_string(stream),
                                   static_cast<int64_t>(timestamp), size);
    AudioRecordState& record = audioRecord();
    std::lock_guard<std::mutex> hold(record.mutex);
    AudioStreamRecord& taken = record.streams[stream];
    ++taken.writes;
    taken.bytes += size;
    taken.lastTimestamp = timestamp;
    if (taken.data.size() < kKeptAudioBytes) {
        // Keeps only the beginning of the stream, while bytes counts everything. With a limit of
        // 100 and 90 bytes held, a write of 30 appends min(30, 10) = 10 and raises bytes by 30.
        // The test above keeps the subtraction from running when nothing is left.
        taken.data.append(reinterpret_cast<const char*>(data), std::min(size, kKeptAudioBytes - taken.data.size()));
    }
    return CinemoNoError;
}

CinemoError ProjectionAudio::flush(uint32_t stream)
{
    const CinemoError result = StandIn::instance().record("Projection.FlushAudio", streamArg(stream));
    if (result != CinemoNoError || !validStream(stream)) {
        // An error from the recorded call takes precedence over the one for a bad stream number.
        return result != CinemoNoError ? result : CinemoErrorInvalidArgument;
    }
    AudioRecordState& record = audioRecord();
    std::lock_guard<std::mutex> hold(record.mutex);
    // Only the counter changes: the bytes kept from earlier writes and the format mark stay, so
    // writing can go on without a new format.
    ++record.streams[stream].flushes;
    return CinemoNoError;
}

CinemoError ProjectionAudio::drain(uint32_t stream)
{
    const CinemoError result = StandIn::instance().record("Projection.DrainAudio", streamArg(stream));
    if (result != CinemoNoError || !validStream(stream)) {
        return result != CinemoNoError ? result : CinemoErrorInvalidArgument;
    }
    AudioRecordState& record = audioRecord();
    std::lock_guard<std::mutex> hold(record.mutex);
    // Counted apart from flushes, so a reader of the record can tell which of the two a caller
    // used.
    ++record.streams[stream].drains;
    return CinemoNoError;
}

} // namespace mediasdk
